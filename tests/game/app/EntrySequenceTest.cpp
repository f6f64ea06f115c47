/*
 * Runs the start-up sequence on an engine stripped of its usual modules and checks what it loads,
 * calls, prints and leaves in the globals. Module loaders and fake start-up calls append to one
 * shared log, so a single comparison shows both which steps ran and how they interleave. A test
 * defines its modules before it runs the sequence, since a name that is not found leaves its
 * global empty. The reminder tests then send system events to the same engine and compare what the
 * handler adds. The last test takes the program's own calls instead and checks the physics one.
 */
#include "game/app/EntrySequence.h"

#include "game/app/Constants.h"
#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/physics/Physics.h"
#include "platform/time/Clock.h"
#include "support/Printed.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>

namespace {

using Log = std::vector<std::string>;

// Runs the start-up on an engine that knows only the loader, the configuration records and the
// modules a test defines; every load-time run and every start-up call is written to one log.
class Startup : public ::testing::Test {
protected:
    // Hiding the built-in modules makes every other name fail to load until a test defines it. The
    // six names here are copied back from the built-in registry, so each must exist there: the
    // result of find is dereferenced unchecked.
    Startup() {
        auto& modules = engine.modules();
        modules.setBuiltinsVisible(false);
        for (const char* own : {"mvlibrary.MVRequire", "Constants", "config", "MVConfig", "MVStyleConfig",
                                "MVConfig.MVVersionConfig"}) {
            modules.define(own, *platform::ModuleRegistry::builtin().find(own));
        }
    }

    // The log entry is written when the loader runs, not when the module is defined, so a module
    // that is defined but not requested leaves no trace. The returned record carries its own name,
    // which lets later checks tell which module reached a call or a global.
    void module(const std::string& name) {
        engine.modules().define(name, [this, name](platform::Engine&) {
            log.push_back(name);
            return mv::Value(mv::record({{"name", name}}));
        });
    }
    void library(std::initializer_list<const char*> names) {
        for (const char* n : names)
            module(std::string("mvlibrary.") + n);
    }

    // Every call recorded as its name and its arguments' module names.
    game::StartupCalls recordingCalls() {
        // Gives a table's "name" field, or the printed form of any other value. The callbacks
        // below capture it by value because they outlive this function.
        auto nameOf = [](const mv::Value& v) {
            return v.isTable() ? v.table()->string("name") : v.toString();
        };
        game::StartupCalls c;
        c.library.initDataVersion = [=, this](const mv::Value& v) { log.push_back("init " + nameOf(v)); };
        c.library.registerInstall = [=, this](const mv::Value& v) { log.push_back("register " + nameOf(v)); };
        c.startSocialService = [=, this](const mv::Value& v) {
            log.push_back("start " + nameOf(v));
            // The returned text stands in for the service object, and the sequence is expected to
            // store it in the global fbService.
            return mv::Value("social service");
        };
        c.buildItemModel = [=, this](const mv::Value& items, const mv::Value& parser) {
            log.push_back("parse " + nameOf(items) + " " + nameOf(parser));
            return mv::Value("item model");
        };
        c.startPhysics = [this](double x, double y) {
            log.push_back("physics " + mv::Value(x).toString() + " " + mv::Value(y).toString());
        };
        // Level 3 is what the expected screen name "PlayerExperienceLevel-3" is built from.
        // Returning an optional leaves room for a level that is not known.
        c.playerLevel = [this](const mv::Value&, const mv::Value&) -> std::optional<int> {
            log.push_back("level");
            return 3;
        };
        c.setScreenName = [this](const mv::Value&, const std::string& name) {
            log.push_back("screen " + name);
        };
        c.hideStatusBar = [this] { log.push_back("status bar hidden"); };
        c.setIdleTimer = [this](bool on) { log.push_back(on ? "idle timer on" : "idle timer off"); };
        c.setTextureFilters = [this](std::string_view mag, std::string_view min) {
            log.push_back("filters " + std::string(mag) + " " + std::string(min));
        };
        c.playSound = [=, this](const mv::Value& audio, const mv::Value& sound) {
            log.push_back("play " + nameOf(sound));
        };
        c.discardPreviousScenes = [this] { log.push_back("discard scenes"); };
        c.gotoSceneWithLoading = [this](const std::string& scene) { log.push_back("goto " + scene); };
        c.reminders.clearBadge = [this](const mv::Value&) { log.push_back("clear badge"); };
        c.reminders.unregisterAll = [this](const mv::Value&) { log.push_back("unregister all"); };
        // Only the alert text and the delay are logged, so a test can tell the reminders apart by
        // giving each its own alert.
        c.reminders.registerIfEnabled = [this](const mv::Value&, const mv::TablePtr& info, double seconds) {
            log.push_back("remind " + info->string("alert") + " " + mv::Value(seconds).toString());
        };
        return c;
    }

