#include "game/run/end/ResultsStyles.h"

#include "game/app/Constants.h"
#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <string>

namespace game::run {

menuStyles::Sheet resultsSheet() {
    return {std::string(gameOverLevelWinContentResourcesFolder) + "ContentGameOverLevelWin-sheet.png",
            std::string(gameOverLevelWinContentResourcesPath) + "ContentGameOverLevelWin-sheet"};
}

menuStyles::Sheet iconsSheet() {
    return {std::string(generalResourcesFolder) + "Icons-sheet.png",
            std::string(generalResourcesPath) + "Icons-sheet"};
}

mv::TablePtr styleSheet(platform::Engine& engine, std::string_view module) {
    return mvlibrary::require(engine, std::string(module)).tableOr(mv::table());
}

mv::Value styleOf(const mv::TablePtr& sheet, const char* category, const char* name) {
    const mv::TablePtr c = sheet ? sheet->table(category) : nullptr;
    return c ? c->get(name) : mv::Value();
}

namespace {

mv::TablePtr yellow() {
    return mv::list({1, 0.9647, 0, 1});
}

mv::TablePtr creditButton(const menuStyles::Sheet& sheet, const char* idle, const char* pressed) {
    const mv::TablePtr style = menuStyles::button(sheet, idle, pressed, 9);
    return style;
}

mv::TablePtr resultsRecord() {
    const menuStyles::Sheet sheet = resultsSheet();
    using menuStyles::text;
    using menuStyles::white;
    return mv::record({
        {"imageSheet", sheet.image},
        {"sheetInfo", sheet.info},
        {"border", mv::record({{"bgBox", menuStyles::boxBorder(sheet)}})},
        {"box", mv::record({{"bg", menuStyles::box(sheet)}})},
        {"text", mv::record({{"Default", text(12, white())},
                             {"Button", text(18, white())},
                             {"TotalScore", text(14, yellow(), 2, 2)},
                             {"Highscore", text(11, yellow())},
                             {"PlayerLevel", text(15, white(), 2, 2)}})},
        {"button",
         mv::record(
             {{"SoftCurrency", creditButton(sheet, "bt_getmorecoins_notpressed", "bt_getmorecoins_pressed")},
              {"HardCurrency", creditButton(sheet, "bt_getmoregems_notpressed", "bt_getmoregems_pressed")},
              {"RemoveAds", menuStyles::button(sheet, "bt_noads_notpressed", "bt_noads_pressed")},
              {"Close", menuStyles::button(sheet, "bt_style01_notpressed", "bt_style01_pressed")}})},
    });
}

const platform::RegisterModule kResults(kResultsStylesheet.data(),
                                        [](platform::Engine&) { return mv::Value(resultsRecord()); });

const platform::RegisterModule kLevelUp(kLevelUpStylesheet.data(), [](platform::Engine&) {
    const menuStyles::Sheet sheet = resultsSheet();
    const menuStyles::Sheet icons = iconsSheet();
    using menuStyles::text;
    using menuStyles::white;
    const mv::TablePtr results = resultsRecord();
    return mv::Value(mv::record({
        {"imageSheet", sheet.image},
        {"sheetInfo", sheet.info},
        {"iconSheet", icons.image},
        {"iconSheetInfo", icons.info},
        {"box", results->table("box")},
        {"text", mv::record({{"Title", text(11, white(), 2, 2)},
                             {"Level", text(28, white(), 2, 2)},
                             {"Default", text(9, white())},
                             {"ScoreBonus", text(13, mv::list({0.2353, 1, 0, 1}))},
                             {"Button", results->table("text")->get("Button")}})},
        {"button", mv::record({{"Close", results->table("button")->get("Close")}})},
    }));
});

}  // namespace

}  // namespace game::run
