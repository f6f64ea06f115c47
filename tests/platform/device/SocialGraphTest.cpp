/*
 * Runs the social SDK modules inside an Engine against a local HTTP server and compares both ends:
 * the events its listener receives and the requests the server saw. A login posts the application
 * id and permissions, and the token in the reply becomes the session that later requests carry in
 * their Authorization header. Answers come only while the test pumps network and frames, so each
 * step waits for its event before the next begins. The token is dropped by a logout and by a
 * failed login.
 */
#include "platform/device/SocialGraph.h"

#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/device/NativeModules.h"
#include "platform/io/Http.h"
#include "support/LoopbackServer.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::LoopbackServer;

// The desktop's social SDK over a graph at `graphUrl`, with the events its listener receives.
struct Sdk {
    platform::Engine engine;
    // Shared with the listener, which holds its own reference. An event that the engine delivers
    // late, even during its own teardown after this member is gone, would still find a live
    // vector.
    std::shared_ptr<std::vector<mv::TablePtr>> events = std::make_shared<std::vector<mv::TablePtr>>();
    mv::Value listener;

    explicit Sdk(const std::string& graphUrl) {
        platform::installSocialSdk(engine, graphUrl);
        auto seen = events;
        listener = mv::Value([seen](mv::Args a) {
            // Calls whose first argument is not a table are skipped, so the tests can read fields
            // of any stored event without checking.
            if (const mv::TablePtr e = mv::arg(a, 0).tableOr(nullptr)) seen->push_back(e);
        });
    }
    // Loads the module anew for each call. The session does not depend on the returned table being
    // kept: a login through one call serves a request made through the next.
    mv::TablePtr plugin() { return engine.nativeModules().load("facebook").table(); }
    void login(const char* appId = "123456789012345") {
        mv::TablePtr names = mv::table();
        names->append("public_profile");
        names->append("user_friends");
        // The listener is handed over here once; results of later requests, dialogs and logouts go
        // to it as well.
        plugin()->get("login")(appId, listener, names);
    }
    // Frames and network polls until `count` events arrived (or a bounded number of rounds).
    void waitFor(std::size_t count) {
        // The bound of 300 rounds makes a missing event fail the test instead of hanging it. The
        // loop may end without `count` events, so callers check the size before relying on it.
        for (int i = 0; i < 300 && events->size() < count; ++i) {
            engine.http().poll(10);
            engine.runFrame();
        }
    }
    std::string last(const char* field) const {
        // Turns the field into text, so a boolean reads "true" or "false" and an absent field
        // "nil". "none" means that no event has come at all.
        return events->empty() ? "none" : events->back()->get(field).toString();
    }
};

std::string graphOf(const LoopbackServer& server) {
    return platform::socialGraphUrl(server.url(""));
}

TEST(SocialGraph, TheGraphLivesUnderTheServiceHost) {
    EXPECT_EQ(platform::socialGraphUrl("http://127.0.0.1:8080"), "http://127.0.0.1:8080/graph/");
    // A slash at the end of the host must not be doubled. An empty host stays empty and does not
    // become a bare "/graph/".
    EXPECT_EQ(platform::socialGraphUrl("http://127.0.0.1:8080/"), "http://127.0.0.1:8080/graph/");
    EXPECT_EQ(platform::socialGraphUrl(""), "");
}

