/*
 * Builds the product catalogue as one table keyed by product name, when its module is loaded.
 * Store packs get an identifier made from the bundle in configMV, so that global must be set
 * first; products without a productId are paid in credits or are free.
 */
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <string>
#include <string_view>

namespace {

// A list even for one credit, because a product may grant several; the gift below appends a
// second.
mv::TablePtr credits(std::string_view name, double quantity) {
    return mv::list({mv::record({{"name", name}, {"quantity", quantity}})});
}

// A pack sold in the store: its identifier is the application's bundle followed by `suffix`.
mv::TablePtr storePack(const std::string& bundle, std::string_view suffix, std::string_view credit,
                       double quantity, bool consumable = true) {
    return mv::record({{"purchaseCredits", credits(credit, quantity)},
                       {"productId", bundle + std::string(suffix)},
                       {"consumable", consumable}});
}

// The product catalogue: what each product charges and grants, and its store identifier.
const platform::RegisterModule registration("MVConfig.MVProductsConfig", [](platform::Engine& engine) {
    const mv::TablePtr configMV = engine.globals().get("configMV").tableOr(nullptr);
    // Without configMV the bundle is empty and the identifiers would begin at ".iap.".
    const std::string bundle = configMV ? configMV->string("androidBundle") : std::string();
    auto catalogue = mv::table();
    // Paid with one unit of hard currency and grants no credit.
    catalogue->set("kProductRevive",
                   mv::record({{"chargeCredits", credits("kCreditHardCurrency", 1)}, {"consumable", true}}));
    catalogue->set("kProductRemoveAds",
                   storePack(bundle, ".iap.nonconsumable.removeads", "kCreditNoAds", 100, false));
    const std::pair<const char*, double> soft[] = {
        {"1", 40000}, {"2", 120000}, {"3", 300000}, {"4", 700000}, {"5", 2000000}};
    // The first pass gives kProductSoftCurrencyPack1 with the identifier
    // net.zavru.chopper.iap.softcurrencypack1 and 40000 units.
    for (const auto& [n, quantity] : soft) {
        catalogue->set(
            std::string("kProductSoftCurrencyPack") + n,
            storePack(bundle, std::string(".iap.softcurrencypack") + n, "kCreditSoftCurrency", quantity));
    }
    // Costs nothing, as its charge list is empty. Besides the 8000 units it grants one credit
    // named like the product itself, whose starting balance is 0, so the balance shows that the
    // gift was given.
    auto gift = credits("kCreditSoftCurrency", 8000);
    gift->append(mv::record({{"name", "kProductSoftCurrencyPackFacebook"}, {"quantity", 1}}));
    catalogue->set(
        "kProductSoftCurrencyPackFacebook",
        mv::record({{"chargeCredits", mv::table()}, {"purchaseCredits", gift}, {"consumable", false}}));
    const std::pair<const char*, double> hard[] = {
        {"1", 40}, {"2", 120}, {"3", 300}, {"4", 700}, {"5", 2000}};
    // Same scheme with a thousandth of the soft quantities: pack 5 grants 2000 against 2000000.
    for (const auto& [n, quantity] : hard) {
        catalogue->set(
            std::string("kProductHardCurrencyPack") + n,
            storePack(bundle, std::string(".iap.hardcurrencypack") + n, "kCreditHardCurrency", quantity));
    }
    return mv::Value(catalogue);
});

}  // namespace
