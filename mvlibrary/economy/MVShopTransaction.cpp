/*
 * Carries purchases between the program and one store adapter, and makes the listeners' answer
 * decide whether a transaction may be finished. After init has picked the store and handed the
 * adapter a callback, purchase and restore calls go out through the adapter and their results come
 * back as events in transactionCallback. That method posts the grant request as a notification,
 * reads the answers, and either finishes the transaction or parks it in unsaved_, from where
 * retryUnsaved sends it through the same path again. Store listings take a separate path:
 * loadOnlineProducts fills onlineProductList_, which reportPurchase later reads for the price.
 */
#include "mvlibrary/economy/MVShopTransaction.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/economy/MVAmazonIAP.h"
#include "mvlibrary/economy/MVDummyStore.h"
#include "mvlibrary/economy/MVGoogleIAPv3.h"
#include "mvlibrary/objects/MVTimer.h"
#include "mvlibrary/services/MVAnalytics.h"
#include "mvlibrary/services/MVAppTracker.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/device/NativeUI.h"

#include <exception>
#include <utility>

namespace mvlibrary {

// The checks read the members because the parameters have already been moved from. The store
// record is checked first, so a missing record is reported as such and not as the missing adapter
// that chooseAdapter returns for it.
MVShopTransaction::MVShopTransaction(platform::Engine& engine, mv::TablePtr mvStore, Services services,
                                     StoreAdapterPtr adapter)
    : engine_(engine), store_(std::move(mvStore)), services_(std::move(services)),
      adapter_(std::move(adapter)) {
    mv::check(store_ != nullptr, "ERROR : MVShopTransaction - MVStore not found!");
    mv::check(store_->boolean("apple") || store_->boolean("google") || store_->boolean("amazon"),
              "ERROR : MVShopTransaction - MVStore not configured!");
    mv::check(adapter_ != nullptr, "ERROR : MVShopTransaction - no store adapter");
}

std::shared_ptr<MVShopTransaction> MVShopTransaction::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVShopTransaction").as<MVShopTransaction>();
}

// The order of the tests decides: the dummy store wins over the others but needs debug as well as
// its flag, then amazon, then google, and whatever remains gets the platform adapter. Conflicting
// flags are not caught here but by init.
StoreAdapterPtr MVShopTransaction::chooseAdapter(platform::Engine& engine, const mv::TablePtr& mvStore,
                                                 bool debug) {
    if (!mvStore) return nullptr;
    if (debug && mvStore->boolean("dummystore")) return std::make_shared<MVDummyStore>(engine);
    if (mvStore->boolean("amazon")) return std::make_shared<MVAmazonIAP>(engine);
    if (mvStore->boolean("google")) return std::make_shared<MVGoogleIAPv3>(engine.store());
    return std::make_shared<PlatformStoreAdapter>(engine.store());
}

// Needs a shared_ptr owner, because shared_from_this is used, so it cannot be called from the
// constructor. It may run more than once: a purchase or restore that finds the store unavailable
// calls it again.
void MVShopTransaction::init() {
    const char* flags[] = {"apple", "google", "amazon"};
    std::string chosen;
    for (const char* flag : flags) {
        if (!store_->boolean(flag)) continue;
        // With apple and google both set, apple fills chosen on the first pass and google then
        // fails this check, so two flags can't silently resolve to whichever comes first.
        mv::check(chosen.empty(), "ERROR : MVShopTransaction - Multiple stores enabled!");
        chosen = flag;
    }
    mv::check(!chosen.empty(), "ERROR : MVShopTransaction - No stores enabled!");
    currentStore_ = chosen;

    // The layer owns the adapter and the adapter is given this callback, so a strong pointer here
    // could keep both alive for ever. An event that arrives after the layer is gone is dropped.
    std::weak_ptr<MVShopTransaction> weak = std::static_pointer_cast<MVShopTransaction>(shared_from_this());
    auto callback = [weak](const mv::TablePtr& event) {
        if (const auto self = weak.lock()) self->transactionCallback(event);
    };
    try {
        adapter_->init(currentStore_, callback);
    } catch (const std::exception& error) {
        // Leaving here also skips the queryPurchases call below, so onHeld gets no answer from
        // this run.
        if (!isGoogle()) return;  // other builds keep their adapter
        if (services_.analytics)
            services_.analytics->sendErrorHit(std::string("Could't load Google IAP v3: ") + error.what());
        // The replacement must be in place before the second init, which hands it the same
        // callback. An exception from that second attempt is not caught here and reaches the
        // caller of init.
        if (services_.platformStore) adapter_ = services_.platformStore();
        adapter_->init(currentStore_, callback);
    }
    (void)adapter_->queryPurchases([weak](const mv::TablePtr& event) {
        const auto self = weak.lock();
        const mv::TablePtr list = event ? event->table("transactions") : nullptr;
        // An answer without its list tells nothing: nothing may be taken as no longer held.
        if (!self || !list || !self->onHeld) return;
        // An empty list is still an answer: onHeld then receives an empty set, meaning the store
        // holds nothing. Entries that are not strings are passed over.
        std::set<std::string> held;
        for (const mv::Value& id : list->items())
            if (id.isString()) held.insert(id.string());
        self->onHeld(held);
    });
}

