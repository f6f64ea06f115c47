/*
 * Checks how MVFB turns a user id into a picture file: a graph request yields an address, the
 * address is downloaded from a loopback server, and the callback gets a record naming a file in
 * the temporary folder. The fixture logs in before a test starts, and the tests play the graph's
 * answers by hand. Callback values gather in `received` in order of arrival, and paths resolved
 * through `fileOf` are removed at tear-down. The cases cover the address and file caches, name
 * clashes, failed downloads, addresses that are not web ones and the pacing of user lists.
 */
#include "mvlibrary/engagement/MVFB.h"
#include "mvlibrary/engagement/SocialRig.h"
#include "platform/io/Files.h"
#include "support/LoopbackServer.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::MVFB;
using testing_support::LoopbackServer;
using testing_support::SocialRig;

namespace {

struct Pictures : ::testing::Test {
    LoopbackServer server;
    SocialRig rig;
    // Nil answers are recorded too, so the size counts callbacks and not pictures.
    std::vector<mv::Value> received;
    // A path may be listed twice when a picture is fetched again; removing a file that is already
    // gone just returns false.
    std::vector<std::string> files;

    // Logged in beforehand, so the first call to the plug-in is the picture request and not the
    // launch's login.
    void SetUp() override { rig.logIn(); }
    void TearDown() override {
        for (const auto& f : files)
            std::filesystem::remove(f);
    }

    MVFB::Options picture(const std::string& user) {
        MVFB::Options o;
        o.userId = user;
        o.requestParams = mv::record({{"width", 40}, {"height", 40}});
        o.callback = [this](const mv::Value& v) { received.push_back(v); };
        return o;
    }
    // The address answer of the graph service, then frames until the download is in.
    void answerAddress(const std::string& path) {
        rig.fireAnswer(R"({"data":{"url":")" + server.url(path) + R"(","is_silhouette":false}})");
        // The answer has to be fired first: before a download has started nothing is pending and
        // this wait would end at once.
        rig.runUntil([&] { return rig.engine.http().pending() == 0; });
    }
    // Resolves the record's file name against the temporary folder and marks the file for removal.
    // A value that is no table gives an empty path, which then fails the caller's content check.
    std::string fileOf(const mv::Value& record) {
        const mv::TablePtr r = record.tableOr(nullptr);
        if (!r) return {};
        EXPECT_EQ(r->string("baseDirectory"), "TemporaryDirectory");
        const std::string path =
            rig.engine.folders().path(r->string("filename"), platform::Folder::Temporary);
        files.push_back(path);
        return path;
    }
    // The marker keeps a missing file apart from an empty one.
    std::string contents(const std::string& path) { return platform::files::read(path).value_or("<none>"); }
};

TEST_F(Pictures, ASecondCallNeedsNoGraphRequestAndNoDownloadWhileTheFileExists) {
    server.on("/p/face.jpg", {.body = "FACE"});
    rig.fb->getPicture(picture("1"));
    // The client asks for twice the given size: 40 by 40 becomes 80 by 80.
    EXPECT_EQ(rig.lastCall(), "request 1/picture?redirect=false&width=80&height=80& GET");
    answerAddress("/p/face.jpg");
    ASSERT_EQ(received.size(), 1u);
    const std::string path = fileOf(received[0]);
    EXPECT_EQ(contents(path), "FACE");
    EXPECT_EQ(std::filesystem::path(path).extension(), ".jpg");

    // Clears the recorded calls, so the empty list below speaks of the second call alone.
    rig.forget();
    rig.fb->getPicture(picture("1"));
    ASSERT_EQ(received.size(), 2u) << "answered at once from the caches";
    EXPECT_EQ(received[1], received[0]);
    EXPECT_TRUE(rig.calls().empty());
    EXPECT_EQ(server.requests().size(), 1u);

    // Drops the file but not the remembered address: the third call skips the graph and goes
    // straight to the download, the server's second request.
    std::filesystem::remove(path);
    rig.fb->getPicture(picture("1"));
    EXPECT_TRUE(rig.calls().empty()) << "the address is still known";
    rig.runUntil([&] { return received.size() == 3; });
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(server.requests().size(), 2u) << "a removed file is fetched again";
    EXPECT_EQ(contents(fileOf(received[2])), "FACE");
}

// Both addresses end in picture.png, so a file name made from the last segment alone would let
// Bob's picture overwrite Ann's.
TEST_F(Pictures, TwoUsersPicturesWithTheSameLastSegmentStayApart) {
    server.on("/a/picture.png", {.body = "ANN"});
    server.on("/b/picture.png", {.body = "BOB"});
    rig.fb->getPicture(picture("ann"));
    answerAddress("/a/picture.png");
    rig.fb->getPicture(picture("bob"));
    answerAddress("/b/picture.png");
    ASSERT_EQ(received.size(), 2u);
    const std::string ann = fileOf(received[0]), bob = fileOf(received[1]);
    EXPECT_NE(ann, bob);
    EXPECT_EQ(contents(ann), "ANN");
    EXPECT_EQ(contents(bob), "BOB");
}

TEST_F(Pictures, AFailedDownloadAnswersNothingAndKeepsNoFile) {
    server.on("/p/missing.jpg", {.status = 404, .body = "gone"});
    rig.fb->getPicture(picture("1"));
    answerAddress("/p/missing.jpg");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].isNil());
    // The nil answer carries no file name, so the path is worked out from the address.
    EXPECT_FALSE(std::filesystem::exists(rig.engine.folders().path(
        MVFB::pictureFileName(server.url("/p/missing.jpg")), platform::Folder::Temporary)));
}

