// The first social client on the scripted plug-in and the loopback graph service: its one line, its
// fixed login, paging, the default post alert, the player's id, direct posts and what it prints.
#include "mvlibrary/old/MVFBV1.h"

#include "mvlibrary/engagement/SocialRig.h"
#include "mvlibrary/services/ServicesRig.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/device/NativeModules.h"
#include "platform/device/NativeUI.h"
#include "support/LoopbackServer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using mvlibrary::MVFBV1;

namespace {

// The "|" and "&" are there on purpose: they become %7C and %26 in a query, so an unencoded token
// shows up in the tests.
constexpr const char* kAppToken = "APP|s3cr&t";
constexpr const char* kUserToken = "USERTOKEN42";

// The server outlives the engine: it stops only once the engine's open connections have closed.
struct GraphService {
    testing_support::LoopbackServer server;
};

// Bases are destroyed in reverse of the order written here, so ServicesRig goes with its engine
// before GraphService stops the server. Swapping the two would turn that round.
struct OldSocialRig : GraphService, testing_support::ServicesRig {
    std::shared_ptr<platform::FakeNativeModule> plugin;
    std::shared_ptr<MVFBV1> fb;

    // The configuration module must be defined before "MVFB-v1" is required. Without the plug-in
    // the pointer stays null, so such a test must not use calls() or the fire helpers and can only
    // look at the client's own state.
    explicit OldSocialRig(bool withPlugin = true, std::string appToken = kAppToken) {
        const std::string base = server.url("/");
        // Both strings are captured by value because the engine keeps this function after the
        // constructor's locals are gone.
        engine.modules().define("MVConfig.MVFBConfig", [base, appToken](platform::Engine&) {
            return mv::Value(
                mv::record({{"appId", "123456789012345"}, {"appToken", appToken}, {"graphBaseUrl", base}}));
        });
        if (withPlugin) plugin = engine.nativeModules().installFake("facebook");
        EXPECT_NE(mvlibrary::MVSettingsFile::of(engine), nullptr);
        fb = mvlibrary::require(engine, "MVFB-v1").as<MVFBV1>();
        EXPECT_NE(fb, nullptr);
    }

