/*
 * Passes the store protocol's calls on to the platform store in store_, keeping no state of its
 * own; answers come back through the listeners handed over here.
 */
#include "mvlibrary/economy/StoreAdapter.h"

#include "platform/device/Store.h"

namespace mvlibrary {

bool PlatformStoreAdapter::canMakePurchases() const {
    return store_.canMakePurchases();
}

// The store name goes unused: this adapter has only store_ to start.
void PlatformStoreAdapter::init(const std::string&, Listener transactionCallback) {
    store_.init(std::move(transactionCallback));
}

void PlatformStoreAdapter::loadProducts(const std::vector<std::string>& productList, Listener listener) {
    store_.loadProducts(productList, std::move(listener));
}

void PlatformStoreAdapter::purchase(const std::vector<std::string>& productList) {
    // One request per identifier, in list order.
    for (const std::string& id : productList)
        store_.purchase({id});
}

void PlatformStoreAdapter::restore() {
    store_.restore();
}

bool PlatformStoreAdapter::finishTransaction(const mv::TablePtr& transaction) {
    return store_.finishTransaction(transaction);
}

// True means only that the question was put; the identifiers themselves come through the listener,
// so a caller must wait for that.
bool PlatformStoreAdapter::queryPurchases(Listener listener) {
    store_.queryPurchases(std::move(listener));
    return true;
}

void PlatformStoreAdapter::consumePurchase(const std::string& productId) {
    store_.consumePurchase({productId});
}

}  // namespace mvlibrary
