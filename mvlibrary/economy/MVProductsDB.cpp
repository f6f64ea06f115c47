/*
 * Keeps products as rows of a SQLite table, next to an in-memory map of products added while
 * running, which lookups search first. The constructor creates the table and declares its fields,
 * createDB fills it, and lookups copy a row into a plain record whose id later leads buyProduct
 * back to that row. A purchase saves the credit balances first and the count second, in separate
 * writes. On application exit release drops the database class, and the methods that use it test
 * for that.
 */
#include "mvlibrary/economy/MVProductsDB.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/economy/MVDB.h"
#include "mvlibrary/store/MVTableToFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/io/Database.h"

namespace mvlibrary {

namespace {

// These names serve both as product fields and as column names, so they must match the CREATE
// TABLE statement in the constructor.
constexpr const char* kLists[] = {"purchaseCredits", "extraCredits", "chargeCredits"};

template <class F>
void eachCredit(const mv::TablePtr& list, F&& f) {
    if (!list) return;
    for (const mv::Value& entry : list->items())
        if (const mv::TablePtr e = entry.tableOr(nullptr)) f(e->string("name"), e->number("quantity"));
}

// An empty list counts as none here, because a row stored without a list reads back with the
// default empty table.
bool hasEntries(const mv::TablePtr& list) {
    return list && !list->items().empty();
}

}  // namespace

MVProductsDB::MVProductsDB(platform::Engine& engine) : engine_(engine) {
    const auto db = MVDB::of(engine_);
    mv::check(db != nullptr, "ERROR : MVProductsDB : MVDB not found");
    class_ = db->persistent("Product", {.tableName = std::string(kTable)});
    // The connection has to be set before the statement below can run on it. IF NOT EXISTS keeps
    // the rows of earlier runs.
    class_->establishConnection("sqlite3", db->path());
    class_->connection()->execute(
        "CREATE TABLE IF NOT EXISTS \"product\" (\"id\" INTEGER PRIMARY KEY, \"purchaseCredits\" CHAR, "
        "\"extraCredits\" CHAR, \"chargeCredits\" CHAR, \"productId\" CHAR, \"consumable\" CHAR, \"name\" "
        "CHAR, "
        "\"purchaseCount\" INTEGER)");
    for (const char* list : kLists)
        class_->hasP(list, {.isa = "serializable", .defaultValue = mv::Value(mv::table()), .coerce = true});
    class_->hasP("productId", {.isa = "string"});
    class_->hasP("consumable", {.isa = "bool", .defaultValue = false, .coerce = true});
    class_->hasP("name", {.isa = "string"});
    class_->hasP("purchaseCount", {.isa = "number", .defaultValue = 0});
}

std::shared_ptr<MVProductsDB> MVProductsDB::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVProductsDB").as<MVProductsDB>();
}

void MVProductsDB::report(const std::string& text) const {
    platform::print(engine_, "MVProductsDB: " + text);
}

// A null row gives null, so the finders can pass their result straight in. The record is detached:
// changing its purchaseCount does not alter the row, and buyProduct has to save that separately.
mv::TablePtr MVProductsDB::recordOf(const PersistentObjectPtr& row) const {
    if (!row) return nullptr;
    auto record = mv::table();
    for (const char* field : {"id", "purchaseCredits", "extraCredits", "chargeCredits", "productId",
                              "consumable", "name", "purchaseCount"})
        record->set(field, row->get(field));
    return record;
}

void MVProductsDB::createDB(const mv::TablePtr& productsTable) {
    if (!productsTable || !class_) return;
    for (const mv::Value& key : productsTable->keys()) {
        const mv::TablePtr entry = productsTable->table(key);
        // Entries that are not tables and keys that are not strings are skipped, since the key
        // becomes the product's name.
        if (!entry || !key.isString()) continue;
        auto values = mv::record({{"name", key}, {"purchaseCount", 0}});
        // The lists are copied so that the row shares no table with the caller's configuration. A
        // missing list is left to the field's default.
        for (const char* list : kLists)
            if (entry->get(list).isTable()) values->set(list, mv::Value(table::copy(entry->table(list))));
        if (entry->get("productId").isString()) values->set("productId", entry->get("productId"));
        // Any value is reduced to true or false here, and a missing one is stored as false.
        values->set("consumable", entry->get("consumable").truthy());
        // One failed row is reported and the loop goes on to the remaining products.
        if (class_->make(values)->save().isNil())
            report("the product '" + key.string() + "' could not be stored");
    }
}

mv::TablePtr MVProductsDB::getProduct(const std::string& name) {
    if (name.empty()) return nullptr;
    // A product added while running hides a row of the same name. The stored table itself is
    // returned, so a count that buyProduct sets on it is seen by the next lookup.
    if (const auto it = temporary_.find(name); it != temporary_.end()) return it->second;
    if (!class_) return nullptr;
    // The finder returns an iterator, and calling it once takes the first matching row or null.
    return recordOf(class_->findBy("name", name)());
}

mv::TablePtr MVProductsDB::getProductForId(const std::string& productId) {
    if (productId.empty()) return nullptr;
    for (const auto& [name, p] : temporary_)
        if (p->get("productId") == mv::Value(productId)) return p;
    if (!class_) return nullptr;
    return recordOf(class_->findBy("productId", productId)());
}

