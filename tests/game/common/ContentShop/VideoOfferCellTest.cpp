// The shop's rewarded-video cell, which no shop list of the game names: its WATCH / LATER state
// follows a ready video and the offer's refilled credit, a video watched to the end buys the product
// (also after the cell has gone), one cut short buys nothing.

#include "../MenuRig.h"
#include "game/common/ContentShop/ContentShop.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVStateButton.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr const char* kOfferCredit = "kCreditVideoOffer";

// Replaces the ad facade in the engine's globals and adds a test product before a cell is made.
// The replacement plays nothing and only stores the reward callback, so a test decides when a
// video ends, and how, by calling shown.back() with true or false.
struct VideoOfferTest : ::testing::Test {
    menu_rig::MenuRig rig;
    // The facade reads this at each question, so a change counts from the next time the cell asks.
    bool ready = true;
    std::vector<mv::Value> shown;  // the reward callbacks given to the facade

    VideoOfferTest() {
        // The facade by name: a record of its two operations.
        rig.engine.globals().set(
            "MVAds",
            mv::record({{"hasIncentivizedOfferAvailable", [this](mv::Args) { return mv::Value(ready); }},
                        {"showIncentivizedOffer", [this](mv::Args a) {
                             // Arguments count from 0: the reward callback is the second, the
                             // offer type the third. The type is checked on each video shown.
                             EXPECT_EQ(mv::arg(a, 2).stringOr(""), "kMVAdsIncentivizedInterstitialType");
                             shown.push_back(mv::arg(a, 1));
                             return mv::Value();
                         }}}));
        // A pack of 500 coins for one video credit.
        mvlibrary::MVProducts::of(rig.engine)
            ->addNewProduct(mv::record(
                {{"name", "kTestVideoPack"},
                 {"chargeCredits",
                  mv::list({mv::Value(mv::record({{"name", kOfferCredit}, {"quantity", 1}}))})},
                 {"purchaseCredits",
                  mv::list({mv::Value(mv::record({{"name", "kCreditSoftCurrency"}, {"quantity", 500}}))})},
                 {"consumable", true}}));
    }
    // Builds the cell through the module's `new` function, as a config naming its class would. The
    // result is null if that makes anything but a ContentShopCell.
    std::shared_ptr<game::ContentShopCell> make() {
        const mv::Value made =
            mvlibrary::require(rig.engine, "Screens.ContentShop.ContentShopVideoOfferCell")
                .table()
                ->get("new")(mv::Value(mv::record(
                    {{"productId", "kTestVideoPack"},
                     {"description", "%d"},
                     {"descriptionCredit", "kCreditSoftCurrency"},
                     {"chargeCredit", kOfferCredit},
                     {"offerManagerConfig", "Screens.ContentShop.VideoOfferManagerConfig"},
                     {"image", mv::record({{"name", "icon_coinpack1"},
                                           {"imageSheet", "assets/ContentShop/ContentShop-sheet.png"},
                                           {"sheetInfo", "assets.ContentShop.ContentShop-sheet"}})}})));
        auto cell = made.as<game::ContentShopCell>();
        if (cell) {
            // Taps go by content coordinates, so the cell needs a place on the stage before its
            // button can be hit.
            rig.engine.stage()->insert(cell);
            cell->x = 240;
            cell->y = 160;
        }
        return cell;
    }
    // Searches the cell's direct children by type; with several state buttons the last would win.
    // The reference is good only as long as the button lives.
    static mvlibrary::StateButton& button(game::ContentShopCell& cell) {
        std::shared_ptr<mvlibrary::StateButton> found;
        for (const auto& c : cell.children())
            if (auto b = std::dynamic_pointer_cast<mvlibrary::StateButton>(c)) found = b;
        EXPECT_NE(found, nullptr);
        return *found;
    }
    // Sets the balance outright, without a purchase or refill. Call it before make() when the
    // cell's first state is to depend on it.
    void setOffers(double n) {
        ASSERT_TRUE(mvlibrary::MVCredits::of(rig.engine)->setCredits(kOfferCredit, n));
    }
};

