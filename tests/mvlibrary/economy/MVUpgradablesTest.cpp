// Upgradables over consumable products and the shop; item levels by bought products.

#include "mvlibrary/economy/MVUpgradables.h"

#include "mvlibrary/ShopRig.h"
#include "mvlibrary/economy/MVUpgradableItems.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::MVUpgradables;
using testing_support::ShopRig;

namespace {

// A tag-table style configuration: level i costs prices[i - 1] coins and carries its hit points.
mv::TablePtr levels(const std::vector<double>& prices, bool asText = false) {
    // Written out because an absent flag counts as true, and the upgrade test expects the
    // analytics hit.
    auto config = mv::record({{"disableAnalytics", false}});
    for (std::size_t i = 0; i < prices.size(); ++i) {
        // The index is zero-based and levels start at 1: for {0, 100} the second entry is level 2,
        // costing 100 coins with 20 hit points.
        auto entry = mv::record(
            {{"chargeCredits", mv::record({{"currency", mv::record({{"kCreditSoftCurrency", prices[i]}})}})},
             {"info", mv::record({{"normalHp", 10.0 * (i + 1)}})}});
        if (asText) {
            // Text keys such as "2" instead of the number 2, for the case that reads levels stored
            // that way.
            config->set(std::to_string(i + 1), entry);
        } else {
            config->set(static_cast<double>(i + 1), entry);
        }
    }
    return config;
}

struct UpgradeRig : ShopRig {
    std::vector<std::string> upgrades;
    // The listener captures this, so the rig has to stay where it was built; copying or moving it
    // would leave the callback with the old address.
    UpgradeRig() {
        mvlibrary::NotificationCentre::defaultCentre(engine)->registerListener(
            mvlibrary::kMVUpgradableDidUpgradeNotification, mv::Value([this](mv::Args a) -> mv::Value {
                const auto u = mv::arg(a, 1).as<mvlibrary::MVUpgradable>();
                // A notification without an upgradable is recorded as "?", so it fails the
                // comparison of names instead of being dereferenced.
                upgrades.push_back(u ? u->name() : "?");
                return {};
            }));
    }
    // The caller has to keep the returned pointer: the notification centre holds the upgradable
    // weakly, and without an owner it is gone.
    mvlibrary::MVUpgradablePtr make(const char* name, const mv::TablePtr& config) {
        return MVUpgradables::of(engine)->newUpgradable(name, config);
    }
};

double coinsOf(const mv::TablePtr& price) {
    // Both a missing table and a missing currency give -1, which keeps "no price" apart from a
    // price of 0.
    return price ? price->number("kCreditSoftCurrency", -1) : -1;
}

TEST(Upgradables, AnUpgradeChargesTheNextLevelsPriceCountsAndAnnouncesItself) {
    UpgradeRig rig;
    const auto gun = rig.make("kGunUpgradable", levels({0, 100, 200, 300}));
    EXPECT_EQ(gun->getLevel(), 1);
    EXPECT_EQ(gun->getMaxLevel(), 4);
    // The level is one more than the product's purchase count, so level 1 goes with no purchase at
    // all.
    EXPECT_EQ(rig.products()->getPurchaseCount(gun->product()), 0);
    EXPECT_EQ(coinsOf(gun->getNextLevelPrice("currency")), 100);
    EXPECT_EQ(gun->getLevelInfo()->number("normalHp"), 10);
    EXPECT_EQ(gun->getNextLevelInfo()->number("normalHp"), 20);

    ASSERT_TRUE(gun->canUpgradeWithCurrency("currency"));
    // Empties the event log, so that the comparison below sees just what the upgrade itself sent.
    rig.take();
    EXPECT_TRUE(gun->upgrade("currency", "kProductSoftCurrencyPack1"));
    EXPECT_EQ(rig.take(), (std::vector<std::string>{"hit MV-Product Virtual Purchase kGunUpgradable",
                                                    "ShopNotificationDidBuy kGunUpgradable"}));
    EXPECT_EQ(rig.upgrades, std::vector<std::string>{"kGunUpgradable"});
    EXPECT_EQ(gun->getLevel(), 2);
    EXPECT_EQ(rig.products()->getPurchaseCount(gun->product()), 1);
    // The rig starts with 500 coins and level 2 costs 100.
    EXPECT_EQ(rig.coins(), 400);
}

TEST(Upgradables, TheEdgesOfTheLevelTable) {
    struct Case {
        const char* what;
        std::vector<double> prices;
        bool asText;
        double coins;
        int upgradesBefore;
        bool canUpgrade, upgraded;
        double level;
    };
    // From 500 coins, the first row buys three levels and stands at 4 of 4. The second goes from
    // level 2 to 3 through text keys. The third would need 1000 coins, so the upgrade is refused
    // and the level stays 1.
    const Case cases[] = {
        {"at the top level nothing is bought", {0, 10, 10, 10}, false, 500, 3, false, false, 4},
        {"level entries under their text", {0, 10, 10}, true, 500, 1, true, true, 3},
        {"short of coins: the offer, no level", {0, 1000}, false, 500, 0, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpgradeRig rig;
        rig.engine.runFrame();
        const auto u = rig.make("kWingUpgradable", levels(c.prices, c.asText));
        EXPECT_EQ(u->getMaxLevel(), c.prices.size());
        for (int i = 0; i < c.upgradesBefore; ++i)
            ASSERT_TRUE(u->upgrade("currency"));
        // The preparing upgrades announce themselves too; they are dropped so that the count below
        // covers the tested call alone.
        rig.upgrades.clear();
        rig.take();
        EXPECT_EQ(u->canUpgradeWithCurrency("currency"), c.canUpgrade);
        EXPECT_EQ(u->upgrade("currency", "kProductSoftCurrencyPack1"), c.upgraded);
        EXPECT_EQ(u->getLevel(), c.level);
        EXPECT_EQ(rig.upgrades.size(), c.upgraded ? 1u : 0u);
        // At the top there is no following entry, so price and info are null rather than those of
        // the last level.
        if (c.level == static_cast<double>(c.prices.size())) {
            EXPECT_EQ(u->getNextLevelPrice("currency"), nullptr);
            EXPECT_EQ(u->getNextLevelInfo(), nullptr);
        }
    }
}

TEST(Upgradables, AnAnsweredFalseCheckLeavesThePriceOnTheProduct) {
    UpgradeRig rig;
    const auto u = rig.make("kTailUpgradable", levels({0, 9000}));
    EXPECT_FALSE(u->canUpgradeWithCurrency("currency"));
    // The check writes the next level's price into the product's charge list even when its answer
    // is false. The list is one-based, and its entry carries the currency name and the quantity as
    // separate fields.
    const mv::TablePtr charge = u->product()->table("chargeCredits");
    ASSERT_NE(charge, nullptr);
    EXPECT_EQ(charge->get(1).table()->string("name"), "kCreditSoftCurrency");
    EXPECT_EQ(charge->get(1).table()->number("quantity"), 9000);
    // A currency without a price removes the charge list: it cannot be bought with credits.
    EXPECT_FALSE(u->canUpgradeWithCurrency("gems"));
    EXPECT_EQ(u->product()->table("chargeCredits"), nullptr);
}

TEST(Upgradables, ResetGoesBackToLevelOneAndTheNextUpgradeCostsLevelTwoAgain) {
    UpgradeRig rig;
    const auto u = rig.make("kRotorUpgradable", levels({0, 50, 70}));
    ASSERT_TRUE(u->upgrade("currency"));
    ASSERT_TRUE(u->upgrade("currency"));
    // 500 less 50 for level 2 and 70 for level 3.
    EXPECT_EQ(rig.coins(), 380);
    ASSERT_TRUE(u->resetLevel());
    EXPECT_EQ(u->getLevel(), 1);
    ASSERT_TRUE(u->upgrade("currency"));
    // The reset gives no coins back: the 380 stay, and the following upgrade takes level 2's price
    // of 50 again.
    EXPECT_EQ(rig.coins(), 330);
}

TEST(Upgradables, AnotherProductsPurchaseAnnouncesNoUpgrade) {
    UpgradeRig rig;
    const auto u = rig.make("kGunUpgradable", levels({0, 50}));
    // Upgrades are announced in answer to shop purchases, so a purchase of some other product must
    // be told apart from the gun's own.
    rig.shop()->buy(rig.products()->getProduct("kGemForCoins"));
    EXPECT_TRUE(rig.upgrades.empty());
    EXPECT_EQ(u->getLevel(), 1);
}

TEST(Upgradables, TopLevelSourcesAndFunctionsServeEveryLevel) {
    UpgradeRig rig;
    std::vector<std::string> asked;
    auto config =
        mv::record({{"maxLevel", 3},
                    {"chargeCredits", mv::Value([&](mv::Args a) -> mv::Value {
                         const auto self = mv::arg(a, 0).as<mvlibrary::MVUpgradable>();
                         asked.push_back(mv::arg(a, 1).toString());
                         return mv::Value(mv::record({{"kCreditSoftCurrency", 10 * self->getLevel()}}));
                     })},
                    {"info", mv::record({{"assets", "heli"}})}});
    const auto u = rig.make("kHullUpgradable", config);
    EXPECT_EQ(u->getMaxLevel(), 3);
    EXPECT_EQ(coinsOf(u->getPriceForLevel(2, "currency")), 10);
    EXPECT_EQ(asked, std::vector<std::string>{"currency"});
    EXPECT_EQ(u->getInfoForLevel(3)->string("assets"), "heli");
    // An info table without numbered entries serves levels up to maxLevel; level 4 lies beyond 3
    // and has none.
    EXPECT_EQ(u->getInfoForLevel(4), nullptr);
    // Upgrading is buying the same product again, once per level, which a consumable product
    // permits.
    EXPECT_TRUE(u->product()->boolean("consumable"));
    EXPECT_TRUE(u->product()->boolean("disableAnalytics")) << "absent means true";
}

TEST(Upgradables, TheCentreHoldsAnUpgradableWeakly) {
    UpgradeRig rig;
    std::weak_ptr<mvlibrary::MVUpgradable> weak;
    {
        const auto u = rig.make("kGunUpgradable", levels({0, 50}));
        // The block drops the sole owning pointer. The purchase after it then runs with the
        // upgradable gone and must neither reach it nor record an upgrade.
        weak = u;
    }
    EXPECT_TRUE(weak.expired());
    rig.shop()->buy(rig.products()->getProduct("kGemForCoins"));
    EXPECT_TRUE(rig.upgrades.empty());
}

TEST(UpgradableItems, TheHighestBoughtLevelIsTheCurrentOne) {
    ShopRig rig;
    const auto items =
        mvlibrary::requireLibrary(rig.engine, "MVUpgradableItems").as<mvlibrary::MVUpgradableItems>();
    ASSERT_NE(items, nullptr);
    auto info = mv::record(
        {{"levels", mv::list({mv::record({{"product", "kProductRevive"}, {"hp", 1}}),
                              mv::record({{"product", "kProductSoftCurrencyPackFacebook"}, {"hp", 2}}),
                              mv::record({{"product", "kNoSuchProduct"}, {"hp", 3}})})}});
    // The pair is the current level and the number of entries. Level 1 is the floor with nothing
    // bought here, and the entry with an unknown product still counts towards the 3.
    EXPECT_EQ(items->getCurrentLevelForItem(info), (std::pair<double, double>{1, 3}));
    ASSERT_TRUE(rig.products()->buyProduct(rig.products()->getProduct("kProductSoftCurrencyPackFacebook")));
    EXPECT_EQ(items->getCurrentLevelForItem(info), (std::pair<double, double>{2, 3}));
    const mv::TablePtr item = items->getItem(info);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->number("hp"), 2);
    EXPECT_EQ(item->number("currentLevel"), 2);
    EXPECT_EQ(item->number("maxLevel"), 3);
    // The item's "name" holds the very info table passed in, not a text, so this compares identity
    // with the caller's table.
    EXPECT_EQ(item->table("name"), info);
    EXPECT_EQ(info->table("levels")->get(2).table()->get("currentLevel"), mv::Value()) << "a copy";
    // A null info gives an empty optional here and a null item below, not a level of 1.
    EXPECT_FALSE(items->getCurrentLevelForItem(nullptr));
    EXPECT_EQ(items->getItem(nullptr), nullptr);
}

}  // namespace
