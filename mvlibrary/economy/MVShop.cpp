/*
 * A purchase takes one of two roads: credits, settled at once by the products module, or the
 * platform store, whose outcome comes back as a notification to transactionComplete. Four tables
 * keyed by transaction identifier, saved in one document, record what was granted, what the store
 * has confirmed, and at which generation of the credits and counts documents each grant was
 * written. They let a repeated delivery be recognised and a grant lost to a restore be made again.
 * Changes are made on copies that replace the members only after a successful save. The
 * constructor repairs lost grants; init then connects the notifications and needs a shared owner.
 */
#include "mvlibrary/economy/MVShop.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/objects/MVTimer.h"
#include "mvlibrary/services/MVAnalytics.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/device/NativeUI.h"

#include <utility>

namespace mvlibrary {

namespace {

// These are the keys of the saved document; under a changed key the lists already on disk would
// read as empty at the next start.
constexpr const char* kGranted = "granted";
constexpr const char* kSettled = "settled";
constexpr const char* kPaidIn = "paidIn";
constexpr const char* kCountedIn = "countedIn";

mv::Value nameOf(const mv::TablePtr& product) {
    return product ? product->get("name") : mv::Value();
}

}  // namespace

MVShop::MVShop(platform::Engine& engine, Services services)
    : engine_(engine), services_(std::move(services)) {
    // Checked before anything is read, because the constructor's last step already grants through
    // the products module.
    mv::check(services_.products != nullptr, "ERROR : MVShop : MVProducts not found!");
    mv::check(services_.centre != nullptr, "ERROR : MVShop : no notification centre");
    const mv::Value saved =
        services_.file ? services_.file->readRecord(std::string(kFileName), platform::Folder::Documents)
                       : mv::Value();
    const mv::TablePtr doc = saved.tableOr(nullptr);
    // An absent document or list becomes an empty table, so the four members are non-null from
    // here on and are used without a check.
    auto list = [&](const char* key) { return doc && doc->table(key) ? doc->table(key) : mv::table(); };
    granted_ = list(kGranted);
    settled_ = list(kSettled);
    paidIn_ = list(kPaidIn);
    countedIn_ = list(kCountedIn);
    // Taken before this run can grant anything. onHeld settles only identifiers from this set, so
    // a purchase granted during the run is not mistaken for one the store has let go.
    granted_->forEach([&](const mv::Value& tid, const mv::Value&) { listedAtStart_.insert(tid.toString()); });
    // The documents were brought back to one moment when the store loaded, before anyone read them.
    grantTakenBack();
}

double MVShop::generation(std::string_view fileName, bool atLoad) const {
    if (!services_.file) return 0;
    const std::string name(fileName);
    // The generation at load is the one to compare with after a restore; the current one serves a
    // grant about to be written.
    return atLoad ? services_.file->generationAtLoad(name) : services_.file->generation(name);
}

void MVShop::grantTakenBack() {
    // Without a generation mark there is nothing to compare, so neither list can show a grant as
    // lost.
    if (paidIn_->empty() && countedIn_->empty()) return;
    // A version before a grant's joint write has at most the generation the document had before it;
    // one from it on has more. The shop's document keeps its newest version through a restore.
    const double credits = generation(MVCredits::kFileName, true),
                 counts = generation(MVProducts::kFileName, true);
    // The new marks go into copies; if the grant fails, the members keep the old marks and the
    // next start finds the same losses.
    const mv::TablePtr paidIn = table::shallowcopy(paidIn_), countedIn = table::shallowcopy(countedIn_);
    std::vector<MVProducts::Regrant> grants;
    std::string names;
    // Say a grant was written when the credits document stood at 7, so its mark is 8. If the
    // document loads at 7, 8 > 7 and the grant is gone; at 8 or later it is still there. A
    // transaction without a mark counts as not taken back.
    auto takenBack = [](const mv::Value& from, double now) { return from.isNumber() && from.number() > now; };
    auto check = [&](const mv::Value& tid, const mv::Value& productId) {
        // Credits and count live in separate documents, so one can be lost without the other, and
        // only the lost part is granted again.
        MVProducts::Regrant grant{productForId(productId), takenBack(paidIn_->get(tid), credits),
                                  takenBack(countedIn_->get(tid), counts)};
        // A product no longer in the catalogue cannot be granted; its marks stay as they are.
        if (!grant.product || (!grant.credits && !grant.count)) return;
        // The repair is itself a joint write that lifts the document past its loaded generation,
        // so the new mark is one above that: loaded at 7, the mark is 8 again.
        if (grant.credits) paidIn->set(tid, credits + 1);
        if (grant.count) countedIn->set(tid, counts + 1);
        grants.push_back(grant);
        names += (names.empty() ? "" : ", ") + productId.toString();
    };
    granted_->forEach(check);
    // Settled purchases are examined too: the store will not deliver them again, so this is the
    // only way such a grant comes back.
    settled_->forEach(check);
    if (grants.empty()) return;
    // No alert of its own: the player was told of the restore.
    if (!services_.products->grantAgain(
            grants, {{document(granted_, settled_, paidIn, countedIn), std::string(kFileName), true}})) {
        const std::string text = "ERROR : MVShop : the store purchases a restore took back (" + names +
                                 ") could not be granted again; they are tried at the next start.";
        platform::print(engine_, text);
        if (services_.analytics) services_.analytics->sendErrorHit(text);
        return;
    }
    // Adopted only now that the grants and the document carrying these marks have been saved
    // together.
    paidIn_ = paidIn;
    countedIn_ = countedIn;
    platform::print(engine_,
                    "MVShop : granted again the store purchases a restore took back (" + names + ")");
}

std::shared_ptr<MVShop> MVShop::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVShop").as<MVShop>();
}