TEST_F(VideoOfferTest, TheButtonSaysWatchOnlyWithAReadyVideoAndAnOfferLeft) {
    struct Case {
        bool ready;
        double offers;
        bool watch;
    };
    // Each of the two LATER cases takes away just one condition, so a button that followed only
    // the video or only the credit would fail.
    for (const Case& k : {Case{true, 1, true}, Case{false, 1, false}, Case{true, 0, false}}) {
        SCOPED_TRACE(std::to_string(k.ready) + " " + std::to_string(k.offers));
        ready = k.ready;
        setOffers(k.offers);
        const auto cell = make();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(button(*cell).currentState, mv::Value(k.watch));
        EXPECT_EQ(button(*cell).currentStateButton()->getLabel(), k.watch ? "WATCH" : "LATER");
        // Clears the spot, as the next round puts its cell at the same place.
        cell->removeSelf();
    }
}

TEST_F(VideoOfferTest, AVideoWatchedToTheEndBuysTheProductAndOneCutShortBuysNothing) {
    // Two offers let the button still say WATCH after the first purchase and leave one for the
    // video that outlives the cell.
    setOffers(2);
    const auto cell = make();
    const double coins = rig.balance("kCreditSoftCurrency");
    rig.tap(*button(*cell).currentStateButton());
    ASSERT_EQ(shown.size(), 1u);
    // Cut short: the coins stay, and so does the offer, since the charge belongs to the purchase
    // and not to the showing.
    shown.back()(mv::Value(false));
    EXPECT_DOUBLE_EQ(rig.balance("kCreditSoftCurrency"), coins);
    EXPECT_DOUBLE_EQ(rig.balance(kOfferCredit), 2);
    rig.tap(*button(*cell).currentStateButton());
    ASSERT_EQ(shown.size(), 2u);
    // Watched to the end: one offer is charged, 2 - 1 = 1, and the pack's 500 coins arrive.
    shown.back()(mv::Value(true));
    EXPECT_DOUBLE_EQ(rig.balance("kCreditSoftCurrency"), coins + 500);
    EXPECT_DOUBLE_EQ(rig.balance(kOfferCredit), 1);
    EXPECT_EQ(button(*cell).currentState, mv::Value(true));
    // The last offer's video ends after the shop has gone: still bought.
    rig.tap(*button(*cell).currentStateButton());
    ASSERT_EQ(shown.size(), 3u);
    // Only takes the cell off the stage; the local pointer still owns it when the callback runs.
    cell->removeSelf();
    shown.back()(mv::Value(true));
    EXPECT_DOUBLE_EQ(rig.balance("kCreditSoftCurrency"), coins + 1000);
    EXPECT_DOUBLE_EQ(rig.balance(kOfferCredit), 0);
}

TEST_F(VideoOfferTest, AWholeDayRefillsTheOffersToThree) {
    setOffers(0);
    const auto cell = make();
    EXPECT_EQ(button(*cell).currentState, mv::Value(false));
    // The offer's record, as if the last refill were a day ago.
    const auto settings = mvlibrary::MVSettingsFile::of(rig.engine);
    const mv::TablePtr record = settings->read(mv::Value("VideoOfferManagerKey")).table();
    ASSERT_TRUE(settings->write(
        mv::Value("VideoOfferManagerKey"),
        mv::Value(mv::record({{"lastUpdateTime", record->number("lastUpdateTime") - 86400}}))));
    // No frame runs between this call and the checks, so the refill from 0 to 3 and the change to
    // WATCH both come from this one update.
    cell->update();
    EXPECT_DOUBLE_EQ(rig.balance(kOfferCredit), 3);
    EXPECT_EQ(button(*cell).currentState, mv::Value(true));
}

}  // namespace
