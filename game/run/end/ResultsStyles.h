#pragma once
// The style sheets of the results content ("Screens.ContentGameOverLevelWin.
// ContentGameOverLevelWinStylesheet") and of the level-up overlay ("Screens.ContentLevelUp.
// ContentLevelUpStylesheet"), both over the results sheet; the overlay also draws item icons from the
// general icon sheet.

#include "game/common/MenuStyles/MenuStyles.h"
#include "platform/core/Value.h"

#include <string_view>

namespace platform {
class Engine;
}

namespace game::run {

inline constexpr std::string_view kResultsStylesheet =
    "Screens.ContentGameOverLevelWin.ContentGameOverLevelWinStylesheet";
inline constexpr std::string_view kLevelUpStylesheet = "Screens.ContentLevelUp.ContentLevelUpStylesheet";

// The results sheet and the general icon sheet.
menuStyles::Sheet resultsSheet();
menuStyles::Sheet iconsSheet();

// The style sheet of a module, loaded; an empty record when it cannot be.
mv::TablePtr styleSheet(platform::Engine& engine, std::string_view module);
// Its style `name` of `category` ("text", "button", "box"); nil when absent.
mv::Value styleOf(const mv::TablePtr& sheet, const char* category, const char* name);

}  // namespace game::run
