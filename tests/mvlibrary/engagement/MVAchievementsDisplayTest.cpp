/*
 * Drives the achievement display, and the reporter that passes completions on to the game network,
 * with made-up completion events and frame-stepped time. The rig creates the display through the
 * library module and puts it on the stage; a dispatched event then takes effect at once, so a
 * check can follow without running frames. What is on screen is read back from the box's child
 * objects, and waiting boxes from the queue count. Managers and config modules are put in place
 * before the object that uses them is made.
 */
#include "mvlibrary/engagement/MVAchievementsDisplay.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/engagement/MVAchievementsReporter.h"
#include "mvlibrary/services/MVAchievementsManager.h"
#include "mvlibrary/services/MVGameNetwork.h"
#include "mvlibrary/services/ServicesRig.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "mvlibrary/ui/MVText.h"
#include "platform/core/Events.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using mvlibrary::MVAchievementsDisplay;
using mvlibrary::MVAchievementsManager;

// Frames of the virtual clock: 1/60 s each.
constexpr int kFramesPerSecond = 60;

struct DisplayRig : testing_support::ServicesRig {
    DisplayRig() {
        engine.globals().set("configMVStyle", mv::record({{"text", mv::table()}, {"box", mv::table()}}));
    }
    // Options with styles of their own, so no default sheet is needed.
    static mv::TablePtr options(mv::TablePtr more = mv::table()) {
        // Written into the caller's table, which is also what is returned: a style passed in under
        // one of these three names is overwritten, other keys such as animateIn are kept.
        more->set("boxStyle", mv::record({{"color", mv::list({0.1, 0.1, 0.4, 1})}}));
        more->set("titleStyle", mv::record({{"color", mv::list({1, 1, 1})}, {"size", 10}}));
        more->set("descriptionStyle", mv::record({{"color", mv::list({1, 1, 1})}, {"size", 8}}));
        return more;
    }
    std::shared_ptr<MVAchievementsDisplay> make(const mv::TablePtr& given) {
        const mv::Value module = mvlibrary::requireLibrary(engine, "MVAchievementsDisplay");
        const mv::Value made = module.table()->get("new")(mv::Value(given));
        auto display = made.as<MVAchievementsDisplay>();
        engine.stage()->insert(display);
        return display;
    }
    static mv::TablePtr achievement(const std::string& title) {
        return mv::record({{"achievementID", title},
                           {"info", mv::record({{"titleLabel", title}, {"descriptionLabel", "done"}})}});
    }
    // Sends all titles in one event, in list order, which is how a test fills the queue: with
    // three titles the first is shown and two wait.
    void complete(const std::vector<std::string>& titles, bool showBanner = true) {
        auto list = mv::table();
        for (const auto& t : titles)
            list->append(mv::Value(achievement(t)));
        engine.runtime().dispatchEvent(mv::record({{"name", "achievements"},
                                                   {"phase", "completed"},
                                                   {"achievements", list},
                                                   {"showBanner", showBanner}}));
    }
    // The title of the box on screen, or "" when none shows.
    static std::string showing(const MVAchievementsDisplay& display) {
        // Depends on how a box is built: its last child is the content group, and that group's
        // first child is the title. If a cast fails the answer is "?", which no test expects, so a
        // changed layout fails a check instead of passing as an empty screen.
        const auto box = display.shown();
        if (!box) return "";
        const auto content = std::dynamic_pointer_cast<platform::Group>(box->child(box->numChildren() - 1));
        const auto title =
            content ? std::dynamic_pointer_cast<mvlibrary::ShadowText>(content->child(0)) : nullptr;
        return title ? title->text() : "?";
    }
};

