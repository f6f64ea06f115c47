#pragma once
// The desktop's in-app store: the protocol the program's store adapters call (start with a
// transaction listener, listings, purchase, restore, finish, consume), answering on a later poll()
// as a real store answers asynchronously. It sells every product unless a test or the input script
// chooses another outcome.
//
// Like a real store it keeps its queue across launches: every `init` delivers again each purchase
// not yet finished and each bought consumable not yet consumed, under its original transaction
// identifier. Identifiers are unique across launches, also after the account file was put back from
// an older moment: a launch's number lies past every earlier microsecond of the store's clock. A
// purchase is charged only once the store has recorded it; one it cannot record fails. A purchase
// left pending is recorded too and waits, also over restarts, until an answerer chosen later answers
// it, in whichever launch that comes. It gets its identifier when it is recorded, and its purchase is
// delivered under it: an answer repeated from an account file put back from an older moment reaches
// the program as the transaction it already had, not as a new one.

#include "platform/core/Value.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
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
    std::string state = "purchased";  // or "failed", "cancelled"; "pending": no answer yet
    double errorType = 0;
    std::string errorString;
};

class Store {
public:
    // With a file, what the player owns survives to later launches, as a store account does
    // (a restore then finds it); without one it lasts for this run. `now` answers the time in seconds
    // since the epoch (the system's when none is given), so that runs on a chosen clock repeat.
    explicit Store(std::string file = {}, std::function<double()> now = {});

    // Store events are records: {name = "storeTransaction", transaction = {...}} for the transaction
    // listener, {name = "productList", products = {...}, invalidProducts = {...}} for listings.
    using Listener = std::function<void(const mv::TablePtr& event)>;
    using Answerer = std::function<PurchaseOutcome(const std::string& productIdentifier)>;

    // The billing error the program knows for buying again what is owned and not yet consumed.
    static constexpr double kAlreadyOwned = 7;

    // The products the store lists. Without a catalogue every asked identifier is listed under a
    // made-up title; with one, identifiers outside it come back as invalid.
    void setCatalogue(std::vector<StoreProduct> products);
    // Chooses how purchases end (default: every one is bought). Purchases left pending by an
    // earlier answerer, in this launch or a previous one, are answered by the new one too: at once
    // when the store is started, else when `init` starts it.
    void setAnswerer(Answerer answerer);
    // While held, listing requests get no answer; releasing answers them on the next poll.
    void holdListings(bool hold);
    void setCanMakePurchases(bool can) { canMakePurchases_ = can; }

    // The protocol.
    void init(Listener transactionListener);
    bool isActive() const { return static_cast<bool>(listener_); }
    bool canMakePurchases() const { return canMakePurchases_ && isActive(); }
    void loadProducts(const std::vector<std::string>& productIdentifiers, Listener listener);
    void purchase(const std::vector<std::string>& productIdentifiers);
    // Delivers a "restored" transaction for every non-consumable bought so far.
    void restore();
    // Answers, after everything asked before it (so after the queue `init` delivers again), with
    // {name = "purchaseList", transactions = {identifier, ...}}: the transactions the store still
    // holds then, the only ones it can ever deliver again (unfinished, or bought and not consumed).
    void queryPurchases(Listener listener);
    // False when the finish could not be recorded: the transaction stays unfinished, here as on the
    // disk, and comes again at the next launch.
    bool finishTransaction(const StoreTransaction& transaction);
    bool finishTransaction(const mv::TablePtr& transaction);
    // Uses up bought consumables so they can be bought again: a "consumed" transaction each
    // (an error when the product is not owned).
    void consumePurchase(const std::vector<std::string>& productIdentifiers);

    // The per-frame step: delivers the answers of earlier requests, in request order. Requests made
    // by a listener here are answered on the next poll.
    void poll();

    // What the store holds: bought and not consumed, and transactions not yet finished.
    bool owns(const std::string& productIdentifier) const { return owned_.count(productIdentifier) > 0; }
    std::vector<std::string> unfinishedTransactions() const;
    std::size_t pendingPurchases() const { return pending_.size(); }
    // How many times the product was charged, over every launch.
    double charged(const std::string& productIdentifier) const;

    // The account file is kept as it was before each save under its name + "-good". One found damaged
    // (not JSON, without the fields every save writes, a launch number no launch gives; or lost while
    // that copy lay beside it) is kept aside under "-damaged-N" and the copy taken; with no usable
    // copy the account starts again, written at once so that the loss is told only once.
    struct RecordRestoration {
        bool restored = false;
        double copyTime = 0;  // seconds since the epoch
    };
    // What this launch, or an earlier one whose restoration was never passed on, found of a damaged
    // account file; nothing when it was sound or never made. The restoration is kept on the disk
    // (name + "-restored") from before the restored record is written until `restorationNoted`.
    const std::optional<RecordRestoration>& recordRestoration() const { return restoration_; }
    // The restoration has reached whoever tells the player: its note on the disk goes.
    void restorationNoted();

private:
    void noteOnDisk(const RecordRestoration& r);
    const StoreProduct* find(const std::string& id) const;
    bool isConsumable(const std::string& id) const;
    // Queues the transaction for the listener, under a new identifier unless it has one.
    void deliver(StoreTransaction t);
    std::string newIdentifier();
    struct PendingPurchase {
        std::string productIdentifier;
        std::string identifier;  // given when it was recorded; none in records written before
        bool operator==(const PendingPurchase&) const = default;
    };
    // `answering`: the pending purchase this request answers.
    void purchaseOne(const std::string& id, const PendingPurchase* answering = nullptr);
    void answerPending();
    // Whether the account file now holds what the store holds (true without a file).
    bool save();

    // The account file's record; nothing when it is missing or damaged, which is then kept aside and
    // replaced by a complete side file or the last good copy.
    mv::TablePtr readRecord();

    std::string file_;
    std::function<double()> now_;
    std::optional<RecordRestoration> restoration_;
    std::vector<StoreProduct> catalogue_;
    Answerer answerer_;
    bool canMakePurchases_ = true;
    Listener listener_;
    std::set<std::string> owned_;
    std::map<std::string, StoreTransaction> bought_;      // product -> its purchase, while owned
    std::map<std::string, StoreTransaction> unfinished_;  // identifier -> transaction
    std::map<std::string, double> charged_;
    std::vector<PendingPurchase> pending_;  // purchases waiting for an answer, oldest first
    bool answerAtInit_ = false;             // an answerer came before the store was started
    bool holdListings_ = false;
    std::deque<std::function<void()>> heldListings_;
    std::deque<std::function<void()>> answers_;
    double savedLaunch_ = 0, launch_ = 0;  // launch_: 0 until this launch gave an identifier
    int nextTransaction_ = 1;
};

}  // namespace platform