void MVShop::init() {
    // shared_from_this needs an owner, which is why this is not part of the constructor.
    const mv::Value self(shared_from_this());
    auto method = [](auto body) {
        return mv::Value([body](mv::Args a) -> mv::Value {
            // The first argument is the registered object, and the handler's own arguments begin
            // at the third. Taking the smaller of 2 and the size keeps a shorter call within the
            // span.
            const auto shop = a.empty() ? nullptr : a[0].as<MVShop>();
            if (!shop) return {};
            return body(*shop, a.subspan(std::min<std::size_t>(2, a.size())));
        });
    };
    auto& centre = *services_.centre;
    centre.registerListener(kNotificationTransactionComplete, self, method([](MVShop& s, mv::Args a) {
                                const mv::Value id = mv::arg(a, 0), tid = mv::arg(a, 1);
                                // The answer tells the sender how far it may go: false for a grant
                                // that was not saved, a text of its own for one granted earlier,
                                // true otherwise. An identifier that is not a text becomes empty,
                                // and such a transaction is neither recorded nor recognised later.
                                switch (
                                    s.transactionComplete(id.isString() ? id.string() : std::string(),
                                                          tid.isString() ? tid.string() : std::string())) {
                                case Completion::NotSaved:
                                    return mv::Value(false);
                                case Completion::GrantedBefore:
                                    return mv::Value(std::string(kAnswerGrantedBefore));
                                default:
                                    return mv::Value(true);
                                }
                            }));
    centre.registerListener(kNotificationTransactionCancelled, self, method([](MVShop& s, mv::Args a) {
                                s.transactionCancelled(mv::arg(a, 0));
                                return mv::Value();
                            }));
    centre.registerListener(kNotificationLoadedOnlineProducts, self, method([](MVShop& s, mv::Args) {
                                s.loadedOnlineProducts();
                                return mv::Value();
                            }));
    centre.registerListener(kNotificationTransactionVerified, self, method([](MVShop& s, mv::Args a) {
                                s.logIAPPurchase(mv::arg(a, 0).toString(), mv::arg(a, 1).truthy());
                                return mv::Value();
                            }));
    if (services_.transaction) {
        // The transaction layer stores these callbacks and is itself held by the shop, so shared
        // pointers in them would form a cycle.
        std::weak_ptr<MVShop> weak = std::static_pointer_cast<MVShop>(shared_from_this());
        // A finished non-consumable and a consumed consumable are confirmed: the store will not
        // deliver them again. A store without consumption has only the finishing to confirm with.
        services_.transaction->onFinished = [weak](const std::string& productId, const std::string& tid) {
            const auto shop = weak.lock();
            if (!shop || tid.empty()) return;
            const mv::TablePtr product = shop->productForId(mv::Value(productId));
            const auto& adapter = shop->services_.transaction->adapter();
            // For a consumable on a store that can consume, finishing is not yet the confirmation;
            // the entry stays until onConsumed.
            if (product && product->boolean("consumable") && adapter && adapter->canConsume()) return;
            shop->forget([&](const std::string& t, const std::string&) { return t == tid; });
        };
        services_.transaction->onConsumed = [weak](const std::string& productId) {
            // Consumption is reported by product and not by transaction, so every granted entry of
            // that product is settled at once.
            if (const auto shop = weak.lock())
                shop->forget([&](const std::string&, const std::string& p) { return p == productId; });
        };
        // A kill after the store's confirmation and before the document dropped the transaction leaves
        // it listed: once the store has delivered again all it kept, one it no longer holds is settled.
        // One it still holds stays until it is confirmed, as always.
        services_.transaction->onHeld = [weak](const std::set<std::string>& held) {
            const auto shop = weak.lock();
            if (!shop) return;
            shop->forget([&](const std::string& t, const std::string&) {
                return shop->listedAtStart_.count(t) > 0 && held.count(t) == 0;
            });
        };
        // Asked after the callbacks are in place, so a store that answers at once finds them.
        services_.transaction->loadOnlineProducts(storeIdentifiers());
    }
}

