// Reachability, vibration and the physics group.

#include "mvlibrary/objects/MVTransitionImproved.h"
#include "mvlibrary/services/MVInternet.h"
#include "mvlibrary/services/MVVibrate.h"
#include "mvlibrary/services/ServicesRig.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "mvlibrary/ui/MVPhysicsGroup.h"
#include "platform/display/DisplayFactory.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// An engine with a given service address, plus a record of which callback ran for which question.
// An empty address leaves the service out.
struct Reachability {
    testing_support::LoopbackServer server;
    testing_support::TempDir documents;
    platform::Engine engine;
    std::vector<std::string> calls;
    explicit Reachability(std::string serviceUrl)
        : engine(platform::EngineOptions{.documentsDir = documents.path(),
                                         .serviceUrl = std::move(serviceUrl)}) {}
    // Empty while the answer is still awaited, otherwise the known state. Whichever callback runs
    // adds "yes" or "no" with the name to calls, so the list shows order as well as outcome.
    std::optional<bool> ask(const std::string& name) {
        return mvlibrary::MVInternet::of(engine)->executeIfInternet(
            [this, name] { calls.push_back("yes " + name); },
            [this, name] { calls.push_back("no " + name); });
    }
    // Polls until no request is pending, but at most 200 times, so a host that never answers makes
    // the test fail and not hang.
    void settle() {
        for (int i = 0; i < 200 && engine.http().pending() > 0; ++i)
            engine.http().poll(20);
    }
};

TEST(Internet, WaitingCallsRunNewestFirstOnceTheServiceHostAnswers) {
    testing_support::LoopbackServer server;
    server.on("/", {.status = 200, .body = "ok"});
    Reachability r(server.url(""));
    // Both questions are put before any polling, so they wait for the same request; "a" was first
    // and is therefore served last.
    EXPECT_FALSE(r.ask("a").has_value());
    EXPECT_FALSE(r.ask("b").has_value());
    r.settle();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"yes b", "yes a"}));
    EXPECT_EQ(r.engine.globals().get("internet"), mv::Value(true));
    // The state is known by now, so the call answers directly without another round of polling.
    EXPECT_EQ(r.ask("c"), true);
    EXPECT_EQ(server.requests().size(), 1u) << "asked once per run";
}

TEST(Internet, AnErrorAnswersUnreachableAndLaterCallsRunNoAtOnce) {
    // The test counts on nothing listening at this local port, so that the request ends in an
    // error.
    Reachability r("http://127.0.0.1:1");
    EXPECT_FALSE(r.ask("a").has_value());
    r.settle();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"no a"}));
    EXPECT_EQ(r.ask("b"), false);
    EXPECT_EQ(r.calls.back(), "no b");
}

TEST(Internet, WithoutAServiceAddressNothingIsSentAndItIsUnreachable) {
    Reachability r("");
    // The answer is there without settle(), since no request has to be waited for.
    EXPECT_EQ(r.ask("a"), false);
    EXPECT_EQ(r.engine.http().pending(), 0u);
}

TEST(Internet, TheWebPopupIsARectangleOnlyUnderTheSimulator) {
    Reachability r("");
    auto internet = mvlibrary::MVInternet::of(r.engine);
    internet->showWebPopup(10, 20, 100, 50, "https://example.invalid/");
    EXPECT_EQ(internet->simulatedPopup(), nullptr);
    internet->cancelWebPopup();
    // The flag is looked at when the popup is shown: the same service object that made no
    // rectangle above makes one now.
    r.engine.globals().set("simulator", true);
    internet->showWebPopup(10, 20, 100, 50, "https://example.invalid/");
    ASSERT_NE(internet->simulatedPopup(), nullptr);
    const platform::Bounds b = internet->simulatedPopup()->contentBounds();
    // The edges show that the given position is the top left corner: x starts at 10, and y runs
    // from 20 over a height of 50 to 70.
    EXPECT_EQ(b.xMin, 10);
    EXPECT_EQ(b.yMax, 70);
    // Taken before the cancel, so that the removed rectangle can still be asked whether it is
    // alive.
    auto shown = internet->simulatedPopup();
    internet->cancelWebPopup();
    EXPECT_FALSE(shown->alive());
}

