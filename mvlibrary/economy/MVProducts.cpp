/*
 * Moves credits and purchase counts together and answers questions about products from the
 * catalogue, the counts and the credit balances. A change made through settle or grantAgain
 * follows one path: copy the balances and counts, alter the copies, write them jointly to disk,
 * and adopt them in memory once the disk holds them. Buying, selling and refunding differ in the
 * signs and the count field they hand to settle. The constructor repairs the loaded counts first,
 * so the other methods can rely on a non-null table with numeric fields. Catalogue lookups also
 * attach closures to the record, and these call back into this object.
 */
#include "mvlibrary/economy/MVProducts.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/store/MVSaveOnExit.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"

#include <utility>

namespace mvlibrary {

namespace {

// These strings are keys inside each product's entry in the saved document, so renaming one would
// leave the counts already on disk unread.
constexpr const char* kPurchaseCount = "purchaseCount";
constexpr const char* kSellingCount = "sellingCount";

// Calls `f(name, quantity)` for every entry of a credit list.
template <class F>
void eachCredit(const mv::TablePtr& list, F&& f) {
    // A product may leave out any of its lists, and a null list counts as one with no credits.
    if (!list) return;
    for (const mv::Value& entry : list->items()) {
        const mv::TablePtr e = entry.tableOr(nullptr);
        if (e) f(e->string("name"), e->number("quantity"));
    }
}

// Zero is returned both for a missing entry and for a quantity of 0, so `found` tells the two
// apart. With duplicate names the first entry wins: coins 5 followed by coins 7 gives 5, while
// eachCredit visits both.
double firstOfName(const mv::TablePtr& list, const std::string& name, bool& found) {
    found = false;
    if (!list) return 0;
    for (const mv::Value& entry : list->items()) {
        const mv::TablePtr e = entry.tableOr(nullptr);
        if (e && e->string("name") == name) {
            found = true;
            return e->number("quantity");
        }
    }
    return 0;
}

// Moves every credit of one of the product's lists by `sign` times its quantity.
void moveCredits(const mv::TablePtr& balances, const mv::TablePtr& product, const char* list, double sign) {
    // Without this return a sign of 0 would fall to "removeCredits" below and move each credit by
    // nothing.
    if (sign == 0) return;
    // The sign decides the label as well as the direction: quantity 50 with sign -1 passes -50 and
    // "removeCredits".
    const char* operation = sign > 0 ? "addCredits" : "removeCredits";
    eachCredit(product->table(list), [&](const std::string& name, double quantity) {
        MVCredits::move(balances, name, sign * quantity, operation);
    });
}

// Adds one to a count of the product in `counts`, a copy whose entries are shared with the original.
void countOne(const mv::TablePtr& counts, const mv::TablePtr& product, const char* field) {
    // The entry is copied before it is changed, because writing into the shared one would raise
    // the live count even if the save then failed. The copy also carries the other field over:
    // purchaseCount 2 and sellingCount 1 become 3 and 1 after one more purchase.
    const mv::Value name = product->get("name");
    const mv::TablePtr old = counts->table(name);
    const mv::TablePtr entry = old ? table::shallowcopy(old) : mv::table();
    entry->set(field, entry->number(field) + 1);
    counts->set(name, mv::Value(entry));
}

}  // namespace

// A null catalogue is accepted here: the lookups check for it when called, hasNonConsumableIAP
// answers false, and addNewProduct creates one.
MVProducts::MVProducts(MVTableToFilePtr file, MVCreditsPtr credits, mv::TablePtr catalogue,
                       MVTableToFile::Report report)
    : file_(std::move(file)), credits_(std::move(credits)), catalogue_(std::move(catalogue)),
      report_(std::move(report)) {
    mv::check(file_ != nullptr, "ERROR : MVProducts : no JSON file store");
    mv::check(credits_ != nullptr, "ERROR : MVProducts : no credits");
    // Written empty until the first purchase; counts are never taken out again.
    const mv::Value saved =
        file_->readRecord(std::string(kFileName), platform::Folder::Documents, std::nullopt, nullptr,
                          MVTableToFile::Empty::DamageAfterEntries);
    // Anything but a table becomes an empty one, so counts_ is never null and the methods below
    // use it without a check.
    counts_ = saved.isTable() ? saved.table() : mv::table();
    bool damaged = false;
    for (const mv::Value& name : counts_->keys()) {
        const mv::TablePtr entry = counts_->get(name).tableOr(nullptr);
        bool usable = entry != nullptr;
        if (entry) {
            // An absent field is fine, since a product may have been bought but never sold. A
            // field of another type, such as the string "3", condemns the whole entry, the other
            // count included.
            for (const char* field : {kPurchaseCount, kSellingCount}) {
                const mv::Value v = entry->get(field);
                if (!v.isNil() && !v.isNumber()) usable = false;
            }
        }
        if (usable) continue;
        // `damaged` is still false only at the first bad entry, so three bad entries give one
        // report and one copy of the file, yet all three are cleared.
        if (!damaged && report_) {
            report_("MVProducts: the counts of '" + name.toString() + "' in '" + std::string(kFileName) +
                    "' are not numbers; they start again from 0.");
        }
        // The repair changes memory alone, so the file is still as it was read. The copy has to be
        // taken now, before a later save replaces it.
        if (!damaged) file_->keepCopyAside(std::string(kFileName));
        damaged = true;
        counts_->set(name, mv::Value());
    }
}

std::shared_ptr<MVProducts> MVProducts::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVProducts").as<MVProducts>();
}

