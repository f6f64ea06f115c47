/*
 * Runs the push module against a local HTTP server and a test engine. A "remoteRegistration" event
 * carries a device token that becomes an authorised PUT, while a "remote" event carries a text
 * from which a link is derived and then opened, after an alert if the app is in front. PushRig
 * supplies the server, the engine and the captured output; the module gets its settings from each
 * test and must be initialised before events are dispatched.
 */
#include "mvlibrary/services/MVPush.h"

#include "mvlibrary/services/ServicesRig.h"
#include "platform/core/Events.h"
#include "platform/device/NativeUI.h"
#include "platform/device/SystemInfo.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

namespace {

using mvlibrary::MVPush;
using mvlibrary::PushSettings;
using testing_support::LoopbackServer;

// The server outlives the engine, so the engine's open connections close before the server stops.
struct ServerFirst {
    LoopbackServer server;
};

// Bases are built in the order listed and destroyed in reverse, so ServerFirst has to stay in
// front of ServicesRig.
struct PushRig : ServerFirst, testing_support::ServicesRig {
    // Builds the module directly, so each test can pass its own settings, and calls init() before
    // handing it over.
    std::shared_ptr<MVPush> make(PushSettings s) {
        auto push = std::make_shared<MVPush>(engine, std::move(s));
        push->init();
        return push;
    }
    // The port is known only once the server runs, so the address is put together for each rig.
    // Plain http is accepted for this loopback address, unlike the other host tried in the warning
    // test.
    PushSettings settings() const {
        return PushSettings{"k", "s3cr3t", "http://127.0.0.1:" + std::to_string(server.port()),
                            "https://l.example/", ""};
    }
    // Looks for the text inside each line, so a value embedded in a longer message is found too.
    bool printedAnywhere(const std::string& text) const {
        for (const auto& line : *printed)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST(Push, TheRegistrationPutsAnEmptyBodyWithBasicAuthorisationAndPrintsNoSecret) {
    PushRig rig;
    rig.server.on("/api/device_tokens/ab12", {200, "ok"});
    auto push = rig.make(rig.settings());
    rig.engine.runtime().dispatchEvent(
        mv::record({{"name", "notification"}, {"type", "remoteRegistration"}, {"token", "ab12"}}));
    // The request is asynchronous: frames must run until nothing is pending before the server's
    // record is read.
    rig.runUntil([&] { return rig.engine.http().pending() == 0; });
    const auto requests = rig.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "PUT");
    EXPECT_EQ(requests[0].path, "/api/device_tokens/ab12");
    // The value after "Basic" is the Base64 form of key, colon and secret; the Base64 test at the
    // end encodes the same pair.
    EXPECT_EQ(requests[0].header("Authorization"), "Basic azpzM2NyM3Q=");
    EXPECT_EQ(requests[0].body, "");
    EXPECT_FALSE(rig.printedAnywhere("s3cr3t"));
    // The encoded form is as revealing as the plain one, since Base64 can be reversed without a
    // key. The padding is left off so that a line without it would match as well.
    EXPECT_FALSE(rig.printedAnywhere("azpzM2NyM3Q"));
}

TEST(Push, WithoutCredentialsOrASafeAddressOneWarningAndNothingSent) {
    struct Case {
        const char* name;
        std::string key, secret, url;
    };
    // "self" is a marker of this table: it keeps the address of the rig's own server.
    const std::vector<Case> cases = {
        {"no key", "", "s", "self"},
        {"no secret", "k", "", "self"},
        {"no address", "k", "s", ""},
        {"plain http elsewhere", "k", "s", "http://push.example"},
    };
    for (const auto& c : cases) {
        PushRig rig;
        PushSettings s = rig.settings();
        s.appKey = c.key, s.appSecret = c.secret;
        if (c.url != "self") s.serviceUrl = c.url;
        auto push = rig.make(s);
        push->registerDevice("ab12");
        // The second call shows that the warning is given once per module, not once per attempt.
        push->registerDevice("ab12");
        rig.runUntil([&] { return rig.engine.http().pending() == 0; }, 5);
        EXPECT_TRUE(rig.server.requests().empty()) << c.name;
        std::size_t warnings = 0;
        // rfind at position 0 matches just the start of a line, and the comparison adds 0 or 1 to
        // the count.
        for (const auto& line : *rig.printed)
            warnings += line.rfind("MVPush :: Warning ::", 0) == 0;
        EXPECT_EQ(warnings, 1u) << c.name;
    }
}

TEST(Push, TheLinkOfANotificationText) {
    struct Case {
        std::string text;
        std::optional<std::string> link;
    };
    const std::vector<Case> cases = {
        {"Try Direz Adodi now! It is free", "https://l.example/try-direz-adodi-now"},
        {"the country game", "https://l.example/try-game"},
        {"TRY\tthis: soon", std::nullopt},
        {"try this: soon", "https://l.example/try-this"},
        {"See http://x.example/a?b=1 and try it", "http://x.example/a?b=1"},
        {"only https://x.example here", std::nullopt},
        {"http:// alone, try me.", "https://l.example/try-me"},
        {"nothing to open", std::nullopt},
    };
    PushRig rig;
    auto push = rig.make(rig.settings());
    for (const auto& c : cases)
        EXPECT_EQ(push->linkOf(c.text), c.link) << c.text;
}

TEST(Push, InFrontTheAlertOpensTheLinkOnlyOnViewElseAtOnce) {
    // Buttons count from 1 in the order shown: 1 is Close, 2 is View.
    for (const int button : {1, 2}) {
        PushRig rig;
        auto push = rig.make(rig.settings());
        rig.engine.runtime().dispatchEvent(mv::record(
            {{"name", "notification"}, {"type", "remote"}, {"alert", "Try Direz now"}, {"inFront", true}}));
        const platform::Alert* alert = rig.engine.nativeUI().currentAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title, "Push Alert");
        EXPECT_EQ(alert->message, "Try Direz now");
        EXPECT_EQ(alert->buttons, (std::vector<std::string>{"Close", "View"}));
        // Nothing may open while the alert is still waiting for its answer.
        EXPECT_TRUE(rig.engine.services().openedUrls().empty());
        ASSERT_TRUE(rig.engine.nativeUI().answerAlert(button));
        rig.engine.runFrames(2);
        EXPECT_EQ(rig.engine.services().openedUrls(),
                  button == 2 ? std::vector<std::string>{"https://l.example/try-direz-now"}
                              : std::vector<std::string>{});
    }
    PushRig rig;
    auto push = rig.make(rig.settings());
    // With the app not in front, the link opens within the call: no frame is run before the check.
    push->receivedNotification("Try Direz now", false);
    EXPECT_EQ(rig.engine.services().openedUrls(),
              std::vector<std::string>{"https://l.example/try-direz-now"});
    EXPECT_EQ(rig.engine.nativeUI().currentAlert(), nullptr);
}

TEST(Push, Base64) {
    EXPECT_EQ(MVPush::base64(""), "");
    EXPECT_EQ(MVPush::base64("k:s3cr3t"), "azpzM2NyM3Q=");
    // Three bytes become four characters. "ab" is one byte short of a full group and gets one '=',
    // while "abc" fills the group and gets none.
    EXPECT_EQ(MVPush::base64("ab"), "YWI=");
    EXPECT_EQ(MVPush::base64("abc"), "YWJj");
}

}  // namespace