    // The plug-in's calls, one line each: "login a,b", "logout", "request path METHOD", "showDialog x".
    std::vector<std::string> calls() const { return testing_support::pluginCallLines(*plugin); }
    // Sends an event through the listener of the last "login" call, so a login must have reached
    // the plug-in first. Answers to requests take this way too. The frame afterwards runs work
    // that the client put off.
    void fire(mv::TablePtr event) {
        plugin->fireLast("login", {mv::Value(std::move(event))}, 1);
        engine.runFrame();
    }
    void fireLogin() { fire(mv::record({{"type", "session"}, {"phase", "login"}, {"token", kUserToken}})); }
    void fireSession(const char* phase) { fire(mv::record({{"type", "session"}, {"phase", phase}})); }
    void fireAnswer(const std::string& json) { fire(mv::record({{"type", "request"}, {"response", json}})); }
    // The ASSERT leaves only this helper when it fails; the calling test goes on and fails at its
    // later checks.
    void logIn() {
        fb->login();
        fireLogin();
        ASSERT_TRUE(fb->isLoggedIn());
    }
    // For posts that go over HTTP instead of the plug-in: waits until no request is pending, then
    // runs one more frame for work left by the last answer.
    void settle() {
        runUntil([&] { return engine.http().pending() == 0; });
        engine.runFrame();
    }
    // Looks for a part of a line, so a token in the middle of a longer printed tree is found as
    // well.
    bool printedAnywhere(const std::string& part) const {
        return std::any_of(printed->begin(), printed->end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

// A nil value gives an empty list, so a callback that never ran shows up as a plain mismatch.
std::vector<std::string> names(const mv::Value& list) {
    std::vector<std::string> out;
    if (list.isTable())
        for (const mv::Value& e : list.table()->items())
            out.push_back(e.table()->string("name"));
    return out;
}

TEST(OldSocialClient, TwoRequestsWhileLoggedOutWaitForOneLoginWithTheFixedList) {
    OldSocialRig rig;
    std::vector<std::string> answered;
    rig.fb->getUserInfo([&](const mv::Value& v) { answered.push_back("me " + v.table()->string("name")); });
    rig.fb->likeObject("post 1", [&](const mv::Value& v) {
        answered.push_back("like " + std::to_string(v.table()->length()));
    });
    // Both requests are waiting by now, yet only the first may start a login; a second login line
    // would fail the comparison.
    EXPECT_EQ(rig.calls(), (std::vector<std::string>{
                               "login basic_info,publish_stream,user_likes,friends_likes,publish_actions"}));
    rig.fireLogin();
    EXPECT_TRUE(rig.fb->didLogin());
    rig.fireAnswer(R"({"id": "100", "name": "Ann"})");
    rig.fireAnswer(R"({"liked": true})");
    // The like goes out only after the answer to "me", as one request is under way at a time. The
    // space in "post 1" is encoded in the path.
    EXPECT_EQ(rig.calls(), (std::vector<std::string>{
                               "login basic_info,publish_stream,user_likes,friends_likes,publish_actions",
                               "request me -", "request post%201/likes POST"}));
    // The length counts list items, and {"liked": true} has none, hence "like 0".
    EXPECT_EQ(answered, (std::vector<std::string>{"me Ann", "like 0"}));
    EXPECT_EQ(rig.fb->userId(), "100");
}

TEST(OldSocialClient, FriendsWithTheGameAreGatheredOverPagesWithoutAnAmpersand) {
    OldSocialRig rig;
    rig.logIn();
    mv::Value friends;
    rig.fb->getUserFriendsWithApp([&](const mv::Value& v) { friends = v; });
    // The next link is a full address under graphBaseUrl. The client has to cut that base off,
    // because the plug-in is asked for the path alone.
    const std::string next = rig.server.url("/me/friends?fields=name,installed&after=X");
    rig.fireAnswer(R"({"data": [{"name": "A", "installed": true}, {"name": "B"}], "paging": {"next": ")" +
                   next + R"("}})");
    // Without a "paging" entry this page is the last, so the gathered list is handed over after
    // it.
    rig.fireAnswer(R"({"data": [{"name": "C", "installed": true}, {"name": "D", "installed": false}]})");
    EXPECT_EQ(rig.calls().back(), "request me/friends?fields=name,installed&after=X -");
    // B lacks "installed" and D has it as false, so both are left out; A and C come from different
    // pages and keep their order.
    EXPECT_EQ(names(friends), (std::vector<std::string>{"A", "C"}));
}

TEST(OldSocialClient, AWallPostWithoutCallbackSaysItWasPosted) {
    OldSocialRig rig;
    rig.logIn();
    rig.fb->postToWall(mv::record({{"message", "hi"}}));
    EXPECT_EQ(rig.calls().back(), "request me/feed POST");
    rig.fireAnswer(R"({"id": "1_2"})");
    rig.engine.runFrame();
    const auto* alert = rig.engine.nativeUI().currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title, "Share on Facebook");
    EXPECT_EQ(alert->message, "Message posted!");
    EXPECT_EQ(alert->buttons, (std::vector<std::string>{"Ok"}));
}

TEST(OldSocialClient, ACancelledLoginDropsTheWaitingRequestWithoutItsCallback) {
    OldSocialRig rig;
    int called = 0;
    rig.fb->getUserFriends([&](const mv::Value&) { ++called; });
    // Unlike an error event, which answers each waiting request, a cancelled login discards the
    // request silently.
    rig.fireSession("loginCancelled");
    rig.engine.runFrame();
    EXPECT_EQ(called, 0);
    EXPECT_EQ(rig.fb->waitingCount(), 0u);
    EXPECT_EQ(rig.fb->currentRequest(), nullptr);
    EXPECT_FALSE(rig.fb->didLogin());
    EXPECT_EQ(rig.calls().size(), 1u) << "nothing but the login reached the plug-in";
}

