#pragma once
// The desktop's in-app store: the protocol the program's store adapters call (start with a
// transaction listener, listings, purchase, restore, finish, consume), answering on a later poll()
// as a real store answers asynchronously. It sells every product unless a test or the input script
// chooses another outcome.

#include "platform/core/Value.h"

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform {

struct StoreProduct {
    std::string productIdentifier;
    std::string title;
    std::string description;
    double price = 0.99;
    std::string localizedPrice = "$0.99";
    bool consumable = true;

    mv::TablePtr toTable() const;  // {productIdentifier, title, description, price, localizedPrice}
};

struct StoreTransaction {
    std::string state;  // "purchased", "restored", "failed", "cancelled", "consumed"
    std::string productIdentifier;
    std::string identifier;  // the store's id of this transaction
    double errorType = 0;
    std::string errorString;
    bool isError = false;

    mv::TablePtr toTable() const;  // the fields above, by name
};

// What a purchase request ends in.
struct PurchaseOutcome {
    std::string state = "purchased";  // or "failed", "cancelled"
    double errorType = 0;
    std::string errorString;
};

class Store {
public:
    // With a file, what the player owns survives to later launches, as a store account does
    // (a restore then finds it); without one it lasts for this run.
    explicit Store(std::string file = {});

    // Store events are records: {name = "storeTransaction", transaction = {...}} for the transaction
    // listener, {name = "productList", products = {...}, invalidProducts = {...}} for listings.
    using Listener = std::function<void(const mv::TablePtr& event)>;
    using Answerer = std::function<PurchaseOutcome(const std::string& productIdentifier)>;

    // The billing error the program knows for buying again what is owned and not yet consumed.
    static constexpr double kAlreadyOwned = 7;

    // The products the store lists. Without a catalogue every asked identifier is listed under a
    // made-up title; with one, identifiers outside it come back as invalid.
    void setCatalogue(std::vector<StoreProduct> products);
    // Chooses how purchases end (default: every one is bought).
    void setAnswerer(Answerer answerer) { answerer_ = std::move(answerer); }
    void setCanMakePurchases(bool can) { canMakePurchases_ = can; }

    // The protocol.
    void init(Listener transactionListener);
    bool isActive() const { return static_cast<bool>(listener_); }
    bool canMakePurchases() const { return canMakePurchases_ && isActive(); }
    void loadProducts(const std::vector<std::string>& productIdentifiers, Listener listener);
    void purchase(const std::vector<std::string>& productIdentifiers);
    // Delivers a "restored" transaction for every non-consumable bought so far.
    void restore();
    void finishTransaction(const StoreTransaction& transaction);
    void finishTransaction(const mv::TablePtr& transaction);
    // Uses up bought consumables so they can be bought again: a "consumed" transaction each
    // (an error when the product is not owned).
    void consumePurchase(const std::vector<std::string>& productIdentifiers);

    // The per-frame step: delivers the answers of earlier requests, in request order. Requests made
    // by a listener here are answered on the next poll.
    void poll();

    // What the store holds: bought and not consumed, and transactions not yet finished.
    bool owns(const std::string& productIdentifier) const { return owned_.count(productIdentifier) > 0; }
    std::vector<std::string> unfinishedTransactions() const;

private:
    const StoreProduct* find(const std::string& id) const;
    bool isConsumable(const std::string& id) const;
    void deliver(StoreTransaction t);
    void save() const;

    std::string file_;
    std::vector<StoreProduct> catalogue_;
    Answerer answerer_;
    bool canMakePurchases_ = true;
    Listener listener_;
    std::set<std::string> owned_;
    std::set<std::string> unfinished_;
    std::deque<std::function<void()>> answers_;
    int nextTransaction_ = 1;
};

}  // namespace platform
