/*
 * Each document that arrives passes through readPromotion and the catalogue into `promotions_`, a
 * map by tag that outlives the single fetch, and ends in an attempt to show the start-up
 * promotion. Showing joins that map with a counts record on disk, which is read afresh for every
 * decision. The module needs a shared owner before start or fetch runs, because both take a weak
 * reference to it for callbacks that may come after it is gone.
 */
#include "mvlibrary/economy/MVPromo.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/economy/MVProductsDB.h"
#include "mvlibrary/economy/MVRemoteIAP.h"
#include "mvlibrary/economy/MVShop.h"
#include "mvlibrary/store/MVTableToFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Json.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/device/NativeUI.h"
#include "platform/io/Http.h"

#include <cmath>
#include <optional>

namespace mvlibrary {

namespace {

// The promotion an entry describes, or what is wrong with it.
std::optional<std::string> readPromotion(const mv::Value& entry, Promotion& out) {
    const mv::TablePtr e = entry.tableOr(nullptr);
    if (!e) return "not a record";
    for (const char* field : {"alertText", "acceptButton", "refuseButton"}) {
        // An absent text is accepted because a default replaces it below; only a present value of
        // another kind rejects the entry.
        const mv::Value v = e->get(field);
        if (!v.isNil() && !v.isString()) return std::string(field) + " is not a text";
    }
    if (const mv::Value v = e->get("active"); !v.isNil() && !v.isBoolean())
        return std::string("active is not a boolean");
    // A NaN limit would make both comparisons in displayPromo false, so the promotion could not be
    // shown at all; it is refused here instead.
    if (const mv::Value v = e->get("limit"); !v.isNil() && !(v.isNumber() && !std::isnan(v.number())))
        return std::string("limit is not a number");
    // The id has no default: it is the key under which the shows are counted, so an entry without
    // one is refused.
    const mv::Value id = e->get("id");
    if (!id.isString() && !(id.isNumber() && std::isfinite(id.number())))
        return std::string("id is not a text or a number");
    const mv::Value product = e->get("product");
    if (!product.isString() && !product.isTable())
        return std::string("product is neither a name nor a record");
    if (product.isTable()) {
        // remoteProductProblem lets a record go without a name, since remote products take theirs
        // from the key. Here the name is what the catalogue is asked for afterwards, so it is
        // required separately.
        if (auto problem = remoteProductProblem(product)) return "product " + *problem;
        if (!product.table()->get("name").isString()) return std::string("product has no name");
    }
    // `out` is written only once every check has passed, so a refused entry leaves it as it was.
    out.text = e->get("alertText").stringOr("");
    out.id = id.toString();
    out.active = e->get("active").booleanOr(false);
    out.limit = e->get("limit").numberOr(1);
    out.acceptButton = e->get("acceptButton").stringOr("Yes!");
    out.refuseButton = e->get("refuseButton").stringOr("No, thanks.");
    return std::nullopt;
}

}  // namespace

MVPromo::~MVPromo() {
    // The listener is nil until start has run, and then there is nothing to remove.
    if (!systemListener_.isNil()) engine_.runtime().removeEventListener("system", systemListener_);
}

std::shared_ptr<MVPromo> MVPromo::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVPromo").as<MVPromo>();
}

void MVPromo::start() {
    // The listener is held by the runtime and by this object. A shared pointer inside it would
    // keep the module alive, and the destructor that removes it would not run.
    std::weak_ptr<MVPromo> weak = std::static_pointer_cast<MVPromo>(shared_from_this());
    systemListener_ = mv::Value([weak](mv::Args a) -> mv::Value {
        const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
        if (const auto self = weak.lock(); self && event && event->string("type") == "applicationResume")
            self->fetch();
        return false;
    });
    engine_.runtime().addEventListener("system", systemListener_);
    fetch();
}

bool MVPromo::fetch() {
    // The configuration is read at every call, so one set after loading takes effect at the next
    // resume. A configuration without a url passes on an empty text, which fetchServiceDocument
    // refuses with a warning.
    const mv::TablePtr config = engine_.globals().get("configMVPromo").tableOr(nullptr);
    if (!config) return false;
    const std::string url = config->get("url").stringOr("");
    std::weak_ptr<MVPromo> weak = std::static_pointer_cast<MVPromo>(shared_from_this());
    return fetchServiceDocument(engine_, "MVPromo", url, [weak](const mv::Value& document) {
        if (const auto self = weak.lock()) self->apply(document);
    });
}

namespace {

// The catalogue the global `MVProducts` holds, whichever form it is: the record catalogue, or the
// product table, whose lookups are finders with bound values.
struct Catalogue {
    std::shared_ptr<MVProducts> records;
    std::shared_ptr<MVProductsDB> rows;

    // add and find go to `rows` whenever `records` is null, so callers must test this first.
    explicit operator bool() const { return records || rows; }
    // Adds a product record at run time and answers the catalogue's product of its name.
    mv::TablePtr add(const mv::TablePtr& record) const {
        if (records) {
            records->addProductFunctions(record);
            records->addNewProduct(record);
            // The answer is what the catalogue now holds under that name, not the record passed
            // in: the product table keeps a copy of its own.
            return records->getProduct(record->string("name"));
        }
        rows->addNewProduct(record);
        return rows->getProduct(record->string("name"));
    }
    mv::TablePtr find(const std::string& name) const {
        return records ? records->getProduct(name) : rows->getProduct(name);
    }
};

}  // namespace

