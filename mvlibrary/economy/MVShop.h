#pragma once
// The shop: the one entry point for obtaining a product, with credits or with money through the
// store of the build. It decides whether a purchase may happen, runs it, talks to the player through
// native alerts, shows the activity indicator while the store works, guards each store step with a
// 90 s time-out and tells the program the outcome through notifications and analytics hits. Also the
// global MVShop.
//
// Nothing is granted that is not saved, and no store transaction is granted twice: a store grant is
// written in one joint write with the shop's own document "MVShopFile.json", which keeps the
// identifier of every transaction granted: those not yet confirmed by the store (finished; for
// consumables, consumed) and, once confirmed, among the settled ones, for good: a store record put
// back from an older moment delivers again what it still lists, and a delivered transaction found in
// the document is only finished and consumed, whatever the store's record says. A grant that cannot
// be written leaves the transaction unfinished, for the store to deliver again, and a second request
// for that product grants that transaction instead of buying again. Every purchase the player asked
// for that cannot be saved says so in an alert: what was not saved and that it can be tried again.
//
// The document also keeps, for each grant, the joint-write generation the credits and the counts
// have from it on ("paidIn", "countedIn": {transaction: generation}); it only grows, and keeps its
// newest version when the documents written with it come back to an older moment. A restore (or a
// document put back by hand) that takes a grant back after the store forgot it leaves the credits or
// the counts below those generations: when the shop starts, every such grant is given again, once,
// whichever part was taken back, in one joint write that moves its generations too; one that cannot
// be written is tried at the next start. Credits started again from nothing (generation 0) get every
// grant again: the player paid for each. Grants recorded without generations are not checked.

#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/economy/MVShopTransaction.h"
#include "mvlibrary/objects/MVPausableTimer.h"
#include "mvlibrary/store/MVTableToFile.h"
#include "platform/core/Value.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVAnalytics;

inline constexpr std::string_view kNotificationDidBuy = "ShopNotificationDidBuy";
inline constexpr std::string_view kNotificationDidNotBuy = "ShopNotificationDidNotBuy";
inline constexpr std::string_view kNotificationProductNotAvailable = "ShopNotificationProductNotAvailable";
inline constexpr std::string_view kNotificationWillBuyIAP = "ShopNotificationWillBuyIAP";
inline constexpr std::string_view kNotificationDidSell = "ShopNotificationDidSell";
inline constexpr std::string_view kNotificationDidRefund = "ShopNotificationDidRefund";

class MVShop final : public mv::Object {
public:
    static constexpr double kStoreTimeoutMs = 90000;
    static constexpr double kRestoreModeMs = 10000;
    static constexpr std::string_view kLoadingProductsTimer = "loadingProductsTimer";
    static constexpr std::string_view kPurchaseTransactionTimer = "purchaseTransactionTimer";
    static constexpr std::string_view kFileName = "MVShopFile.json";
    // The title of the alerts that say a purchase could not be saved.
    static constexpr const char* kNotSavedTitle = "Not saved";

    struct Services {
        MVProductsPtr products;
        MVTableToFilePtr file;
        std::shared_ptr<NotificationCentre> centre;
        std::shared_ptr<MVAnalytics> analytics;  // may be null: no hits
        MVShopTransactionPtr transaction;
        mv::TablePtr mvStore;  // the build's store record (bypassOnlineProducts)
    };

    MVShop(platform::Engine& engine, Services services);
    std::string_view typeName() const override { return "MVShop"; }

    static std::shared_ptr<MVShop> of(platform::Engine& engine);

    // Registers the shop's listeners and asks for the listings of every catalogue store product.
    void init();

    // `offerIAP`: what to offer when credits are short, a product name or anything else for the
    // product itself. A boolean in `offerMSG`'s place is `blockInterface` (no activity indicator).
    void buy(const mv::TablePtr& product, bool isIAP = false, const mv::Value& offerIAP = {},
             const mv::Value& offerMSG = {}, bool blockInterface = false);
    void restore();
    // A product record or a store identifier; nil when the listing is not known (yet).
    mv::Value getLocalizedIAPPrice(const mv::Value& product);

