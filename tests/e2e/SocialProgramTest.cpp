// The social network in the real program, headless, against the real service host and its committed
// graph: the settings row's login, what the social client fetches and posts, and a host that is not
// running.

#include "e2e/GameRunRig.h"
#include "game/menus/ContentSettings/ContentSettings.h"
#include "game/menus/ScreenHome/ScreenHome.h"
#include "mvlibrary/engagement/MVFB.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"
#include "platform/app/Scenes.h"
#include "platform/core/Json.h"
#include "platform/io/Files.h"
#include "support/LoopbackServer.h"
#include "support/Printed.h"
#include "support/ServiceHost.h"
#include "support/TempDir.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using game_run_rig::Action;
using game_run_rig::tap;

// Handed to the service host as its root, so the names, scores and requests expected below are
// those of the graph kept there.
const std::string kServed = ZAVRU_SOURCE_DIR "/services";

// The host's log lines of `method` `path` (its log shows paths without their queries).
std::vector<std::string> linesFor(const testing_support::ServiceHost& host, const std::string& method,
                                  const std::string& path) {
    std::vector<std::string> out;
    // A line counts only if it begins with the method, the path and a space. The closing space
    // keeps "/graph/me" from also counting "/graph/me/permissions" and "/graph/me/scores".
    for (const std::string& line : host.lines())
        if (line.rfind(method + " " + path + " ", 0) == 0) out.push_back(line);
    return out;
}

struct Outcome {
    // Stays -1 when the command line is refused and the program never runs, so a check for 0 fails
    // in that case too.
    int rc = -1;
    std::vector<std::string> printed;
};

// The program over fresh documents with the service host at `serviceUrl`, for `seconds` of game time,
// doing each action at its moment (ms). Headless, every answer comes at the frame after its request.
Outcome runGame(const testing_support::TempDir& dir, const std::string& serviceUrl, const std::string& script,
                double seconds, std::map<double, Action> actions) {
    Outcome out;
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before the program opens it.
    std::ofstream(dir / "script.json") << script;
    const std::string docs = dir / "D";
    // These need names of their own: the argument list below holds string views, which would
    // dangle if they pointed at temporaries.
    const std::string secs = std::to_string(seconds), scriptFile = dir / "script.json",
                      hits = dir / "D/hits.jsonl";
    const std::vector<std::string_view> args = {"--headless", "--seconds",       secs,       "--documents",
                                                docs,         "--input",         scriptFile, "--service-url",
                                                serviceUrl,   "--analytics-log", hits};
    const auto parsed = platform::parseCommandLine(args);
    EXPECT_TRUE(parsed.options) << parsed.error;
    // EXPECT does not leave the function, so this return keeps the missing options from being
    // dereferenced.
    if (!parsed.options) return out;
    Printed printed;
    // The actions are captured by reference, which holds because runProgram returns only when the
    // run is over.
    out.rc = platform::runProgram(*parsed.options, ZAVRU_RESOURCE_DIR, [&](platform::Engine& engine) {
        game::runEntrySequence(engine);
        // Printing is captured from after the entry sequence on, and before the actions are set
        // up, so whatever the actions cause to be printed is in the result.
        printed = capturePrints(engine);
        game_run_rig::actAtMoments(engine, actions);
    });
    // Empty if the program stopped before it called the setup above; the outcome then has no
    // printed lines.
    if (printed) out.printed = *printed;
    return out;
}

// Looks the settings up afresh on each call, because they are on the stack only once the tap at 3
// s has opened them. Gives null on any scene other than the home screen and when no settings are
// on the stack.
std::shared_ptr<game::ContentSettings> settingsOf(platform::Engine& engine) {
    const auto scene = std::dynamic_pointer_cast<game::ScreenHome>(engine.scenes().currentScene());
    const auto stack = scene ? scene->contentStack : nullptr;
    // Asks for the contents at 0, -1, -2 and so on, so with three on the stack the last index is
    // -2. The index is cast to int before it is negated, since a negated size_t would wrap to a
    // huge number.
    for (std::size_t i = 0; stack && i < stack->count(); ++i)
        if (auto c =
                std::dynamic_pointer_cast<game::ContentSettings>(stack->peekContent(-static_cast<int>(i))))
            return c;
    return nullptr;
}