// One request runs at a time. A call made while another is pending is dropped, not queued, so its
// identifiers are not asked for.
void MVShopTransaction::loadOnlineProducts(const std::vector<std::string>& iAPProductsList) {
    if (listingPending_) return;
    listingPending_ = true;
    std::weak_ptr<MVShopTransaction> weak = std::static_pointer_cast<MVShopTransaction>(shared_from_this());
    adapter_->loadProducts(iAPProductsList, [weak](const mv::TablePtr& event) {
        const auto self = weak.lock();
        if (!self) return;
        // Cleared before the notification below, so a listener may start the next load from inside
        // its handler.
        self->listingPending_ = false;
        auto list = mv::table();
        const mv::TablePtr products = event ? event->table("products") : nullptr;
        if (products) {
            for (const mv::Value& item : products->items()) {
                const mv::TablePtr p = item.tableOr(nullptr);
                // The identifier becomes the key of the listing, so an entry without a string
                // there cannot be stored.
                if (!p || !p->get("productIdentifier").isString()) continue;
                auto info = mv::table();
                for (const char* field :
                     {"title", "description", "price", "localizedPrice", "productIdentifier"})
                    info->set(field, p->get(field));
                list->set(p->get("productIdentifier"), mv::Value(info));
            }
        }
        // The new list replaces the old one whole, even when the answer had no products and it is
        // empty. It is set before the notification so that listeners already see it.
        self->onlineProductList_ = list;
        self->services_.centre->notify(mv::Value(std::string(kNotificationLoadedOnlineProducts)));
    });
}

void MVShopTransaction::alert(const std::string& title, const std::string& message) {
    engine_.nativeUI().showAlert(title, message, {"OK"}, [](const mv::TablePtr&) {});
}

void MVShopTransaction::notifyCancelled(const mv::Value& productId) {
    if (productId.isNil()) {
        services_.centre->notify(mv::Value(std::string(kNotificationTransactionCancelled)));
    } else {
        services_.centre->notify(mv::Value(std::string(kNotificationTransactionCancelled)), productId);
    }
}

// A started purchase reports its outcome later, through transactionCallback. When the store
// refuses, listeners get a cancellation without a product and init runs again to set the store up
// for the next try.
void MVShopTransaction::purchaseProductById(const std::string& productId) {
    if (adapter_->canMakePurchases()) {
        adapter_->purchase({productId});
        return;
    }
    alert("Store Alert", "Store purchases are currently not available, please try again later");
    notifyCancelled({});
    init();
}

// True means that a parked transaction was found and replayed, not that it is now saved: a grant
// that fails again puts it back into unsaved_.
bool MVShopTransaction::retryUnsaved(const std::string& productId) {
    const auto it = unsaved_.find(productId);
    if (it == unsaved_.end()) return false;
    const mv::TablePtr transaction = it->second;
    // Must come before the replay, which may insert the same key again; erasing afterwards would
    // lose that new entry. The local pointer keeps the record alive meanwhile.
    unsaved_.erase(it);
    transactionCallback(mv::record({{"name", "storeTransaction"}, {"transaction", transaction}}));
    return true;
}