TEST(SocialGraph, ALoginGivesTheServedTokenAndLaterRequestsCarryIt) {
    LoopbackServer server;
    server.on("/graph/login", {.body = R"({"access_token":"T-1"})", .contentType = "application/json"});
    server.on("/graph/me/friends", {.body = R"({"data":[{"id":"7"}]})", .contentType = "application/json"});
    Sdk sdk(graphOf(server));
    sdk.login();
    EXPECT_TRUE(sdk.events->empty()) << "the answer comes later, never inside the call";
    sdk.waitFor(1);
    ASSERT_EQ(sdk.events->size(), 1u);
    EXPECT_EQ(sdk.last("type"), "session");
    EXPECT_EQ(sdk.last("phase"), "login");
    EXPECT_EQ(sdk.last("token"), "T-1");

    // The path arrives with its own query, ending in "&". It is split at the "?" and the query is
    // sent unchanged, including the token inside it; the header carries the token in addition.
    sdk.plugin()->get("request")("me/friends?fields=name&access_token=T-1&", "GET");
    sdk.waitFor(2);
    ASSERT_EQ(sdk.events->size(), 2u);
    EXPECT_EQ(sdk.last("type"), "request");
    EXPECT_EQ(sdk.last("isError"), "false");
    EXPECT_EQ(sdk.last("response"), R"({"data":[{"id":"7"}]})");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    const auto body = mv::json::decode(requests[0].body);
    ASSERT_TRUE(body && body->isTable()) << requests[0].body;
    EXPECT_EQ(body->table()->get("app_id"), mv::Value("123456789012345"));
    EXPECT_EQ(mv::json::encode(body->table()->get("permissions")), R"(["public_profile","user_friends"])");
    // The first request is the login itself, which has no token to send yet.
    EXPECT_EQ(requests[0].header("Authorization"), "") << "no session yet";
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].path, "/graph/me/friends");
    EXPECT_EQ(requests[1].query, "fields=name&access_token=T-1&");
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer T-1");
}

TEST(SocialGraph, EveryLoginThatGivesNoTokenIsAFailedLogin) {
    struct Case {
        const char* name;
        LoopbackServer::Reply reply;
        bool running;
    };
    // A login counts as successful only with a good status and a JSON reply holding a token that
    // is not empty. The status 500 case includes a token to show that the status alone is enough
    // to fail.
    const Case cases[] = {
        {"host not running", {}, false},
        {"error status", {.status = 500, .body = R"({"access_token":"T"})"}, true},
        {"no token", {.body = R"({"user":"1"})"}, true},
        {"empty token", {.body = R"({"access_token":""})"}, true},
        {"not JSON", {.body = "access_token=T"}, true},
    };
    for (const Case& c : cases) {
        LoopbackServer server;
        server.on("/graph/login", c.reply);
        // In the case where the host is not running, the SDK gets an address that refuses
        // connections, and the reply set up above is never asked for.
        const std::string graph =
            c.running ? graphOf(server) : platform::socialGraphUrl(LoopbackServer::refusedUrl(""));
        Sdk sdk(graph);
        sdk.login();
        sdk.waitFor(1);
        ASSERT_EQ(sdk.events->size(), 1u) << c.name;
        EXPECT_EQ(sdk.last("type"), "session") << c.name;
        EXPECT_EQ(sdk.last("phase"), "loginFailed") << c.name;
        // The failed event has no token field, which last() shows as "nil".
        EXPECT_EQ(sdk.last("token"), "nil") << c.name;
    }
}

TEST(SocialGraph, ParametersGoIntoTheQueryOfAGetAndTheBodyOfAPostAndAnErrorStatusIsAnError) {
    LoopbackServer server;
    server.on("/graph/login", {.body = R"({"access_token":"T"})"});
    server.on("/graph/me/picture", {.body = R"({"data":{"url":"x"}})"});
    server.on("/graph/me/photos", {.status = 403, .body = R"({"error":"no"})"});
    Sdk sdk(graphOf(server));
    sdk.login();
    sdk.waitFor(1);
    // A nil method means GET. The parameter table is joined to the query already in the path, so
    // "redirect=false&" and type "large" give "redirect=false&type=large" without a doubled "&".
    sdk.plugin()->get("request")("me/picture?redirect=false&", mv::Value(), mv::record({{"type", "large"}}));
    sdk.waitFor(2);
    EXPECT_EQ(sdk.last("isError"), "false");
    // For a POST the parameters travel as a JSON object in the body. The 403 sets `isError`, but
    // the reply's body is still handed on as `response`.
    sdk.plugin()->get("request")("me/photos", "POST", mv::record({{"caption", "a b"}}));
    sdk.waitFor(3);
    ASSERT_EQ(sdk.events->size(), 3u);
    EXPECT_EQ(sdk.last("type"), "request");
    EXPECT_EQ(sdk.last("isError"), "true");
    EXPECT_EQ(sdk.last("response"), R"({"error":"no"})") << "the graph's own answer is passed on";
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].query, "redirect=false&type=large");
    EXPECT_EQ(requests[2].method, "POST");
    EXPECT_EQ(requests[2].body, R"({"caption":"a b"})");
}