TEST(OldSocialClient, AnErrorEventAnswersTheCurrentAndEveryWaitingRequestOnceAndFreesTheLine) {
    OldSocialRig rig;
    rig.logIn();
    std::vector<std::string> answered;
    // Builds a callback that notes who was answered and how. The name is captured by value because
    // the callback outlives this call, while the list is shared by reference.
    auto note = [&](const char* who) {
        return [&answered, who](const mv::Value& v) {
            answered.push_back(std::string(who) + (v.isTable() && v.table()->get("isError") == mv::Value(true)
                                                       ? " error"
                                                       : " other"));
        };
    };
    rig.fb->getUserInfo(note("current"));
    rig.fb->getUserFriends(note("waiting"));
    // One error event while a request is current and another waits: the current one is answered
    // first, then the waiting one, which never reached the plug-in.
    rig.fire(mv::record({{"type", "request"}, {"isError", true}, {"response", "boom"}}));
    EXPECT_EQ(answered, (std::vector<std::string>{"current error", "waiting error"}));
    EXPECT_EQ(rig.engine.nativeUI().currentAlert()->title, "FB-Error");
    // The line goes on: a later request reaches the plug-in and finishes once.
    rig.fb->getUserInfo(note("later"));
    EXPECT_EQ(rig.calls().back(), "request me -");
    rig.fireAnswer(R"({"id": "5"})");
    // Three requests and three answers: neither of the failed ones was answered a second time when
    // the line went on.
    EXPECT_EQ(answered.size(), 3u);
}

TEST(OldSocialClient, AThrowingCallbackIsPrintedAndTheNextRequestStarts) {
    OldSocialRig rig;
    rig.logIn();
    rig.fb->getUserInfo([](const mv::Value&) { throw std::runtime_error("caller broke"); });
    // Waits behind the request whose callback throws, so it can start only if the exception does
    // not escape the client's finishing step.
    rig.fb->getUserFriends();
    rig.fireAnswer(R"({"id": "1"})");
    EXPECT_TRUE(rig.printedAnywhere("Failed on request callback\tcaller broke"));
    EXPECT_EQ(rig.calls().back(), "request me/friends -");
}

TEST(OldSocialClient, OnTheDesktopALoginFailsOnTheNextFrameAndTheRequestIsDropped) {
    OldSocialRig rig(false);
    int called = 0;
    // The request needs a login first, and without a plug-in that login can only fail; the failure
    // arrives on the next frame, not inside this call.
    rig.fb->getUserInfo([&](const mv::Value&) { ++called; });
    rig.engine.runFrame();
    EXPECT_FALSE(rig.fb->isLoggedIn());
    EXPECT_EQ(rig.fb->currentRequest(), nullptr);
    EXPECT_EQ(called, 0);
}

// The score post needs the player's id: the profile of "me" is asked first, and the post goes to
// the id it gave, percent-encoded, with the application token.
TEST(OldSocialClient, AScoreBeforeAnyProfileAsksForMeThenPostsForThatId) {
    OldSocialRig rig;
    rig.logIn();
    // The server is given the decoded path. If the "?" of the id were sent as it is, the path
    // would end at "/7" and this answer would never match.
    rig.server.on("/7?a&b/scores", {.status = 200, .body = "true"});
    bool called = false;
    rig.fb->setScore(mv::Value(1200), [&](const mv::Value& v) { called = v.isNil(); });
    EXPECT_EQ(rig.calls().back(), "request me -");
    // Nothing may be posted yet, since the address of the post needs the id from the profile.
    EXPECT_EQ(rig.server.requests().size(), 0u);
    rig.fireAnswer(R"({"id": "7?a&b"})");
    rig.settle();
    const auto requests = rig.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& post = requests[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.path, "/7?a&b/scores");
    // A raw "&" would end the token after "s3cr" and make "t" a parameter of its own.
    EXPECT_EQ(post.query, "score=1200&access_token=APP%7Cs3cr%26t");
    EXPECT_TRUE(called);
}

TEST(OldSocialClient, AFriendsProfileNeverBecomesThePlayersId) {
    OldSocialRig rig;
    rig.logIn();
    // An explicit id marks the profile as someone else's, so its answer must leave userId() empty.
    // Otherwise the next score would be posted for the friend.
    rig.fb->getUserInfo({}, "777");
    EXPECT_EQ(rig.calls().back(), "request 777 -");
    rig.fireAnswer(R"({"id": "777", "name": "Friend"})");
    EXPECT_FALSE(rig.fb->userId().has_value());
    rig.fb->setScore(mv::Value(5));
    EXPECT_EQ(rig.calls().back(), "request me -") << "the player's own profile is asked for";
}

