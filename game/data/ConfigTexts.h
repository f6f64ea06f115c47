#pragma once
// The game's display texts: the names of the two currencies, the names and descriptions of items and
// models, and the lines of the upgrade popup.
//
// The module "Configs.ConfigTexts" answers the record:
//   creditNames           credit name -> "coins" / "gems"
//   itemNames             item or model key -> the name as a list of words; `default` {" "}
//   itemDescriptions      model key (the choppers' models) or weapon / side-weapon key -> two or three
//                         lines of at most 18 characters; `default` {" "}; screens look up the model first
//   upgradeDescriptions   player model key -> the lines above the new model's name ("%s" takes the
//                         previous model's name); no `default`

#include "platform/core/Value.h"

#include <string_view>

namespace game {

inline constexpr std::string_view kConfigTextsModule = "Configs.ConfigTexts";

mv::TablePtr makeConfigTexts();

}  // namespace game