// The catalogue is keyed by name, and the stamped field is what counts and completions are later
// looked up by. A record that skipped this step could miss both.
mv::TablePtr MVProducts::getProduct(const std::string& name) {
    mv::check(catalogue_ != nullptr, "ERROR : MVProduct : getProduct - MVProductsConfig not found!");
    const mv::TablePtr product = catalogue_->table(name);
    if (!product) return nullptr;
    product->set("name", name);
    addProductFunctions(product);
    return product;
}

// The walk cannot stop early, so `found.empty()` keeps the first match when two records share an
// id. Only the name is kept, and getProduct then prepares the record as it does for a lookup by
// name.
mv::TablePtr MVProducts::getProductForId(const std::string& productId) {
    mv::check(catalogue_ != nullptr, "ERROR : MVProduct : getProduct - MVProductsConfig not found!");
    std::string found;
    catalogue_->forEach([&](const mv::Value& name, const mv::Value& record) {
        const mv::TablePtr p = record.tableOr(nullptr);
        if (found.empty() && p && p->get("productId").isString() && p->string("productId") == productId)
            found = name.toString();
    });
    return found.empty() ? nullptr : getProduct(found);
}

// Records without a string productId are passed over, and an id used by two records is listed
// twice.
std::vector<std::string> MVProducts::getIAPProductsList() const {
    mv::check(catalogue_ != nullptr, "ERROR : MVProduct : getIAPProductsList - MVProductsConfig not found!");
    std::vector<std::string> ids;
    catalogue_->forEach([&](const mv::Value&, const mv::Value& record) {
        const mv::TablePtr p = record.tableOr(nullptr);
        if (p && p->get("productId").isString()) ids.push_back(p->string("productId"));
    });
    return ids;
}

bool MVProducts::hasNonConsumableIAP() const {
    bool any = false;
    // Here a missing catalogue simply means no such product, unlike in the lookups, which treat it
    // as an error.
    if (!catalogue_) return false;
    catalogue_->forEach([&](const mv::Value&, const mv::Value& record) {
        const mv::TablePtr p = record.tableOr(nullptr);
        if (p && productIsIAP(p) && !p->boolean("consumable")) any = true;
    });
    return any;
}

// A record of the same name is replaced. Nothing is written to disk, so the addition lasts as long
// as this catalogue table.
void MVProducts::addNewProduct(const mv::TablePtr& product) {
    if (!catalogue_) catalogue_ = mv::table();
    catalogue_->set(product->get("name"), mv::Value(product));
}

