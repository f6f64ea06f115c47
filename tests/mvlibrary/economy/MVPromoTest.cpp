/*
 * Checks how promotions are fetched from the service, screened, counted and offered in an alert,
 * and how they and remote product entries reach the catalogue. PromoRig serves the documents from
 * a loopback server and provides the configuration modules the engine asks for. A test sets the
 * configMVPromo global, creates the promo, which starts the first fetch, and lets settle() deliver
 * the answer; resume() triggers a further fetch. Results are read from the open alert, the show
 * counts, the printed lines and the requests the server received. One test puts the product table
 * in place of the usual catalogue.
 */
#include "mvlibrary/economy/MVPromo.h"

#include "mvlibrary/EconomyRig.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/economy/MVProductsDB.h"
#include "mvlibrary/economy/MVRemoteIAP.h"
#include "platform/core/Events.h"
#include "platform/device/NativeUI.h"
#include "platform/io/Http.h"
#include "support/LoopbackServer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

using mvlibrary::MVPromo;

namespace {

// One usable promotion among four faulty ones: an alertText that is a number, a missing id, a
// credit quantity that is text, and a product the catalogue lacks. In BadCredits the numeric id is
// acceptable; the quantity is what gets it skipped.
const char* kDocument = R"({
  "InitPromotion": {"product": "kProductRevive", "alertText": "Two revives!", "id": "revive", "limit": 2},
  "Broken": {"product": "kProductRevive", "alertText": 5, "id": "b"},
  "NoId": {"product": "kProductRevive"},
  "BadCredits": {"product": {"name": "kOdd", "purchaseCredits": [{"name": "x", "quantity": "lots"}]}, "id": 1},
  "Unknown": {"product": "kNoSuchProduct", "id": "u"}
})";

// The order of the members matters: the engine's options read the server's address and both folder
// paths, so these must be built first, and they also outlive the engine when the rig is destroyed.
struct PromoRig {
    testing_support::LoopbackServer server;
    testing_support::TempDir documents, resources;
    platform::Engine engine{platform::EngineOptions{
        .documentsDir = documents.path(), .resourceDir = resources.path(), .serviceUrl = server.url("")}};
    Printed printed = capturePrints(engine);
    std::shared_ptr<testing_support::RecordingAnalytics> analytics =
        std::make_shared<testing_support::RecordingAnalytics>();

