// The home screen in the real program, headless: the program's first scene, its title, the first
// play's way through the tutorial, the settings above it and the back key.

#include "e2e/GameRunRig.h"
#include "game/app/Constants.h"
#include "game/app/EntrySequence.h"
#include "game/menus/ContentSettings/ContentSettings.h"
#include "game/menus/ContentTutorial/ContentTutorial.h"
#include "game/menus/ScreenHome/ContentHome.h"
#include "game/menus/ScreenHome/ScreenHome.h"
#include "game/run/ScreenGame.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"
#include "platform/app/Scenes.h"
#include "platform/io/Files.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using game_run_rig::Action;
using game_run_rig::tap;

// Plays the game in the test's own process over a temporary documents folder and compares what the
// home screen shows at set moments with expected strings. Each test passes a JSON input script, a
// length in seconds and a map of timed actions to run, which hands them to the shared rig and
// gives back the exit code and the prints. The actions look up live contents through homeStack and
// find and write what they see into the test's locals, which are checked after the run. An action
// must fall before the run's end, or its local keeps its starting value.
struct Outcome {
    int rc = -1;
    std::vector<std::string> printed;
};

// The program over fresh documents for `seconds` with the input script, doing each action at the
// EnterFrame of the first frame at or after its time (ms).
Outcome run(const testing_support::TempDir& dir, const std::string& script, double seconds,
            std::map<double, Action> actions = {}) {
    Outcome result;
    Printed printed;
    result.rc = game_run_rig::run(dir / "D", dir / "script.json", script, "--seconds",
                                  std::to_string(seconds), [&](platform::Engine& engine) {
                                      printed = capturePrints(engine);
                                      // The frame step keeps a reference to `actions` and erases
                                      // entries as they run, so it works on this function's own
                                      // by-value copy, which lives until the run has returned.
                                      game_run_rig::actAtMoments(engine, actions);
                                  });
    // The handle stays null when the options were refused, because the set-up callback is then not
    // called.
    if (printed) result.printed = *printed;
    return result;
}

// Null whenever the current scene is not the home scene, for instance once the game scene has
// opened.
std::shared_ptr<mvlibrary::MVContentStack> homeStack(platform::Engine& engine) {
    const auto scene = std::dynamic_pointer_cast<game::ScreenHome>(engine.scenes().currentScene());
    return scene ? scene->contentStack : nullptr;
}

// Searches from the top of the stack downwards (index 0, then -1, -2 and so on), so the topmost
// content of type T wins. Gives null without a home stack or a match.
template <class T>
std::shared_ptr<T> find(platform::Engine& engine) {
    const auto stack = homeStack(engine);
    for (std::size_t i = 0; stack && i < stack->count(); ++i)
        if (auto c = std::dynamic_pointer_cast<T>(stack->peekContent(-static_cast<int>(i)))) return c;
    return nullptr;
}

TEST(HomeProgram, EveryLaunchOpensOnTheTitle) {
    const testing_support::TempDir dir;
    std::string early, late;
    // The run lasts 2.8 s so that the action at 2700 ms still gets its frame. The empty script
    // means nothing touches the title while it comes in.
    const Outcome r = run(dir, "[]", 2.8,
                          {{500,
                            [&](platform::Engine& e) {
                                const auto home = find<game::ContentHome>(e);
                                // Two flags side by side: "1" for a first letter already visible
                                // and "0" for letter 9 still hidden make "10".
                                early = home ? std::to_string(home->letters[0]->alpha > 0) +
                                                   std::to_string(home->letters[9]->alpha > 0)
                                             : "none";
                                e.screenshot(dir / "home0.5.png");
                            }},
                           {2700, [&](platform::Engine& e) {
                                const auto home = find<game::ContentHome>(e);
                                // Title done (1), touch text visible (1) and four cloud children
                                // (4) make "114".
                                late = home ? std::to_string(home->titleDone()) +
                                                  std::to_string(home->touchAnywhereText->alpha > 0) +
                                                  std::to_string(home->scrollingClouds->numChildren())
                                            : "none";
                                e.screenshot(dir / "home2.7.png");
                            }}});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(early, "10") << "the first letter is in, the last not yet";
    EXPECT_EQ(late, "114") << "title done, touch text coming, two clouds in each lane";
    EXPECT_TRUE(platform::files::exists(dir / "home2.7.png"));
}

TEST(HomeProgram, TheFirstPlayGoesThroughTheThreeTutorialPages) {
    const testing_support::TempDir dir;
    std::vector<std::string> pages;
    // Notes the tutorial's state as text, or "none" when the tutorial is not in the stack or is
    // hidden, so a page that fails to open shows up in the list at its own place.
    const auto page = [&pages](platform::Engine& e) {
        const auto tutorial = find<game::ContentTutorial>(e);
        pages.push_back(tutorial && tutorial->isVisible ? tutorial->stateMachine().state().toString()
                                                        : "none");
    };
    bool inGame = false;
    // Taps and looks alternate: the tap at 3000 opens page 1, seen at 3800; those at 4000 and 5000
    // turn to pages 2 and 3, seen at 4800 and 5800; the tap at 6000 leaves the tutorial, and the
    // scene is checked at 7400.
    const Outcome r = run(
        dir,
        "[" + tap(3000, 240, 120) + ",\n" + tap(4000, 240, 160) + ",\n" + tap(5000, 240, 160) + ",\n" +
            tap(6000, 240, 160) + "]",
        7.5,
        {{3800, page}, {4800, page}, {5800, page}, {7400, [&inGame](platform::Engine& e) {
                                                        inGame =
                                                            std::dynamic_pointer_cast<game::run::ScreenGame>(
                                                                e.scenes().currentScene()) != nullptr;
                                                    }}});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(pages, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_TRUE(inGame) << "the last page leads into the game scene";
}

TEST(HomeProgram, TheSettingsSaveTheMusicSwitchAndTheHomeButtonReturns) {
    const testing_support::TempDir dir;
    std::string shown, after;
    // The three taps open the settings, flip the music switch and press the home button. The texts
    // are read at 3800, between the first and the second.
    const Outcome r = run(
        dir, "[" + tap(3000, 28, 28) + ",\n" + tap(4000, 323, 87) + ",\n" + tap(5000, 30, 290) + "]", 6,
        {{3800,
          [&](platform::Engine& e) {
              const auto s = find<game::ContentSettings>(e);
              shown = s && s->isVisible ? s->facebookConnector->userName->text() + "|" +
                                              s->facebookConnector->connectButtonText->text()
                                        : "none";
          }},
         {5900, [&](platform::Engine& e) { after = find<game::ContentSettings>(e) ? "settings" : "home"; }}});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(shown, "Log in to Facebook|Login");
    EXPECT_EQ(after, "home");
    // The search text has no space after the colon, so it relies on the file being written as
    // compact JSON. A missing file reads as "" and fails the check too.
    const auto settings = platform::files::read(dir / "D/MVSettingsFile.json").value_or("");
    EXPECT_NE(settings.find(R"("kMVBgmEnabled":false)"), std::string::npos) << settings;
}

TEST(HomeProgram, TheBackKeyOnTheHomeEndsTheProgramAndSavesTheSettings) {
    const testing_support::TempDir dir;
    // The 30 s are only an upper limit, which ends the run if the key does not.
    const Outcome r = run(dir,
                          R"([{"time": 3000, "type": "key", "phase": "down", "keyName": "back"},
                          {"time": 3050, "type": "key", "phase": "up", "keyName": "back"}])",
                          30);
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(platform::files::exists(dir / "D/MVSettingsFile.json"));
}

}  // namespace
