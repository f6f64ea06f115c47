#include "game/data/ItemFacets.h"

#include "game/data/GameItemsData.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/economy/MVPlayerLevelManager.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/economy/MVShop.h"
#include "mvlibrary/economy/SavedGamesDB.h"
#include "mvlibrary/store/MVTableToFile.h"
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

// The joint-write generation of the version the credits document holds now, or held when the store
// loaded (what a check at start compares with, whatever was paid again since).
double creditsGeneration(platform::Engine& engine, bool atLoad = false) {
    const auto store = mvlibrary::MVTableToFile::of(engine);
    const std::string name(mvlibrary::MVCredits::kFileName);
    return !store ? 0 : atLoad ? store->generationAtLoad(name) : store->generation(name);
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

mv::Value ItemFacet::setValue() const {
    const auto game = currentSavedGame(engine_);
    const mv::TablePtr set = game ? game->get(slot()).tableOr(nullptr) : nullptr;
    return set ? set->get(key_) : mv::Value();
}

bool ItemFacet::setHolds() const {
    const mv::Value v = setValue();
    return !v.isNil() && v != mv::Value(false);
}

bool ItemFacet::changeSet(const mv::Value& value, std::string_view operation) {
    const auto game = currentSavedGame(engine_);
    if (!game) {
        sayNotSaved(engine_, key_, operation);
        return false;
    }
    // A copy: the column's default table is shared by every saved game that has no set yet.
    const mv::TablePtr current = game->get(slot()).tableOr(nullptr);
    const mv::TablePtr set = current ? mvlibrary::table::copy(current) : mv::table();
    set->set(key_, value);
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
            return !self || self->unlockPaid() != Unlock::Failed;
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

ItemUnlockable::Unlock ItemUnlockable::unlockPaid() {
    const mv::Value held = setValue();
    const bool paidBefore = held.isNumber();
    if (!paidBefore && isUnlocked()) return Unlock::WasUnlocked;
    // Read after the purchase's joint write: the generation that holds this payment.
    if (!changeSet(creditsGeneration(engine_), "the unlock")) return Unlock::Failed;
    if (paidBefore) return Unlock::WasUnlocked;  // paid again: it was unlocked all along
    post("unlocked");
    return Unlock::Unlocked;
}

double ItemUnlockable::paidGeneration() const {
    const mv::Value held = setValue();
    return held.isNumber() ? held.number() : 0;
}

void ItemUnlockable::payAgainIfTakenBack() {
    const double paid = paidGeneration();
    if (paid <= 0 || paid <= creditsGeneration(engine_, true)) return;
    const auto products = mvlibrary::MVProducts::of(engine_);
    if (!products) return;
    if (!products->hasEnoughChargedCredits(product_)) {
        // The credits were lost and started again, or came back poorer than the price. Charging it
        // later, whenever the balance allows, would take coins at a moment the player could not tie
        // to this item: it stays unlocked, unpaid, and `true` ends the checks.
        if (changeSet(true, "the unpaid unlock"))
            platform::print(engine_, "GameItem: the payment for '" + key() +
                                         "' was taken back by a restore and cannot be made again; the item "
                                         "stays unlocked.");
        return;
    }
    // The saved game first, as it is: a payment whose unlock then cannot be saved is taken back by one
    // more joint write, which can raise the credits to the recorded generation, and the payment would
    // never be tried again.
    if (!changeSet(paid, "the new payment")) return;
    // Its completion records the new generation. One that cannot be saved changed nothing and said
    // so; the generations still differ at the next load.
    (void)products->buyProduct(product_);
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
    if (!changeSet(mv::Value(), "marking as seen")) return false;
    post("viewed");
    return true;
}

bool ItemViewable::unView() {
    if (!changeSet(true, "marking as new")) return false;
    post("unViewed");
    return true;
}

}  // namespace game