void MVPromo::apply(const mv::Value& document) {
    const mv::TablePtr entries = document.tableOr(nullptr);
    if (!entries) return;
    const mv::Value global = engine_.globals().get("MVProducts");
    // Looked up for each document, so the promotions use the catalogue the global holds at that
    // moment.
    const Catalogue catalogue{global.as<MVProducts>(), global.as<MVProductsDB>()};
    for (const mv::Value& key : entries->keys()) {
        const std::string tag = key.toString();
        Promotion promotion;
        if (auto problem = readPromotion(entries->get(key), promotion)) {
            platform::print(engine_, "WARNING : MVPromo : promotion '" + tag + "' skipped: " + *problem);
            // Skipping leaves an earlier promotion of the same tag in place.
            continue;
        }
        const mv::Value product = entries->table(key)->get("product");
        try {
            if (catalogue && product.isTable()) {
                const mv::TablePtr& from = product.table();
                const mv::TablePtr record = mv::table();
                // Only these fields reach the catalogue; whatever else the remote record carries
                // is left behind. Credit lists are copied so that the catalogue does not share
                // tables with the document.
                for (const char* field :
                     {"name", "purchaseCredits", "chargeCredits", "productId", "consumable"}) {
                    const mv::Value v = from->get(field);
                    record->set(field, v.isTable() ? mv::Value(table::copy(v.table())) : v);
                }
                promotion.product = catalogue.add(record);
            } else if (catalogue && product.isString()) {
                promotion.product = catalogue.find(product.string());
            }
        } catch (const std::exception& e) {
            // A lookup the product table could not answer drops this promotion only.
            platform::print(engine_, "WARNING : MVPromo : promotion '" + tag +
                                         "': the catalogue could not be read: " + e.what());
            continue;
        }
        // Without a catalogue neither branch above ran, so every promotion that passed the checks
        // ends here, like one whose name was not found.
        if (!promotion.product) {
            platform::print(engine_, "WARNING : MVPromo : promotion '" + tag +
                                         "' names no product of the catalogue ('" + product.toString() +
                                         "'); dropped.");
            continue;
        }
        promotions_[tag] = std::move(promotion);
    }
    // This runs after every applied document, so also after a resume, and it may show a promotion
    // kept from an earlier one. With the default limit of 1 the first show raises the count to 1,
    // and 1 < 1 then refuses the next.
    displayPromo(std::string(kInitPromotion));
}

double MVPromo::showCount(const std::string& id) const {
    const auto file = MVTableToFile::of(engine_);
    if (!file) return 0;
    const mv::TablePtr counts =
        file->readRecord(std::string(kCountsFile), platform::Folder::Documents).tableOr(nullptr);
    const mv::TablePtr entry = counts ? counts->table(id) : nullptr;
    const mv::Value count = entry ? entry->get("showCount") : mv::Value();
    // An absent, non-numeric or infinite count reads as 0, as if the promotion had not been shown.
    return count.isNumber() && std::isfinite(count.number()) ? count.number() : 0;
}

bool MVPromo::displayPromo(const std::string& tag) {
    const auto found = promotions_.find(tag);
    if (found == promotions_.end()) return false;
    const Promotion promotion = found->second;
    const double count = showCount(promotion.id);
    // With limit 3 the counts 0, 1 and 2 admit a show and 3 refuses it; limit 0 admits none, and
    // -1 admits every one.
    if (!(promotion.limit < 0 || count < promotion.limit)) return false;

    // Counted before the alert: a promotion closed without an answer has still been shown.
    if (const auto file = MVTableToFile::of(engine_)) {
        mv::TablePtr counts =
            file->readRecord(std::string(kCountsFile), platform::Folder::Documents).tableOr(nullptr);
        // Starting from the record just read keeps the counts of the other promotions; a file that
        // holds no record begins a new one.
        if (!counts) counts = mv::table();
        counts->set(promotion.id, mv::Value(mv::record({{"showCount", count + 1}})));
        (void)file->write(mv::Value(counts), std::string(kCountsFile), platform::Folder::Documents);
    }
    // The answer may come long after this call, so the callback takes the engine and the product
    // rather than this object, and looks the shop up when the button is pressed.
    platform::Engine& engine = engine_;
    const mv::TablePtr product = promotion.product;
    engine_.nativeUI().showAlert("Special Offer", promotion.text,
                                 {promotion.refuseButton, promotion.acceptButton},
                                 [&engine, product](const mv::TablePtr& event) {
                                     // Buttons count from 1 in the order given above, so 2 is the
                                     // accepting one. A refusal or a dismissal does nothing more.
                                     if (event->string("action") != "clicked" || event->number("index") != 2)
                                         return;
                                     const auto shop = MVShop::of(engine);
                                     if (!shop) return;
                                     // A product with a store identifier is bought through the
                                     // store, any other with credits.
                                     const bool iap = !product->get("productId").stringOr("").empty();
                                     // The false names no other product to offer, and the boolean
                                     // in the message's place is taken by buy as its
                                     // blockInterface flag.
                                     shop->buy(product, iap, mv::Value(false), mv::Value(true), true);
                                 });
    return true;
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVPromo", [](platform::Engine& engine) {
    auto promo = std::make_shared<MVPromo>(engine);
    // start calls shared_from_this, so it must follow make_shared and cannot move into the
    // constructor.
    promo->start();
    return mv::Value(promo);
});
}  // namespace

}  // namespace mvlibrary