    PromoRig() {
        server.on("/promotions/promo-iap-zavru.json", {.status = 200, .body = kDocument});
        // The provider holds a pointer to this rig, so the rig has to stay where it was built.
        engine.modules().define("mvlibrary.MVAnalytics",
                                [this](platform::Engine&) { return mv::Value(analytics); });
        engine.modules().define("MVConfig.MVCreditsConfig", [](platform::Engine&) {
            return mv::Value(testing_support::startingBalances());
        });
        engine.modules().define("MVConfig.MVProductsConfig", [](platform::Engine&) {
            return mv::Value(testing_support::testCatalogue());
        });
        // Loads the catalogue once all three modules are defined, so that it is in place before a
        // test creates the promo.
        EXPECT_NE(mvlibrary::MVProducts::of(engine), nullptr);
    }
    // Polls until no request is open, at most 200 times, so an unanswered request ends in a failed
    // expectation and not in a hanging test. The frame afterwards runs what the answer has queued.
    void settle() {
        for (int i = 0; i < 200 && engine.http().pending() > 0; ++i)
            engine.http().poll(20);
        engine.runFrame();
    }
    // Imitates the app returning to the foreground, which makes a configured promo fetch its
    // document again.
    void resume() {
        auto event = platform::makeEvent("system");
        event->set("type", "applicationResume");
        engine.runtime().dispatchEvent(event);
        settle();
    }
    std::size_t asked() const { return server.requests().size(); }
    // Looks for a part of a line, because the printed lines hold more than the words a test cares
    // about.
    bool said(const std::string& part) const {
        return std::any_of(printed->begin(), printed->end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

TEST(Promo, WithoutItsConfigurationItAsksNothingAndShowsNothing) {
    PromoRig rig;
    auto promo = MVPromo::of(rig.engine);
    ASSERT_NE(promo, nullptr);
    // Even a resume, which would otherwise fetch again, must not produce a request.
    rig.resume();
    EXPECT_EQ(rig.asked(), 0u);
    EXPECT_FALSE(promo->displayPromo("InitPromotion"));
    EXPECT_EQ(rig.engine.nativeUI().alertsOpen(), 0u);
}

TEST(Promo, ALimitOfTwoIsShownAtTwoFetchesAndDismissedShowsCount) {
    PromoRig rig;
    // The global has to be set before MVPromo::of, which reads it and starts the first fetch.
    rig.engine.globals().set("configMVPromo",
                             mv::record({{"url", rig.server.url("/promotions/promo-iap-zavru.json")}}));
    auto promo = MVPromo::of(rig.engine);
    ASSERT_NE(promo, nullptr);
    rig.settle();
    ASSERT_EQ(rig.engine.nativeUI().alertsOpen(), 1u);
    const auto* alert = rig.engine.nativeUI().currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title, "Special Offer");
    EXPECT_EQ(alert->message, "Two revives!");
    EXPECT_EQ(alert->buttons, (std::vector<std::string>{"No, thanks.", "Yes!"}));
    EXPECT_EQ(promo->showCount("revive"), 1) << "counted before the alert";
    // Leaves the alert without choosing a button. The showing was counted beforehand, so a
    // dismissed offer still uses up one of the two.
    ASSERT_TRUE(rig.engine.nativeUI().answerAlert(0));  // dismissed unanswered
    rig.settle();
    // Each resume fetches, making three requests with the one at creation. The first resume raises
    // the count from 1 to 2 and shows the offer; the second finds the limit reached and leaves
    // that alert as the only one.
    rig.resume();
    rig.resume();
    EXPECT_EQ(rig.asked(), 3u);
    EXPECT_EQ(promo->showCount("revive"), 2);
    EXPECT_EQ(rig.engine.nativeUI().alertsOpen(), 1u) << "the second fetch shows it again, the third not";
}

TEST(Promo, MalformedPromotionsAreSkippedByTagAndTheRestApplied) {
    PromoRig rig;
    rig.engine.globals().set("configMVPromo",
                             mv::record({{"url", rig.server.url("/promotions/promo-iap-zavru.json")}}));
    auto promo = MVPromo::of(rig.engine);
    rig.settle();
    // Four of the five entries are dropped, each with a line naming its tag, and none of them
    // stops the good one from being applied.
    EXPECT_EQ(promo->promotions().size(), 1u);
    EXPECT_TRUE(promo->promotions().count("InitPromotion"));
    for (const char* tag :
         {"'Broken' skipped", "'NoId' skipped", "'BadCredits' skipped", "'Unknown' names no product"})
        EXPECT_TRUE(rig.said(tag)) << tag;
}

TEST(Promo, AnAddressOutsideTheServiceHostIsNeverAsked) {
    PromoRig rig;
    rig.engine.globals().set("configMVPromo",
                             mv::record({{"url", "http://promotions.example.invalid/promo.json"}}));
    auto promo = MVPromo::of(rig.engine);
    ASSERT_NE(promo, nullptr);
    // Checked without settling: the address is refused before a request is even opened.
    EXPECT_EQ(rig.engine.http().pending(), 0u);
    EXPECT_TRUE(rig.said("is not an address of the service host"));
    // A host whose name only begins like the service host's is outside too.
    EXPECT_FALSE(mvlibrary::mayAskServiceAddress(rig.engine, rig.server.url("") + "0/x"));
    EXPECT_TRUE(mvlibrary::mayAskServiceAddress(rig.engine, rig.server.url("/x")));
}

// The product table as the global catalogue: a named promotion is found by a bound finder (a
// name that would break quoted SQL included), a product record becomes a temporary product of the
// table, and a name the table lacks drops its promotion.
TEST(Promo, OverTheProductTableNamesAndRecordsReachItsRowsAndTemporaryProducts) {
    PromoRig rig;
    const auto db = mvlibrary::MVProductsDB::of(rig.engine);
    ASSERT_NE(db, nullptr);
    // The rig has already loaded the ordinary catalogue; creating the table puts it under the same
    // global name, which is where the promo finds its products.
    ASSERT_EQ(rig.engine.globals().get("MVProducts").as<mvlibrary::MVProductsDB>(), db);
    // Pasted between single quotes this would read name = 'kGem' OR name <> '', which is true of
    // every row with a name. Passed as a bound value it matches just the row with this exact name.
    const std::string quoted = "kGem' OR name <> '";
    auto rows = mv::table();
    rows->set(quoted,
              mv::record({{"chargeCredits", mv::list({testing_support::credit("kCreditSoftCurrency", 3)})},
                          {"purchaseCredits", mv::list({testing_support::credit("kCreditHardCurrency", 1)})},
                          {"consumable", true}}));
    // A second row that such a widened query could return by mistake. It is also the valid product
    // of BadLimit, so that entry fails on its limit alone.
    rows->set("kOther", mv::record({{"consumable", true}}));
    db->createDB(rows);
    rig.server.on(
        "/promotions/table.json",
        {.status = 200,
         .body = R"({"InitPromotion": {"product": "kGem' OR name <> '", "alertText": "Gems!", "id": 7},
                              "Pack": {"product": {"name": "kPromoPack", "productId": "net.test.pack",
                                       "purchaseCredits": [{"name": "kCreditSoftCurrency", "quantity": 50}],
                                       "extraCredits": [{"name": "kCreditHardCurrency", "quantity": 99}]},
                                       "id": "pack"},
                              "Missing": {"product": "kGem", "id": "m"},
                              "BadLimit": {"product": "kOther", "id": "l", "limit": "two"}})"});
    rig.engine.globals().set("configMVPromo",
                             mv::record({{"url", rig.server.url("/promotions/table.json")}}));
    const auto promo = MVPromo::of(rig.engine);
    ASSERT_NE(promo, nullptr);
    rig.settle();

    // InitPromotion and Pack remain. Missing names kGem, which is only the beginning of a row's
    // name and so no match.
    ASSERT_EQ(promo->promotions().size(), 2u);
    EXPECT_EQ(promo->promotions().at("InitPromotion").product->string("name"), quoted);
    // The rows were given no "id", so a numeric one shows that the product was read from the
    // table.
    EXPECT_TRUE(promo->promotions().at("InitPromotion").product->get("id").isNumber())
        << "a row of the table";
    // Only the product fields a promotion may set are taken from outside.
    const auto pack = db->getProduct("kPromoPack");
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->string("productId"), "net.test.pack");
    EXPECT_FALSE(pack->has("extraCredits"));
    // Neither row has a productId, so the temporary product of the promotion is the only entry.
    EXPECT_EQ(db->getIAPProductsList(), (std::vector<std::string>{"net.test.pack"}));
    EXPECT_TRUE(rig.said("'Missing' names no product"));
    EXPECT_TRUE(rig.said("'BadLimit' skipped: limit is not a number"));

    const auto* alert = rig.engine.nativeUI().currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message, "Gems!");
    // The id came as the number 7, and its count is kept under the text "7".
    EXPECT_EQ(promo->showCount("7"), 1);