// Puts the row's label and its button text into one string, such as "Log in to Facebook|Login".
// Missing or hidden settings give "no settings", and a row without a name label gives "-" in its
// place, so a failed comparison tells which case it was.
std::string rowOf(platform::Engine& engine) {
    const auto s = settingsOf(engine);
    if (!s || !s->isVisible) return "no settings";
    const auto& row = s->facebookConnector;
    return (row->userName ? row->userName->text() : std::string("-")) + "|" + row->connectButtonText->text();
}

// The analytics log's lines of one operation, each as its arguments joined by "|".
std::vector<std::string> logged(const std::string& path, const std::string& op) {
    std::vector<std::string> out;
    // A log that was never written reads as empty text and gives no lines, so the checks that
    // expect an event fail instead of stopping the test program.
    std::istringstream in(platform::files::read(path).value_or(""));
    for (std::string line; std::getline(in, line);) {
        const auto v = mv::json::decode(line);
        // Lines that are not a JSON table are passed over just as those of another operation are.
        if (!v || !v->isTable() || v->table()->string("op") != op) continue;
        std::string joined;
        for (const mv::Value& a : v->table()->table("args")->items())
            joined += (joined.empty() ? "" : "|") + a.toString();
        out.push_back(joined);
    }
    return out;
}

// Compares whole lines, so every argument of the logged operation has to match, not just a part of
// it.
bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Opens the settings at 3 s and presses the social row's button at 3.8 s.
const std::string kOpenSettings = "[" + tap(3000, 28, 28) + "]";

// The button is looked up when the action runs, not when the test builds its list of actions, as
// the settings do not exist at that time. The press therefore has to come after the tap that opens
// them.
Action pressLogin() {
    return [](platform::Engine& e) {
        const auto s = settingsOf(e);
        ASSERT_NE(s, nullptr);
        game_run_rig::tapOn(e, *s->facebookConnector->connectButton);
    };
}

TEST(SocialProgram, SettingsLoginSucceedsAgainstTheServiceHostAndShowsTheServedPlayer) {
    const testing_support::TempDir dir;
    testing_support::ServiceHost host({"--root", kServed});
    ASSERT_TRUE(host.started());
    std::string before, after, token;
    // The row is read at 3.7 s, just before the press at 3.8 s, and again at 5.9 s, shortly before
    // the run ends at 6 s. The two seconds between leave time for the chain of logins and fetches,
    // each answered a frame later.
    const Outcome r = runGame(dir, host.url(), kOpenSettings, 6,
                              {{3700, [&](platform::Engine& e) { before = rowOf(e); }},
                               {3800, pressLogin()},
                               {5900, [&](platform::Engine& e) {
                                    after = rowOf(e);
                                    // The token is copied out while the client still exists; the
                                    // checks after the run search the output for it.
                                    if (const auto fb = mvlibrary::MVFB::of(e); fb && fb->userAccessToken())
                                        token = *fb->userAccessToken();
                                }}});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(before, "Log in to Facebook|Login");
    EXPECT_EQ(after, "Logged in as: Mara|Logout");

    // The profile is the last fetch of the login, so once its line is in the host's log the lines
    // counted below are there as well.
    ASSERT_TRUE(host.waitForLine("GET /graph/me 200")) << host.output();
    // A connect made while logged out in this launch is two logins, each with its permission fetch
    // (the initial one the client makes first, then the one asked for), then the profile.
    EXPECT_EQ(linesFor(host, "POST", "/graph/login").size(), 2u) << host.output();
    EXPECT_EQ(linesFor(host, "GET", "/graph/me/permissions").size(), 2u) << host.output();
    EXPECT_EQ(linesFor(host, "GET", "/graph/me").size(), 1u) << host.output();

    const mv::TablePtr saved = game_run_rig::record(dir / "D/mvfbservice.json");
    ASSERT_NE(saved, nullptr);
    // The saved record keeps the full name, while the row shows only its first word.
    EXPECT_EQ(saved->table("userInfo") ? saved->table("userInfo")->string("name") : "", "Mara Voss");
    const auto hits = logged(dir / "D/hits.jsonl", "sendEventHit");
    EXPECT_TRUE(has(hits, "MV-FacebookService|Just Connected")) << "the service object's event";
    EXPECT_TRUE(has(logged(dir / "D/hits.jsonl", "init"), "ZVA5H8P2JN6QK4TR9XMB"))
        << "the event-log service starts with the Google Play key";

    // An empty token would be found at position 0 of any text, so the searches below mean
    // something only once there is one.
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(host.output().find(token), std::string::npos) << "the session's token is never printed";
    for (const std::string& line : r.printed)
        EXPECT_EQ(line.find(token), std::string::npos) << line;
}

