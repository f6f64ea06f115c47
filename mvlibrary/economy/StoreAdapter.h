#pragma once
// The store adapter protocol: what the store transactions ask of the one store of a build (start it
// with a transaction listener, listings, purchase, restore, finish, and consumption where the store
// has it), and the platform store behind that protocol.
//
// Every answer of a store comes later, through the listener given to `init` (events {name =
// "storeTransaction", transaction = {state, productIdentifier, errorType, errorString, isError, ...}})
// or the one given to `loadProducts` (events {products = {listing, ...}}).

#include "platform/core/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Store;
}

namespace mvlibrary {

class StoreAdapter {
public:
    using Listener = std::function<void(const mv::TablePtr& event)>;

    virtual ~StoreAdapter() = default;
    virtual std::string_view name() const = 0;
    // Whether the store can take requests now.
    virtual bool canMakePurchases() const = 0;
    // May throw mv::Error when the store cannot be started.
    virtual void init(const std::string& currentStore, Listener transactionCallback) = 0;
    virtual void loadProducts(const std::vector<std::string>& productList, Listener listener) = 0;
    virtual void purchase(const std::vector<std::string>& productList) = 0;
    virtual void restore() = 0;
    // False when the store could not record the finish: it still holds the transaction and delivers
    // it again, so whoever granted it must keep knowing that it did.
    virtual bool finishTransaction(const mv::TablePtr& transaction) = 0;
    // Asks which transactions the store still holds, answered through `listener` once what `init`
    // delivers again has been delivered: {transactions = {identifier, ...}}. False when the store
    // cannot tell (then nothing may be taken as no longer held).
    virtual bool queryPurchases(Listener listener) {
        (void)listener;
        return false;
    }
    // Stores without consumption leave consumables to themselves.
    virtual bool canConsume() const { return false; }
    virtual void consumePurchase(const std::string& productId) { (void)productId; }
};

using StoreAdapterPtr = std::shared_ptr<StoreAdapter>;

// The platform's own store, used with the protocol's operations as they stand (the store of Apple
// builds, and what replaces an adapter that cannot be started).
class PlatformStoreAdapter : public StoreAdapter {
public:
    explicit PlatformStoreAdapter(platform::Store& store) : store_(store) {}
    std::string_view name() const override { return "platform"; }
    bool canMakePurchases() const override;
    void init(const std::string& currentStore, Listener transactionCallback) override;
    void loadProducts(const std::vector<std::string>& productList, Listener listener) override;
    void purchase(const std::vector<std::string>& productList) override;
    void restore() override;
    bool finishTransaction(const mv::TablePtr& transaction) override;
    bool queryPurchases(Listener listener) override;
    bool canConsume() const override { return true; }
    void consumePurchase(const std::string& productId) override;

protected:
    platform::Store& store_;
};

}  // namespace mvlibrary