TEST(Vibrate, AStoredOffSwitchSilencesAndWritesOnlyOnChangeOrForce) {
    testing_support::ServicesRig rig({}, false);
    auto settings = mvlibrary::MVSettingsFile::of(rig.engine);
    // Stored before the vibrate service is fetched, so the service has an off switch to find.
    ASSERT_TRUE(settings->write("kMVVibrateEnabled", false));
    auto vibrate = mvlibrary::MVVibrate::of(rig.engine);
    ASSERT_NE(vibrate, nullptr);
    EXPECT_FALSE(vibrate->getEnabled());
    vibrate->vibrate();
    EXPECT_EQ(rig.engine.services().vibrations(), 0);
    ASSERT_TRUE(settings->write("kMVVibrateEnabled", mv::Value()));  // gone: a later write would show
    // The service is already off, so this is no change and leaves the erased setting erased. The
    // forced call below writes the same value, which is then read back from the file on disk.
    vibrate->setEnabled(false);
    EXPECT_TRUE(settings->read("kMVVibrateEnabled").isNil());
    vibrate->setEnabled(false, true);
    EXPECT_EQ(rig.savedSetting("kMVVibrateEnabled"), mv::Value(false));
    vibrate->setEnabled(true);
    vibrate->vibrate();
    // The count is 1 and not 2 because the vibration asked for while switched off was silenced.
    EXPECT_EQ(rig.engine.services().vibrations(), 1);
}

TEST(Vibrate, AMissingSwitchCountsAsOn) {
    testing_support::ServicesRig rig({}, false);
    EXPECT_TRUE(mvlibrary::MVVibrate::of(rig.engine)->getEnabled());
}

TEST(PhysicsGroup, SettingItsPlaceMovesThePresentChildrenOnly) {
    platform::Engine engine;
    auto group = mvlibrary::MVPhysicsGroup::of(engine)->newGroup();
    auto child = engine.display().newRect(0, 0, 5, 5, group.get());
    child->x = 10;
    // A new group has no place of its own until one is set; this is an empty answer and not 0.
    EXPECT_FALSE(group->getX());
    // The first set counts from 0 and moves the child from 10 to 15. The next one moves it by the
    // difference, 2 - 5 = -3, to 12.
    group->setX(5);
    EXPECT_EQ(child->x, 15);
    group->setX(2);
    EXPECT_EQ(child->x, 12);
    EXPECT_EQ(group->getX(), 2.0);
    EXPECT_EQ(group->x, 0) << "the group itself stays";
    // Joins while the group's x is already 2, and its own x of 1 is not shifted to catch up.
    auto later = engine.display().newRect(0, 0, 5, 5, group.get());
    later->x = 1;
    ASSERT_TRUE(group->setProperty("y", 4));
    EXPECT_EQ(child->y, 4);
    EXPECT_EQ(later->x, 1) << "children inserted later are not moved";
}

TEST(PhysicsGroup, BeforeTheFirstSetItsPlaceReadsNothingByNameToo) {
    platform::Engine engine;
    auto group = mvlibrary::MVPhysicsGroup::of(engine)->newGroup();
    double out = -1;
    EXPECT_FALSE(group->getProperty("x", out));
    EXPECT_FALSE(group->getProperty("y", out));
    mvlibrary::TweenOptions options;
    options.x = 30;
    EXPECT_THROW(mvlibrary::improvedTransitionsOf(engine)->to(group, options), mv::Error)
        << "a tween has nothing to start from";
    group->setY(3);
    EXPECT_TRUE(group->getProperty("y", out));
    EXPECT_EQ(out, 3);
    // The two axes are tracked apart, so setting y does not give x a value.
    EXPECT_FALSE(group->getProperty("x", out));
}

TEST(PhysicsGroup, TweensMoveItByName) {
    platform::Engine engine;
    auto group = mvlibrary::MVPhysicsGroup::of(engine)->newGroup();
    engine.stage()->insert(group);
    auto child = engine.display().newRect(0, 0, 5, 5, group.get());
    group->setX(0);  // a tween starts from the value last set
    mvlibrary::TweenOptions options;
    options.x = 30;
    options.time = 100;
    mvlibrary::improvedTransitionsOf(engine)->to(group, options);
    engine.runFrames(12);
    // The child's x is built up from the steps between frames, hence the small tolerance, whereas
    // the group reports the value last set.
    EXPECT_NEAR(child->x, 30, 1e-9);
    EXPECT_EQ(group->getX(), 30.0);
}

}  // namespace