    // Sends a "system" event of the given type, so despite its name it also serves for start,
    // resume and exit.
    void suspend(const char* type = "applicationSuspend") {
        auto event = platform::makeEvent("system");
        event->set("type", type);
        engine.runtime().dispatchEvent(event);
    }

    // Counts lines that contain the text, not occurrences: a line holding it twice still adds one.
    std::size_t printedCount(const std::string& text) const {
        return static_cast<std::size_t>(
            std::count_if(printed->begin(), printed->end(),
                          [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }

    // The engine must stay declared before printed, whose initialiser captures that engine's
    // output. Members are built in this order, so printing is captured before the constructor body
    // defines the first module.
    platform::Engine engine;
    Log log;
    Printed printed = capturePrints(engine);
};

// With every module present, no step has a reason to be skipped, so the log must match from the
// first load to the scene change.
TEST_F(Startup, LoadsEveryModuleAndMakesEveryCallInOrder) {
    module("controls");
    library({"MVUtil",
             "MVScreenDimensions",
             "MVDevices",
             "MVLoadingScreen",
             "MVStyle",
             "MVTimer",
             "MVTransition",
             "MVTransitionImproved",
             "MVUI",
             "MVSettingsFile",
             "MVVersion",
             "MVLogger",
             "MVRating",
             "MVMoreGames",
             "MVAds",
             "MVAudio",
             "MVRegister",
             "MVShop",
             "MVProducts",
             "MVCredits",
             "MVStateMachine",
             "MVCache",
             "MVDebug",
             "MVBackKeyListeners",
             "MVPromo",
             "MVNotification",
             "MVTrialsManager",
             "MVFBService",
             "MVPlayerLevelManager",
             "MVAnalytics",
             "MVLocalNotifications"});
    module("Configs.GTMItemData");
    module("Configs.ItemDataTableParser");
    module("Configs.PlayerLevelManagerConfig");
    // This loader writes nothing to the log, so its load is missing from the expected list. Its
    // sound shows up only through its name, as "play game music".
    engine.modules().define("MVConfig.MVAudioConfig", [](platform::Engine&) {
        return mv::Value(
            mv::record({{"sounds", mv::record({{"kBGMGame", mv::record({{"name", "game music"}})}})}}));
    });

    game::runEntrySequence(engine, recordingCalls());

    // A call that takes a module comes straight after that module's load, as with "init" after
    // MVVersion, which shows that loading and calling are interleaved rather than done in two
    // passes. MVAudio is requested twice but appears once, because the second request does not run
    // the loader again.
    const Log expected = {"controls",
                          "mvlibrary.MVUtil",
                          "mvlibrary.MVScreenDimensions",
                          "mvlibrary.MVDevices",
                          "mvlibrary.MVLoadingScreen",
                          "mvlibrary.MVStyle",
                          "mvlibrary.MVTimer",
                          "mvlibrary.MVTransition",
                          "mvlibrary.MVTransitionImproved",
                          "mvlibrary.MVUI",
                          "mvlibrary.MVSettingsFile",
                          "mvlibrary.MVVersion",
                          "init mvlibrary.MVVersion",
                          "mvlibrary.MVLogger",
                          "mvlibrary.MVRating",
                          "mvlibrary.MVMoreGames",
                          "mvlibrary.MVAds",
                          "mvlibrary.MVAudio",
                          "mvlibrary.MVRegister",
                          "register mvlibrary.MVRegister",
                          "mvlibrary.MVShop",
                          "mvlibrary.MVProducts",
                          "mvlibrary.MVCredits",
                          "mvlibrary.MVStateMachine",
                          "mvlibrary.MVCache",
                          "mvlibrary.MVDebug",
                          "mvlibrary.MVBackKeyListeners",
                          "mvlibrary.MVPromo",
                          "mvlibrary.MVNotification",
                          "mvlibrary.MVTrialsManager",
                          "mvlibrary.MVFBService",
                          "start mvlibrary.MVFBService",
                          "Configs.GTMItemData",
                          "Configs.ItemDataTableParser",
                          "parse Configs.GTMItemData Configs.ItemDataTableParser",
                          "physics 0 9.8",
                          "mvlibrary.MVPlayerLevelManager",
                          "Configs.PlayerLevelManagerConfig",
                          "mvlibrary.MVAnalytics",
                          "level",
                          "screen PlayerExperienceLevel-3",
                          "status bar hidden",
                          "idle timer off",
                          "mvlibrary.MVLocalNotifications",
                          "filters nearest nearest",
                          "play game music",
                          "discard scenes",
                          "goto Screens.ScreenHome.ScreenHome"};
    EXPECT_EQ(log, expected);
    // Nothing failed but the absent reminder records.
    for (const auto& line : *printed)
        EXPECT_NE(line.find("MVConfig."), std::string::npos) << line;

    // The globals each step sets.
    auto& g = engine.globals();
    auto nameOf = [&](const char* global) {
        return g.get(global).isTable() ? g.table(global)->string("name") : g.get(global).toString();
    };
    EXPECT_EQ(nameOf("controls"), "controls");  // the engine's own: the style factory replaces it
    // Some globals differ from the module they hold: MVSettings comes from MVSettingsFile, and
    // MVProductManager from MVProducts.
    EXPECT_EQ(nameOf("MVSettings"), "mvlibrary.MVSettingsFile");
    EXPECT_EQ(nameOf("MVProductManager"), "mvlibrary.MVProducts");
    EXPECT_EQ(nameOf("MVNotification"), "mvlibrary.MVNotification");
    EXPECT_EQ(nameOf("MVTrialsManager"), "mvlibrary.MVTrialsManager");
    EXPECT_EQ(nameOf("MVLocalNotifications"), "mvlibrary.MVLocalNotifications");
    EXPECT_EQ(nameOf("fbService"), "social service");
    EXPECT_EQ(nameOf("GameItemsData"), "item model");
    // These come from the records the fixture copied back, so the check is only that each global
    // holds a table.
    for (const char* record : {"application", "configMV", "MVStore", "MVRequireConfig", "configMVStyle"}) {
        EXPECT_TRUE(g.get(record).isTable()) << record;
    }
}

// The calls are all supplied here, so a missing log entry means that the sequence skipped the call
// for want of its module, not that there was nothing to call.
TEST_F(Startup, RunsToTheEndWithNothingButTheConfigurationRecords) {
    game::StartupCalls calls = recordingCalls();
    game::runEntrySequence(engine, calls);

    // Only the calls that need no module ran.
    const Log expected = {"physics 0 9.8",  "status bar hidden",
                          "idle timer off", "filters nearest nearest",
                          "discard scenes", "goto Screens.ScreenHome.ScreenHome"};
    EXPECT_EQ(log, expected);
    // The engine's loader says so once, the library's loader twice per request.
    EXPECT_EQ(printedCount("'controls' not found"), 1u);
    for (const char* missing :
         {"mvlibrary.MVUtil", "mvlibrary.MVStyle", "mvlibrary.MVSettingsFile", "mvlibrary.MVFBService",
          "Configs.GTMItemData", "mvlibrary.MVLocalNotifications"}) {
        // The quotes around the name keep a longer module name that begins the same way from being
        // counted too.
        EXPECT_EQ(printedCount("'" + std::string(missing) + "' not found"), 2u) << missing;
    }
    // MVAudio is requested twice: as a global, then for the music.
    EXPECT_EQ(printedCount("'mvlibrary.MVAudio' not found"), 4u);
    auto& g = engine.globals();
    for (const char* empty : {"controls", "MVStyle", "MVTimer", "MVSettings", "MVAds", "MVCredits",
                              "MVNotification", "fbService", "GameItemsData", "MVLocalNotifications"}) {
        EXPECT_TRUE(g.get(empty).isNil()) << empty;
    }
    EXPECT_EQ(g.table("configMV")->string("libPath"), "mvlibrary.");

    // With no reminders module the handler does nothing at all.
    suspend();
    // The log was not cleared after start-up, so even one entry added by the handler would break
    // this equality.
    EXPECT_EQ(log, expected);
}

// A loader that throws must be treated like a missing module. MVMoreGames is requested after
// MVRating, so finding its table proves that the sequence went past the error.
TEST_F(Startup, AFailingModuleLeavesItsGlobalEmptyAndTheRestGoesOn) {
    engine.modules().define("mvlibrary.MVRating", [](platform::Engine&) -> mv::Value {
        throw mv::Error("ERROR : MVRating - MVRatingConfig not found!");
    });
    library({"MVMoreGames"});
    // The empty braces leave every start-up call unset, so this run also needs the sequence to
    // skip calls that were not supplied.
    game::runEntrySequence(engine, {});
    EXPECT_TRUE(engine.globals().get("MVRating").isNil());
    EXPECT_TRUE(engine.globals().get("MVMoreGames").isTable());
    EXPECT_EQ(printedCount("MVRatingConfig not found!"), 2u);
}

// Local time of a fixed zone, restored afterwards.
class InBerlin : public Startup {
protected:
    // The old value is copied into a string because setenv may invalidate the pointer from getenv.
    // The zone belongs to the whole process, and tzset makes the C library take up the change. The
    // base fixture, with its engine, is already built by then.
    InBerlin() {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    // A TZ that was unset is removed again rather than set to an empty string, which would be a
    // different setting. Without this, later tests in the same process would run in Berlin time.
    ~InBerlin() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // Turns a Berlin local time into wall-clock seconds. Months count from 1, so 6 is June, and a
    // fraction can be added to the result, as in + 0.75 for three quarters of a second.
    static double at(int year, int month, int day, int hour, int min, int sec = 0) {
        platform::DateFields f;
        f.year = year;
        f.month = month;
        f.day = day;
        f.hour = hour;
        f.min = min;
        f.sec = sec;
        return platform::WallClock::fromLocal(f);
    }

private:
    std::optional<std::string> saved_;
};

// The morning reminder aims at 07:00 and the night one at 22:00, both on the following calendar
// day. From 21:30 that is 9.5 and 24.5 hours. From 06:00 it is 25 and 40 hours, because the same
// day's 07:00 is passed over.
TEST_F(InBerlin, ReminderDelaysCountFromLocalTime) {
    struct Case {
        double now;
        double morning, night;
        const char* what;
    };
    // Whole and half hours are exact as doubles, 9.5 * 3600 being 34200, so the delays can be
    // compared for plain equality.
    const double h = 3600;
    for (const Case& c : {
             Case{at(2026, 6, 10, 21, 30), 9.5 * h, 24.5 * h, "evening"},
             Case{at(2026, 6, 10, 6, 0), 25 * h, 40 * h, "early morning"},
             Case{at(2026, 6, 10, 23, 0), 8 * h, 23 * h, "late night"},
             Case{at(2026, 6, 10, 21, 30, 17), 9.5 * h, 24.5 * h, "seconds are kept"},
             Case{at(2026, 6, 10, 21, 30) + 0.75, 9.5 * h, 24.5 * h, "fractions are dropped"},
             Case{at(2026, 12, 31, 23, 0), 8 * h, 23 * h, "into the next year"},
             // The clocks go forward at 02:00 the next morning: an hour less of real time.
             Case{at(2026, 3, 28, 21, 30), 8.5 * h, 23.5 * h, "summer time begins"},
         }) {
        const game::ReminderDelays d = game::reminderDelays(c.now);
        // Six days of 86400 seconds make 518400. This delay is a fixed length, so it stays the
        // same even across the clock change that shortens the other two.
        EXPECT_EQ(d.basic, 518400) << c.what;
        EXPECT_EQ(d.morning, c.morning) << c.what;
        EXPECT_EQ(d.night, c.night) << c.what;
    }
}

TEST_F(InBerlin, SuspendAndExitClearCancelAndScheduleTheThreeReminders) {
    library({"MVLocalNotifications"});
    // The alert texts double as labels in the log, so a record scheduled with another reminder's
    // delay would show.
    engine.modules().define("MVConfig.MVLocalNotificationsConfig", [](platform::Engine&) {
        auto reminder = [](const char* alert) { return mv::record({{"alert", alert}, {"badge", 0}}); };
        return mv::Value(mv::record({{"BasicLocalNotification", reminder("basic")},
                                     {"MorningNotification", reminder("morning")},
                                     {"NightNotification", reminder("night")}}));
    });
    game::runEntrySequence(engine, recordingCalls());
    // Pinning the clock after start-up shows that the delays are worked out when the event
    // arrives, not when the handler is installed.
    engine.wallClock().pin(at(2026, 6, 10, 21, 30) + 0.75);
    log.clear();

    // Starting and resuming must not touch the reminders; only suspend and exit do.
    suspend("applicationStart");
    suspend("applicationResume");
    EXPECT_TRUE(log.empty());

    // Old reminders are cancelled before new ones are registered, and the order is part of the
    // check. At 21:30 the morning delay is 9.5 * 3600 = 34200 seconds and the night delay 24.5 *
    // 3600 = 88200.
    const Log oneRound = {"clear badge", "unregister all", "remind basic 518400", "remind morning 34200",
                          "remind night 88200"};
    suspend("applicationSuspend");
    EXPECT_EQ(log, oneRound);
    log.clear();
    suspend("applicationExit");
    EXPECT_EQ(log, oneRound);
}

// Here the module exists but its configuration does not, so the handler has nothing to schedule.
// That differs from a missing module, where it makes no calls at all.
TEST_F(Startup, WithoutReminderRecordsTheHandlerStillClearsAndCancels) {
    library({"MVLocalNotifications"});
    game::runEntrySequence(engine, recordingCalls());
    log.clear();
    suspend();
    EXPECT_EQ(log, (Log{"clear badge", "unregister all"}));
}

}  // namespace

namespace {

// Uses the program's own calls on a full engine, without the recording fixture. The world is
// checked to be stopped first, so that its running afterwards can only come from the call.
TEST(ProgramStartupCalls, PhysicsStartsTheEnginesWorldWithTheGivenGravity) {
    platform::Engine engine;
    const game::StartupCalls calls = game::programStartupCalls(engine);
    ASSERT_TRUE(calls.startPhysics);
    ASSERT_FALSE(engine.physics().isRunning());
    calls.startPhysics(1.5, -4);  // not the world's default, so the setting itself shows
    EXPECT_TRUE(engine.physics().isRunning());
    // Both values are exact in binary, so the narrowing to float loses nothing on the expected
    // side.
    EXPECT_FLOAT_EQ(static_cast<float>(engine.physics().gravity().x), 1.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(engine.physics().gravity().y), -4.0f);
}

}  // namespace