// This needs the object to be owned by a shared_ptr already, because shared_from_this throws
// otherwise; it therefore cannot be called from the constructor.
void MVProducts::addProductFunctions(const mv::TablePtr& product) {
    // The operations hold the module weakly: a record kept somewhere keeps no module alive.
    std::weak_ptr<MVProducts> weak = std::static_pointer_cast<MVProducts>(shared_from_this());
    // The record comes in as the first argument instead of being captured, since a record holding
    // a function that holds the record would never be freed. If the module is gone or the argument
    // is not a table, the answer is nil and the body does not run.
    auto op = [&](const char* name, auto body) {
        product->set(name, mv::Value([weak, body](mv::Args a) -> mv::Value {
                         const auto self = weak.lock();
                         const mv::TablePtr p = mv::arg(a, 0).tableOr(nullptr);
                         if (!self || !p) return {};
                         return body(*self, p, a);
                     }));
    };
    using A = mv::Args;
    op("getPurchaseCount",
       [](MVProducts& m, const mv::TablePtr& p, A) { return mv::Value(m.getPurchaseCount(p)); });
    op("resetPurchaseCount",
       [](MVProducts& m, const mv::TablePtr& p, A) { return mv::Value(m.resetPurchaseCount(p)); });
    op("alreadyBoughtProduct",
       [](MVProducts& m, const mv::TablePtr& p, A) { return mv::Value(m.alreadyBoughtProduct(p)); });
    op("hasEnoughChargedCredits",
       [](MVProducts& m, const mv::TablePtr& p, A) { return mv::Value(m.hasEnoughChargedCredits(p)); });
    op("hasPurchasedCredits",
       [](MVProducts& m, const mv::TablePtr& p, A) { return mv::Value(m.hasPurchasedCredits(p)); });
    op("hasExtraCredits",
       [](MVProducts& m, const mv::TablePtr& p, A) { return mv::Value(m.hasExtraCredits(p)); });
    op("canBuyProductWithCredits",
       [](MVProducts& m, const mv::TablePtr& p, A) { return mv::Value(m.canBuyProductWithCredits(p)); });
    op("productIsCreditPurchaseable",
       [](MVProducts& m, const mv::TablePtr& p, A) { return mv::Value(m.productIsCreditPurchaseable(p)); });
    op("productIsIAP", [](MVProducts& m, const mv::TablePtr& p, A) { return mv::Value(m.productIsIAP(p)); });
    // The credit name follows the product, at index 1, and a name that is not a string becomes "".
    // The result is already a Value, either a quantity or false, so it is passed on unwrapped.
    op("quantityChargeCredit", [](MVProducts& m, const mv::TablePtr& p, A a) {
        return m.quantityChargeCredit(p, mv::arg(a, 1).stringOr(""));
    });
    op("purchasedCreditsOfType", [](MVProducts& m, const mv::TablePtr& p, A a) {
        return mv::Value(m.purchasedCreditsOfType(p, mv::arg(a, 1).stringOr("")));
    });
    op("chargedCreditsOfType", [](MVProducts& m, const mv::TablePtr& p, A a) {
        return mv::Value(m.chargedCreditsOfType(p, mv::arg(a, 1).stringOr("")));
    });
}