void MVShopTransaction::restorePurchases() {
    if (adapter_->canMakePurchases()) {
        adapter_->restore();
        return;
    }
    alert("Store Alert", "Restoring your purchases is currently not available, please try again later");
    notifyCancelled({});
    init();
}

void MVShopTransaction::consumePurchase(const std::string& productId) {
    if (adapter_->canConsume()) {
        adapter_->consumePurchase(productId);
    } else {
        // Without consumption no "consumed" event follows to switch the indicator off, so it is
        // done here.
        engine_.nativeUI().setActivityIndicator(false);
    }
}

bool MVShopTransaction::isIAPEnabled() const {
    return currentStore_ == "google" || currentStore_ == "apple" || currentStore_ == "amazon";
}

bool MVShopTransaction::isIOSDevice() const {
    const mv::TablePtr device = engine_.globals().get("platform").tableOr(nullptr);
    return device && device->boolean("ios") && !device->boolean("simulator");
}

// Takes the first field that holds a non-empty string. With identifier "" and purchaseToken "abc"
// the result is "abc"; with none of the three it is an empty string.
std::string MVShopTransaction::transactionIdentifier(const mv::TablePtr& transaction) {
    if (!transaction) return {};
    for (const char* field : {"identifier", "purchaseToken", "requestId"}) {
        const mv::Value v = transaction->get(field);
        if (v.isString() && !v.string().empty()) return v.string();
    }
    return {};
}

void MVShopTransaction::reportPurchase(const std::string& productId) {
    if (!isApple() || !onlineProductList_) return;
    const mv::TablePtr listing = onlineProductList_->table(productId);
    if (!listing) return;
    auto errorText = [](const std::exception* e) { return std::string(e ? e->what() : ""); };
    // Each report is guarded on its own, so a failure in the first neither stops the second nor
    // escapes into transactionCallback, where it would skip finishing a transaction already
    // granted.
    auto protectedCall = [&](const char* hitFormat, auto call) {
        try {
            call();
        } catch (const std::exception& e) {
            if (services_.analytics) services_.analytics->sendErrorHit(hitFormat + errorText(&e));
        } catch (...) {
            if (services_.analytics) services_.analytics->sendErrorHit(hitFormat + errorText(nullptr));
        }
    };
    protectedCall("Could't log purchase on AppsFlyer: ", [&] {
        if (services_.tracker) (void)services_.tracker->logPurchase(productId, listing->get("price"));
    });
    protectedCall("Could't log purchase on GA: ", [&] {
        if (services_.analytics) services_.analytics->sendPurchaseHit(productId);
    });
}