TEST(SocialProgram, AServiceHostThatIsNotRunningGivesAFailedLoginAndTheProgramRunsOn) {
    const testing_support::TempDir dir;
    std::string after, later;
    // The connection is refused at once, so the reading at 5 s already shows the row after the
    // failure. By 5.9 s about 354 frames have passed at 60 a second; asking for more than 340
    // leaves some slack and still proves that the loop did not stop.
    const Outcome r =
        runGame(dir, testing_support::LoopbackServer::refusedUrl(""), kOpenSettings, 6,
                {{3800, pressLogin()},
                 {5000, [&](platform::Engine& e) { after = rowOf(e); }},
                 {5900, [&](platform::Engine& e) { later = std::to_string(e.frameCount() > 340); }}});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(after, "Log in to Facebook|Login");
    EXPECT_EQ(later, "1") << "frames go on after the failure";
    const auto errors = logged(dir / "D/hits.jsonl", "sendErrorHit");
    EXPECT_TRUE(has(errors, "FB-Error (Login): loginFailed")) << ::testing::PrintToString(errors);
    EXPECT_FALSE(has(logged(dir / "D/hits.jsonl", "sendEventHit"), "MV-FacebookService|Just Connected"));
    const mv::TablePtr settings = game_run_rig::record(dir / "D/MVSettingsFile.json");
    ASSERT_NE(settings, nullptr);
    // The failed attempt is recorded as not logged in, in the settings that the next launch will
    // read.
    EXPECT_EQ(settings->get("kMVFBDidLogin"), mv::Value(false));
}

// A graph whose permission answer names itself as its next page: the login fails after two pages and
// the program runs on.
TEST(SocialProgram, APermissionAnswerThatPagesToItselfFailsTheLoginAndTheProgramRunsOn) {
    const testing_support::TempDir dir;
    testing_support::LoopbackServer host;
    host.on("/graph/login", {.body = R"({"access_token":"tok"})", .contentType = "application/json"});
    // The server has to exist before this answer is built, since its own address goes into the
    // body. The first page leads to the one with "after=A", and that page names the same link
    // again, which is where the client has to stop.
    host.on("/graph/me/permissions",
            {.body = R"({"data":[{"permission":"public_profile","status":"granted"}],"paging":{"next":")" +
                     host.url("/graph/me/permissions?after=A") + R"("}})",
             .contentType = "application/json"});
    std::string after, later;
    const Outcome r =
        runGame(dir, host.url(""), kOpenSettings, 6,
                {{3800, pressLogin()},
                 {5000, [&](platform::Engine& e) { after = rowOf(e); }},
                 {5900, [&](platform::Engine& e) { later = std::to_string(e.frameCount() > 340); }}});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(after, "Log in to Facebook|Login");
    EXPECT_EQ(later, "1") << "frames go on after the failure";
    // Requests are matched by path alone, so the first page and the one asked for with a query
    // both count.
    std::size_t pages = 0;
    for (const auto& request : host.requests())
        pages += request.path == "/graph/me/permissions";
    EXPECT_EQ(pages, 2u) << "the first page, then its next once";
    // The printed reason shows that the repeated link ended the paging, not some other failure of
    // the login.
    EXPECT_TRUE(has(r.printed, "MVFB: paging stopped: repeated")) << ::testing::PrintToString(r.printed);
    EXPECT_FALSE(has(logged(dir / "D/hits.jsonl", "sendEventHit"), "MV-FacebookService|Just Connected"));
}