std::vector<std::string> MVShop::storeIdentifiers() const {
    return services_.products->getIAPProductsList();
}

mv::TablePtr MVShop::productForId(const mv::Value& productId) {
    // An identifier that is not a text yields null, the same answer callers must handle for an
    // unknown product.
    if (!productId.isString()) return nullptr;
    return services_.products->getProductForId(productId.string());
}

// ------------------------------------------------------------------------------- common steps

void MVShop::post(std::string_view name, const mv::TablePtr& product) {
    services_.centre->notify(mv::Value(std::string(name)), product ? mv::Value(product) : mv::Value());
}

void MVShop::hit(const char* category, const char* action, const mv::Value& label) {
    if (services_.analytics) services_.analytics->sendEventHit(category, action, label);
}

void MVShop::indicator(bool on) {
    engine_.nativeUI().setActivityIndicator(on);
}

void MVShop::alert(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                   std::function<void(int button)> answered) {
    std::weak_ptr<MVShop> weak = std::static_pointer_cast<MVShop>(shared_from_this());
    engine_.nativeUI().showAlert(title, message, std::move(buttons),
                                 [weak, answered = std::move(answered)](const mv::TablePtr& event) {
                                     // Once the shop is gone the answer is dropped, so callbacks
                                     // passed here run only while it exists.
                                     if (!weak.lock() || !answered) return;
                                     const bool clicked = event && event->string("action") == "clicked";
                                     // Buttons count from 1; 0 stands for an alert that closed
                                     // without a click.
                                     answered(clicked ? static_cast<int>(event->number("index")) : 0);
                                 });
}

void MVShop::notAvailable(const mv::TablePtr& product) {
    indicator(false);
    std::weak_ptr<MVShop> weak = std::static_pointer_cast<MVShop>(shared_from_this());
    // Unlike didNotBuy, the notification waits until the alert is answered or closed. The product
    // may be null here, and post then sends nil.
    alert("Error", "Product not available", {"OK"}, [weak, product](int) {
        if (const auto shop = weak.lock()) shop->post(kNotificationProductNotAvailable, product);
    });
}

void MVShop::didNotBuy(const mv::TablePtr& product) {
    indicator(false);
    post(kNotificationDidNotBuy, product);
}

void MVShop::notSaved(const mv::TablePtr& product) {
    // Counted though not completed: the writing back failed too, and the completion follows later.
    const bool stands = !product->boolean("consumable") && services_.products->alreadyBoughtProduct(product);
    if (stands) {
        alert(kNotSavedTitle,
              "The purchase was paid but could not be completed. It will be completed at the next start.",
              {"OK"}, {});
    } else {
        alert(kNotSavedTitle, "The purchase could not be saved, so nothing was charged. Please try again.",
              {"OK"}, {});
    }
}

void MVShop::didBuyWithCredits(const mv::TablePtr& product) {
    // The flag on the product silences the analytics event only; the notification is still posted.
    if (!product->boolean("disableAnalytics")) hit("MV-Product", "Virtual Purchase", product->get("name"));
    post(kNotificationDidBuy, product);
}

