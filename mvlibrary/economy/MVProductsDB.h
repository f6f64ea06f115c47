#pragma once
// The product catalogue in SQLite: the lookups and the purchase of the products module over the
// table "product" of the library database (made when missing), plus products added in memory at run
// time. Loading it makes it the global `MVProducts`.
//
// Every lookup is a finder with bound values, never SQL built from names. A purchase saves the
// credits first, in one save, then counts the purchase on its row; a failure of either is reported
// and answered false, never raised. A temporary product has no row, so its purchase is counted on
// its record only. At exit the module lets go of the library's shared connection rather than closing
// it under its other users.

#include "mvlibrary/economy/MVPersistence.h"
#include "platform/core/Value.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVProductsDB final : public mv::Object {
public:
    static constexpr std::string_view kTable = "product";

    explicit MVProductsDB(platform::Engine& engine);
    std::string_view typeName() const override { return "MVProductsDB"; }
    static std::shared_ptr<MVProductsDB> of(platform::Engine& engine);

    // One row per entry of a catalogue record (name = the entry's key), purchase count 0.
    void createDB(const mv::TablePtr& productsTable);
    // The temporary product of that name, else the first row of it (as a record with its `id`).
    mv::TablePtr getProduct(const std::string& name);
    mv::TablePtr getProductForId(const std::string& productId);
    std::vector<std::string> getIAPProductsList();
    // Kept as a copy until the program ends, shadowing a row of the same name.
    void addNewProduct(const mv::TablePtr& product);

    bool alreadyBoughtProduct(const mv::TablePtr& product) const;
    bool hasEnoughChargedCredits(const mv::TablePtr& product) const;
    bool canBuyProductWithCredits(const mv::TablePtr& product) const;
    bool productIsCreditPurchaseable(const mv::TablePtr& product) const;
    bool productIsIAP(const mv::TablePtr& product) const;
    double getPurchaseCount(const mv::TablePtr& product) const;
    [[nodiscard]] bool buyProduct(const mv::TablePtr& product, bool fromIAP = false);

    // Lets go of the connection (the library's, shared): the module's finders stop working.
    void release();

private:
    mv::TablePtr recordOf(const PersistentObjectPtr& row) const;
    void report(const std::string& text) const;

    platform::Engine& engine_;
    PersistentClassPtr class_;
    std::map<std::string, mv::TablePtr> temporary_;
    mv::Value exitListener_;
};

}  // namespace mvlibrary