// What the social client fetches and posts, one step after another, each answered by the host's graph:
// the friends who play, the scores before and after a post, a picture, the app requests before and
// after a deletion, and a share post.
TEST(SocialProgram, TheClientsFetchesAndPostsAreAnsweredByTheHostsGraph) {
    const testing_support::TempDir dir;
    testing_support::ServiceHost host({"--root", kServed});
    ASSERT_TRUE(host.started());
    // Shared with the callbacks, which add one text per answer; the order of the texts is the
    // order in which the answers came.
    auto seen = std::make_shared<std::vector<std::string>>();
    std::string pictureFile;
    // Each step runs in the callback of the one before it; the steps are let go after the run.
    auto steps = std::make_shared<std::vector<std::function<void()>>>();
    auto next = std::make_shared<std::function<void()>>();
    // Turns an answer into one comparable text. A table with a "response" gives that response,
    // score entries give "name:5150" joined by commas, and other entries give the field called
    // `key`, which is why the score steps can pass an empty one. If no text comes of it, the whole
    // value is printed, so an unexpected answer is visible in the failed comparison.
    const auto names = [](const mv::Value& list, const char* key) {
        std::string out;
        if (const mv::TablePtr t = list.tableOr(nullptr); t && t->has("response"))
            return t->string("response");
        if (const mv::TablePtr t = list.tableOr(nullptr)) {
            for (const mv::Value& e : t->items()) {
                const mv::TablePtr entry = e.tableOr(nullptr);
                if (!entry) continue;
                const mv::TablePtr user = entry->table("user");
                out +=
                    (out.empty() ? "" : ",") +
                    (user ? user->string("name") + ":" + entry->get("score").toString() : entry->string(key));
            }
        }
        return out.empty() ? list.toString() : out;
    };
    const Outcome r = runGame(
        dir, host.url(), "[]", 5,
        {{1500, [&, steps, next](platform::Engine& e) {
              const auto fb = mvlibrary::MVFB::of(e);
              ASSERT_NE(fb, nullptr);
              *next = [steps, next] {
                  // The callback of the last step also calls this, and the chain ends here.
                  if (steps->empty()) return;
                  // The step is copied out before it is erased, because erasing destroys the
                  // stored function, and it is run last so that the list is already shortened if
                  // its answer comes at once.
                  auto step = steps->front();
                  steps->erase(steps->begin());
                  step();
              };
              // Makes the callback for a step: it first records the answer and then starts the
              // next step. A request that is never answered stops the chain and leaves the list of
              // texts short.
              const auto then = [seen, next, names](const char* key) {
                  return [seen, next, names, key](const mv::Value& result) {
                      seen->push_back(names(result, key));
                      (*next)();
                  };
              };
              // The steps are let go only after the run, so a strong pointer in them would keep
              // the client alive beyond its engine. If the client has gone, the step does nothing.
              const std::weak_ptr<mvlibrary::MVFB> weak = fb;
              const auto run = [weak](auto op) {
                  return [weak, op] {
                      if (const auto c = weak.lock()) op(*c);
                  };
              };
              *steps = {
                  run([then](mvlibrary::MVFB& c) { c.getUserFriendsWithApp({.callback = then("name")}); }),
                  run([then](mvlibrary::MVFB& c) { c.getScore({.callback = then("")}); }),
                  run([then](mvlibrary::MVFB& c) { c.setScore({.callback = then(""), .score = 6000}); }),
                  run([then](mvlibrary::MVFB& c) { c.getScore({.callback = then("")}); }),
                  run([&pictureFile, seen, next](mvlibrary::MVFB& c) {
                      // This step has a callback of its own because two fields matter: the
                      // directory goes into the compared list, while the file name is kept aside
                      // and only checked for not being empty.
                      c.getPicture({.requestParams = mv::record({{"width", 40}, {"height", 40}}),
                                    .callback = [&pictureFile, seen, next](const mv::Value& v) {
                                        const mv::TablePtr p = v.tableOr(nullptr);
                                        pictureFile = p ? p->string("filename") : "";
                                        seen->push_back(p ? p->string("baseDirectory") : "none");
                                        (*next)();
                                    }});
                  }),
                  run([then](mvlibrary::MVFB& c) { c.getReceivedRequests({.callback = then("message")}); }),
                  run([then](mvlibrary::MVFB& c) {
                      // Removes one of the two requests listed by the step before; the listing
                      // after it must show only the other message.
                      c.deleteRequest({.callback = then(""), .request = mv::record({{"id", "700002"}})});
                  }),
                  run([then](mvlibrary::MVFB& c) { c.getReceivedRequests({.callback = then("message")}); }),
                  run([seen, next](mvlibrary::MVFB& c) {
                      c.postToWall({.requestParams = mv::record({{"name", "ZAVRU"}}),
                                    .callback = [seen, next](const mv::Value& event) {
                                        const mv::TablePtr t = event.tableOr(nullptr);
                                        seen->push_back(t ? t->string("response") : "none");
                                        (*next)();
                                    }});
                  }),
              };
              (*next)();
          }}});
    // The steps hold `next` through their callbacks, and `next` holds both the steps and itself.
    // Without these two resets the shared pointers would keep one another alive for good.
    steps->clear();
    *next = nullptr;
    EXPECT_EQ(r.rc, 0);
    // One text per step, in the order of the steps. The two score lists differ by the post between
    // them: 4200 stands second, behind 5150, and 6000 moves that player to the top.
    const std::vector<std::string> expected = {
        "Jonas Hale,Ines Corva",
        "Jonas Hale:5150,Mara Voss:4200,Ines Corva:3870",
        R"({"success":true})",
        "Mara Voss:6000,Jonas Hale:5150,Ines Corva:3870",
        "TemporaryDirectory",
        "Here are some coins for your chopper!,Come back and fly with me",
        R"({"success":true})",
        "Here are some coins for your chopper!",
        "fbconnect://success?post_id=100001_1",
    };
    // The comparison also covers the length, so a chain that broke off early fails here, with the
    // host's log to show where.
    EXPECT_EQ(*seen, expected) << host.output();
    ASSERT_TRUE(host.waitForLine("POST /graph/dialog/feed 200")) << host.output();
    EXPECT_FALSE(pictureFile.empty());
    // The picture itself was fetched from the host, and just once, so the file name above stands
    // for a real download.
    EXPECT_EQ(linesFor(host, "GET", "/graph/pictures/mara.png").size(), 1u) << host.output();
    EXPECT_EQ(linesFor(host, "POST", "/graph/me/scores").size(), 1u) << host.output();
    EXPECT_EQ(linesFor(host, "POST", "/graph/dialog/feed").size(), 1u) << host.output();
    EXPECT_TRUE(has(logged(dir / "D/hits.jsonl", "sendSocialHit"), "Facebook|MV-Post to Wall"));
}

}  // namespace