// Ids of added products come first, then those of the rows. Nothing removes duplicates, so an id
// present in both is listed twice.
std::vector<std::string> MVProductsDB::getIAPProductsList() {
    std::vector<std::string> ids;
    for (const auto& [name, p] : temporary_) {
        const std::string id = p->get("productId").stringOr("");
        if (!id.empty()) ids.push_back(id);
    }
    if (!class_) return ids;
    // In SQL a comparison with NULL is not true, so this leaves out rows with no productId as well
    // as those with an empty one.
    auto rows = class_->find("\"productId\" <> ?", {mv::Value("")});
    while (const PersistentObjectPtr row = rows())
        ids.push_back(row->get("productId").toString());
    return ids;
}

void MVProductsDB::addNewProduct(const mv::TablePtr& product) {
    if (!product || !product->get("name").isString()) return;
    // The copy shields the stored product from later changes by the caller. It replaces an earlier
    // addition of the same name and does not reach the database.
    temporary_[product->string("name")] = table::copy(product);
}

// One granted credit with a balance of 0 is enough for false, and so is a missing credits store
// when the list has entries.
bool MVProductsDB::alreadyBoughtProduct(const mv::TablePtr& product) const {
    const auto credits = MVCredits::of(engine_);
    bool all = true;
    eachCredit(product->table("purchaseCredits"), [&](const std::string& name, double) {
        if (!credits || credits->getCredits(name) == 0) all = false;
    });
    return all;
}

bool MVProductsDB::hasEnoughChargedCredits(const mv::TablePtr& product) const {
    const auto credits = MVCredits::of(engine_);
    bool enough = true;
    eachCredit(product->table("chargeCredits"), [&](const std::string& name, double quantity) {
        if (!credits || credits->getCredits(name) < quantity) enough = false;
    });
    return enough;
}

bool MVProductsDB::productIsCreditPurchaseable(const mv::TablePtr& product) const {
    return hasEntries(product->table("chargeCredits"));
}

// The first test is needed because the second is true for an empty charge list, which would let a
// product without a price through.
bool MVProductsDB::canBuyProductWithCredits(const mv::TablePtr& product) const {
    return productIsCreditPurchaseable(product) && hasEnoughChargedCredits(product);
}

bool MVProductsDB::productIsIAP(const mv::TablePtr& product) const {
    // An empty id counts as none, in line with the filter in getIAPProductsList.
    return !product->get("productId").stringOr("").empty();
}

double MVProductsDB::getPurchaseCount(const mv::TablePtr& product) const {
    return product ? product->number("purchaseCount", 0) : 0;
}

bool MVProductsDB::buyProduct(const mv::TablePtr& product, bool fromIAP) {
    if (!product) return false;
    const auto credits = MVCredits::of(engine_);
    const auto file = MVTableToFile::of(engine_);
    if (!credits || !file) {
        report("no credits store: the purchase of '" + product->get("name").toString() + "' is refused");
        return false;
    }
    // An exception from the credit moves or the database ends as a report and a false answer
    // instead of reaching the caller.
    try {
        // The credits first, in one save.
        const mv::TablePtr balances = credits->copyOfBalances();
        if (!fromIAP) {
            eachCredit(product->table("chargeCredits"), [&](const std::string& name, double quantity) {
                MVCredits::move(balances, name, -quantity, "removeCredits");
            });
        }
        for (const char* list : {"purchaseCredits", "extraCredits"}) {
            eachCredit(product->table(list), [&](const std::string& name, double quantity) {
                MVCredits::move(balances, name, quantity, "addCredits");
            });
        }
        // The moves were made on a copy: with 250 coins and a price of 100 the copy holds 150, and
        // the live balance stays 250 if this write fails.
        if (!file->write(mv::Value(balances), std::string(MVCredits::kFileName))) {
            report("the credits of '" + product->get("name").toString() +
                   "' could not be saved; nothing changed");
            return false;
        }
        credits->adopt(balances);
        // Then the count, on the row when the product has one.
        const double count = getPurchaseCount(product) + 1;
        product->set("purchaseCount", count);
        // A product added by addNewProduct without an id has no row, so its count lives only in
        // the record.
        if (!product->get("id").isNil() && class_) {
            const PersistentObjectPtr row = class_->find(product->number("id"))();
            if (!row) {
                report("the row of '" + product->get("name").toString() + "' is gone; its count is not kept");
                return false;
            }
            row->set("purchaseCount", count);
            if (row->save().isNil()) {
                report("the count of '" + product->get("name").toString() + "' could not be saved");
                return false;
            }
        }
        return true;
    } catch (const std::exception& e) {
        report(std::string("the purchase of '") + product->get("name").toString() + "' failed: " + e.what());
        return false;
    }
}

// Lookups after this still find the products held in memory, but no rows.
void MVProductsDB::release() {
    class_.reset();
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVProductsDB", [](platform::Engine& engine) {
    auto products = std::make_shared<MVProductsDB>(engine);
    std::weak_ptr<MVProductsDB> weak = products;
    // The listener is called for other system events too and acts only on applicationExit. It
    // holds the module weakly, so it does not prolong its life.
    engine.runtime().addEventListener("system", mv::Value([weak](mv::Args a) -> mv::Value {
                                          const mv::TablePtr e = mv::arg(a, 0).tableOr(nullptr);
                                          if (const auto self = weak.lock();
                                              self && e && e->string("type") == "applicationExit")
                                              self->release();
                                          return false;
                                      }));
    // This is the same global name that the MVProducts module sets, so whichever of the two is
    // loaded later is the one found there.
    engine.globals().set("MVProducts", mv::Value(products));
    requireLibrary(engine, "MVRemoteIAP");
    return mv::Value(products);
});
}  // namespace

}  // namespace mvlibrary