// For purchases the order matters: ask for the grant, check the answers, and only then finish.
// Finishing first would let the store forget a purchase whose grant could not be saved.
void MVShopTransaction::transactionCallback(const mv::TablePtr& event) {
    const mv::TablePtr transaction = event ? event->table("transaction") : nullptr;
    if (!transaction) return;
    // Held for the whole handling: a listener may drop the last other reference to this layer.
    const auto keep = shared_from_this();
    const std::string state = transaction->string("state");
    const mv::Value productId = transaction->get("productIdentifier");
    const std::string id = productId.isString() ? productId.string() : std::string();
    const std::string transactionId = transactionIdentifier(transaction);
    const bool isError = transaction->boolean("isError");

    if (state == "purchased" || state == "restored") {
        const bool restoreFlag = state == "restored" || logAsRestore_;
        const mv::TablePtr answers = services_.centre->notify(
            mv::Value(std::string(kNotificationTransactionComplete)), productId, mv::Value(transactionId));
        // A single false among the answers holds the transaction back, whatever the others say.
        // The "granted before" answer counts as granted and only silences the report and the
        // verified notice.
        bool granted = true, before = false;
        if (answers) {
            for (const mv::Value& a : answers->items()) {
                if (a.isBoolean() && !a.boolean()) granted = false;
                if (a.isString() && a.string() == kAnswerGrantedBefore) before = true;
            }
        }
        // A grant that is not on the disk: the store keeps the transaction and delivers it again.
        if (!granted) {
            // Keyed by product, so a later unsaved transaction for the same product replaces the
            // earlier one. The return skips both finishTransaction and onFinished.
            unsaved_[id] = transaction;
            return;
        }
        // The identifiers are compared because the key is only the product: if T1 is parked for a
        // product and T2 for it is granted, T1 stays available for retryUnsaved.
        if (const auto it = unsaved_.find(id);
            it != unsaved_.end() && transactionIdentifier(it->second) == transactionId)
            unsaved_.erase(it);
        if (!before) {
            if (!restoreFlag) reportPurchase(id);
            services_.centre->notify(mv::Value(std::string(kNotificationTransactionVerified)), productId,
                                     mv::Value(restoreFlag));
        }
    } else if (state == "failed" && (isIOSDevice() || isGoogle())) {
        // The notice is delayed, so the alert and finishTransaction below come before it. The weak
        // pointer lets the timer fire harmlessly once the layer is gone.
        std::weak_ptr<MVShopTransaction> weak = std::static_pointer_cast<MVShopTransaction>(keep);
        if (const TimersPtr timers = timersOf(engine_)) {
            timers->start(kFailedNoticeDelayMs, mv::Value([weak, productId](mv::Args) -> mv::Value {
                              if (const auto self = weak.lock()) self->notifyCancelled(productId);
                              return {};
                          }));
        }
        const mv::Value code = transaction->get("errorType");
        // Both codes avoid the general failure alert: an item already owned gets its own advice,
        // and a cancellation by the user shows nothing. The codes are compared only on Google
        // builds.
        const bool handled = isGoogle() && code.isNumber() &&
                             (code.number() == kErrorAlreadyOwned || code.number() == kErrorUserCancelled);
        if (handled) {
            try {
                if (code.number() == kErrorAlreadyOwned) {
                    alert("You already own this item!",
                          "You already own this item! Go to the settings screen and use the restore purchase "
                          "function.");
                }
            } catch (const std::exception& e) {
                if (services_.analytics) services_.analytics->sendErrorHit(e.what());
            }
        } else {
            alert("Transaction failed", transaction->string("errorString"));
        }
    } else if (state == "cancelled" || isError) {
        // Unlike the failed branch, listeners are told at once and no alert is shown. A failure on
        // other builds or the simulator also lands here when isError is set.
        notifyCancelled(productId);
    } else if (state == "consumed") {
        engine_.nativeUI().setActivityIndicator(false);
        if (onConsumed) onConsumed(id);
    }
    // Reached in every state except an ungranted purchase, so failed, cancelled and consumed
    // transactions go to the adapter too. onFinished follows only for purchases and restores that
    // the adapter reports as recorded.
    const bool recorded = adapter_->finishTransaction(transaction);
    if (recorded && onFinished && (state == "purchased" || state == "restored"))
        onFinished(id, transactionId);
}

namespace {

// Builds the layer when the module is created. Without configMV, debug is false and the dummy
// store cannot be chosen. init is called after make_shared because it needs the owning pointer.
const platform::RegisterModule registration("mvlibrary.MVShopTransaction", [](platform::Engine& engine) {
    const mv::TablePtr mvStore = engine.globals().get("MVStore").tableOr(nullptr);
    const mv::TablePtr configMV = engine.globals().get("configMV").tableOr(nullptr);
    const bool debug = configMV && configMV->boolean("debug");
    MVShopTransaction::Services services{
        .centre = NotificationCentre::defaultCentre(engine),
        .analytics = MVAnalytics::of(engine),
        .tracker = MVAppTracker::of(engine),
        .platformStore = [&engine] { return std::make_shared<PlatformStoreAdapter>(engine.store()); },
    };
    auto layer = std::make_shared<MVShopTransaction>(
        engine, mvStore, std::move(services), MVShopTransaction::chooseAdapter(engine, mvStore, debug));
    layer->init();
    return mv::Value(layer);
});

}  // namespace

}  // namespace mvlibrary
