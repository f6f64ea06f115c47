/*
 * Turns the raw catalogue into GameItem objects, indexes them by type and by experience level, and
 * answers queries by matching the current saved game against those indexes.
 * ItemDataTableParser::parse() drives the build: it creates the model, adds the items one by one,
 * and runs catchUp() last, because that walks the finished indexes. Facets are made on demand from
 * the raw record that the item keeps. The slot tables taken from the catalogue tell the queries
 * which saved-game entry belongs to a type.
 */
#include "game/data/GameItemsData.h"

#include "game/data/GTMItemData.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/economy/SavedGamesDB.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <cmath>
#include <string>
#include <utility>

namespace game {

// ------------------------------------------------------------------------------------------- item

GameItem::GameItem(platform::Engine& engine, std::string name, mv::TablePtr raw)
    : engine_(engine), name_(std::move(name)), raw_(raw ? std::move(raw) : mv::table()) {
    type_ = raw_->string("type");
    pretty_ = raw_->string("pretty");
}

// Makes one facet from the raw part of that name. The facet receives its own copy of the
// configuration, so changes to it cannot reach raw_.
template <class Facet>
std::shared_ptr<Facet> GameItem::build(const char* part) {
    const mv::TablePtr configuration = raw_->table(part);
    if (!configuration) return nullptr;
    // shared_from_this() needs an item already owned by a shared_ptr, as parse() creates it; the
    // constructor could not build facets this way.
    const auto self = std::static_pointer_cast<GameItem>(shared_from_this());
    // The choice has to be made at compile time: ItemUnlockable comes from its own factory, whose
    // result would not convert to the other facet types.
    if constexpr (std::is_same_v<Facet, ItemUnlockable>)
        return ItemUnlockable::make(engine_, self, name_, mvlibrary::table::copy(configuration));
    else
        return std::make_shared<Facet>(engine_, self, name_, mvlibrary::table::copy(configuration));
}

std::shared_ptr<ItemEquippable> GameItem::equippable() {
    // The flag, not the pointer, records that the build was tried, so a null result is kept and
    // not computed again. It is set before build() runs, so a nested call would get null instead
    // of recursing.
    if (!equipBuilt_) {
        equipBuilt_ = true;
        equippable_ = build<ItemEquippable>("equippable");
    }
    return equippable_;
}

std::shared_ptr<ItemUnlockable> GameItem::unlockable() {
    // When MVProducts is available, catchUp() asks every item for this facet, so in a parsed model
    // it has already been built by then.
    if (!unlockBuilt_) {
        unlockBuilt_ = true;
        unlockable_ = build<ItemUnlockable>("unlockable");
    }
    return unlockable_;
}

std::shared_ptr<ItemViewable> GameItem::viewable() {
    if (!viewBuilt_) {
        viewBuilt_ = true;
        viewable_ = build<ItemViewable>("viewable");
    }
    return viewable_;
}

namespace {

// Entry i of a list, by the number i and else by its text (a remote document may key its levels so).
mv::Value entryOf(const mv::TablePtr& list, std::size_t i) {
    const mv::Value v = list->get(static_cast<double>(i));
    return v.isNil() ? list->get(std::to_string(i)) : v;
}

}  // namespace

mvlibrary::MVUpgradablePtr GameItem::upgradable() {
    // Each early return below leaves upgradable_ null with the flag set, so a rejected table is
    // examined only once.
    if (upgradeBuilt_) return upgradable_;
    upgradeBuilt_ = true;
    const mv::TablePtr part = raw_->table("upgradable");
    const mv::TablePtr prices = part ? part->table("price") : nullptr;
    if (!prices || prices->count() == 0) return nullptr;
    const std::size_t levels = prices->count();
    bool consistent = true;
    // Every member must be a table with as many entries as there are prices, and "price" itself
    // passes trivially. Three prices with two assets, or a plain number among the members, mean no
    // upgradable.
    part->forEach([&](const mv::Value&, const mv::Value& list) {
        consistent = consistent && list.isTable() && list.table()->count() == levels;
    });
    if (!consistent) return nullptr;

    auto configuration = mv::record({{"disableAnalytics", false}, {"maxLevel", static_cast<double>(levels)}});
    // With prices {100, 250} in soft currency and assets {"a", "b"}, level 2 gets the currency
    // {kCreditSoftCurrency = 250} and the info {assets = "b"}. Price is kept out of the info
    // because it goes into the charge.
    for (std::size_t i = 1; i <= levels; ++i) {
        auto info = mv::table();
        part->forEach([&](const mv::Value& member, const mv::Value& list) {
            if (member != mv::Value("price")) info->set(member, entryOf(list.table(), i));
        });
        const mv::Value price = entryOf(prices, i);
        auto charge = mv::record(
            {{"currency", price.isTable() ? mv::Value(mvlibrary::table::copy(price.table())) : price}});
        configuration->set(static_cast<double>(i), mv::record({{"chargeCredits", charge}, {"info", info}}));
    }
    // Without an MVUpgradables service the answer is null, and it stays null for this item because
    // the flag is already set.
    if (const auto upgradables = mvlibrary::MVUpgradables::of(engine_))
        upgradable_ = upgradables->newUpgradable(name_ + "Upgradable", configuration);
    return upgradable_;
}

// ------------------------------------------------------------------------------------------- model

GameItemsData::GameItemsData(platform::Engine& engine, mv::TablePtr equipKeys, mv::TablePtr unlockKeys,
                             mv::TablePtr notViewedKeys)
    : engine_(engine), equipKeys_(equipKeys ? std::move(equipKeys) : mv::table()),
      unlockKeys_(unlockKeys ? std::move(unlockKeys) : mv::table()),
      notViewedKeys_(notViewedKeys ? std::move(notViewedKeys) : mv::table()) {}

std::shared_ptr<GameItemsData> GameItemsData::of(platform::Engine& engine) {
    return engine.globals().get("GameItemsData").as<GameItemsData>();
}

mv::TablePtr GameItemsData::copy(const mv::TablePtr& t) {
    return mvlibrary::table::copy(t);
}

const std::map<std::string, GameItemPtr>& GameItemsData::items(const std::string& type) const {
    // The shared empty map is static because the method returns a reference, which must outlive
    // the call.
    static const std::map<std::string, GameItemPtr> kNone;
    const auto it = byType_.find(type);
    return it == byType_.end() ? kNone : it->second;
}

GameItemPtr GameItemsData::item(const std::string& key) const {
    // Searches type after type, as the caller gives no type. Keys from one raw table are unique,
    // so at most one type can match in a parsed model.
    for (const auto& [type, items] : byType_)
        if (const auto it = items.find(key); it != items.end()) return it->second;
    return nullptr;
}

const std::vector<std::vector<GameItemPtr>>&
GameItemsData::unlockablesByExpLevel(const std::string& type) const {
    static const std::vector<std::vector<GameItemPtr>> kNone;
    const auto it = byLevel_.find(type);
    return it == byLevel_.end() ? kNone : it->second;
}

void GameItemsData::add(const GameItemPtr& item, int expLevel) {
    byType_[item->type()][item->name()] = item;
    auto& levels = byLevel_[item->type()];
    // An item below level 1 can still be found by type and key but appears in no level list.
    if (expLevel < 1) return;
    // The list only grows. A first item with expLevel 4 makes four entries, the first three empty,
    // and lands at index 3.
    if (levels.size() < static_cast<std::size_t>(expLevel)) levels.resize(static_cast<std::size_t>(expLevel));
    levels[static_cast<std::size_t>(expLevel) - 1].push_back(item);
}

std::optional<GameItemsData::Equipped> GameItemsData::getEquipped(const std::string& type) const {
    const mv::Value slot = equipKeys_->get(type);
    if (!slot.isString()) return std::nullopt;
    // A missing database or saved game is treated like an empty slot: the key stays nil and
    // nothing is returned.
    const auto db = mvlibrary::SavedGamesDB::of(engine_);
    const auto game = db ? db->getCurrentSavedGame() : nullptr;
    const mv::Value key = game ? game->get(slot.string()) : mv::Value();
    if (!key.isString() || key.string().empty()) return std::nullopt;
    const auto& of = items(type);
    const auto it = of.find(key.string());
    return Equipped{it == of.end() ? nullptr : it->second, key.string()};
}

std::map<std::string, GameItemPtr> GameItemsData::itemsOfSet(const mv::TablePtr& slots,
                                                             const std::string& type) const {
    std::map<std::string, GameItemPtr> out;
    const mv::Value slot = slots->get(type);
    if (!slot.isString()) return out;
    const auto db = mvlibrary::SavedGamesDB::of(engine_);
    const auto game = db ? db->getCurrentSavedGame() : nullptr;
    const mv::TablePtr set = game ? game->get(slot.string()).tableOr(nullptr) : nullptr;
    if (!set) return out;
    const auto& of = items(type);
    set->forEach([&](const mv::Value& key, const mv::Value& value) {
        // The saved set maps item keys to flags, so an entry holding false counts as absent.
        if (!key.isString() || value.isNil() || value == mv::Value(false)) return;
        if (const auto it = of.find(key.string()); it != of.end()) out.emplace(it->first, it->second);
    });
    return out;
}

std::map<std::string, GameItemPtr> GameItemsData::getUnlocked(const std::string& type) const {
    return itemsOfSet(unlockKeys_, type);
}

std::map<std::string, GameItemPtr> GameItemsData::getNotViewed(const std::string& type) const {
    return itemsOfSet(notViewedKeys_, type);
}

void GameItemsData::catchUp() {
    const int level = currentPlayerLevel(engine_);
    unlockKeys_->forEach([&](const mv::Value& typeValue, const mv::Value&) {
        const auto& levels = unlockablesByExpLevel(typeValue.toString());
        // Level 3 covers the indexes 0 to 2. A negative level is raised to 0 before the cast,
        // which would otherwise turn it into a huge count, and the list size caps levels beyond
        // the last entry.
        const std::size_t last = std::min(levels.size(), static_cast<std::size_t>(std::max(level, 0)));
        for (std::size_t i = 0; i < last; ++i)
            for (const GameItemPtr& item : levels[i]) {
                if (item->name() == kDailyRewardVehicle) continue;
                const auto unlockable = item->unlockable();
                // Items with a price stay locked here even when the level is reached; they are
                // left for the player to buy.
                if (!unlockable || !unlockable->price()->empty()) continue;
                // A failed unlock skips only this item, which is then not marked as seen either;
                // the loop carries on.
                if (unlockable->unlock() == ItemUnlockable::Unlock::Failed) continue;
                if (const auto viewable = item->viewable()) (void)viewable->view();
            }
    });
    // A paid unlock whose payment a restore of the credits took back is paid again; a purchase counted
    // but never saved as an unlock is unlocked: the product says it was bought.
    const auto products = mvlibrary::MVProducts::of(engine_);
    if (!products) return;
    for (const auto& [type, items] : byType_)
        for (const auto& [key, item] : items) {
            const auto unlockable = item->unlockable();
            if (!unlockable) continue;
            // Stands ahead of the two tests below because it concerns paid items that are already
            // unlocked, and those tests would skip them.
            unlockable->payAgainIfTakenBack();
            if (products->getPurchaseCount(unlockable->product()) <= 0) continue;
            if (unlockable->isUnlocked()) continue;
            if (unlockable->unlock() == ItemUnlockable::Unlock::Failed) continue;
            if (const auto viewable = item->viewable()) (void)viewable->view();
        }
}

// ------------------------------------------------------------------------------------------ parser

std::shared_ptr<GameItemsData> ItemDataTableParser::parse(const mv::TablePtr& raw) const {
    if (!raw) return nullptr;
    auto model =
        std::make_shared<GameItemsData>(engine_, raw->table("equipSaveDBKeys"),
                                        raw->table("unlockSaveDBKeys"), raw->table("notViewedSaveDBKeys"));
    raw->forEach([&](const mv::Value& key, const mv::Value& value) {
        const mv::TablePtr record = value.tableOr(nullptr);
        // Passes over the three slot tables, which share the raw table with the items but have no
        // string "type".
        if (!key.isString() || !record || !record->get("type").isString()) return;
        auto item = std::make_shared<GameItem>(engine_, key.string(), record);
        // Stays 0 for an item without an unlock part, so add() files it under no level.
        std::int64_t expLevel = 0;
        const mv::TablePtr unlock = record->table("unlockable");
        if (unlock) (void)unlock->get("expLevel").integer(expLevel);
        model->add(item, static_cast<int>(expLevel));
    });
    // Must follow the loop: catchUp() sees only the items added so far.
    model->catchUp();
    return model;
}

namespace {

// Each call of "parse" builds a new model and runs the catch-up again; an argument that is not a
// table gives nil. The model is only returned here, and storing it in the global that
// GameItemsData::of() reads is left to the caller.
const platform::RegisterModule registration(kItemDataTableParserModule.data(), [](platform::Engine& engine) {
    auto parser = std::make_shared<ItemDataTableParser>(engine);
    // Opening the saved games here copies the seed database on the first launch.
    (void)mvlibrary::SavedGamesDB::of(engine);
    return mv::Value(mv::record({{"parse", [parser](mv::Args args) -> mv::Value {
                                      const auto model = parser->parse(mv::arg(args, 0).tableOr(nullptr));
                                      return model ? mv::Value(model) : mv::Value();
                                  }}}));
});

}  // namespace

}  // namespace game