void MVShop::startTimer(std::string_view name, double ms, std::function<void()> fired) {
    // One timer per name: starting again replaces the running one, so an earlier deadline cannot
    // fire into a newer request.
    stopTimer(name);
    const TimersPtr timers = timersOf(engine_);
    // Without the timers module there is no deadline, and `fired` is not called.
    if (!timers) return;
    std::weak_ptr<MVShop> weak = std::static_pointer_cast<MVShop>(shared_from_this());
    const std::string key(name);
    timers_[key] = timers->start(ms, mv::Value([weak, key, fired = std::move(fired)](mv::Args) -> mv::Value {
                                     const auto shop = weak.lock();
                                     if (!shop) return {};
                                     // Removed before `fired` runs, so the callback can start a
                                     // timer of the same name without this step erasing the new
                                     // one.
                                     shop->timers_.erase(key);
                                     fired();
                                     return {};
                                 }));
}

void MVShop::stopTimer(std::string_view name) {
    const auto it = timers_.find(name);
    if (it == timers_.end()) return;
    // A copy of the pointer is needed, since erasing the entry destroys the one in the map before
    // cancel uses it.
    const PausableTimerPtr timer = it->second;
    timers_.erase(it);
    Timers::cancel(timer);
}

bool MVShop::timerRunning(std::string_view name) const {
    return timers_.find(name) != timers_.end();
}

// ------------------------------------------------------------------------------- buying

void MVShop::buy(const mv::TablePtr& product, bool isIAP, const mv::Value& offerIAP,
                 const mv::Value& offerMSG, bool blockInterface) {
    if (!product) {
        notAvailable(nullptr);
        return;
    }
    mv::Value message = offerMSG;
    // Callers may pass the blockInterface flag in the message's place. The boolean then overrides
    // the last argument, and the offer falls back to its default text.
    if (message.isBoolean()) {
        blockInterface = message.boolean();
        message = mv::Value();
    }
    const auto& products = *services_.products;
    // This check precedes both roads, so a non-consumable is not sold twice for credits or through
    // the store. A consumable passes however often it was bought.
    if (!product->boolean("consumable") && products.alreadyBoughtProduct(product)) {
        alert("Attention", "You already bought this item.", {"OK"}, {});
        didNotBuy(product);
        return;
    }
    if (isIAP) {
        buyWithIAP(product, blockInterface);
    } else {
        buyWithCredits(product, offerIAP, message);
    }
}

void MVShop::buyWithCredits(const mv::TablePtr& product, const mv::Value& offerIAP,
                            const mv::Value& offerMSG) {
    auto& products = *services_.products;
    // When the credits suffice, the purchase ends in this branch, saved or not; the store offer
    // below is only for a shortage of credits.
    if (products.hasEnoughChargedCredits(product)) {
        // What cannot be saved is not bought: the products module changed nothing.
        if (!products.buyProduct(product)) {
            notSaved(product);
            didNotBuy(product);
            return;
        }
        didBuyWithCredits(product);
        return;
    }
    // A text names another product to offer, such as a pack of credits; anything else offers the
    // wanted product itself. A name the catalogue does not know gives null and leads to the plain
    // alert.
    const mv::TablePtr offer = offerIAP.isString() ? products.getProduct(offerIAP.string()) : product;
    if (offer && products.productIsIAP(offer) && isIAPEnabled()) {
        // The notifications of the offer concern the offered product, which may differ from the
        // one first asked for.
        displayIAPOffer(offer, offerMSG);
        return;
    }
    alert("Oops!", "Not enough credits to make purchase.", {"OK"}, {});
    didNotBuy(product);
}

void MVShop::displayIAPOffer(const mv::TablePtr& product, const mv::Value& message, const mv::Value& title) {
    std::weak_ptr<MVShop> weak = std::static_pointer_cast<MVShop>(shared_from_this());
    alert(title.isString() ? title.string() : "Oops!",
          message.isString() ? message.string() : "Not enough credits, would you like to buy this item?",
          {"Maybe later...", "Yes, please!"}, [weak, product](int button) {
              const auto shop = weak.lock();
              if (!shop) return;
              // An alert closed without a click arrives as 0 and matches neither branch: no event
              // is sent and no notification is posted.
              if (button == 1) {
                  shop->hit("MV-IAP Offer", "Refused", nameOf(product));
                  shop->didNotBuy(product);
              } else if (button == 2) {
                  shop->hit("MV-IAP Offer", "Accepted", nameOf(product));
                  shop->buyWithIAP(product, false);
              }
          });
}

