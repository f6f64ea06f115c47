#pragma once
// An item page ("Screens.ScreenSelectItem.CellSelectItem") of the item-selection list: the item's
// name (at most 132 wide), its icon on the monitor with its hit points and its description, as of its
// upgrade level, and below them one of four blocks: unlocked — Select (equips, then
// "kScreenSelectItemBack"), the pips and the next upgrade's coin price (not for the daily reward's
// chopper); locked but within the player's level — the unlock offer with its price and, while the item
// is not viewed, a blinking marker; locked above the player's level — "Unlock at level %d."; the
// locked daily-reward chopper — "Play 5 days in a row / to unlock!", never an offer.
//
// Unlock buys the unlock product with credits; the page shows Select one frame later. An unlock product
// already bought while the item is still locked unlocks the item through its facet and charges
// nothing; a short balance opens the missing-credit popup. Each "got" focus marks the item viewed; a
// touch that ends on the page (and did not drag the list) centres it.

#include "game/data/GameItemsData.h"
#include "mvlibrary/objects/MVGameObject.h"
#include "mvlibrary/ui/MVScrollList.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <string>

namespace game {

class CellSelectItem final : public platform::Group,
                             public mvlibrary::GameObject,
                             public mvlibrary::ScrollListItem {
public:
    std::string_view typeName() const override { return "CellSelectItem"; }

    // params: {name, data (the GameItem), callbacks = {focusEvent}, contentStack}.
    static std::shared_ptr<CellSelectItem> create(platform::Engine& engine, const mv::TablePtr& params);

    void update();
    void selectButtonEvent();
    void unlockButtonEvent();
    void setScrollListPlace(int place, int) override { index = place; }

    mv::TablePtr params;
    GameItemPtr item;
    std::string unlockCredit;
    std::shared_ptr<platform::Group> updatableGroup;
    std::shared_ptr<platform::DisplayObject> title;
    int index = 0;

    explicit CellSelectItem(platform::Engine& engine) : engine_(engine) {}

private:
    void build();
    void start();
    void stop();
    void pushPopup(std::string_view module, const mv::TablePtr& params);
    // The native alert that a change the player asked for was not saved.
    void notSaved(const std::string& message);
    platform::Engine& engine_;
    mv::Value touchListener_, focusListener_;
};

}  // namespace game
