#include "game/data/ItemFacets.h"

#include "game/data/GameItemsData.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/economy/MVPlayerLevelManager.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/economy/MVShop.h"
#include "mvlibrary/economy/SavedGamesDB.h"
#include "platform/app/Engine.h"
#include "platform/core/Print.h"

#include <utility>

namespace game {

namespace {

mvlibrary::PersistentObjectPtr currentSavedGame(platform::Engine& engine) {
    const auto db = mvlibrary::SavedGamesDB::of(engine);
    return db ? db->getCurrentSavedGame() : nullptr;
}

void sayNotSaved(platform::Engine& engine, const std::string& key, std::string_view operation) {
    platform::print(engine, "GameItem: the saved game could not be saved; " + std::string(operation) +
                                " of '" + key + "' is left undone.");
}

}  // namespace

int currentPlayerLevel(platform::Engine& engine) {
    const auto managers =
        mvlibrary::requireLibrary(engine, "MVPlayerLevelManager").as<mvlibrary::MVPlayerLevelManagers>();
    const mv::TablePtr config =
        mvlibrary::require(engine, "Configs.PlayerLevelManagerConfig").tableOr(nullptr);
    if (!managers || !config) return 1;
    return managers->make(config)->getLevel();
}

// ------------------------------------------------------------------------------------------ facet

ItemFacet::ItemFacet(platform::Engine& engine, std::weak_ptr<GameItem> item, std::string key,
                     mv::TablePtr configuration)
    : engine_(engine), item_(std::move(item)), key_(std::move(key)),
      configuration_(configuration ? std::move(configuration) : mv::table()) {}

std::string ItemFacet::slot() const {
    return configuration_->string("slot");
}

bool ItemFacet::setHolds() const {
    const auto game = currentSavedGame(engine_);
    const mv::TablePtr set = game ? game->get(slot()).tableOr(nullptr) : nullptr;
    const mv::Value v = set ? set->get(key_) : mv::Value();
    return !v.isNil() && v != mv::Value(false);
}

bool ItemFacet::changeSet(bool add, std::string_view operation) {
    const auto game = currentSavedGame(engine_);
    if (!game) {
        sayNotSaved(engine_, key_, operation);
        return false;
    }
    // A copy: the column's default table is shared by every saved game that has no set yet.
    const mv::TablePtr current = game->get(slot()).tableOr(nullptr);
    const mv::TablePtr set = current ? mvlibrary::table::copy(current) : mv::table();
    set->set(key_, add ? mv::Value(true) : mv::Value());
    game->set(slot(), set);
    if (game->save().isNil()) {
        sayNotSaved(engine_, key_, operation);
        return false;
    }
    return true;
}

void ItemFacet::post(std::string_view phase) {
    const auto centre = mvlibrary::NotificationCentre::defaultCentre(engine_);
    const auto owner = item();
    if (!centre || !owner) return;
    centre->notify(mv::list({std::string(kItemNotification), std::string(phase)}), mv::Value(owner));
}

// -------------------------------------------------------------------------------------------- equip

bool ItemEquippable::isEquipped() const {
    const auto game = currentSavedGame(engine_);
    return game && game->get(slot()) == mv::Value(key());
}

bool ItemEquippable::equip() {
    const auto game = currentSavedGame(engine_);
    if (!game) {
        sayNotSaved(engine_, key(), "the equip");
        return false;
    }
    game->set(slot(), key());
    if (game->save().isNil()) {
        sayNotSaved(engine_, key(), "the equip");
        return false;
    }
    if (const auto owner = item()) {
        // Each is saved on its own; one that fails has said so and leaves the equip standing.
        if (const auto viewable = owner->viewable()) (void)viewable->view();
        if (const auto unlockable = owner->unlockable()) (void)unlockable->unlock();
    }
    post("equipped");
    return true;
}

// ------------------------------------------------------------------------------------------- unlock

ItemUnlockable::ItemUnlockable(platform::Engine& engine, std::weak_ptr<GameItem> item, std::string key,
                               mv::TablePtr configuration)
    : ItemFacet(engine, std::move(item), std::move(key), std::move(configuration)) {
    auto charges = mv::table();
    price()->forEach([&charges](const mv::Value& credit, const mv::Value& amount) {
        charges->append(mv::record({{"name", credit}, {"quantity", amount}}));
    });
    product_ = mv::record({{"name", this->key() + "Unlock"},
                           {"chargeCredits", charges},
                           {"purchaseCredits", mv::table()},
                           {"consumable", false}});
    if (const auto products = mvlibrary::MVProducts::of(engine_)) products->addProductFunctions(product_);
}

std::shared_ptr<ItemUnlockable> ItemUnlockable::make(platform::Engine& engine, std::weak_ptr<GameItem> item,
                                                     std::string key, mv::TablePtr configuration) {
    auto facet =
        std::make_shared<ItemUnlockable>(engine, std::move(item), std::move(key), std::move(configuration));
    // The unlock is the purchase's own completion: a purchase whose unlock cannot be saved is taken
    // back whole, coins and count.
    if (const auto products = mvlibrary::MVProducts::of(engine)) {
        const std::weak_ptr<ItemUnlockable> weak = facet;
        products->setCompletion(facet->product()->string("name"), [weak] {
            const auto self = weak.lock();
            return !self || self->unlock() != Unlock::Failed;
        });
    }
    // The centre holds the facet weakly; the item holds it for the whole launch.
    if (const auto centre = mvlibrary::NotificationCentre::defaultCentre(engine)) {
        centre->registerListener(mvlibrary::kNotificationDidBuy, mv::Value(facet),
                                 mv::Value([](mv::Args args) {
                                     if (const auto self = mv::arg(args, 0).as<ItemUnlockable>())
                                         self->didBuy(mv::arg(args, 2).tableOr(nullptr));
                                 }));
    }
    return facet;
}

mv::TablePtr ItemUnlockable::price() const {
    const mv::TablePtr p = configuration()->table("price");
    return p ? p : mv::table();
}

double ItemUnlockable::expLevel() const {
    return configuration()->number("expLevel", 1);
}

bool ItemUnlockable::hasExpLevelToUnlock() const {
    return expLevel() <= currentPlayerLevel(engine_);
}

bool ItemUnlockable::isUnlocked() const {
    return setHolds();
}

ItemUnlockable::Unlock ItemUnlockable::unlock() {
    if (isUnlocked()) return Unlock::WasUnlocked;
    if (!changeSet(true, "the unlock")) return Unlock::Failed;
    post("unlocked");
    return Unlock::Unlocked;
}

void ItemUnlockable::didBuy(const mv::TablePtr& product) {
    if (!product || product->get("name") != product_->get("name")) return;
    if (unlock() == Unlock::Failed) return;
    if (const auto owner = item())
        if (const auto viewable = owner->viewable()) (void)viewable->view();
}

// --------------------------------------------------------------------------------------------- view

bool ItemViewable::isViewed() const {
    return !setHolds();
}

bool ItemViewable::view() {
    if (!changeSet(false, "marking as seen")) return false;
    post("viewed");
    return true;
}

bool ItemViewable::unView() {
    if (!changeSet(true, "marking as new")) return false;
    post("unViewed");
    return true;
}

}  // namespace game