void MVShop::displayCreditsOffer(const mv::TablePtr& product, const mv::Value& message,
                                 const mv::Value& title, const mv::Value& offerIAP,
                                 const mv::Value& offerMSG) {
    // The two offer arguments are carried through the alert because accepting can still end in a
    // shortage of credits, and buyWithCredits then needs them for the store offer.
    std::weak_ptr<MVShop> weak = std::static_pointer_cast<MVShop>(shared_from_this());
    alert(title.isString() ? title.string() : "Oops! None left.",
          message.isString() ? message.string() : "Would you like to buy one?",
          {"Maybe later...", "Yes, please!"}, [weak, product, offerIAP, offerMSG](int button) {
              const auto shop = weak.lock();
              if (!shop) return;
              if (button == 1) {
                  shop->hit("MV-Credits Offer", "Refuse", nameOf(product));
                  shop->didNotBuy(product);
              } else if (button == 2) {
                  shop->hit("MV-Credits Offer", "Accept", nameOf(product));
                  // This goes straight to buyWithCredits, so the already-bought check in buy does
                  // not run on this path.
                  shop->buyWithCredits(product, offerIAP, offerMSG);
              }
          });
}

void MVShop::buyWithIAP(const mv::TablePtr& product, bool blockInterface) {
    auto& products = *services_.products;
    if (!products.productIsIAP(product) || !isIAPEnabled()) {
        notAvailable(product);
        return;
    }
    const std::string id = product->string("productId");
    // Paid for already, its grant not saved: that purchase is granted now, not bought a second time.
    if (services_.transaction->retryUnsaved(id)) return;
    post(kNotificationWillBuyIAP, product);
    hit("MV-In App Purchase", "Request", mv::Value(id));

    auto& transaction = *services_.transaction;
    // A null list means the store's listing has not arrived, which differs from a listing that
    // lacks this product.
    const mv::TablePtr list = transaction.getOnlineProductsList();
    const bool bypass = services_.mvStore && services_.mvStore->get("bypassOnlineProducts").truthy();
    std::weak_ptr<MVShop> weak = std::static_pointer_cast<MVShop>(shared_from_this());
    if (!list && !bypass) {
        // The request is parked until loadedOnlineProducts takes it up. There is one place for it,
        // so a later request replaces an earlier one.
        waiting_ = product;
        transaction.loadOnlineProducts(storeIdentifiers());
        startTimer(kLoadingProductsTimer, kStoreTimeoutMs, [weak, product] {
            const auto shop = weak.lock();
            if (!shop) return;
            // Cleared so that a listing arriving after the deadline does not start a purchase the
            // player was just told is not available.
            shop->waiting_ = nullptr;
            // A store that did not answer is asked again by the next request.
            shop->services_.transaction->clearPendingListing();
            shop->notAvailable(product);
        });
        if (!blockInterface) indicator(true);
        return;
    }
    // With the bypass the list may still be null; testing the bypass first keeps it from being
    // used.
    if (bypass || list->has(id)) {
        // The timer and the indicator come first: a store that refuses the request answers at once.
        startTimer(kPurchaseTransactionTimer, kStoreTimeoutMs, [weak, product] {
            // The deadline ends the waiting, not the purchase: a completion that arrives later is
            // still granted by transactionComplete.
            if (const auto shop = weak.lock()) shop->didNotBuy(product);
        });
        if (!blockInterface) indicator(true);
        transaction.purchaseProductById(id);
        return;
    }
    // The listing is there but does not hold this product, so waiting longer would not help.
    notAvailable(product);
}

void MVShop::loadedOnlineProducts() {
    stopTimer(kLoadingProductsTimer);
    // Listings also arrive with nobody waiting, for instance after the one asked for in init.
    if (!waiting_) return;
    const mv::TablePtr product = waiting_;
    // Emptied before the call, because buyWithIAP parks the product again if there is still no
    // listing.
    waiting_ = nullptr;
    buyWithIAP(product, false);
}

