/*
 * Drives the service that keeps the social data (profile, received requests, pictures), saves it
 * in mvfbservice.json and posts changes as kFacebookService notifications. A test usually puts a
 * file in place, starts the service, plays the plug-in's answers through the rig, and compares the
 * posted lines, the saved file and the plug-in calls. Starting comes first, because a service that
 * was not started ignores calls. Two tests at the end cover MVFBInstall with and without its
 * native module.
 */
#include "mvlibrary/engagement/MVFBService.h"

#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/engagement/MVFBInstall.h"
#include "mvlibrary/engagement/SocialRig.h"
#include "platform/io/Files.h"
#include "support/LoopbackServer.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::FBService;
using mvlibrary::MVFBService;
using testing_support::SocialRig;
using Lines = std::vector<std::string>;

namespace {

struct Service : ::testing::Test {
    testing_support::LoopbackServer server;  // outlives the engine's connections to it
    SocialRig rig;
    // One "key=value" line for each notification, in the order of posting.
    Lines heard;
    std::shared_ptr<FBService> service;

    // The listener is registered before the service is made, so `heard` also holds what `start`
    // posts. A failed assertion here keeps the test body from running.
    void SetUp() override {
        mvlibrary::NotificationCentre::defaultCentre(rig.engine)
            ->registerListener("kFacebookService", mv::Value([this](mv::Args a) {
                                   // The value comes at index 1 and the key at index 2. Nil is
                                   // spelled out, so a cleared key reads differently from a stored
                                   // false.
                                   const mv::Value v = mv::arg(a, 1);
                                   heard.push_back(mv::arg(a, 2).toString() + "=" +
                                                   (v.isNil() ? "nil" : mv::json::encode(v)));
                               }));
        const auto module = MVFBService::of(rig.engine);
        ASSERT_NE(module, nullptr);
        service = module->newService();
    }
    // The service's file as it lies on the disk; "<none>" when there is none.
    std::string file() const {
        return platform::files::read(rig.docs + "/mvfbservice.json").value_or("<none>");
    }
    // Has to run before `start`, which is when the saved data is read.
    void put(const std::string& json) const {
        ASSERT_TRUE(platform::files::write(rig.docs + "/mvfbservice.json", json).ok());
    }
    // Keeps the hits that begin with the service's own category, so event hits of other origin do
    // not disturb the comparisons.
    Lines filtered() const {
        Lines out;
        for (const auto& h : rig.hits("sendEventHit"))
            if (h.rfind("MV-FacebookService", 0) == 0) out.push_back(h);
        return out;
    }
    // A connect while logged out during this launch, answered by the plug-in.
    void connectAndAnswer(const std::string& profile) {
        // Two rounds are needed: the client first makes its own initial login, then the one that
        // `connect` asked for, and both are followed by a permission request. The profile is
        // fetched after the second round.
        service->connect();
        rig.fireLogin();
        rig.answerPermissions({"public_profile"});
        rig.fireLogin();
        rig.answerPermissions({"public_profile"});
        EXPECT_EQ(rig.lastCall(), "request me -");
        rig.fireAnswer(profile);
    }
};

TEST_F(Service, StartRestoresTheSavedDataAfterPostingNothingForEachKey) {
    put(R"({"userInfo":{"id":"7","first_name":"Ann"}})");
    service->start();
    // The three nil posts tell listeners to drop old values before the restored ones arrive. Keys
    // inside a record come out sorted, so first_name precedes id although the file has them the
    // other way round.
    EXPECT_EQ(heard, (Lines{"userInfo=nil", "inboundRequests=nil", "pictures=nil",
                            R"(userInfo={"first_name":"Ann","id":"7"})"}));
    heard.clear();
    service->start();
    EXPECT_TRUE(heard.empty()) << "a second start does nothing";
}

TEST_F(Service, ConnectPostsLoggedInOnceFetchesTheProfileAndSavesIt) {
    service->start();
    heard.clear();
    connectAndAnswer(R"({"id":"7","name":"Ann Lee","first_name":"Ann"})");
    // Two logins took place, yet loggedIn is posted once. It is a notification only and does not
    // appear in the saved file.
    EXPECT_EQ(heard, (Lines{"loggedIn=true", R"(userInfo={"first_name":"Ann","id":"7","name":"Ann Lee"})"}));
    EXPECT_EQ(filtered(), Lines{"MV-FacebookService|Just Connected"});
    EXPECT_EQ(file(), R"({"userInfo":{"first_name":"Ann","id":"7","name":"Ann Lee"}})");
}

TEST_F(Service, DisconnectClearsEveryKeyThenPostsLoggedOutAlsoWhenTheLogoutFails) {
    // No inboundRequests are saved, yet that key is posted as nil with the others below.
    put(R"({"userInfo":{"id":"7"},"pictures":{"7":{"filename":"f.jpg"}}})");
    service->start();
    heard.clear();
    service->disconnect();
    // A logout while logged out has to log in first. Its failure must not keep the user's data on
    // the device, so the clearing and the hit happen all the same.
    rig.fireSession("loginFailed");  // the login before the logout fails
    EXPECT_EQ(heard, (Lines{"userInfo=nil", "inboundRequests=nil", "pictures=nil", "loggedIn=false"}));
    const auto saved = mv::json::decode(file());
    ASSERT_TRUE(saved && saved->isTable()) << file();
    // Decoded and measured, so the check does not depend on how an empty table is written.
    EXPECT_TRUE(saved->table()->empty()) << "no keys";
    EXPECT_EQ(filtered(), Lines{"MV-FacebookService|Just Disconnected"});
}

TEST_F(Service, AFailedConnectPostsNothingAndSendsNothing) {
    service->start();
    heard.clear();
    service->connect();
    rig.fireSession("loginCancelled");
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(filtered().empty());
    // A cancelled login also leaves the saved login flag false.
    EXPECT_EQ(rig.savedSetting("kMVFBDidLogin"), mv::Value(false));
}

TEST_F(Service, AProfileFetchThatEndsWithAnErrorStoresFalse) {
    service->start();
    rig.logIn();
    heard.clear();
    service->fetchUserInfo();
    rig.fireError("boom");
    // False marks a fetch that failed, while nil marks a key that was cleared; the false is saved
    // as well.
    EXPECT_EQ(heard, Lines{"userInfo=false"});
    EXPECT_EQ(file(), R"({"userInfo":false})");
}

TEST_F(Service, ReceivedRequestsWithoutDataAreDeletedAndOnlyThoseWithDataAreKept) {
    service->start();
    // With publish_actions granted and the token TK, the deletion can go to the graph without
    // another login.
    rig.logIn({"public_profile", "publish_actions"}, "TK");
    heard.clear();
    service->fetchInboundRequests();
    EXPECT_EQ(rig.lastCall(), "request me/apprequests GET");
    // Request 1 carries data and is kept; request 2 has none, so it is deleted remotely and left
    // out of the stored list.
    rig.fireAnswer(R"({"data":[{"id":"1","data":"gift"},{"id":"2"}]})");
    EXPECT_EQ(rig.lastCall(), "request 2?method=delete&access_token=TK& POST");
    // The list is emptied first and filled afterwards, so listeners hear two posts.
    EXPECT_EQ(heard, (Lines{"inboundRequests=[]", R"(inboundRequests=[{"data":"gift","id":"1"}])"}));
    EXPECT_EQ(file(), R"({"inboundRequests":[{"data":"gift","id":"1"}]})");

    heard.clear();
    // Settles the deletion, which would otherwise stay current and hold up the next fetch.
    rig.fireAnswer("true");  // the deletion
    service->fetchInboundRequests();
    // Request 3 has no data, so nothing is left to keep, and the stored list with request 1
    // survives.
    rig.fireAnswer(R"({"data":[{"id":"3"}]})");
    EXPECT_EQ(rig.lastCall(), "request 3?method=delete&access_token=TK& POST");
    EXPECT_EQ(file(), R"({"inboundRequests":[{"data":"gift","id":"1"}]})") << "an empty list changes nothing";
}

TEST_F(Service, DeleteRequestRemovesThatVeryRecordNotAnEqualCopy) {
    put(R"({"inboundRequests":[{"id":"1","data":"a"},{"id":"2","data":"b"}]})");
    service->start();
    rig.logIn({"public_profile", "publish_actions"}, "TK");
    // This is the stored list itself, so its records have the identity that the removal compares.
    const mv::TablePtr stored = service->asyncData()->getLocalData("inboundRequests").table();
    heard.clear();
    // The copy has equal contents but is another table: the list is posted again with both records
    // still in it.
    service->deleteRequest(mvlibrary::table::copy(stored->get(mv::Value(1)).table()));
    EXPECT_EQ(heard, (Lines{R"(inboundRequests=[{"data":"a","id":"1"},{"data":"b","id":"2"}])"}));
    rig.fireAnswer("true");
    heard.clear();
    // The stored record itself is passed now, so it goes and only id 2 is left, in the list and on
    // the disk.
    service->deleteRequest(stored->get(mv::Value(1)).table());
    EXPECT_EQ(heard, (Lines{R"(inboundRequests=[{"data":"b","id":"2"}])"}));
    EXPECT_EQ(file(), R"({"inboundRequests":[{"data":"b","id":"2"}]})");
}

TEST_F(Service, DeleteAllDeletesEachRemotelyAndPostsAnEmptyListEachTime) {
    put(R"({"inboundRequests":[{"id":"1","data":"a"},{"id":"2","data":"b"}]})");
    service->start();
    rig.logIn({"public_profile", "publish_actions"}, "TK");
    heard.clear();
    service->deleteAllInboundRequests();
    // One post for each of the two records, both already showing the empty list.
    EXPECT_EQ(heard, (Lines{"inboundRequests=[]", "inboundRequests=[]"}));
    // The deletions are answered one after the other, since the client has one request in flight
    // at a time.
    rig.fireAnswer("true");
    rig.fireAnswer("true");
    EXPECT_EQ(rig.calls(), (Lines{"request 1?method=delete&access_token=TK& POST",
                                  "request 2?method=delete&access_token=TK& POST"}));
    heard.clear();
    service->deleteAllInboundRequests();
    EXPECT_TRUE(heard.empty()) << "nothing stored, nothing done";
}

TEST_F(Service, APictureWithoutAProfileIsStoredUnderNoId) {
    server.on("/me.jpg", {.body = "ME"});
    service->start();
    rig.logIn();
    heard.clear();
    service->fetchPicture();
    EXPECT_EQ(rig.lastCall(), "request me/picture?redirect=false&width=80&height=80& GET");
    rig.fireAnswer(R"({"data":{"url":")" + server.url("/me.jpg") + R"("}})");
    // The picture's post arrives after the download, so the first line heard means that the entry
    // is stored.
    rig.runUntil([&] { return !heard.empty(); });
    const mv::TablePtr pictures = service->asyncData()->getLocalData("pictures").table();
    // Pictures are keyed by the profile's id; with no profile fetched the key is the empty string.
    const mv::TablePtr entry = pictures->table("");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->string("directory"), "TemporaryDirectory");
    // The entry keeps the size as asked for, 40, although the graph was asked for 80.
    EXPECT_EQ(entry->number("width"), 40);
    EXPECT_EQ(entry->number("height"), 40);
    const std::string path =
        rig.engine.folders().path(entry->string("filename"), platform::Folder::Temporary);
    EXPECT_EQ(platform::files::read(path).value_or(""), "ME");
    std::filesystem::remove(path);
}

