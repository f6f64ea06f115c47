#pragma once
// Upgradables: things that rise level by level through purchases (every chopper, weapon and side
// weapon), each over a consumable product whose purchase count is the level minus one, so the level
// lives in the product counts without a store of its own. An upgradable answers its level, the price
// and the information record of a level, and upgrades through the shop, announcing the new level
// with kMVUpgradableDidUpgradeNotification.
//
// Level entries of the configuration are found by their number, then by its text ({"1": ...} as a
// JSON document writes them).

#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/economy/MVShop.h"
#include "platform/core/Value.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

inline constexpr std::string_view kMVUpgradableDidUpgradeNotification = "kMVUpgradableDidUpgradeNotification";

class MVUpgradable final : public mv::Object {
public:
    // Use MVUpgradables::newUpgradable, which also registers it for the shop's purchases.
    MVUpgradable(std::string name, mv::TablePtr configuration, MVProductsPtr products,
                 std::weak_ptr<MVShop> shop, std::shared_ptr<NotificationCentre> centre);
    std::string_view typeName() const override { return "MVUpgradable"; }

    const std::string& name() const { return name_; }
    const mv::TablePtr& configuration() const { return configuration_; }
    const mv::TablePtr& product() const { return product_; }

    double getLevel() const;
    double getMaxLevel() const { return maxLevel_; }
    [[nodiscard]] bool resetLevel();
    // Nil above the top level, or when the level has no price in that currency.
    mv::TablePtr getPriceForLevel(double level, const mv::Value& currency);
    mv::TablePtr getNextLevelPrice(const mv::Value& currency) {
        return getPriceForLevel(getLevel() + 1, currency);
    }
    mv::TablePtr getInfoForLevel(double level);
    mv::TablePtr getLevelInfo() { return getInfoForLevel(getLevel()); }
    mv::TablePtr getNextLevelInfo() { return getInfoForLevel(getLevel() + 1); }
    // Sets the next level's price on the product, then answers whether it can be paid in full.
    bool canUpgradeWithCurrency(const mv::Value& currency);
    // Buys the next level with credits through the shop. Answers whether the level rose (the
    // credits path has ended when the shop returns; a store offer answered later rises no level).
    bool upgrade(const mv::Value& currency, const mv::Value& offerIAP = {}, const mv::Value& offerMSG = {});
    // The shop's kNotificationDidBuy: announces the upgrade when the bought product is this one.
    void shopDidBuyNotificationListener(const mv::TablePtr& product);

private:
    // The configuration's level entry `level` (by number, then by text); nil when absent.
    mv::TablePtr levelEntry(double level) const;
    // The product's charge list from the price table of a level (removed when there is none).
    void setPriceForLevel(double level, const mv::Value& currency);

    std::string name_;
    mv::TablePtr configuration_;
    MVProductsPtr products_;
    std::weak_ptr<MVShop> shop_;
    std::shared_ptr<NotificationCentre> centre_;
    mv::TablePtr product_;
    double maxLevel_ = 0;
};

using MVUpgradablePtr = std::shared_ptr<MVUpgradable>;

// The module MVUpgradables.
class MVUpgradables final : public mv::Object {
public:
    MVUpgradables(MVProductsPtr products, std::weak_ptr<MVShop> shop,
                  std::shared_ptr<NotificationCentre> centre);
    std::string_view typeName() const override { return "MVUpgradables"; }

    static std::shared_ptr<MVUpgradables> of(platform::Engine& engine);

    // A new upgradable, observing kNotificationDidBuy for as long as someone holds it.
    MVUpgradablePtr newUpgradable(const std::string& name, const mv::TablePtr& configuration);
    static constexpr std::string_view didUpgradeNotification = kMVUpgradableDidUpgradeNotification;

private:
    MVProductsPtr products_;
    std::weak_ptr<MVShop> shop_;
    std::shared_ptr<NotificationCentre> centre_;
};

}  // namespace mvlibrary