MVShop::Completion MVShop::transactionComplete(const std::string& productId,
                                               const std::string& transactionId) {
    // The store has answered, so the deadline must not announce a failed purchase on top of this
    // result.
    stopTimer(kPurchaseTransactionTimer);
    auto& products = *services_.products;
    const mv::TablePtr product = productForId(mv::Value(productId));
    if (!product) {
        platform::print(engine_,
                        "ERROR : MVShop : transactionComplete - product for id " + productId + " not found!");
        indicator(false);
        return Completion::Granted;
    }
    const bool consumable = product->boolean("consumable");
    // Settled transactions count as known too, so a late repeat of a confirmed purchase is not
    // granted again. Without an identifier a delivery cannot be recognised and is treated as new.
    const bool known =
        !transactionId.empty() && (granted_->has(transactionId) || settled_->has(transactionId));
    if (known) {
        // Granted before the store heard of it: only the confirmation is left to do.
    } else if (consumable || products.getPurchaseCount(product) == 0 || !product->boolean("limitRestore")) {
        // The one case kept out is a non-consumable with `limitRestore` that already has a
        // purchase count: at count 1 a new transaction only prints the warning below, yet is
        // answered as granted so the store can close it.
        std::vector<MVTableToFile::Document> alongside;
        // These start as the members themselves and are swapped for copies only when there is an
        // identifier to record, so a failed save leaves the members as they were.
        mv::TablePtr granted = granted_, paidIn = paidIn_, countedIn = countedIn_;
        if (!transactionId.empty()) {
            granted = table::shallowcopy(granted_);
            granted->set(transactionId, productId);
            // Where the grant is: the joint write lifts each member above the generation it has now.
            paidIn = table::shallowcopy(paidIn_);
            // If the credits document now stands at 4, the joint write brings it to at least 5, so
            // 5 is the mark. grantTakenBack later reads a loaded generation below it as a lost
            // grant.
            paidIn->set(transactionId, generation(MVCredits::kFileName) + 1);
            countedIn = table::shallowcopy(countedIn_);
            countedIn->set(transactionId, generation(MVProducts::kFileName) + 1);
            // What was granted is kept for good, whatever moment the other documents come back to.
            alongside.push_back(
                {document(granted, settled_, paidIn, countedIn), std::string(kFileName), true});
        }
        // The purchase and the shop's document go into one save, so a grant cannot be stored
        // without the transaction that proves it, nor the other way round.
        if (!products.buyProductWith(product, true, alongside)) {
            const std::string text = "ERROR : MVShop : transactionComplete - the purchase of " + productId +
                                     " could not be saved; the store keeps it for the next start.";
            platform::print(engine_, text);
            if (services_.analytics) services_.analytics->sendErrorHit(text);
            didNotBuy(product);
            alert(kNotSavedTitle,
                  "Your purchase could not be saved yet. The store keeps it for you: tap it again to try "
                  "once more, or it will be delivered at the next start. You are not charged twice.",
                  {"OK"}, {});
            return Completion::NotSaved;
        }
        // Adopted before the notification goes out, so a listener that leads back here finds the
        // transaction already known.
        granted_ = granted;
        paidIn_ = paidIn;
        countedIn_ = countedIn;
        post(kNotificationDidBuy, product);
    } else {
        platform::print(engine_, "MVShop :: WARNING :: Purchasing non consumable item more than once");
    }
    if (consumable) {
        // Also asked for a transaction granted before, since its consumption may be the step that
        // did not finish; onConsumed then moves it to the settled ones.
        services_.transaction->consumePurchase(productId);
    } else {
        indicator(false);
    }
    return known ? Completion::GrantedBefore : Completion::Granted;
}

void MVShop::forget(const std::function<bool(const std::string&, const std::string&)>& settled) {
    const mv::TablePtr kept = mv::table();
    // The identifier is moved, not dropped: transactionComplete needs it to recognise a repeat,
    // and grantTakenBack to find a grant lost later.
    const mv::TablePtr done = table::shallowcopy(settled_);
    bool changed = false;
    granted_->forEach([&](const mv::Value& tid, const mv::Value& pid) {
        if (settled(tid.toString(), pid.toString())) {
            changed = true;
            done->set(tid, pid);
        } else {
            kept->set(tid, pid);
        }
    });
    // The store's callbacks often match no entry, and the document is not rewritten then.
    if (!changed) return;
    // A failed write only keeps an identifier among those still to be confirmed.
    if (services_.file && services_.file->write(document(kept, done), std::string(kFileName))) {
        // Both tables change together and only after the write, so memory and disk agree on which
        // list holds an identifier.
        granted_ = kept;
        settled_ = done;
    }
}

mv::Value MVShop::document(const mv::TablePtr& granted, const mv::TablePtr& settled) const {
    // Settling does not touch the generation marks, so the current ones are written along
    // unchanged.
    return document(granted, settled, paidIn_, countedIn_);
}

