#include "platform/device/Store.h"

#include "platform/core/CallQueue.h"
#include "platform/core/Events.h"
#include "platform/core/Json.h"
#include "platform/io/Files.h"

namespace platform {

mv::TablePtr StoreProduct::toTable() const {
    return mv::record({{"productIdentifier", productIdentifier},
                       {"title", title},
                       {"description", description},
                       {"price", price},
                       {"localizedPrice", localizedPrice}});
}

mv::TablePtr StoreTransaction::toTable() const {
    auto t = mv::record({{"state", state},
                         {"productIdentifier", productIdentifier},
                         {"identifier", identifier},
                         {"isError", isError}});
    if (isError || errorType != 0) t->set("errorType", errorType);
    if (!errorString.empty()) t->set("errorString", errorString);
    return t;
}

Store::Store(std::string file) : file_(std::move(file)) {
    if (file_.empty()) return;
    const auto text = files::read(file_);
    const auto doc = text ? mv::json::decode(*text) : std::nullopt;
    if (!doc || !doc->isTable()) return;
    if (const auto owned = doc->table()->table("owned"))
        for (const auto& id : owned->items())
            if (id.isString()) owned_.insert(id.string());
}

void Store::save() const {
    if (file_.empty()) return;
    auto owned = mv::table();
    for (const auto& id : owned_)
        owned->append(id);
    // A failed save only costs the next launch its memory of purchases; this run goes on.
    files::writeAtomically(file_, mv::json::encode(mv::record({{"owned", owned}})));
}

void Store::setCatalogue(std::vector<StoreProduct> products) {
    catalogue_ = std::move(products);
}

const StoreProduct* Store::find(const std::string& id) const {
    for (const auto& p : catalogue_)
        if (p.productIdentifier == id) return &p;
    return nullptr;
}

bool Store::isConsumable(const std::string& id) const {
    const StoreProduct* p = find(id);
    return p ? p->consumable : true;
}

void Store::init(Listener transactionListener) {
    listener_ = std::move(transactionListener);
}

void Store::deliver(StoreTransaction t) {
    t.identifier = "desktop-" + std::to_string(nextTransaction_++);
    unfinished_.insert(t.identifier);
    answers_.push_back([this, t = std::move(t)] {
        auto event = makeEvent("storeTransaction");
        event->set("transaction", t.toTable());
        if (listener_) listener_(event);
    });
}

void Store::loadProducts(const std::vector<std::string>& productIdentifiers, Listener listener) {
    answers_.push_back([this, ids = productIdentifiers, listener = std::move(listener)] {
        auto products = mv::table(), invalid = mv::table();
        for (const auto& id : ids) {
            if (const StoreProduct* p = find(id)) {
                products->append(p->toTable());
            } else if (catalogue_.empty()) {
                products->append(StoreProduct{id, "Product " + id, id}.toTable());
            } else {
                invalid->append(id);
            }
        }
        auto event = makeEvent("productList");
        event->set("products", products);
        event->set("invalidProducts", invalid);
        if (listener) listener(event);
    });
}

void Store::purchase(const std::vector<std::string>& productIdentifiers) {
    for (const auto& id : productIdentifiers) {
        StoreTransaction t{.productIdentifier = id};
        if (!canMakePurchases()) {
            t.state = "failed";
            t.isError = true;
            t.errorString = "The store is not available.";
        } else if (owned_.count(id)) {
            t.state = "failed";
            t.isError = true;
            t.errorType = kAlreadyOwned;
            t.errorString = "Item already owned.";
        } else if (catalogue_.size() && !find(id)) {
            t.state = "failed";
            t.isError = true;
            t.errorString = "Unknown product.";
        } else {
            const PurchaseOutcome o = answerer_ ? answerer_(id) : PurchaseOutcome{};
            t.state = o.state;
            t.errorType = o.errorType;
            t.errorString = o.errorString;
            t.isError = o.state != "purchased";
            if (o.state == "purchased") {
                owned_.insert(id);
                save();
            }
        }
        deliver(std::move(t));
    }
}

void Store::restore() {
    for (const auto& id : owned_)
        if (!isConsumable(id)) deliver({.state = "restored", .productIdentifier = id});
}

void Store::finishTransaction(const StoreTransaction& transaction) {
    unfinished_.erase(transaction.identifier);
}

void Store::finishTransaction(const mv::TablePtr& transaction) {
    if (transaction) unfinished_.erase(transaction->string("identifier"));
}

void Store::consumePurchase(const std::vector<std::string>& productIdentifiers) {
    for (const auto& id : productIdentifiers) {
        StoreTransaction t{.state = "consumed", .productIdentifier = id};
        if (owned_.erase(id) == 0) {
            t.isError = true;
            t.errorString = "Item not owned.";
        } else {
            save();
        }
        deliver(std::move(t));
    }
}

void Store::poll() {
    // Only what was asked before this poll: answers queued by the listeners wait for the next one.
    runQueued(answers_);
}

std::vector<std::string> Store::unfinishedTransactions() const {
    return {unfinished_.begin(), unfinished_.end()};
}

}  // namespace platform