    void buyWithCredits(const mv::TablePtr& product, const mv::Value& offerIAP = {},
                        const mv::Value& offerMSG = {});
    void buyWithIAP(const mv::TablePtr& product, bool blockInterface = false);
    void displayIAPOffer(const mv::TablePtr& product, const mv::Value& message = {},
                         const mv::Value& title = {});
    void displayCreditsOffer(const mv::TablePtr& product, const mv::Value& message = {},
                             const mv::Value& title = {}, const mv::Value& offerIAP = {},
                             const mv::Value& offerMSG = {});
    void sellWithCredits(const mv::TablePtr& product);
    void refundWithCredits(const mv::TablePtr& product);
    void unlockProduct(const mv::TablePtr& product);

    // The listeners of the store transactions' notifications. transactionComplete answers what the
    // transaction layer is to do next (as the listener's answer: true, false, "granted before").
    enum class Completion { Granted, NotSaved, GrantedBefore };
    Completion transactionComplete(const std::string& productId, const std::string& transactionId);
    void transactionCancelled(const mv::Value& productId);
    void loadedOnlineProducts();
    void logIAPPurchase(const std::string& productId, bool restore);

    bool timerRunning(std::string_view name) const;
    const mv::TablePtr& waitingProduct() const { return waiting_; }
    // Transaction identifier -> store identifier, for grants the store has not confirmed yet.
    const mv::TablePtr& grantedTransactions() const { return granted_; }
    // Transaction identifier -> store identifier, for grants the store has confirmed.
    const mv::TablePtr& settledTransactions() const { return settled_; }

private:
    void notAvailable(const mv::TablePtr& product);
    void didNotBuy(const mv::TablePtr& product);
    // Tells the player that a purchase with credits could not be saved, and what that left.
    void notSaved(const mv::TablePtr& product);
    void didBuyWithCredits(const mv::TablePtr& product);
    void post(std::string_view name, const mv::TablePtr& product);
    void hit(const char* category, const char* action, const mv::Value& label);
    void indicator(bool on);
    void alert(const std::string& title, const std::string& message, std::vector<std::string> buttons,
               std::function<void(int button)> answered);
    void startTimer(std::string_view name, double ms, std::function<void()> fired);
    void stopTimer(std::string_view name);
    mv::TablePtr productForId(const mv::Value& productId);
    bool isIAPEnabled() const { return services_.transaction && services_.transaction->isIAPEnabled(); }
    std::vector<std::string> storeIdentifiers() const;
    // Moves the transactions the store has confirmed among the settled ones.
    void forget(
        const std::function<bool(const std::string& transactionId, const std::string& productId)>& settled);
    // Grants again what a restore of the documents took back of the grants listed (see above).
    void grantTakenBack();
    // The shop's document: the lists given, the generations of the grants as they are.
    mv::Value document(const mv::TablePtr& granted, const mv::TablePtr& settled) const;
    mv::Value document(const mv::TablePtr& granted, const mv::TablePtr& settled, const mv::TablePtr& paidIn,
                       const mv::TablePtr& countedIn) const;
    // A document's joint-write generation now, or when the store loaded.
    double generation(std::string_view fileName, bool atLoad = false) const;

    platform::Engine& engine_;
    Services services_;
    mv::TablePtr waiting_;
    std::map<std::string, PausableTimerPtr, std::less<>> timers_;
    mv::TablePtr granted_, settled_;
    // Transaction identifier -> the generation of the credits (of the counts) from its grant on.
    mv::TablePtr paidIn_, countedIn_;
    // The transactions the document listed when the shop loaded: granted in earlier launches, so the
    // store's list of what it still holds settles them.
    std::set<std::string> listedAtStart_;
};

using MVShopPtr = std::shared_ptr<MVShop>;

}  // namespace mvlibrary