mv::Value MVShop::document(const mv::TablePtr& granted, const mv::TablePtr& settled,
                           const mv::TablePtr& paidIn, const mv::TablePtr& countedIn) const {
    return mv::Value(
        mv::record({{kGranted, granted}, {kSettled, settled}, {kPaidIn, paidIn}, {kCountedIn, countedIn}}));
}

void MVShop::transactionCancelled(const mv::Value& productId) {
    // Stopped first, or the deadline would later post a second didNotBuy for the same request.
    stopTimer(kPurchaseTransactionTimer);
    // An unknown product identifier gives a null product, and the notification then carries nil.
    didNotBuy(productForId(productId));
}

void MVShop::logIAPPurchase(const std::string& productId, bool restore) {
    hit("MV-In App Purchase", restore ? "Restore" : "Purchase", mv::Value(productId));
    hit("MV-Product", "IAP", mv::Value(productId));
}

void MVShop::restore() {
    if (!services_.transaction) return;
    services_.transaction->restorePurchases();
    indicator(true);
    // From here purchases are logged as restored ones. The mode ends by time and not by an answer
    // from the store, so a delivery after kRestoreModeMs is logged as an ordinary purchase.
    services_.transaction->setLogAsRestore(true);
    std::weak_ptr<MVShop> weak = std::static_pointer_cast<MVShop>(shared_from_this());
    if (const TimersPtr timers = timersOf(engine_)) {
        timers->start(kRestoreModeMs, mv::Value([weak](mv::Args) -> mv::Value {
                          if (const auto shop = weak.lock()) {
                              shop->indicator(false);
                              shop->services_.transaction->setLogAsRestore(false);
                          }
                          return {};
                      }));
    }
}

mv::Value MVShop::getLocalizedIAPPrice(const mv::Value& product) {
    std::string id;
    // Either the store identifier itself or a product record is accepted; anything else leaves the
    // identifier empty and gives nil.
    if (product.isString()) {
        id = product.string();
    } else if (product.isTable() && product.table()->get("productId").isString()) {
        id = product.table()->string("productId");
    }
    if (id.empty() || !services_.transaction) return {};
    const mv::TablePtr list = services_.transaction->getOnlineProductsList();
    if (!list) {
        // No price is known yet: the listing is requested and nil answered, so the caller has to
        // ask again once it has loaded.
        services_.transaction->loadOnlineProducts(storeIdentifiers());
        return {};
    }
    const mv::TablePtr listing = list->table(id);
    // Nil here means that the store listed its products without this one.
    return listing ? listing->get("localizedPrice") : mv::Value();
}

// ------------------------------------------------------------------------------- sell, refund, unlock

void MVShop::sellWithCredits(const mv::TablePtr& product) {
    auto& products = *services_.products;
    if (!products.hasPurchasedCredits(product)) return;
    // The notification follows only a sale the products module reports as done; a failed one ends
    // without a message from the shop.
    if (products.sellProduct(product)) post(kNotificationDidSell, product);
}

void MVShop::refundWithCredits(const mv::TablePtr& product) {
    auto& products = *services_.products;
    // A refund needs both credit lists on the product, where a sale needs only the first.
    if (!products.hasPurchasedCredits(product) || !products.hasExtraCredits(product)) return;
    if (products.refundProduct(product)) post(kNotificationDidRefund, product);
}

void MVShop::unlockProduct(const mv::TablePtr& product) {
    // The products module does all the work; no notification is posted and no result handed back.
    services_.products->purchaseCreditsForProduct(product);
}

namespace {

const platform::RegisterModule registration("mvlibrary.MVShop", [](platform::Engine& engine) {
    // The transaction layer first: it picks and starts the store adapter.
    const auto transaction = MVShopTransaction::of(engine);
    MVShop::Services services{
        .products = MVProducts::of(engine),
        .file = MVTableToFile::of(engine),
        .centre = NotificationCentre::defaultCentre(engine),
        .analytics = MVAnalytics::of(engine),
        .transaction = transaction,
        .mvStore = engine.globals().get("MVStore").tableOr(nullptr),
    };
    // Construction already grants again what a restore took back, before any listener is
    // registered and before the store is asked for its products.
    auto shop = std::make_shared<MVShop>(engine, std::move(services));
    shop->init();
    // Published once init is done, so code that reads the global finds a shop whose listeners are
    // registered.
    engine.globals().set("MVShop", mv::Value(shop));
    return mv::Value(shop);
});

}  // namespace

}  // namespace mvlibrary
