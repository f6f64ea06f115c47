#include "platform/device/Store.h"

#include "platform/core/CallQueue.h"
#include "platform/core/Events.h"
#include "platform/core/Json.h"
#include "platform/io/Files.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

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

namespace {

StoreTransaction transactionFrom(const mv::TablePtr& t) {
    StoreTransaction out;
    if (!t) return out;
    out.state = t->string("state");
    out.productIdentifier = t->string("productIdentifier");
    out.identifier = t->string("identifier");
    out.errorType = t->number("errorType");
    out.errorString = t->string("errorString");
    out.isError = t->boolean("isError");
    return out;
}

}  // namespace

namespace {

// No launch number reaches this: beyond it a number plus one is the number itself.
constexpr double kLaunchLimit = 9007199254740992.0;  // 2^53

// A saved record: every field a save writes ("pending" came later), and a launch number a launch
// can have given. One that decodes without them is damaged, however well it decodes.
bool sound(const mv::TablePtr& d) {
    for (const char* field : {"owned", "bought", "unfinished", "charged"})
        if (!d->get(field).isTable()) return false;
    const mv::Value pending = d->get("pending");
    if (!pending.isNil() && !pending.isTable()) return false;
    const mv::Value launch = d->get("launch");
    return launch.isNumber() && launch.number() >= 0 && launch.number() < kLaunchLimit &&
           launch.number() == std::floor(launch.number());
}

mv::TablePtr recordOf(const std::optional<std::string>& text) {
    const auto doc = text ? mv::json::decode(*text) : std::nullopt;
    return doc && doc->isTable() && sound(doc->table()) ? doc->table() : nullptr;
}

mv::TablePtr emptyRecord() {
    return mv::record({{"owned", mv::table()},
                       {"bought", mv::table()},
                       {"unfinished", mv::table()},
                       {"charged", mv::table()},
                       {"pending", mv::table()},
                       {"launch", 0.0}});
}

double systemSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

void Store::noteOnDisk(const RecordRestoration& r) {
    restoration_ = r;
    (void)files::writeAtomically(
        file_ + "-restored",
        mv::json::encode(mv::record({{"restored", r.restored}, {"copyTime", r.copyTime}})));
}

void Store::restorationNoted() {
    files::remove(file_ + "-restored");
}

mv::TablePtr Store::readRecord() {
    const std::string side = file_ + "-new", good = file_ + "-good";
    const bool present = files::exists(file_);
    // A restoration an earlier launch made but never passed on is still to be told.
    if (const auto note = mv::json::decode(files::read(file_ + "-restored").value_or(""));
        note && note->isTable() && note->table()->get("restored").isBoolean())
        restoration_ =
            RecordRestoration{note->table()->boolean("restored"), note->table()->number("copyTime")};
    if (mv::TablePtr d = recordOf(files::read(file_))) {
        // A side file beside a sound record is a save that never finished: nothing was charged on it.
        files::remove(side);
        return d;
    }
    if (present) {
        unsigned long long n = 1;
        while (files::exists(file_ + "-damaged-" + std::to_string(n)))
            ++n;
        files::rename(file_, file_ + "-damaged-" + std::to_string(n), true);
    }
    // A complete side file is the newest record (a save cut off before its rename); one cut off while
    // it was written holds nothing of use.
    if (const auto sideText = files::read(side)) {
        if (mv::TablePtr d = recordOf(sideText)) {
            if (files::rename(side, file_, true).ok()) return d;
        } else {
            files::remove(side);
        }
    }
    if (!present && !files::exists(good)) return nullptr;
    const auto goodText = files::read(good);
    if (mv::TablePtr d = recordOf(goodText)) {
        noteOnDisk(RecordRestoration{true, files::modifiedTime(good).value_or(0)});
        (void)files::writeAtomically(file_, *goodText);
        // The lost record was one save newer, which may have counted one more launch: the next launch
        // must not give its transaction identifiers again.
        d->set("launch", d->number("launch") + 1);
        return d;
    }
    noteOnDisk(RecordRestoration{});
    // Told once: the record starts again on the disk, so the next launch finds a sound one.
    const mv::TablePtr fresh = emptyRecord();
    (void)files::writeAtomically(file_, mv::json::encode(fresh));
    return fresh;
}

Store::Store(std::string file, std::function<double()> now)
    : file_(std::move(file)), now_(now ? std::move(now) : systemSeconds) {
    if (file_.empty()) return;
    const mv::TablePtr d = readRecord();
    if (!d) return;
    if (const auto owned = d->table("owned"))
        for (const auto& id : owned->items())
            if (id.isString()) owned_.insert(id.string());
    if (const auto bought = d->table("bought")) {
        bought->forEach([&](const mv::Value& id, const mv::Value& t) {
            if (id.isString() && owned_.count(id.string()))
                bought_[id.string()] = transactionFrom(t.tableOr(nullptr));
        });
    }
    if (const auto unfinished = d->table("unfinished")) {
        for (const auto& t : unfinished->items()) {
            const StoreTransaction tx = transactionFrom(t.tableOr(nullptr));
            if (!tx.identifier.empty()) unfinished_[tx.identifier] = tx;
        }
    }
    if (const auto charged = d->table("charged")) {
        charged->forEach([&](const mv::Value& id, const mv::Value& n) {
            if (id.isString() && n.isNumber()) charged_[id.string()] = n.number();
        });
    }
    // A bare product identifier is a pending purchase recorded before they had identifiers.
    if (const auto pending = d->table("pending")) {
        for (const auto& p : pending->items()) {
            if (p.isString()) {
                pending_.push_back({p.string(), {}});
            } else if (const auto entry = p.tableOr(nullptr);
                       entry && !entry->string("productIdentifier").empty()) {
                pending_.push_back({entry->string("productIdentifier"), entry->string("identifier")});
            }
        }
    }
    savedLaunch_ = d->number("launch");
}

bool Store::save() {
    if (file_.empty()) return true;
    auto owned = mv::table(), bought = mv::table(), unfinished = mv::table(), charged = mv::table(),
         pending = mv::table();
    for (const auto& id : owned_)
        owned->append(id);
    for (const auto& p : pending_) {
        if (p.identifier.empty()) {
            pending->append(p.productIdentifier);
        } else {
            pending->append(
                mv::record({{"productIdentifier", p.productIdentifier}, {"identifier", p.identifier}}));
        }
    }
    for (const auto& [id, t] : bought_)
        bought->set(id, t.toTable());
    // Only purchases come again after a restart; other answers are this launch's.
    for (const auto& [id, t] : unfinished_)
        if (t.state == "purchased") unfinished->append(t.toTable());
    for (const auto& [id, n] : charged_)
        charged->set(id, n);
    const double launch = launch_ ? launch_ : savedLaunch_;
    // The record as it was stays as the last good copy; a damaged one is never kept as good.
    if (recordOf(files::read(file_))) (void)files::keepCopy(file_, file_ + "-good");
    return files::writeAtomically(file_, mv::json::encode(mv::record({{"owned", owned},
                                                                      {"bought", bought},
                                                                      {"unfinished", unfinished},
                                                                      {"charged", charged},
                                                                      {"pending", pending},
                                                                      {"launch", launch}})))
        .ok();
}

double Store::charged(const std::string& productIdentifier) const {
    const auto it = charged_.find(productIdentifier);
    return it == charged_.end() ? 0 : it->second;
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
    // A real store's queue: what the program has not confirmed yet comes again.
    std::set<std::string> again;
    for (const auto& [id, t] : unfinished_) {
        if (t.state != "purchased") continue;
        again.insert(id);
        deliver(t);
    }
    for (const auto& [product, t] : bought_)
        if (isConsumable(product) && !again.count(t.identifier)) deliver(t);
    if (std::exchange(answerAtInit_, false)) answerPending();
}

std::string Store::newIdentifier() {
    if (launch_ == 0) {
        // Past every number saved and every earlier moment: a record put back from an older one (or
        // restored from its copy) cannot make a launch give an earlier launch's identifiers.
        // Microseconds stay below the limit until the 23rd century.
        launch_ = std::max(savedLaunch_ + 1, std::floor(now_() * 1e6));
        save();  // the next launch must not give the same identifiers
    }
    return "desktop-" + std::to_string(static_cast<long long>(launch_)) + "-" +
           std::to_string(nextTransaction_++);
}

void Store::deliver(StoreTransaction t) {
    if (t.identifier.empty()) t.identifier = newIdentifier();
    unfinished_[t.identifier] = t;
    answers_.push_back([this, t = std::move(t)] {
        auto event = makeEvent("storeTransaction");
        event->set("transaction", t.toTable());
        if (listener_) listener_(event);
    });
}

void Store::setAnswerer(Answerer answerer) {
    answerer_ = std::move(answerer);
    // Before `init` there is no one to tell the answers to (and no purchase can be made yet).
    if (!isActive()) {
        answerAtInit_ = answerAtInit_ || !pending_.empty();
        return;
    }
    answerPending();
}

void Store::answerPending() {
    const std::vector<PendingPurchase> waiting = pending_;
    for (const auto& p : waiting)
        purchaseOne(p.productIdentifier, &p);
}

void Store::holdListings(bool hold) {
    holdListings_ = hold;
    if (hold) return;
    while (!heldListings_.empty()) {
        answers_.push_back(std::move(heldListings_.front()));
        heldListings_.pop_front();
    }
}

void Store::loadProducts(const std::vector<std::string>& productIdentifiers, Listener listener) {
    auto& queue = holdListings_ ? heldListings_ : answers_;
    queue.push_back([this, ids = productIdentifiers, listener = std::move(listener)] {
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
    for (const auto& id : productIdentifiers)
        purchaseOne(id);
}

void Store::purchaseOne(const std::string& id, const PendingPurchase* answering) {
    // An answer to a pending purchase takes it off the queue in the same write that records the
    // answer; an answer that cannot be written leaves it pending (answered by a later answerer), so
    // no launch can answer it twice.
    const bool wasPending = answering != nullptr;
    std::size_t queued = 0;
    auto leaveQueue = [&] {
        const auto it = std::find(pending_.begin(), pending_.end(), *answering);
        queued = static_cast<std::size_t>(it - pending_.begin());
        if (it != pending_.end()) pending_.erase(it);
    };
    auto backInQueue = [&] {
        pending_.insert(pending_.begin() + static_cast<std::ptrdiff_t>(queued), *answering);
    };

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
        if (o.state == "pending") {
            if (wasPending) return;  // still waiting, as recorded
            // Its identifier is saved with it, so an answer from any record of it is this transaction.
            const PendingPurchase recorded{id, newIdentifier()};
            pending_.push_back(recorded);
            if (save()) return;
            pending_.pop_back();
            deliver({.state = "failed",
                     .productIdentifier = id,
                     .identifier = recorded.identifier,
                     .errorString = "The store could not record the purchase.",
                     .isError = true});
            return;
        }
        t.state = o.state;
        t.errorType = o.errorType;
        t.errorString = o.errorString;
        t.isError = o.state != "purchased";
        if (o.state == "purchased") {
            t.identifier =
                wasPending && !answering->identifier.empty() ? answering->identifier : newIdentifier();
            owned_.insert(id);
            bought_[id] = t;
            unfinished_[t.identifier] = t;
            charged_[id] += 1;
            if (wasPending) leaveQueue();
            if (!save()) {
                // Not recorded, not charged.
                owned_.erase(id);
                bought_.erase(id);
                unfinished_.erase(t.identifier);
                charged_[id] -= 1;
                if (wasPending) {
                    backInQueue();
                    return;
                }
                t = StoreTransaction{.state = "failed",
                                     .productIdentifier = id,
                                     .identifier = t.identifier,
                                     .errorString = "The store could not record the purchase.",
                                     .isError = true};
            }
            deliver(std::move(t));
            return;
        }
    }
    if (wasPending) {
        leaveQueue();
        if (!save()) {
            backInQueue();
            return;
        }
    }
    deliver(std::move(t));
}

void Store::restore() {
    for (const auto& id : owned_)
        if (!isConsumable(id)) deliver({.state = "restored", .productIdentifier = id});
}

void Store::queryPurchases(Listener listener) {
    answers_.push_back([this, listener = std::move(listener)] {
        std::set<std::string> held;
        for (const auto& [id, t] : unfinished_)
            if (t.state == "purchased") held.insert(id);
        for (const auto& [product, t] : bought_)
            if (isConsumable(product) && !t.identifier.empty()) held.insert(t.identifier);
        auto list = mv::table();
        for (const auto& id : held)
            list->append(id);
        auto event = makeEvent("purchaseList");
        event->set("transactions", list);
        if (listener) listener(event);
    });
}

bool Store::finishTransaction(const StoreTransaction& transaction) {
    const auto it = unfinished_.find(transaction.identifier);
    if (it == unfinished_.end()) return true;
    const StoreTransaction finished = it->second;
    unfinished_.erase(it);
    if (finished.state != "purchased" || save()) return true;
    unfinished_[finished.identifier] = finished;
    return false;
}

bool Store::finishTransaction(const mv::TablePtr& transaction) {
    return !transaction || finishTransaction(transactionFrom(transaction));
}

void Store::consumePurchase(const std::vector<std::string>& productIdentifiers) {
    for (const auto& id : productIdentifiers) {
        StoreTransaction t{.state = "consumed", .productIdentifier = id};
        if (!owned_.count(id)) {
            t.isError = true;
            t.errorString = "Item not owned.";
            deliver(std::move(t));
            continue;
        }
        const StoreTransaction purchase = bought_[id];
        const bool wasUnfinished = unfinished_.erase(purchase.identifier) > 0;
        owned_.erase(id);
        bought_.erase(id);
        if (!save()) {
            owned_.insert(id);
            bought_[id] = purchase;
            if (wasUnfinished) unfinished_[purchase.identifier] = purchase;
            t.isError = true;
            t.errorString = "The store could not record the consumption.";
        }
        deliver(std::move(t));
    }
}

void Store::poll() {
    // Only what was asked before this poll: answers queued by the listeners wait for the next one.
    runQueued(answers_);
}

std::vector<std::string> Store::unfinishedTransactions() const {
    std::vector<std::string> ids;
    for (const auto& [id, t] : unfinished_)
        ids.push_back(id);
    return ids;
}

}  // namespace platform