    // Accepting buys the row's product with credits through the shop.
    const auto credits = mvlibrary::MVCredits::of(rig.engine);
    ASSERT_NE(credits, nullptr);
    // Answers count the buttons from 1, with 0 for a dismissal, so 2 is the second button, the
    // accepting one.
    ASSERT_TRUE(rig.engine.nativeUI().answerAlert(2));
    rig.settle();
    // The row charges 3 coins for 1 gem: 500 - 3 = 497 and 1 + 1 = 2.
    EXPECT_EQ(credits->getCredits("kCreditSoftCurrency"), 497);
    EXPECT_EQ(credits->getCredits("kCreditHardCurrency"), 2);
}

TEST(RemoteIAP, EntriesOfKindsThatFitReplaceCatalogueProducts) {
    PromoRig rig;
    mvlibrary::MVRemoteIAP remote(rig.engine);
    // The first entry is sound. kBad has text where a truth value belongs, and kNaN names a credit
    // without a quantity.
    const auto document = mv::json::decode(R"({
      "kProductRevive": {"chargeCredits": [{"name": "kCreditHardCurrency", "quantity": 2}], "consumable": true},
      "kBad": {"consumable": "yes"},
      "kNaN": {"purchaseCredits": [{"name": "kCreditSoftCurrency"}]}
    })");
    ASSERT_TRUE(document);
    // The answer is the number of entries applied, 1 of 3; the refused ones are named in the
    // printed lines.
    EXPECT_EQ(remote.apply(*document), 1);
    const auto revive = mvlibrary::MVProducts::of(rig.engine)->getProduct("kProductRevive");
    ASSERT_NE(revive, nullptr);
    // The catalogue's revive charges 1 gem, so a 2 here can only come from the document.
    EXPECT_EQ(revive->table("chargeCredits")->items()[0].table()->number("quantity"), 2);
    EXPECT_TRUE(rig.said("product 'kBad' skipped"));
    EXPECT_TRUE(rig.said("product 'kNaN' skipped"));
}

}  // namespace
