#pragma once
// The item model: every chopper, weapon and side weapon of the catalogue as a GameItem with its
// facets, which item of a type is equipped, which are unlocked and which are marked as new, and the
// items filed by the player level from which they may be unlocked.
//
// Built once per launch from the raw catalogue (GTMItemData) by ItemDataTableParser::parse, and kept
// in the global GameItemsData. The model holds no progress of its own: every query reads the current
// saved game. A GameItem builds each facet at its first read and keeps it; an item whose upgrade
// table is inconsistent has no upgrade facet.
//
// At the end of the build, the catch-up: every free item up to the player's level is unlocked and
// marked seen, and so is every item whose unlock product was bought but which is still locked (a kill
// between the purchase's joint write and its unlock leaves that; a refused unlock takes the purchase
// back), and every paid unlock whose payment a restore of the credits took back is paid again
// (ItemUnlockable::payAgainIfTakenBack). The daily reward's chopper "kVehicleFlappy" is never unlocked
// here: only its reward gives it.
//
// The modules "Configs.GTMItemData" and "Configs.ItemDataTableParser" answer the records {new} and
// {parse}: the entry sequence runs parse(new()) and keeps the answer, a GameItemsData object.

#include "game/data/ItemFacets.h"
#include "mvlibrary/economy/MVUpgradables.h"
#include "platform/core/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace game {

inline constexpr std::string_view kItemDataTableParserModule = "Configs.ItemDataTableParser";
inline constexpr std::string_view kDailyRewardVehicle = "kVehicleFlappy";

class GameItem final : public mv::Object {
public:
    // `raw`: the raw catalogue's item (type, pretty, equippable, unlockable, upgradable, viewable).
    GameItem(platform::Engine& engine, std::string name, mv::TablePtr raw);
    std::string_view typeName() const override { return "GameItem"; }

    const std::string& name() const { return name_; }
    const std::string& type() const { return type_; }
    const std::string& pretty() const { return pretty_; }

    // Built at the first call and kept; null when the raw item has no such part.
    std::shared_ptr<ItemEquippable> equippable();
    std::shared_ptr<ItemUnlockable> unlockable();
    std::shared_ptr<ItemViewable> viewable();
    // The upgradable "<item>Upgradable": level i charges {currency = price entry i} and informs the
    // entries i of the other lists (assets, the statistics). Null when the raw item has no price list
    // or a list of another length than it.
    mvlibrary::MVUpgradablePtr upgradable();

private:
    template <class Facet>
    std::shared_ptr<Facet> build(const char* part);

    platform::Engine& engine_;
    std::string name_, type_, pretty_;
    mv::TablePtr raw_;
    std::shared_ptr<ItemEquippable> equippable_;
    std::shared_ptr<ItemUnlockable> unlockable_;
    std::shared_ptr<ItemViewable> viewable_;
    mvlibrary::MVUpgradablePtr upgradable_;
    bool equipBuilt_ = false, unlockBuilt_ = false, viewBuilt_ = false, upgradeBuilt_ = false;
};
using GameItemPtr = std::shared_ptr<GameItem>;

class GameItemsData final : public mv::Object {
public:
    GameItemsData(platform::Engine& engine, mv::TablePtr equipKeys, mv::TablePtr unlockKeys,
                  mv::TablePtr notViewedKeys);
    std::string_view typeName() const override { return "GameItemsData"; }
    // The model kept in the global GameItemsData; null before the start-up built it.
    static std::shared_ptr<GameItemsData> of(platform::Engine& engine);

    // Item key -> item of the type ("vehicle", "weapon", "sideweapon"); empty for another type.
    const std::map<std::string, GameItemPtr>& items(const std::string& type) const;
    GameItemPtr item(const std::string& key) const;
    // Entry i holds the items whose expLevel is i + 1; a level without items holds an empty list; the
    // list ends at the type's highest expLevel.
    const std::vector<std::vector<GameItemPtr>>& unlockablesByExpLevel(const std::string& type) const;

    struct Equipped {
        GameItemPtr item;  // null when the saved key is not in the catalogue
        std::string key;
    };
    // Nothing for a type without items or an empty slot.
    std::optional<Equipped> getEquipped(const std::string& type) const;
    // Item key -> item of the saved set; keys outside the catalogue left out.
    std::map<std::string, GameItemPtr> getUnlocked(const std::string& type) const;
    std::map<std::string, GameItemPtr> getNotViewed(const std::string& type) const;
    // Copies of the slot names per type.
    mv::TablePtr getEquippedItemLookupTable() const { return copy(equipKeys_); }
    mv::TablePtr getUnlockedItemLookupTable() const { return copy(unlockKeys_); }
    mv::TablePtr getNotViewedItemLookupTable() const { return copy(notViewedKeys_); }

    // Building: files an item under its type and its level.
    void add(const GameItemPtr& item, int expLevel);
    // The catch-up described above.
    void catchUp();

private:
    static mv::TablePtr copy(const mv::TablePtr& t);
    std::map<std::string, GameItemPtr> itemsOfSet(const mv::TablePtr& slots, const std::string& type) const;

    platform::Engine& engine_;
    mv::TablePtr equipKeys_, unlockKeys_, notViewedKeys_;
    std::map<std::string, std::map<std::string, GameItemPtr>> byType_;
    std::map<std::string, std::vector<std::vector<GameItemPtr>>> byLevel_;
};

class ItemDataTableParser final : public mv::Object {
public:
    explicit ItemDataTableParser(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "ItemDataTableParser"; }
    // The model of a raw catalogue, caught up with the player's level and purchases.
    std::shared_ptr<GameItemsData> parse(const mv::TablePtr& raw) const;

private:
    platform::Engine& engine_;
};

}  // namespace game
