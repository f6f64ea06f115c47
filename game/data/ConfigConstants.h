#pragma once
// The fixed tables that tie the game's keys to its assets: the item catalogue's index and default
// equips, the valid model, bullet and weapon keys with their fallbacks, and per key the images,
// sounds, offsets, radii and flags that the run and the menus draw and play.
//
// The module "Configs.ConfigConstants" answers the record. Frame lists, icons and the numbers that
// follow the pictures (gun and centre offsets, hit radii) come from the asset generator's model table
// "assets.ScreenGame.ScreenGame-models", never typed here, so art and numbers cannot drift apart; the
// vehicle and drone offsets are scaled by kGlobalScaleFactor, as their pictures are in the run.
// Gameplay numbers (prices, statistics, waves) are not here: they are tag-manager tables.

#include "platform/core/Value.h"

#include <string_view>

namespace game {

inline constexpr std::string_view kConfigConstantsModule = "Configs.ConfigConstants";
inline constexpr std::string_view kScreenGameModelsModule = "assets.ScreenGame.ScreenGame-models";

// The record, from the generated model table (vehicleImages, sideVehicleImages, bulletImages,
// itemIcons, vehicleWeaponOffsets, vehicleCenterOffsets, sideVehicleWeaponOffsets, bulletHitboxRadii).
mv::TablePtr makeConfigConstants(const mv::TablePtr& models);

}  // namespace game