// For a product that charges 100 coins, grants 1 sword and adds 5 gems, a purchase (-1, 1, 1)
// gives coins -100, sword +1, gems +5. A sale (1, -1, 0) gives coins +100, sword -1 and leaves the
// gems. A purchase from the store passes 0 for the charge, so the coins stay as they are.
bool MVProducts::settle(const mv::TablePtr& product, double chargeSign, double purchaseSign, double extraSign,
                        const char* countField, const std::vector<MVTableToFile::Document>& alongside,
                        const Completion& completion) {
    const mv::TablePtr balances = credits_->copyOfBalances();
    moveCredits(balances, product, "chargeCredits", chargeSign);
    moveCredits(balances, product, "purchaseCredits", purchaseSign);
    moveCredits(balances, product, "extraCredits", extraSign);
    // A shallow copy is enough because countOne replaces the product's entry rather than editing
    // it.
    const mv::TablePtr counts = table::shallowcopy(counts_);
    countOne(counts, product, countField);
    const mv::Value name = product->get("name");

    std::vector<MVTableToFile::Document> documents = {
        {mv::Value(balances), std::string(MVCredits::kFileName)},
        {mv::Value(counts), std::string(kFileName)}};
    documents.insert(documents.end(), alongside.begin(), alongside.end());
    // Nothing has been adopted yet, so a failed write needs no undoing in memory: the copies are
    // just dropped.
    if (!file_->writeJoint(documents)) return false;
    // The completion runs after the disk has the new state but before memory does, so a completion
    // that asks for balances or counts still sees the values from before the purchase.
    if (completion && !completion()) {
        // The memory still holds what the documents held before.
        const std::vector<MVTableToFile::Document> before = {
            {mv::Value(credits_->copyOfBalances()), std::string(MVCredits::kFileName)},
            {mv::Value(counts_), std::string(kFileName)}};
        // A successful write back leaves disk and memory both at the old state, and the purchase
        // is refused.
        if (file_->writeJoint(before)) return false;
        if (report_) {
            report_("MVProducts: the purchase of '" + name.toString() +
                    "' could not be completed nor taken back; it stays counted and is completed later.");
        }
        // The disk could not be put back, so memory takes the purchased state as well. Otherwise
        // the next save would lay the old balances or counts over a purchase that is already
        // stored.
        credits_->adopt(balances);
        counts_ = counts;
        return false;
    }
    credits_->adopt(balances);
    counts_ = counts;
    return true;
}

void MVProducts::setCompletion(const std::string& productName, Completion completion) {
    // There is one completion per product name, and setting another replaces it.
    if (completion) {
        completions_[productName] = std::move(completion);
    } else {
        completions_.erase(productName);
    }
}

bool MVProducts::buyProduct(const mv::TablePtr& product, bool fromIAP) {
    // A product without a completion gets an empty function, which settle skips. The stored
    // function is copied into the call, so a completion may replace or remove its own entry while
    // it runs.
    const auto it = completions_.find(product->string("name"));
    return settle(product, fromIAP ? 0 : -1, 1, 1, kPurchaseCount, {},
                  it == completions_.end() ? Completion() : it->second);
}

bool MVProducts::buyProductWith(const mv::TablePtr& product, bool fromIAP,
                                const std::vector<MVTableToFile::Document>& alongside) {
    return settle(product, fromIAP ? 0 : -1, 1, 1, kPurchaseCount, alongside);
}

bool MVProducts::grantAgain(const std::vector<Regrant>& grants,
                            const std::vector<MVTableToFile::Document>& alongside) {
    // All grants pile up on one pair of copies. Two grants of a product worth 100 coins, each with
    // both flags set, add 200 coins and 2 to its purchase count in a single write.
    const mv::TablePtr balances = credits_->copyOfBalances();
    const mv::TablePtr counts = table::shallowcopy(counts_);
    bool credited = false, counted = false;
    for (const Regrant& grant : grants) {
        if (grant.credits) {
            moveCredits(balances, grant.product, "purchaseCredits", 1);
            moveCredits(balances, grant.product, "extraCredits", 1);
            credited = true;
        }
        if (grant.count) {
            countOne(counts, grant.product, kPurchaseCount);
            counted = true;
        }
    }
    // A document written again unchanged would only lose its last good copy.
    std::vector<MVTableToFile::Document> documents;
    if (credited) documents.push_back({mv::Value(balances), std::string(MVCredits::kFileName)});
    if (counted) documents.push_back({mv::Value(counts), std::string(kFileName)});
    documents.insert(documents.end(), alongside.begin(), alongside.end());
    // When no grant sets a flag, only the `alongside` documents are written and memory stays
    // untouched.
    if (!file_->writeJoint(documents)) return false;
    if (credited) credits_->adopt(balances);
    if (counted) counts_ = counts;
    return true;
}

