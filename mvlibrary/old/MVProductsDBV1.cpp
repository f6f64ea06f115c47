/*
 * Answers questions about products and buys them, a product being either a record of
 * configMVProducts or a row of the database class. Construction loads the database, credit and
 * purchase modules, then declares the class and its table. Lookups try the configured records
 * first and the rows second, and attach the query functions to a configured record before
 * returning it. The queries read fields through one helper, so both kinds of product take the same
 * path, and they compare quantities with balances fetched from MVCredits at that moment.
 */
#include "mvlibrary/old/MVProductsDBV1.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/economy/MVDB.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"

namespace mvlibrary {

namespace {

// The global is set after the constructor has run its load steps, so MVProducts never names a
// half-built module.
const platform::RegisterModule registration(MVProductsDBV1::kModuleName.data(), [](platform::Engine& engine) {
    auto module = std::make_shared<MVProductsDBV1>(engine);
    engine.globals().set("MVProducts", mv::Value(module));
    return mv::Value(module);
});

// These names must match the properties declared in the constructor, the columns of the CREATE
// TABLE text and, apart from name, the list in createDB. A new column has to be added in each of
// these places.
constexpr const char* kColumns[] = {"purchaseCredits", "chargeCredits", "productId", "consumable", "name"};

// Reads one field from either kind of product. A value that is neither a persistent object nor a
// table gives nil, so the queries treat it as a product with nothing set.
mv::Value field(const mv::Value& product, const std::string& name) {
    if (auto row = product.as<PersistentObject>()) return row->get(name);
    if (product.isTable()) return product.table()->get(name);
    return {};
}

// Null means that the product has no such list, which differs from an empty one:
// hasEnoughChargedCredits answers false for the first and true for the second.
mv::TablePtr creditList(const mv::Value& product, const char* name) {
    return field(product, name).tableOr(nullptr);
}

// The first entry with the name decides and later duplicates are not added up: {gold, 5} followed
// by {gold, 3} gives 5. A missing list or name gives 0.
double quantityOf(const mv::TablePtr& list, const std::string& creditName) {
    if (!list) return 0;
    for (std::size_t i = 1; i <= list->length(); ++i) {
        const mv::TablePtr entry = list->get(static_cast<double>(i)).tableOr(nullptr);
        if (entry && entry->get("name") == mv::Value(creditName)) return entry->number("quantity");
    }
    return 0;
}

std::shared_ptr<MVCredits> creditsOf(platform::Engine& engine) {
    auto credits = MVCredits::of(engine);
    mv::check(credits != nullptr, "ERROR : MVProduct : the credits cannot be loaded");
    return credits;
}

// Each {name, quantity} of a list, in order.
template <class F>
void eachCredit(const mv::TablePtr& list, F f) {
    // A missing list means that f is never called, so the answer a caller starts with stands.
    // Entries that are not tables, or whose name is not a string, are passed over.
    if (!list) return;
    for (std::size_t i = 1; i <= list->length(); ++i) {
        const mv::TablePtr entry = list->get(static_cast<double>(i)).tableOr(nullptr);
        if (entry && entry->get("name").isString()) f(entry->string("name"), entry->number("quantity"));
    }
}

}  // namespace

MVProductsDBV1::MVProductsDBV1(platform::Engine& engine) : engine_(engine) {
    // The database module comes first because the class is made from it and the connection below
    // uses its path.
    auto db = MVDB::of(engine);
    mv::check(db != nullptr, "ERROR : MVProduct : the database module cannot be loaded");
    // The result is dropped on purpose: asking here makes a missing credits module fail at load
    // and not at the first purchase.
    creditsOf(engine);
    requireLibrary(engine, "MVRemoteIAP");

    class_ = db->persistent("Product", PersistentOptions{.tableName = std::string(kTable)});
    class_->hasP("purchaseCredits", {.isa = "serializable", .coerce = true});
    class_->hasP("chargeCredits", {.isa = "serializable", .coerce = true});
    class_->hasP("productId", {.isa = "string"});
    class_->hasP("consumable", {.isa = "bool", .coerce = true});
    class_->hasP("name", {.isa = "string"});
    auto connection = class_->establishConnection("sqlite3", db->path());
    // This runs at each load but leaves an existing table as it is, so a column added to this text
    // does not reach a database file that already has the table.
    connection->execute("CREATE TABLE IF NOT EXISTS " + PersistentClass::quoted(std::string(kTable)) +
                        " (id INTEGER PRIMARY KEY, purchaseCredits CHAR, chargeCredits CHAR, productId CHAR, "
                        "consumable CHAR, name CHAR)");

    // The connection to "data.db" is shared with every other class of that file: on exit this class
    // only lets go of it.
    std::weak_ptr<PersistentClass> weakClass = class_;
    // The listener holds the class weakly, so it does not keep it alive, and the event does
    // nothing once the class is gone.
    engine.runtime().addEventListener("system", mv::Value([weakClass](mv::Args a) -> mv::Value {
                                          const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
                                          if (auto c = weakClass.lock();
                                              c && event && event->string("type") == "applicationExit")
                                              c->releaseConnection();
                                          return {};
                                      }));
}

mv::TablePtr MVProductsDBV1::catalogue() const {
    return engine_.globals().table("configMVProducts");
}

double MVProductsDBV1::balance(const std::string& credit) {
    return creditsOf(engine_)->getCredits(credit);
}

mv::Value MVProductsDBV1::getProduct(const mv::Value& name) {
    if (name.isNil()) return {};
    // A configured record hides a row of the same name. A catalogue value that is not a table
    // counts as absent, and the search goes on to the rows.
    if (const mv::TablePtr c = catalogue(); c && c->get(name).isTable()) {
        addProductFunctions(c->table(name));
        return c->get(name);
    }
    Rows rows = class_->findBy("name", name);
    if (auto row = rows()) return mv::Value(row);
    return {};
}

mv::Value MVProductsDBV1::getProductForId(const mv::Value& productId) {
    // Nil is refused before the scan because configured products without a productId have nil in
    // that field too.
    if (productId.isNil()) return {};
    if (const mv::TablePtr c = catalogue()) {
        // The catalogue is keyed by name, so an identifier needs a walk over its entries; the
        // first match in key order wins.
        for (const mv::Value& key : c->keys()) {
            const mv::TablePtr product = c->table(key);
            if (product && product->get("productId") == productId) {
                addProductFunctions(product);
                return mv::Value(product);
            }
        }
    }
    Rows rows = class_->findBy("productId", productId);
    if (auto row = rows()) return mv::Value(row);
    return {};
}

std::vector<std::string> MVProductsDBV1::getIAPProductsList() {
    std::vector<std::string> ids;
    Rows rows = class_->find(std::string("productId IS NOT NULL AND productId <> ''"));
    while (auto row = rows())
        ids.push_back(row->get("productId").toString());
    return ids;
}

void MVProductsDBV1::addNewProduct(const mv::TablePtr& product) {
    // The name becomes the catalogue key, so a product without one could not be stored. A later
    // product of the same name takes the place of the earlier one.
    mv::check(product != nullptr && !product->get("name").isNil(),
              "ERROR : MVProduct : addNewProduct - a product needs a name");
    mv::TablePtr c = catalogue();
    if (!c) {
        c = mv::table();
        engine_.globals().set("configMVProducts", c);
    }
    c->set(product->get("name"), product);
}

void MVProductsDBV1::addProductFunctions(const mv::TablePtr& product) {
    if (!product) return;
    // The attached functions work on a record filled from the five columns as they are now. Later
    // changes to the product's fields reach them only when a lookup attaches the functions again.
    mv::TablePtr values = mv::table();
    for (const char* column : kColumns)
        values->set(column, product->get(column));
    const mv::Value record(class_->make(values));
    std::weak_ptr<MVProductsDBV1> weak = std::static_pointer_cast<MVProductsDBV1>(shared_from_this());
    // Each function holds the module weakly and answers nil once it is gone. It captures the
    // record and not the product table, which would otherwise hold a function that holds the
    // table.
    auto forward = [weak, record](auto op) {
        return mv::Value([weak, record, op](mv::Args a) -> mv::Value {
            auto self = weak.lock();
            return self ? op(*self, record, a) : mv::Value();
        });
    };
    product->set("hasEnoughChargedCredits", forward([](MVProductsDBV1& s, const mv::Value& r, mv::Args) {
                     return mv::Value(s.hasEnoughChargedCredits(r));
                 }));
    // The credit name is read from the second argument; the first is the product's place in a
    // method-style call and is not used.
    product->set("chargedCreditsOfType", forward([](MVProductsDBV1& s, const mv::Value& r, mv::Args a) {
                     return mv::Value(s.chargedCreditsOfType(r, mv::arg(a, 1).stringOr("")));
                 }));
    product->set("alreadyBoughtProduct", forward([](MVProductsDBV1& s, const mv::Value& r, mv::Args) {
                     return mv::Value(s.alreadyBoughtProduct(r));
                 }));
    product->set("canBuyProductWithCredits", forward([](MVProductsDBV1& s, const mv::Value& r, mv::Args) {
                     return mv::Value(s.canBuyProductWithCredits(r));
                 }));
    product->set("productIsIAP", forward([](MVProductsDBV1& s, const mv::Value& r, mv::Args) {
                     return mv::Value(s.productIsIAP(r));
                 }));
    product->set("productIsCreditPurchaseable", forward([](MVProductsDBV1& s, const mv::Value& r, mv::Args) {
                     return mv::Value(s.productIsCreditPurchaseable(r));
                 }));
    product->set("quantityChargeCredit", forward([](MVProductsDBV1& s, const mv::Value& r, mv::Args a) {
                     return s.quantityChargeCredit(r, mv::arg(a, 1).stringOr(""));
                 }));
    product->set("purchasedCreditsOfType", forward([](MVProductsDBV1& s, const mv::Value& r, mv::Args a) {
                     return mv::Value(s.purchasedCreditsOfType(r, mv::arg(a, 1).stringOr("")));
                 }));
}

void MVProductsDBV1::createDB(const mv::TablePtr& productsTable) {
    if (!productsTable) return;
    // The row's name comes from the key, even if the record carries a name of its own. Entries
    // that are not tables are skipped.
    for (const mv::Value& key : productsTable->keys()) {
        const mv::TablePtr product = productsTable->table(key);
        if (!product) continue;
        mv::TablePtr values = mv::record({{"name", key}});
        for (const char* column : {"purchaseCredits", "chargeCredits", "productId", "consumable"})
            values->set(column, product->get(column));
        class_->create(values);
    }
}

void MVProductsDBV1::buyProduct(const mv::Value& product, bool fromIAP) {
    // Moves credits without comparing balances itself; that is the work of
    // hasEnoughChargedCredits. With a charge of 100 gold and a grant of 5 gems, it removes 100
    // gold, adds 5 gems and saves once; with fromIAP the gold stays untouched.
    auto credits = creditsOf(engine_);
    // Charge and grant in memory and save the balances once, so a kill never leaves a charge
    // without its grant on the disk.
    if (!fromIAP)
        eachCredit(creditList(product, "chargeCredits"),
                   [&](const std::string& name, double q) { credits->removeCredits(name, q, true); });
    eachCredit(creditList(product, "purchaseCredits"),
               [&](const std::string& name, double q) { credits->addCredits(name, q, true); });
    (void)credits->saveCredits();
    // A configured record has no row to save, so for it the purchase shows in the balances alone.
    if (auto row = product.as<PersistentObject>()) row->save();
}

void MVProductsDBV1::purchaseCreditsForProduct(const mv::Value& product) {
    auto credits = creditsOf(engine_);
    eachCredit(creditList(product, "purchaseCredits"),
               [&](const std::string& name, double q) { credits->addCredits(name, q); });
}

void MVProductsDBV1::chargeCreditsForProduct(const mv::Value& product) {
    auto credits = creditsOf(engine_);
    eachCredit(creditList(product, "chargeCredits"),
               [&](const std::string& name, double q) { credits->removeCredits(name, q); });
}

bool MVProductsDBV1::alreadyBoughtProduct(const mv::Value& product) {
    // A consumable can be bought again and again, so it never counts as already bought.
    if (field(product, "consumable").booleanOr(false)) return false;
    bool all = true;
    eachCredit(creditList(product, "purchaseCredits"), [&](const std::string& name, double) {
        // Ownership is read from the balances, not from a purchase record: one granted credit at 0
        // makes the answer false. With gold at 10 and sword at 0, a product granting both is not
        // yet bought; a product that grants nothing stays at true.
        if (balance(name) == 0) all = false;
    });
    return all;
}

double MVProductsDBV1::purchasedCreditsOfType(const mv::Value& product, const std::string& creditName) const {
    return quantityOf(creditList(product, "purchaseCredits"), creditName);
}

double MVProductsDBV1::chargedCreditsOfType(const mv::Value& product, const std::string& creditName) const {
    return quantityOf(creditList(product, "chargeCredits"), creditName);
}

bool MVProductsDBV1::hasEnoughChargedCredits(const mv::Value& product) {
    const mv::TablePtr list = creditList(product, "chargeCredits");
    if (!list) return false;
    bool enough = true;
    eachCredit(list, [&](const std::string& name, double q) {
        // Each charge must be covered: for 50 gold and 2 gems, balances of 60 and 1 give false.
        if (balance(name) < q) enough = false;
    });
    return enough;
}

bool MVProductsDBV1::canBuyProductWithCredits(const mv::Value& product) {
    return !alreadyBoughtProduct(product) && hasEnoughChargedCredits(product);
}

bool MVProductsDBV1::productIsCreditPurchaseable(const mv::Value& product) const {
    return creditList(product, "chargeCredits") != nullptr;
}

bool MVProductsDBV1::productIsIAP(const mv::Value& product) const {
    // An empty productId still counts here, whereas getIAPProductsList leaves such rows out.
    return !field(product, "productId").isNil();
}

mv::Value MVProductsDBV1::quantityChargeCredit(const mv::Value& product,
                                               const std::string& creditName) const {
    const mv::TablePtr list = creditList(product, "chargeCredits");
    if (!list) return mv::Value(false);
    for (std::size_t i = 1; i <= list->length(); ++i) {
        const mv::TablePtr entry = list->get(static_cast<double>(i)).tableOr(nullptr);
        if (!entry || entry->get("name").isNil()) continue;
        // The check comes before the name is compared, so a named entry without a quantity stops
        // the call even when a later entry is the one asked for.
        mv::check(!entry->get("quantity").isNil(), std::string(kQuantityError));
        if (entry->get("name") == mv::Value(creditName)) return entry->get("quantity");
    }
    // False, unlike the 0 of chargedCreditsOfType, tells a missing charge from a charge of zero.
    return mv::Value(false);
}

}  // namespace mvlibrary