TEST(SocialGraph, ADialogIsPostedAndItsResultReachesTheListenerAndTheCallback) {
    LoopbackServer server;
    server.on("/graph/login", {.body = R"({"access_token":"T"})"});
    server.on("/graph/dialog/feed", {.body = "fbconnect://success?post_id=1_2"});
    Sdk sdk(graphOf(server));
    sdk.login();
    sdk.waitFor(1);
    auto called = std::make_shared<std::string>();
    // The callback owns its string through a shared pointer, so it stays valid for as long as the
    // engine keeps the function.
    sdk.plugin()->get("showDialog")("feed", mv::record({{"name", "ZAVRU"}}), mv::Value([called](mv::Args a) {
                                        *called = mv::arg(a, 0).table()->string("response");
                                    }));
    sdk.waitFor(2);
    ASSERT_EQ(sdk.events->size(), 2u);
    EXPECT_EQ(sdk.last("type"), "dialog");
    EXPECT_EQ(sdk.last("isError"), "false");
    EXPECT_EQ(sdk.last("response"), "fbconnect://success?post_id=1_2");
    // The result is delivered twice, once as an event and once to the callback, and both have
    // happened by the time waitFor() returns.
    EXPECT_EQ(*called, "fbconnect://success?post_id=1_2");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, R"({"name":"ZAVRU"})");
}

TEST(SocialGraph, ALogoutAnswersOnTheNextRoundAndEndsTheSession) {
    LoopbackServer server;
    server.on("/graph/login", {.body = R"({"access_token":"T"})"});
    server.on("/graph/me", {.body = R"({"id":"1"})"});
    Sdk sdk(graphOf(server));
    sdk.login();
    sdk.waitFor(1);
    sdk.plugin()->get("logout")();
    EXPECT_EQ(sdk.events->size(), 1u) << "not inside the call";
    // One frame without a network poll is enough, because the logout is answered locally. The
    // server's count below confirms it: two requests, the login and the one made afterwards.
    sdk.engine.runFrame();
    ASSERT_EQ(sdk.events->size(), 2u);
    EXPECT_EQ(sdk.last("phase"), "logout");
    sdk.plugin()->get("request")("me", mv::Value());
    sdk.waitFor(3);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].header("Authorization"), "") << "the session's token is gone";
}

TEST(SocialGraph, AFailedLoginEndsTheSessionBeforeIt) {
    LoopbackServer server;
    server.on("/graph/login", {.body = R"({"access_token":"T"})"});
    server.on("/graph/me", {.body = R"({"id":"1"})"});
    Sdk sdk(graphOf(server));
    sdk.login();
    sdk.waitFor(1);
    // Replaces the reply for the same path, so the second login fails while the token of the first
    // is still held.
    server.on("/graph/login", {.status = 503, .body = "busy"});
    sdk.login();
    sdk.waitFor(2);
    ASSERT_EQ(sdk.last("phase"), "loginFailed");
    sdk.plugin()->get("request")("me", mv::Value());
    // The request still goes out and is answered without a session; it merely lacks the header.
    sdk.waitFor(3);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].header("Authorization"), "") << "a login sends no token";
    EXPECT_EQ(requests[2].header("Authorization"), "")
        << "the client counts as logged out, and so does the SDK";
}

TEST(SocialGraph, TheInstallReportPostsTheApplicationIdToTheGraph) {
    LoopbackServer server;
    Sdk sdk(graphOf(server));
    sdk.engine.nativeModules().load("MVNFacebook").table()->get("registerInstall")("604128837451960");
    // The report sends no event to the listener, so waitFor() would have nothing to count. The
    // loop watches the number of pending requests instead, again with a bound of 300 rounds.
    for (int i = 0; i < 300 && sdk.engine.http().pending() > 0; ++i) {
        sdk.engine.http().poll(10);
        sdk.engine.runFrame();
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // The application id is part of the path here, unlike in a login, where it goes into the body.
    // No login is needed first.
    EXPECT_EQ(requests[0].path, "/graph/604128837451960/activities");
    EXPECT_TRUE(sdk.events->empty());
}

}  // namespace