// One answer of the service to an achievement post, and the didComplete value that the callback
// must then see.
struct AchievementCase {
    const char* name;
    int status;
    const char* body;
    bool didComplete;
};

class OldSocialAchievement : public ::testing::TestWithParam<AchievementCase> {};

TEST_P(OldSocialAchievement, TheAnswerDecidesWhetherItCountsAsCompleted) {
    OldSocialRig rig;
    rig.logIn();
    // Fetches the player's id first, so the achievement goes straight to "/42/achievements" and is
    // the only HTTP request.
    rig.fb->getUserInfo();
    rig.fireAnswer(R"({"id": "42"})");
    rig.server.on("/42/achievements", {.status = GetParam().status, .body = GetParam().body});
    mv::Value answer;
    rig.fb->completeAchievement("http://game.test/ach?id=1&x=2", [&](const mv::Value& v) { answer = v; });
    rig.settle();
    ASSERT_EQ(rig.server.requests().size(), 1u);
    // The achievement is itself an address with "?", "=" and "&"; encoding keeps it one value,
    // where a raw "&x=2" would become a separate parameter.
    EXPECT_EQ(rig.server.requests()[0].query,
              "achievement=http%3A%2F%2Fgame.test%2Fach%3Fid%3D1%26x%3D2&access_token=APP%7Cs3cr%26t");
    ASSERT_TRUE(answer.isTable());
    EXPECT_EQ(answer.table()->get("didComplete"), mv::Value(GetParam().didComplete));
}

// Status 400 appears with both results, so the error code in the body decides: 3501 counts as
// completed, 100 does not. The last body is not JSON and must still give an answer, with
// didComplete false.
INSTANTIATE_TEST_SUITE_P(
    Answers, OldSocialAchievement,
    ::testing::Values(AchievementCase{"Plain", 200, "true", true},
                      AchievementCase{"AlreadyDone", 400, R"({"error": {"code": 3501}})", true},
                      AchievementCase{"OtherError", 400, R"({"error": {"code": 100}})", false},
                      AchievementCase{"ErrorPage", 500, "oops", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OldSocialClient, WithoutAnAppTokenNothingIsPostedAndNothingCalledBack) {
    OldSocialRig rig(true, "");
    rig.logIn();
    // The id is known before the posts are tried, so the empty application token is the only
    // reason left for not sending them.
    rig.fb->getUserInfo();
    rig.fireAnswer(R"({"id": "42"})");
    bool called = false;
    rig.fb->setScore(mv::Value(3), [&](const mv::Value&) { called = true; });
    rig.fb->completeAchievement("a", [&](const mv::Value&) { called = true; });
    rig.settle();
    EXPECT_EQ(rig.server.requests().size(), 0u);
    EXPECT_FALSE(called);
}

// Every tree the client prints (requests, events, answers) and every failure it reports shows the
// tokens as "<hidden>".
TEST(OldSocialClient, NoTokenReachesPrintedText) {
    OldSocialRig rig;
    rig.fb->getUserInfo();
    rig.fireLogin();
    // The user token sits under the plain key "note", so hiding by key name would not be enough;
    // the value itself has to be recognized.
    rig.fireAnswer(R"({"id": "42", "access_token": "APP|s3cr&t", "note": "USERTOKEN42"})");
    rig.fb->postToWall(mv::record({{"message", "hi"}, {"access_token", kUserToken}}),
                       [](const mv::Value&) {});
    rig.fireAnswer("{}");
    // A post to a graph service that is not there fails in transport.
    rig.server.stop();
    rig.fb->setScore(mv::Value(9));
    rig.settle();
    // These checks come first because the absence of a token proves nothing unless the client
    // printed its trees at all.
    EXPECT_TRUE(rig.printedAnywhere("FB LISTENER"));
    EXPECT_TRUE(rig.printedAnywhere("MAKING REQUEST OLD"));
    EXPECT_TRUE(rig.printedAnywhere("FINISH currentRequest"));
    EXPECT_TRUE(rig.printedAnywhere("<hidden>"));
    // The encoded form would come from a printed query, and the bare "s3cr" catches a token that
    // was cut or only partly hidden.
    for (const char* secret : {kUserToken, kAppToken, "s3cr%26t", "s3cr"})
        EXPECT_FALSE(rig.printedAnywhere(secret)) << secret;
}

}  // namespace
