#pragma once
// What the pre-game and item-selection screens share about showing items: an item's icon, name and
// description looked up by its model key, then its item key, then the tables' default; the blinking
// "new" marker; the level bar with "Lv" and the player's level; the upgrade pips; the screens' text
// squeeze and the screen-sheet record; the credit buttons, the black cover and the shop popup both
// screens open.

#include "game/common/CreditButton/CreditButton.h"
#include "game/common/MenuStyles/MenuStyles.h"
#include "mvlibrary/ui/MVLevelIndicator.h"
#include "mvlibrary/ui/MVLifeBar.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"
#include "platform/display/Sprite.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Engine;
}
namespace mvlibrary {
class MVContentStack;
}

namespace game::itemLook {

// The icons sheet of the general folder (item icons, "monitor", "hp_holder").
menuStyles::Sheet iconsSheet();

// The icon frame of ConfigConstants.itemIcons for `assets`, else for `key`, else its default.
std::string iconName(platform::Engine& engine, const std::string& assets, const std::string& key);
// The lines of ConfigTexts.itemNames (or itemDescriptions) for `assets`, else `key`, else default.
std::vector<std::string> nameWords(platform::Engine& engine, const std::string& assets,
                                   const std::string& key);
std::vector<std::string> descriptionLines(platform::Engine& engine, const std::string& assets,
                                          const std::string& key);
std::string joined(const std::vector<std::string>& words);

// Squeezes `object` horizontally to at most `width` units.
void squeeze(platform::DisplayObject& object, double width);

// The sprite style NewItem of a screen's sheet: "notification_01" and "notification_02", 1000 ms the
// whole sequence, looping for ever. The frames are looked up by name in the sheet description.
mv::TablePtr newItemSequence(platform::Engine& engine, const menuStyles::Sheet& sheet);
// A playing NewItem marker, scaled by the art scale.
std::shared_ptr<platform::Sprite> newItemMarker(platform::Engine& engine, const menuStyles::Sheet& sheet,
                                                const mv::TablePtr& sequence);

struct LevelBar {
    std::shared_ptr<mvlibrary::LifeBar> bar;
    std::shared_ptr<platform::DisplayObject> label, amount;
};
// The player's level bar at the top left of `parent`: the fraction of the current level already
// earned, "Lv" and the level (style `PlayerLevel` of `texts`). Not updated afterwards.
LevelBar addLevelBar(platform::Engine& engine, platform::Group& parent, const menuStyles::Sheet& sheet,
                     const mv::TablePtr& texts);

// The upgrade pips: one marker per level, 7.5 units apart, each the frame "upgrade_bar" drawn
// additively at alpha 0.1 when empty and 0.75 when full.
std::shared_ptr<mvlibrary::LevelIndicator>
newUpgradePips(platform::Engine& engine, const menuStyles::Sheet& sheet, int levels, int level);

struct CreditButtons {
    std::shared_ptr<CreditButton> soft, hard;
};
// The credit buttons at the top right of `parent`, coins left of gems, styled by the entries
// "SoftCurrency" and "HardCurrency" of `buttons`. A release calls `onShop` with the shop list to open.
CreditButtons addCreditButtons(platform::Engine& engine, platform::Group& parent, const mv::TablePtr& buttons,
                               const mv::TablePtr& notifications, std::function<void(const char*)> onShop);

// The opaque black cover over the whole screen, inserted into `parent`; the screens fade it out when
// they start and in again before they leave.
std::shared_ptr<platform::Rect> addBlackCover(platform::Engine& engine, platform::Group& parent);

// Plays the button sound, then opens the shop list `list` over a popup bottom on `stack`.
void openShop(platform::Engine& engine, const std::shared_ptr<mvlibrary::MVContentStack>& stack,
              const char* list);

}  // namespace game::itemLook
