/*
 * Builds the run's lookup tables as three registered modules: the constants, a factory for game
 * data and the stylesheet. The constants start from two fixed tables of signal names, take in the
 * tag manager's run tables and end with a start position worked out from the current screen.
 * screenGameConstants and runConstant read that module and fail a check when it or a number is
 * missing, so callers need no fallback of their own.
 */
#include "game/run/ScreenGameConstants.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/core/MVTableProxy.h"
#include "mvlibrary/services/MVTagsManager.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <limits>

namespace game::run {

std::shared_ptr<mvlibrary::MVTagsManager> runTagsManager(platform::Engine& engine) {
    auto tags = mvlibrary::MVTagsManager::of(engine);
    mv::check(tags != nullptr, "ScreenGameConstants: the tag manager cannot be loaded");
    return tags;
}

namespace {

mv::TablePtr makeConstants(platform::Engine& engine) {
    auto c = mv::record({
        {"kGameNotifications", mv::record({{"pause", "kPauseGame"},
                                           {"resume", "kResumeGame"},
                                           {"stop", "kStopGame"},
                                           {"restart", "kRestartGame"},
                                           {"exit", "kExitGame"}})},
        {"kGameObjectNotifications", mv::record({{"pause", mv::Value(kPauseGameObjects)},
                                                 {"resume", mv::Value(kResumeGameObjects)},
                                                 {"stop", mv::Value(kStopGameObjects)}})},
    });
    const auto tags = runTagsManager(engine);
    // The tables are flattened into one record in the order of kRunTables. When two hold the same
    // key the later one wins, and a key named like one of the signal tables above would replace
    // it. The copy is made once per build: a value replaced in a tag table afterwards does not
    // show here.
    for (std::string_view name : kRunTables) {
        const mv::TablePtr view = tags->getTable(std::string(name));
        mvlibrary::proxy::pairs(*view,
                                [&](const mv::Value& key, const mv::Value& value) { c->set(key, value); });
    }
    // This factor comes from the tables copied above, so it can be read only after the loop.
    const mv::Value factor = c->get("kPlayerStartXScreenWidthFactor");
    mv::check(factor.isNumber(), "ScreenGameConstants: kPlayerStartXScreenWidthFactor is missing");
    const auto screen = mvlibrary::screen::currentScreen(engine);
    // The start is a share of the width counted from the screen's left edge, which need not be 0.
    // With a left edge of -8, a width of 496 and a factor of 0.25 it is -8 + 124 = 116. It is
    // fixed when the module is built and does not follow a later change of the screen.
    c->set("kPlayerStartX", screen.screenLeft + screen.screenWidth * factor.number());
    return c;
}

const platform::RegisterModule constantsRegistration(kScreenGameConstantsModule.data(),
                                                     [](platform::Engine& engine) {
                                                         return mv::Value(makeConstants(engine));
                                                     });

const platform::RegisterModule gameDataRegistration(kGameDataModule.data(), [](platform::Engine&) {
    // The module holds a function and not the data itself, so that each call returns a fresh
    // record and one run's changes do not reach the next.
    return mv::Value(mv::record({{"new", [](mv::Args) { return mv::Value(newGameData()); }}}));
});

const platform::RegisterModule
    stylesheetRegistration(kScreenGameStylesheetModule.data(), [](platform::Engine&) {
        // The shadow repeats the font and size of its text in opaque black, one unit off on both
        // axes, so changing the size argument keeps the two in step. Each call makes its own
        // shadow record: the 11 and 13 styles below share none.
        const auto text = [](double size, mv::TablePtr color) {
            auto shadow =
                mv::record({{"font", "minecraftia"}, {"size", size}, {"color", mv::list({0, 0, 0, 1})}});
            return mv::record({{"font", "minecraftia"},
                               {"size", size},
                               {"color", color},
                               {"shadowStyle", shadow},
                               {"shadowOffset", mv::record({{"x", 1}, {"y", 1}})}});
        };
        // The sheet is named here twice, for the whole stylesheet and again for the pause button,
        // and both must be changed together. They have to name the sheet that holds the button's
        // two images.
        return mv::Value(mv::record({
            {"imageSheet", "assets/ScreenGame/ScreenGame-sheet.png"},
            {"sheetInfo", "assets.ScreenGame.ScreenGame-sheet"},
            {"text", mv::record({{"HudHolder", text(11, mv::list({1, 1, 1, 1}))},
                                 {"ScoreLabel", text(13, mv::list({0.5, 1, 0.5, 1}))}})},
            {"button",
             mv::record({{"Pause", mv::record({{"defaultImage", "bt_pause_notpressed"},
                                               {"overImage", "bt_pause_pressed"},
                                               {"imageSheet", "assets/ScreenGame/ScreenGame-sheet.png"},
                                               {"sheetInfo", "assets.ScreenGame.ScreenGame-sheet"}})}})},
        }));
    });

}  // namespace

mv::TablePtr screenGameConstants(platform::Engine& engine) {
    const mv::TablePtr c =
        mvlibrary::require(engine, std::string(kScreenGameConstantsModule)).tableOr(nullptr);
    mv::check(c != nullptr, "ScreenGameConstants cannot be loaded");
    return c;
}

// A missing key and a value of another type fail the same check, with the key in the message. Zero
// is a number and passes, so it can be used as a real setting.
double runConstant(platform::Engine& engine, const std::string& key) {
    const mv::Value v = screenGameConstants(engine)->get(key);
    mv::check(v.isNumber(), "ScreenGameConstants: no number for " + key);
    return v.number();
}

// The chronometer counts up from 0, which is also its lower bound, and the infinite maxTime means
// no run is long enough to reach the upper one. The record is built anew on each call, so the
// caller may change it freely.
mv::TablePtr newGameData() {
    return mv::record({{"chronometer", mv::record({{"tick", 30},
                                                   {"initialTime", 0},
                                                   {"minTime", 0},
                                                   {"maxTime", std::numeric_limits<double>::infinity()},
                                                   {"countdown", false}})}});
}

}  // namespace game::run