// The extra credits stay with the player. The purchase count is not lowered either; a sale raises
// its own count.
bool MVProducts::sellProduct(const mv::TablePtr& product) {
    return settle(product, 1, -1, 0, kSellingCount);
}

// A refund is added to the same count as a sale, so the stored numbers do not tell the two apart.
bool MVProducts::refundProduct(const mv::TablePtr& product) {
    return settle(product, 1, -1, -1, kSellingCount);
}

// This goes straight to the credits module, one call per credit, and touches no count. It is not
// part of the joint write that settle makes.
void MVProducts::purchaseCreditsForProduct(const mv::TablePtr& product) {
    for (const char* list : {"purchaseCredits", "extraCredits"}) {
        eachCredit(product->table(list),
                   [&](const std::string& name, double q) { credits_->addCredits(name, q); });
    }
}

void MVProducts::chargeCreditsForProduct(const mv::TablePtr& product) {
    eachCredit(product->table("chargeCredits"),
               [&](const std::string& name, double q) { credits_->removeCredits(name, q); });
}

// A product with no entry yet has a count of 0, and asking does not create one.
double MVProducts::getPurchaseCount(const mv::TablePtr& product) const {
    const mv::TablePtr entry = counts_->table(product->get("name"));
    return entry ? entry->number(kPurchaseCount) : 0;
}

double MVProducts::getSellingCount(const mv::TablePtr& product) const {
    const mv::TablePtr entry = counts_->table(product->get("name"));
    return entry ? entry->number(kSellingCount) : 0;
}

// The selling count survives because the old entry is copied first. A product that was never
// bought gains an entry holding 0. Memory changes only after the write has succeeded.
bool MVProducts::resetPurchaseCount(const mv::TablePtr& product) {
    const mv::Value name = product->get("name");
    const mv::TablePtr old = counts_->table(name);
    const mv::TablePtr entry = old ? table::shallowcopy(old) : mv::table();
    entry->set(kPurchaseCount, 0);
    const mv::TablePtr counts = table::shallowcopy(counts_);
    counts->set(name, mv::Value(entry));
    if (!file_->write(mv::Value(counts), std::string(kFileName))) return false;
    counts_ = counts;
    return true;
}

bool MVProducts::alreadyBoughtProduct(const mv::TablePtr& product) const {
    const mv::TablePtr granted = product->table("purchaseCredits");
    // With no credits to look at, the purchase count is the only evidence.
    if (!granted || granted->length() == 0) return getPurchaseCount(product) > 0;
    // A product that grants a credit of its own name keeps that credit as its marker: the marker
    // alone says whether it was obtained, however the other balances move afterwards.
    const std::string own = product->string("name");
    bool marker = false;
    // Only the flag matters here; the quantity returned is ignored.
    firstOfName(granted, own, marker);
    // The test for an empty name keeps a nameless product from matching a nameless credit entry.
    if (marker && !own.empty()) return credits_->getCredits(own) != 0;
    // Without a marker each granted balance must be non-zero, however small: a pack of 100 coins
    // still counts as bought with 3 coins left, but not with 0.
    bool all = true;
    eachCredit(granted,
               [&](const std::string& name, double) { all = all && credits_->getCredits(name) != 0; });
    return all;
}

// The comparison includes equality, so 100 coins meet a price of 100. An empty or null list
// passes, which leaves the callers to decide what a missing list means.
bool MVProducts::allAtLeast(const mv::TablePtr& list) const {
    bool all = true;
    eachCredit(list,
               [&](const std::string& name, double q) { all = all && credits_->getCredits(name) >= q; });
    return all;
}

bool MVProducts::hasEnoughChargedCredits(const mv::TablePtr& product) const {
    const mv::TablePtr list = product->table("chargeCredits");
    // A missing charge list means the product has no price in credits, so the answer is false,
    // while an empty list is a price of nothing and passes. The two checks below treat a missing
    // list the other way, as nothing left to have.
    return list != nullptr && allAtLeast(list);
}

