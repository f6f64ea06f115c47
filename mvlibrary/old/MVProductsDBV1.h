#pragma once
// The first version of the product catalogue ("mvlibrary.old.MVProductsDB-v1"): products are rows of
// the table "product" in the library database (persistent class `Product`, created when absent) or
// records of the program-wide catalogue `configMVProducts`, which is looked up first. It answers
// questions about a product against the balances of MVCredits and buys products by moving credits;
// it knows no extra credits and no purchase counts. Loading it makes it the global MVProducts.
//
// A product is a value: a `Product` row (a persistent object) or a configured product record, to
// which every lookup attaches the eight query operations of a product.

#include "mvlibrary/economy/MVPersistence.h"
#include "mvlibrary/economy/MVRemoteIAP.h"
#include "platform/core/Value.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVProductsDBV1 final : public mv::Object, public RunTimeCatalogue {
public:
    static constexpr std::string_view kModuleName = "mvlibrary.old.MVProductsDB-v1";
    static constexpr std::string_view kTable = "product";
    static constexpr std::string_view kQuantityError =
        "ERROR : MVProduct : quantityChargeCredits - no quantity found for a chargeCredit already defined";

    // Runs the load steps: the remote products, the global, the class and its table, the exit listener.
    explicit MVProductsDBV1(platform::Engine& engine);
    std::string_view typeName() const override { return "MVProducts"; }

    const PersistentClassPtr& productClass() const { return class_; }

    // Nil for an absent name or identifier, or when neither the catalogue nor the table has it.
    mv::Value getProduct(const mv::Value& name);
    mv::Value getProductForId(const mv::Value& productId);
    // The productId of every row that has a non-empty one, in the database's order.
    std::vector<std::string> getIAPProductsList();
    void addNewProduct(const mv::TablePtr& product) override;
    void addProductFunctions(const mv::TablePtr& product);
    // One new row per entry (name = the entry's key); rows already present are left alone.
    void createDB(const mv::TablePtr& productsTable);

    // Charges (unless fromIAP) and grants in memory, then saves the balances once, then the row.
    void buyProduct(const mv::Value& product, bool fromIAP = false);
    void purchaseCreditsForProduct(const mv::Value& product);
    void chargeCreditsForProduct(const mv::Value& product);

    // The product methods.
    bool alreadyBoughtProduct(const mv::Value& product);
    double purchasedCreditsOfType(const mv::Value& product, const std::string& creditName) const;
    double chargedCreditsOfType(const mv::Value& product, const std::string& creditName) const;
    bool hasEnoughChargedCredits(const mv::Value& product);
    bool canBuyProductWithCredits(const mv::Value& product);
    bool productIsCreditPurchaseable(const mv::Value& product) const;
    bool productIsIAP(const mv::Value& product) const;
    // The quantity, or false when the product has no charge list or none of that name.
    mv::Value quantityChargeCredit(const mv::Value& product, const std::string& creditName) const;

private:
    double balance(const std::string& credit);
    mv::TablePtr catalogue() const;

    platform::Engine& engine_;
    PersistentClassPtr class_;
};

}  // namespace mvlibrary