TEST_F(Service, AServiceThatWasNotStartedDoesNothing) {
    service->connect();
    service->fetchUserInfo();
    service->fetchPicture();
    service->deleteRequest(mv::record({{"id", "1"}}));
    service->broadcastCurrentState();
    // Lets work put off to a later frame show itself before the checks for silence.
    rig.engine.runFrames(2);
    EXPECT_TRUE(rig.calls().empty());
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(file(), "<none>");
}

TEST_F(Service, StopSavesThenClears) {
    service->start();
    rig.logIn();
    service->fetchUserInfo();
    rig.fireAnswer(R"({"id":"9"})");
    heard.clear();
    service->stop();
    EXPECT_EQ(heard, (Lines{"userInfo=nil", "inboundRequests=nil", "pictures=nil"}));
    // The file still holds the profile although listeners heard nil: saving after the clearing
    // would have lost it for the next start.
    EXPECT_EQ(file(), R"({"userInfo":{"id":"9"}})");
    EXPECT_FALSE(service->active());
}

// The rig has no MVNFacebook here, so registering must end in a printed message and not in a
// failure.
TEST(FBInstall, WithoutItsNativeModuleItSaysSoOnceAndReportsNothing) {
    SocialRig rig;
    const auto install = mvlibrary::requireLibrary(rig.engine, "MVFBInstall").as<mvlibrary::MVFBInstall>();
    ASSERT_NE(install, nullptr);
    install->registerInstall();
    EXPECT_TRUE(rig.saidExactly("Vexa Enterprise: MVNFacebook missing."));
}

TEST(FBInstall, WithItsNativeModuleItPassesTheApplicationId) {
    SocialRig rig;
    const auto native = rig.engine.nativeModules().installFake("MVNFacebook");
    const auto install = mvlibrary::requireLibrary(rig.engine, "MVFBInstall").as<mvlibrary::MVFBInstall>();
    ASSERT_NE(install, nullptr);
    install->registerInstall();
    ASSERT_EQ(native->count("registerInstall"), 1u);
    // The id has to arrive as a string, the same value that the client passes to the plug-in's
    // login.
    EXPECT_EQ(native->calls("registerInstall")[0].args.at(0), mv::Value("123456789012345"));
}

}  // namespace