bool MVProducts::hasPurchasedCredits(const mv::TablePtr& product) const {
    const mv::TablePtr list = product->table("purchaseCredits");
    return list == nullptr || allAtLeast(list);
}

bool MVProducts::hasExtraCredits(const mv::TablePtr& product) const {
    const mv::TablePtr list = product->table("extraCredits");
    return list == nullptr || allAtLeast(list);
}

bool MVProducts::canBuyProductWithCredits(const mv::TablePtr& product) const {
    // A consumable may be bought again and again, so only the price matters; other products are
    // refused once obtained.
    if (product->boolean("consumable")) return hasEnoughChargedCredits(product);
    return !alreadyBoughtProduct(product) && hasEnoughChargedCredits(product);
}

bool MVProducts::productIsCreditPurchaseable(const mv::TablePtr& product) const {
    // The list only has to be present; an empty one counts too.
    return product->table("chargeCredits") != nullptr;
}

bool MVProducts::productIsIAP(const mv::TablePtr& product) const {
    return product->get("productId").isString();
}

mv::Value MVProducts::quantityChargeCredit(const mv::TablePtr& product, const std::string& creditName) const {
    const mv::TablePtr list = product->table("chargeCredits");
    if (!list) return false;
    for (const mv::Value& entry : list->items()) {
        const mv::TablePtr e = entry.tableOr(nullptr);
        if (!e) continue;
        // Each entry up to the match is checked, whatever its name, while those after the match
        // are not looked at.
        mv::check(!e->get("name").isString() || e->get("quantity").isNumber(),
                  "ERROR : MVProduct : quantityChargeCredits - no quantity found for a chargeCredit already "
                  "defined");
        if (e->string("name") == creditName) return e->get("quantity");
    }
    // False rather than 0 lets the caller tell a credit that is not charged from one charged at 0.
    return false;
}

// The purchase list takes precedence and the two are not added: 100 coins there and 20 extra give
// 100.
double MVProducts::purchasedCreditsOfType(const mv::TablePtr& product, const std::string& creditName) const {
    bool found = false;
    const double q = firstOfName(product->table("purchaseCredits"), creditName, found);
    if (found) return q;
    return firstOfName(product->table("extraCredits"), creditName, found);
}

double MVProducts::chargedCreditsOfType(const mv::TablePtr& product, const std::string& creditName) const {
    bool found = false;
    return firstOfName(product->table("chargeCredits"), creditName, found);
}

// The live table is written as it stands, so a failure loses nothing in memory and the call can be
// repeated.
bool MVProducts::saveCounts() {
    return file_->write(mv::Value(counts_), std::string(kFileName));
}

namespace {

const platform::RegisterModule registration("mvlibrary.MVProducts", [](platform::Engine& engine) {
    // Analytics is fetched before the products are built because the constructor may already
    // report damaged counts through it.
    const std::shared_ptr<ErrorHitSender> analytics =
        requireLibrary(engine, "MVAnalytics").as<ErrorHitSender>();
    auto products = std::make_shared<MVProducts>(MVTableToFile::of(engine), MVCredits::of(engine),
                                                 requireConfig(engine, "MVProductsConfig").tableOr(nullptr),
                                                 [&engine, analytics](const std::string& text) {
                                                     platform::print(engine, text);
                                                     if (analytics) analytics->sendErrorHit(text);
                                                 });
    // The weak pointer lets the save hook outlive the module without keeping it alive.
    saveOnSuspendAndExit(engine, std::weak_ptr<MVProducts>(products),
                         [](MVProducts& p) { (void)p.saveCounts(); });
    engine.globals().set("MVProducts", mv::Value(products));
    // Remote products find the catalogue through the global just set.
    requireLibrary(engine, "MVRemoteIAP");
    return mv::Value(products);
});

}  // namespace

}  // namespace mvlibrary
