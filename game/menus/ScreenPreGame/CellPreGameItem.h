#pragma once
// A pre-game slot ("Screens.ScreenPreGame.CellPreGameItem"): one item type's equipped item as it
// looks at its upgrade level (icon on the monitor, hit points, name), its Change control, a blinking
// "new" marker while any item of the type is not viewed, and the upgrade pips and the coin price of
// the next level. It also keeps the item pages the selection screen shows, sorted by more upgrade
// levels first, then lower unlock level, then lower price (a free item counts −1).
//
// While no item of the type is unlocked the Change control is a grey, unpressable image with a padlock
// and "Reach level %d\nto unlock!" — the lowest unlock level among the items of the type. An upgrade
// that turns the item into another model opens the upgraded popup with the new hit points; a short
// balance opens the missing-coins popup and changes nothing. The daily reward's chopper has no
// upgrade controls. The slot follows the screen's signals and does nothing of its own on them.

#include "mvlibrary/economy/MVUpgradables.h"
#include "mvlibrary/objects/MVGameObject.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "mvlibrary/ui/MVLevelIndicator.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <string>

namespace game {

class CellPreGameItem final : public platform::Group, public mvlibrary::GameObject {
public:
    std::string_view typeName() const override { return "CellPreGameItem"; }

    // params: {title, itemType, gameObjectNotifications, contentStack}.
    static std::shared_ptr<CellPreGameItem> create(platform::Engine& engine, const mv::TablePtr& params);

    void updateDisplayedItem(const std::string& selectedItemName, const mv::TablePtr& currentLevelInfo);
    void updateUpgradeButtonText(const mv::Value& label);
    void changeEquippedButtonEvent();
    void upgradeButtonEvent();

    mv::TablePtr params;
    mv::TablePtr itemCells;  // {{config, params = {name, data}}, ...}
    int cellItemFocus = 1;
    std::shared_ptr<platform::DisplayObject> box, iconBg, title;
    std::shared_ptr<platform::DisplayObject> changeControl, changeText, padlock, lockedText, newItemMarker;
    std::shared_ptr<platform::DisplayObject> itemIcon, hpHolder, hpText, itemNameText;
    std::string selectedItemName;
    mvlibrary::MVUpgradablePtr upgradable;
    std::shared_ptr<platform::DisplayObject> upgradeBg;
    std::shared_ptr<mvlibrary::LevelIndicator> upgradeBar;
    std::shared_ptr<platform::DisplayObject> upgradeText;
    std::shared_ptr<mvlibrary::PushButton> upgradeButton;
    std::shared_ptr<platform::DisplayObject> upgradeButtonText;

    explicit CellPreGameItem(platform::Engine& engine) : engine_(engine) {}

private:
    void build();
    void pushPopup(std::string_view module, const mv::TablePtr& params);
    platform::Engine& engine_;
};

// The order of the page list: whether page entry `a` comes before `b`.
bool pageComesBefore(const mv::TablePtr& a, const mv::TablePtr& b);

}  // namespace game
