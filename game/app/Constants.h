#pragma once
// The game's program-wide constants: where every scene, content and popup module lives, where the
// assets are, and the scale, physics and collision numbers. They never change, so they are C++
// constants; the module "Constants" marks the start-up step that makes them available, and sets as a
// global the one the library reads by name (`generalResourcesFolder`).

#include <cstdint>
#include <string_view>

namespace game {

// Module paths: each scene, content or popup has a folder under screensPath ("...Path") and a
// module in it ("...ZekFile").
inline constexpr std::string_view screensPath = "Screens.";
inline constexpr std::string_view configsPath = "Configs.";

inline constexpr std::string_view homeScreenPath = "Screens.ScreenHome.";
inline constexpr std::string_view homeScreenZekFile = "Screens.ScreenHome.ScreenHome";
inline constexpr std::string_view homeContentZekFile = "Screens.ScreenHome.ContentHome";
inline constexpr std::string_view preGameScreenPath = "Screens.ScreenPreGame.";
inline constexpr std::string_view preGameScreenZekFile = "Screens.ScreenPreGame.ScreenPreGame";
inline constexpr std::string_view preGameContentZekFile = "Screens.ScreenPreGame.ContentPreGame";
inline constexpr std::string_view selectItemScreenPath = "Screens.ScreenSelectItem.";
inline constexpr std::string_view selectItemScreenZekFile = "Screens.ScreenSelectItem.ScreenSelectItem";
inline constexpr std::string_view selectItemContentZekFile = "Screens.ScreenSelectItem.ContentSelectItem";
inline constexpr std::string_view gameScreenPath = "Screens.ScreenGame.";
inline constexpr std::string_view gameScreenZekFile = "Screens.ScreenGame.ScreenGame";
inline constexpr std::string_view settingsContentPath = "Screens.ContentSettings.";
inline constexpr std::string_view settingsContentZekFile = "Screens.ContentSettings.ContentSettings";
inline constexpr std::string_view shopContentPath = "Screens.ContentShop.";
inline constexpr std::string_view shopContentZekFile = "Screens.ContentShop.ContentShop";
// No module of this name exists in the build, and nothing loads it.
inline constexpr std::string_view trialsShopContentPath = "Screens.ContentShopTrials.";
inline constexpr std::string_view trialsShopContentZekFile = "Screens.ContentShopTrials.ContentShopTrials";
inline constexpr std::string_view gameOverLevelWinContentPath = "Screens.ContentGameOverLevelWin.";
inline constexpr std::string_view gameOverLevelWinContentZekFile =
    "Screens.ContentGameOverLevelWin.ContentGameOverLevelWin";
inline constexpr std::string_view levelUpContentPath = "Screens.ContentLevelUp.";
inline constexpr std::string_view levelUpContentZekFile = "Screens.ContentLevelUp.ContentLevelUp";
inline constexpr std::string_view tutorialContentPath = "Screens.ContentTutorial.";
inline constexpr std::string_view tutorialContentZekFile = "Screens.ContentTutorial.ContentTutorial";
inline constexpr std::string_view fadeContentPath = "Screens.ContentFade.";
inline constexpr std::string_view fadeContentZekFile = "Screens.ContentFade.ContentFade";
inline constexpr std::string_view popupBottomPath = "Screens.PopupBottom.";
inline constexpr std::string_view popupBottomZekFile = "Screens.PopupBottom.PopupBottom";
inline constexpr std::string_view popupRevivePath = "Screens.PopupRevive.";
inline constexpr std::string_view popupReviveZekFile = "Screens.PopupRevive.PopupRevive";
inline constexpr std::string_view popupUpgradedPath = "Screens.PopupUpgraded.";
inline constexpr std::string_view popupUpgradedZekFile = "Screens.PopupUpgraded.PopupUpgraded";
inline constexpr std::string_view popupMissingCreditPath = "Screens.PopupMissingCredit.";
inline constexpr std::string_view popupMissingCreditZekFile = "Screens.PopupMissingCredit.PopupMissingCredit";
inline constexpr std::string_view popupPausePath = "Screens.PopupPause.";
inline constexpr std::string_view popupPauseZekFile = "Screens.PopupPause.PopupPause";
inline constexpr std::string_view popupDailyRewardPath = "Screens.PopupDailyReward.";
inline constexpr std::string_view popupDailyRewardZekFile = "Screens.PopupDailyReward.PopupDailyReward";

// Assets: files under resourcesFolder, sprite-sheet descriptions as modules under resourcesPath.
inline constexpr std::string_view resourcesFolder = "assets/";
inline constexpr std::string_view resourcesPath = "assets.";
inline constexpr std::string_view generalResourcesPath = "assets.General.";
inline constexpr std::string_view generalResourcesFolder = "assets/General/";
inline constexpr std::string_view soundsResourcesFolder = "assets/Sounds/";

inline constexpr std::string_view homeScreenResourcesPath = "assets.ScreenHome.";
inline constexpr std::string_view homeScreenResourcesFolder = "assets/ScreenHome/";
inline constexpr std::string_view preGameScreenResourcesPath = "assets.ScreenPreGame.";
inline constexpr std::string_view preGameScreenResourcesFolder = "assets/ScreenPreGame/";
inline constexpr std::string_view selectItemScreenResourcesPath = "assets.ScreenSelectItem.";
inline constexpr std::string_view selectItemScreenResourcesFolder = "assets/ScreenSelectItem/";
inline constexpr std::string_view gameScreenResourcesPath = "assets.ScreenGame.";
inline constexpr std::string_view gameScreenResourcesFolder = "assets/ScreenGame/";
inline constexpr std::string_view settingsContentResourcesPath = "assets.ContentSettings.";
inline constexpr std::string_view settingsContentResourcesFolder = "assets/ContentSettings/";
inline constexpr std::string_view shopContentResourcesPath = "assets.ContentShop.";
inline constexpr std::string_view shopContentResourcesFolder = "assets/ContentShop/";
inline constexpr std::string_view gameOverLevelWinContentResourcesPath = "assets.ContentGameOverLevelWin.";
inline constexpr std::string_view gameOverLevelWinContentResourcesFolder = "assets/ContentGameOverLevelWin/";
inline constexpr std::string_view levelUpContentResourcesPath = "assets.ContentLevelUp.";
inline constexpr std::string_view levelUpContentResourcesFolder = "assets/ContentLevelUp/";
inline constexpr std::string_view tutorialContentResourcesPath = "assets.ContentTutorial.";
inline constexpr std::string_view tutorialContentResourcesFolder = "assets/ContentTutorial/";
inline constexpr std::string_view popupMissingCreditResourcesPath = "assets.PopupMissingCredit.";
inline constexpr std::string_view popupMissingCreditResourcesFolder = "assets/PopupMissingCredit/";
inline constexpr std::string_view popupDailyRewardResourcesPath = "assets.PopupDailyReward.";
inline constexpr std::string_view popupDailyRewardResourcesFolder = "assets/PopupDailyReward/";

// Options of every scene change: no transition time.
struct ScreenTransition {
    double time = 0;  // ms
};
inline constexpr ScreenTransition kScreenTransition{};

inline constexpr double kGlobalScaleFactor = 1.25;     // the game's art and its collision shapes
inline constexpr double kGravity = 9.8;                // vertical gravity of the physics world
inline constexpr double kPhysicsDensityFactor = 900;   // total mass of a vehicle's body
inline constexpr double kPhysicsVelocityFactor = 6.5;  // throw of dropped coins and gems
inline constexpr double kPhysicsTimeFactor = 0.2;      // flight time of that throw

// Collision categories, one bit each; bits 10 to 15 stay free.
inline constexpr std::uint16_t kMaskDespawner = 1;
inline constexpr std::uint16_t kMaskWall = 2;
inline constexpr std::uint16_t kMaskObstacle = 4;
inline constexpr std::uint16_t kMaskHero = 8;
inline constexpr std::uint16_t kMaskEnemy = 16;
inline constexpr std::uint16_t kMaskHeroBullet = 32;
inline constexpr std::uint16_t kMaskEnemyBullet = 64;
inline constexpr std::uint16_t kMaskPickup = 128;
inline constexpr std::uint16_t kMaskMagnet = 256;
inline constexpr std::uint16_t kMaskNoCollision = 32768;

}  // namespace game
