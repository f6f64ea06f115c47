#pragma once
// The store transactions: the layer between the shop and the one store of the build (named by the
// record MVStore). It picks and starts the store adapter, fetches the listings of the catalogue's
// store products, passes purchase, restore and consumption requests on, and turns every transaction
// the store reports into notifications, alerts, purchase reports and the finishing of the transaction.
//
// A purchased or restored transaction is finished only once every listener of the completion has
// answered that its grant is saved: a listener that answers false (the grant could not be written)
// leaves it unfinished, so the store delivers it again at the next start, and it is not reported.
// Until then the layer keeps it, so that asking for that product again hands the same transaction
// over once more instead of a second purchase (the store would refuse one: the item is owned).

#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/economy/StoreAdapter.h"
#include "platform/core/Value.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVAnalytics;
class MVAppTracker;

// Posted with (store identifier, transaction identifier); listeners answer false for a grant that
// could not be saved, and kAnswerGrantedBefore for a transaction granted at an earlier delivery
// (finished again, not reported again).
inline constexpr std::string_view kNotificationTransactionComplete = "NotificationTransactionComplete";
inline constexpr std::string_view kAnswerGrantedBefore = "granted before";
// Posted with the store identifier, or nothing.
inline constexpr std::string_view kNotificationTransactionCancelled = "NotificationTransactionCancelled";
inline constexpr std::string_view kNotificationLoadedOnlineProducts = "NotificationLoadedOnlineProducts";
// Posted with (store identifier, restore flag).
inline constexpr std::string_view kNotificationTransactionVerified = "kNotificationTransactionVerified";

class MVShopTransaction final : public mv::Object {
public:
    // Google Play billing codes handled by name.
    static constexpr double kErrorAlreadyOwned = 7;
    static constexpr double kErrorUserCancelled = -1005;
    static constexpr double kFailedNoticeDelayMs = 100;

    struct Services {
        std::shared_ptr<NotificationCentre> centre;
        std::shared_ptr<MVAnalytics> analytics;  // may be null
        std::shared_ptr<MVAppTracker> tracker;   // may be null
        // Replaces an adapter that cannot be started in a Google build.
        std::function<StoreAdapterPtr()> platformStore;
    };

    // Asserts that `mvStore` names a store, then starts `adapter`.
    MVShopTransaction(platform::Engine& engine, mv::TablePtr mvStore, Services services,
                      StoreAdapterPtr adapter);
    std::string_view typeName() const override { return "MVShopTransaction"; }

    static std::shared_ptr<MVShopTransaction> of(platform::Engine& engine);
    // The adapter of a build: the debug store when configMV.debug and MVStore.dummystore, else by
    // the store flag (amazon, google, the platform's store for apple).
    static StoreAdapterPtr chooseAdapter(platform::Engine& engine, const mv::TablePtr& mvStore, bool debug);

    // Determines the store and starts the adapter.
    void init();
    void loadOnlineProducts(const std::vector<std::string>& iAPProductsList);
    // Nil before the first listing answer; identifier -> {title, description, price, localizedPrice,
    // productIdentifier}.
    mv::TablePtr getOnlineProductsList() const { return onlineProductList_; }
    void purchaseProductById(const std::string& productId);
    void restorePurchases();
    void consumePurchase(const std::string& productId);
    bool isIAPEnabled() const;
    void setLogAsRestore(bool flag) { logAsRestore_ = flag; }
    bool logAsRestore() const { return logAsRestore_; }
    // Whether a transaction of the product whose grant was not saved is kept.
    bool hasUnsaved(const std::string& productId) const { return unsaved_.count(productId) > 0; }
    // Delivers the kept transaction of the product again, as the store does at a start; false when
    // none is kept.
    bool retryUnsaved(const std::string& productId);
    // Forgets a listing request that was never answered, so that the next one reaches the store.
    void clearPendingListing() { listingPending_ = false; }
    bool listingPending() const { return listingPending_; }
    const std::string& currentStore() const { return currentStore_; }
    const StoreAdapterPtr& adapter() const { return adapter_; }

    // Told after the store recorded a transaction's finish, and after a consumption was confirmed:
    // (store identifier, transaction identifier).
    std::function<void(const std::string&, const std::string&)> onFinished;
    std::function<void(const std::string&)> onConsumed;
    // Told, once the store has delivered again what it kept from earlier launches, the identifiers of
    // the transactions it still holds; stores that cannot tell never call it.
    std::function<void(const std::set<std::string>&)> onHeld;

    // The transaction callback the adapter is started with.
    void transactionCallback(const mv::TablePtr& event);

    // The identifier by which a store names a transaction ("" when it names none).
    static std::string transactionIdentifier(const mv::TablePtr& transaction);

private:
    bool isGoogle() const { return currentStore_ == "google"; }
    bool isApple() const { return currentStore_ == "apple"; }
    bool isIOSDevice() const;
    void alert(const std::string& title, const std::string& message);
    void reportPurchase(const std::string& productId);
    void notifyCancelled(const mv::Value& productId);

    platform::Engine& engine_;
    mv::TablePtr store_;
    Services services_;
    StoreAdapterPtr adapter_;
    std::string currentStore_;
    bool logAsRestore_ = false;
    bool listingPending_ = false;
    mv::TablePtr onlineProductList_;
    std::map<std::string, mv::TablePtr> unsaved_;  // store identifier -> its transaction
};

using MVShopTransactionPtr = std::shared_ptr<MVShopTransaction>;

}  // namespace mvlibrary