TEST(AchievementsDisplay, ThreeAtOnceShowOneAfterAnotherForTwoAndAHalfSecondsEach) {
    DisplayRig rig;
    auto display = rig.make(DisplayRig::options());
    // The edge is read from the engine, so positions are checked relative to it: the box starts 25
    // above and comes to rest 25 below, a slide of 50.
    const double top = rig.engine.globals().number("screenTop", 0);
    rig.complete({"A", "B", "C"});
    EXPECT_EQ(DisplayRig::showing(*display), "A");
    EXPECT_EQ(display->queued(), 2u);
    EXPECT_DOUBLE_EQ(display->shown()->y, top - 25) << "placed above the top edge";
    // (time in ms, the title shown then)
    const std::pair<int, const char*> timeline[] = {{1100, "A"}, {2400, "A"}, {2600, "B"}, {4900, "B"},
                                                    {5100, "C"}, {7400, "C"}, {7600, ""}};
    int ms = 0;
    for (const auto& [at, title] : timeline) {
        // Steps by the difference to the previous entry, multiplying before dividing to stay in
        // whole frames: 1100 ms gives 66 frames, the next 1300 ms gives 78, together 144 frames or
        // 2400 ms. The entries sit 100 ms either side of the changes at 2500, 5000 and 7500 ms.
        rig.engine.runFrames((at - ms) * kFramesPerSecond / 1000);
        ms = at;
        EXPECT_EQ(DisplayRig::showing(*display), title) << "at " << at << " ms";
        if (at == 1100) {
            EXPECT_DOUBLE_EQ(display->shown()->y, top + 25) << "slid in and resting";
        }
    }
    EXPECT_EQ(display->queued(), 0u);
    EXPECT_EQ(display->numChildren(), 0u) << "every box was removed";
}

TEST(AchievementsDisplay, AnotherAnimationTypeShowsAndRemovesAtOnceAndTheQueueDrains) {
    DisplayRig rig;
    // One record serves both directions. Its animationTime of 1000 must not hold a box back: no
    // frame is run in this test, yet all three boxes have come and gone when complete() returns.
    const auto still = mv::record({{"animationType", 2}, {"animationTime", 1000}});
    auto display = rig.make(DisplayRig::options(mv::record({{"animateIn", still}, {"animateOut", still}})));
    rig.complete({"A", "B", "C"});
    EXPECT_EQ(DisplayRig::showing(*display), "");
    EXPECT_EQ(display->queued(), 0u);
    EXPECT_EQ(display->numChildren(), 0u);
}

TEST(AchievementsDisplay, TheSwitchSetsTheManagersBannerFlagAndEventsWhileOffAreDropped) {
    DisplayRig rig;
    auto manager = MVAchievementsManager::make(rig.engine, mv::record({{"achievements", mv::table()}}));
    rig.engine.globals().set("MVAchievementsManager", mv::Value(manager));
    auto display = rig.make(DisplayRig::options(mv::record({{"displayNotification", false}})));
    EXPECT_TRUE(manager->showBanner()) << "the network shows its own banner while ours are off";
    rig.complete({"A"});
    EXPECT_EQ(DisplayRig::showing(*display), "");
    // The two flags are opposites: switching the display on turns the manager's banner off, so one
    // completion is not announced twice.
    display->setDisplayNotification(true);
    EXPECT_FALSE(manager->showBanner());
    // The ten frames give a held-back "A" the chance to appear. Nothing does, and "B" shows
    // directly afterwards, so the earlier event was discarded.
    rig.engine.runFrames(10);
    EXPECT_EQ(DisplayRig::showing(*display), "") << "dropped, not queued";
    rig.complete({"B"});
    EXPECT_EQ(DisplayRig::showing(*display), "B");
}

TEST(AchievementsDisplay, AManagerOptionIsFollowedInsteadOfTheGlobalOne) {
    DisplayRig rig;
    auto global = MVAchievementsManager::make(rig.engine, mv::record({{"achievements", mv::table()}}));
    rig.engine.globals().set("MVAchievementsManager", mv::Value(global));
    // An object of the game's own that offers the two methods the display uses.
    std::vector<mv::Value> listeners;
    std::vector<bool> banners;
    // Argument 0 is skipped in both functions: the event name is argument 1 and the listener
    // argument 2, and for setShowBanner the flag is argument 1.
    auto own = mv::record({{"addEventListener", mv::Value([&](mv::Args a) -> mv::Value {
                                if (mv::arg(a, 1).isString() && mv::arg(a, 1).string() == "achievements")
                                    listeners.push_back(mv::arg(a, 2));
                                return mv::Value();
                            })},
                           {"setShowBanner", mv::Value([&](mv::Args a) -> mv::Value {
                                banners.push_back(mv::arg(a, 1).truthy());
                                return mv::Value();
                            })}});
    auto display = rig.make(DisplayRig::options(mv::record({{"achievementsManager", own}})));
    // Asserted, not just expected, because listeners[0] is called further down and would be out of
    // range without a registration.
    ASSERT_EQ(listeners.size(), 1u);
    EXPECT_EQ(banners, std::vector<bool>{false});
    EXPECT_TRUE(global->showBanner()) << "the global manager is not the display's";
    rig.complete({"A"});
    EXPECT_EQ(DisplayRig::showing(*display), "") << "program-wide events are not this display's";
    listeners[0](mv::Value(
        mv::record({{"phase", "completed"}, {"achievements", mv::list({DisplayRig::achievement("Own")})}})));
    EXPECT_EQ(DisplayRig::showing(*display), "Own");
}