TEST_F(Pictures, OnlyWebAddressesAreFetched) {
    rig.fb->getPicture(picture("1"));
    rig.fireAnswer(R"({"data":{"url":"file:///etc/hostname"}})");
    // Gives a fetch put off to the next frame the chance to show itself before the checks.
    rig.engine.runFrame();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].isNil());
    EXPECT_EQ(rig.engine.http().pending(), 0u);
    EXPECT_FALSE(std::filesystem::exists(rig.engine.folders().path(
        MVFB::pictureFileName("file:///etc/hostname"), platform::Folder::Temporary)));
}

TEST_F(Pictures, AListOfUsersIsFetchedOneAtATimeInOrderAFrameApart) {
    for (const char* p : {"/u/1.png", "/u/2.png", "/u/3.png"})
        server.on(p, {.body = p});
    // Stays nil until the list's callback runs, which is how the check before the last frame tells
    // that it has not.
    mv::Value result;
    MVFB::Options o;
    o.userList = mv::list({mv::record({{"id", "1"}}), mv::record({{"id", "2"}}), mv::record({{"id", "3"}})});
    o.requestParams = mv::record({{"width", 20}, {"height", 30}});
    o.callback = [&](const mv::Value& v) { result = v; };
    rig.fb->getUserListPictures(std::move(o));
    for (const char* id : {"1", "2", "3"}) {
        // The request for the next user starts in a later frame, so frames run until one is
        // current.
        rig.runUntil([&] { return rig.fb->currentRequest() != nullptr; });
        EXPECT_EQ(rig.lastCall(),
                  std::string("request ") + id + "/picture?redirect=false&width=40&height=60& GET");
        EXPECT_EQ(rig.fb->waitingCount(), 0u) << "one user at a time";
        rig.fireAnswer(R"({"data":{"url":")" + server.url(std::string("/u/") + id + ".png") + R"("}})");
        // The download's reply only, no frame: the next user waits for one.
        for (int i = 0; i < 200 && rig.engine.http().pending() > 0; ++i)
            rig.engine.http().poll(20);
        EXPECT_EQ(rig.fb->currentRequest(), nullptr);
    }
    EXPECT_TRUE(result.isNil()) << "a frame after the last answer";
    rig.engine.runFrame();
    ASSERT_TRUE(result.isTable());
    ASSERT_EQ(result.table()->length(), 3u);
    // The result is keyed from 1, in the order of the user list.
    for (std::size_t i = 1; i <= 3; ++i) {
        const mv::TablePtr entry = result.table()->get(mv::Value(i)).table();
        EXPECT_EQ(entry->table("user")->string("id"), std::to_string(i));
        EXPECT_EQ(contents(fileOf(entry->get("picture"))), "/u/" + std::to_string(i) + ".png");
    }
}

TEST(PictureFileNames, EveryAddressHasAFileOfItsOwnAndNoSegmentIsTakenAsAName) {
    struct Case {
        const char* url;
        const char* extension;
    } cases[] = {
        {"https://cdn.example/a/face.jpg?x=1", ".jpg"},
        {"https://cdn.example/b/face.jpg", ".jpg"},
        {"https://cdn.example/", ""},
        {"https://cdn.example/..", ""},
        {"https://cdn.example/.", ""},
        {"https://cdn.example/pic.p%2F", ""},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string name = MVFB::pictureFileName(c.url);
        EXPECT_EQ(std::filesystem::path(name).extension().string(), c.extension);
        EXPECT_EQ(name.find('/'), std::string::npos);
        // The search is held to position 0, so npos means that the name lacks the prefix.
        EXPECT_NE(name.rfind("fbpicture-", 0), std::string::npos);
        // The first two addresses share the segment face.jpg and must still get different names.
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 0);
        names.push_back(name);
    }
}

}  // namespace
