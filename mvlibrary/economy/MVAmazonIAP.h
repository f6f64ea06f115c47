#pragma once
// The Amazon store adapter over the native module "MVNAmazonIAP": purchase events of the native
// module become "purchased" (statuses "SUCCESSFUL" and "ALREADY_ENTITLED") or "cancelled"
// transactions, listings come back as one list, and only the last identifier of a purchase list is
// bought. Without the native module every operation does nothing and no purchase can be made.

#include "mvlibrary/economy/StoreAdapter.h"

#include <functional>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVAmazonIAP final : public StoreAdapter {
public:
    static constexpr std::string_view kNativeName = "MVNAmazonIAP";

    // Takes the native module when the platform offers it; says so when it does not.
    explicit MVAmazonIAP(platform::Engine& engine);
    // `native`: the native module's record, or null when it is absent (said through `print`).
    MVAmazonIAP(mv::TablePtr native, const std::function<void(const std::string&)>& print);
    std::string_view name() const override { return "MVAmazonIAP"; }

    bool canMakePurchases() const override { return canMakePurchases_; }
    void init(const std::string& currentStore, Listener transactionCallback) override;
    // The listener alone is accepted too (the store name is not used).
    void init(Listener transactionCallback) { init(std::string(), std::move(transactionCallback)); }
    void loadProducts(const std::vector<std::string>& productList, Listener listener) override;
    void purchase(const std::vector<std::string>& productList) override;
    void restore() override;
    bool finishTransaction(const mv::TablePtr&) override { return true; }

    // The native module's purchase event {requestId, userId, purchaseToken, prodId, status} as a
    // transaction event for the kept listener.
    void purchaseCallback(const mv::TablePtr& purchase);

private:
    mv::Value nativeCall(const char* operation, std::vector<mv::Value> args);

    mv::TablePtr native_;
    bool canMakePurchases_;
    Listener listener_;
    std::shared_ptr<Listener> productsListener_ = std::make_shared<Listener>();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mvlibrary