TEST(AchievementsDisplay, ARemovedDisplayIgnoresLaterEvents) {
    DisplayRig rig;
    auto display = rig.make(DisplayRig::options());
    // The test still holds the display by its shared pointer, so the object is alive when the
    // event comes. It stays empty because removal ended its reaction, not because it was
    // destroyed.
    display->removeSelf();
    rig.complete({"A"});
    EXPECT_EQ(display->shown(), nullptr);
    EXPECT_EQ(display->numChildren(), 0u);
}

TEST(AchievementsDisplay, ReferencePointsWinOverAnchorsAndTheDefaultsFollowTheScreen) {
    DisplayRig rig;
    const mv::TablePtr defaults = MVAchievementsDisplay::defaults(rig.engine);
    // Works on plain tables, without a display: the given options are completed with the defaults,
    // and a named reference point is turned into an anchor pair. topLeft becomes (0, 0), replacing
    // the given titleAnchorX of 0.2, and bottomRight becomes (1, 1).
    const auto o = MVAchievementsDisplay::completeOptions(mv::record({{"titleAnchorX", 0.2},
                                                                      {"titleReferencePoint", "topLeft"},
                                                                      {"descriptionAnchorX", 0.3},
                                                                      {"referencePoint", "bottomRight"}}),
                                                          defaults);
    EXPECT_EQ(o->number("titleAnchorX"), 0);
    EXPECT_EQ(o->number("titleAnchorY"), 0);
    EXPECT_EQ(o->number("descriptionAnchorX"), 0.3) << "no reference point: the anchor stays";
    EXPECT_EQ(o->number("anchorX"), 1);
    EXPECT_EQ(o->number("anchorY"), 1);
    const double top = rig.engine.globals().number("screenTop", 0);
    EXPECT_EQ(o->number("notificationY"), top - 25);
    EXPECT_EQ(o->table("animateIn")->number("y"), top + 25);
    EXPECT_EQ(o->table("animateOut")->number("animationDelay"), 500);
    EXPECT_EQ(o->number("boxWidth"), 200);
}

TEST(AchievementsReporter, CompletionsUnlockAtTheGameNetworkWithTheEventsBannerFlag) {
    DisplayRig rig;
    // Both A and B have an entry, so B staying locked below is due to the events sent and not to
    // an unknown achievement.
    rig.engine.modules().define("MVConfig.MVGameNetworkConfig", [](platform::Engine&) {
        return mv::Value(
            mv::record({{"achievements", mv::record({{"A", mv::record({{"gamecenterID", "gc.a"}})},
                                                     {"B", mv::record({{"gamecenterID", "gc.b"}})}})}}));
    });
    const auto reporter = mvlibrary::MVAchievementsReporter::of(rig.engine);
    ASSERT_TRUE(reporter && reporter->following()) << "it starts when it loads";
    const auto network = mvlibrary::MVGameNetwork::of(rig.engine);
    rig.complete({"A"}, true);
    // Another phase of the same event, without an achievements list: it must not unlock anything.
    rig.engine.runtime().dispatchEvent(mv::record({{"name", "achievements"}, {"phase", "levelup"}}));
    EXPECT_TRUE(network->isAchievUnlocked("A"));
    EXPECT_FALSE(network->isAchievUnlocked("B"));
    const auto records = mvlibrary::MVSettingsFile::of(rig.engine)
                             ->read(mv::Value(mvlibrary::MVGameNetwork::kAchievementsKey))
                             .tableOr(nullptr);
    ASSERT_TRUE(records && records->table("A"));
    EXPECT_TRUE(records->table("A")->get("showBanner").truthy()) << "the event's flag, not the default";
    reporter->shutdown();
    rig.complete({"B"});
    EXPECT_FALSE(network->isAchievUnlocked("B")) << "not followed after shutdown";
}

}  // namespace
