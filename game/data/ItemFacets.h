#pragma once
// The facets of an item of the catalogue: equip it, unlock it (also by buying its unlock product),
// mark it as new or seen. Each facet answers one question about the item or changes one part of the
// player's progress, which lives in the current saved game: every operation reads the saved game
// afresh and saves it at once, so two facets never disagree.
//
// Every change is posted as {"kItem", phase} with the item on the default notification centre, after
// its save: "equipped", "unlocked", "viewed", "unViewed". A save that fails (a full disk, a damaged
// database) is reported by the persistence layer; the facet then changes nothing more, posts
// nothing, says so and answers the failure, and the program goes on.

#include "platform/core/Value.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace game {

class GameItem;

inline constexpr std::string_view kItemNotification = "kItem";

// What the three facets share: the item (held weakly: the item holds its facets), its key, and a copy
// of the catalogue's part for the facet, whose `slot` names the saved-game column it uses.
class ItemFacet : public mv::Object {
public:
    ItemFacet(platform::Engine& engine, std::weak_ptr<GameItem> item, std::string key,
              mv::TablePtr configuration);
    std::shared_ptr<GameItem> item() const { return item_.lock(); }
    const std::string& key() const { return key_; }
    const mv::TablePtr& configuration() const { return configuration_; }
    std::string slot() const;

protected:
    // Puts the key in the set of the slot with that value (nil takes it out), and saves; false when
    // the saved game could not be read or saved.
    bool changeSet(const mv::Value& value, std::string_view operation);
    // The key's value in the set of the slot; nil when it is not there. Any value but nil and false
    // holds the key.
    mv::Value setValue() const;
    bool setHolds() const;
    void post(std::string_view phase);
    platform::Engine& engine_;

private:
    std::weak_ptr<GameItem> item_;
    std::string key_;
    mv::TablePtr configuration_;
};

// The equip slot "equipped_<type>" holds one item key.
class ItemEquippable final : public ItemFacet {
public:
    using ItemFacet::ItemFacet;
    std::string_view typeName() const override { return "ItemEquippable"; }
    bool isEquipped() const;
    // Saves the key in the slot, then marks the item seen and unlocks it (when it has those facets),
    // then posts "equipped". False: the equip could not be saved, and nothing happened.
    [[nodiscard]] bool equip();
};

// The unlock set "unlocked_<type>s" holds `true` for an unlock that was not paid (free by level, the
// daily reward, an equip) and, for one paid with credits, the credits' joint-write generation right
// after the payment: the credits hold that payment exactly while their generation is at least that
// one, so a restore of the credits that took the payment back shows at the next load.
class ItemUnlockable final : public ItemFacet {
public:
    enum class Unlock { WasUnlocked, Unlocked, Failed };

    // Builds the unlock product "<item>Unlock" from configuration.price, makes the paid unlock that
    // product's completion (a purchase whose unlock cannot be saved charges nothing) and listens for
    // its purchase.
    static std::shared_ptr<ItemUnlockable> make(platform::Engine& engine, std::weak_ptr<GameItem> item,
                                                std::string key, mv::TablePtr configuration);
    ItemUnlockable(platform::Engine& engine, std::weak_ptr<GameItem> item, std::string key,
                   mv::TablePtr configuration);
    std::string_view typeName() const override { return "ItemUnlockable"; }

    // The unlock product: name "<item>Unlock", one charge per credit of the price, nothing granted,
    // not consumable; with the product operations.
    const mv::TablePtr& product() const { return product_; }
    // The price record (credit name -> amount; empty for a free item) and the level from which the
    // item may be unlocked.
    mv::TablePtr price() const;
    double expLevel() const;
    bool hasExpLevelToUnlock() const;
    bool isUnlocked() const;
    // WasUnlocked changes nothing and posts nothing; Unlocked saved `true` and posted "unlocked".
    [[nodiscard]] Unlock unlock();
    // The purchase listener: for this item's product, unlock, then mark the item seen.
    void didBuy(const mv::TablePtr& product);
    // The credits' generation recorded by the unlock's payment; 0 for an unlock not paid, or saved
    // before payments were recorded (`true`), or none.
    double paidGeneration() const;
    // At load, once the documents and the saved game are in: an unlock whose payment a restore of the
    // credits took back is paid again, once, by buying the unlock product again (the restore was told
    // by its own alert). Credits that can no longer pay leave it unlocked, unpaid for good. A payment
    // that cannot be saved is tried at the next load.
    void payAgainIfTakenBack();

private:
    // The product's completion: unlocks (posting "unlocked") or, paid again, keeps the unlock, with
    // the credits' generation now. An unlock held as `true` stays so (WasUnlocked).
    [[nodiscard]] Unlock unlockPaid();
    mv::TablePtr product_;
};

// The set "notviewed_<type>s" holds the keys of items marked as new.
class ItemViewable final : public ItemFacet {
public:
    using ItemFacet::ItemFacet;
    std::string_view typeName() const override { return "ItemViewable"; }
    bool isViewed() const;
    // Remove or set the marker, save and post "viewed" / "unViewed", also when it was already so.
    [[nodiscard]] bool view();
    [[nodiscard]] bool unView();
};

// The player's level now (1 when the level manager or its configuration is missing).
int currentPlayerLevel(platform::Engine& engine);

}  // namespace game
