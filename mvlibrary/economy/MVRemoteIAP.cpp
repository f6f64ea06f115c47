/*
 * A products document travels from fetch through fetchServiceDocument to apply, which checks each
 * entry and hands a copy to whichever catalogue the global holds. The address check, the request
 * and the record check are free functions because the promotions module uses them too. Nothing of
 * a document is kept here, so one that arrives while there is no catalogue has no effect.
 */
#include "mvlibrary/economy/MVRemoteIAP.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/economy/MVProductsDB.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/io/Http.h"

#include <cmath>

namespace mvlibrary {

namespace {

std::optional<std::string> creditListProblem(const mv::Value& list, const char* field) {
    // Each credit list is optional, so an absent one is no problem; an empty one passes as well.
    if (list.isNil()) return std::nullopt;
    if (!list.isTable()) return std::string(field) + " is not a list";
    const mv::TablePtr& t = list.table();
    // A table with named keys beside its items has more keys than items: two items and one named
    // key give 3 against 2, and it is refused.
    if (t->keys().size() != t->items().size()) return std::string(field) + " is not a list";
    for (const mv::Value& entry : t->items()) {
        const mv::TablePtr e = entry.tableOr(nullptr);
        if (!e || !e->get("name").isString() || !e->get("quantity").isNumber() ||
            !std::isfinite(e->number("quantity"))) {
            return std::string(field) + " holds an entry without a name and a finite quantity";
        }
    }
    return std::nullopt;
}

}  // namespace

// An absent name is no problem here, because MVRemoteIAP::apply sets it from the entry's key; a
// caller that needs one in the record has to check that itself.
std::optional<std::string> remoteProductProblem(const mv::Value& record) {
    if (!record.isTable()) return "not a record";
    const mv::TablePtr& p = record.table();
    for (const char* field : {"name", "productId"}) {
        const mv::Value v = p->get(field);
        if (!v.isNil() && !v.isString()) return std::string(field) + " is not a text";
    }
    if (const mv::Value v = p->get("consumable"); !v.isNil() && !v.isBoolean())
        return std::string("consumable is not a boolean");
    for (const char* field : {"purchaseCredits", "extraCredits", "chargeCredits"}) {
        // The first problem found is the one answered, so a record with several faults is reported
        // by one of them.
        if (auto problem = creditListProblem(p->get(field), field)) return problem;
    }
    return std::nullopt;
}

bool mayAskServiceAddress(platform::Engine& engine, const std::string& url) {
    const std::string& base = engine.options().serviceUrl;
    // The length is compared before the prefix, and an empty base is refused outright because it
    // would be a prefix of every address.
    if (base.empty() || url.size() < base.size() || url.compare(0, base.size(), base) != 0) return false;
    // "https://host" must not admit "https://host.elsewhere".
    return url.size() == base.size() || base.back() == '/' || url[base.size()] == '/' ||
           url[base.size()] == '?';
}

// True means that a request left, not that a document came; `apply` runs later from the reply, if
// at all.
bool fetchServiceDocument(platform::Engine& engine, const std::string& module, const std::string& url,
                          std::function<void(const mv::Value&)> apply) {
    if (!mayAskServiceAddress(engine, url)) {
        platform::print(engine, "WARNING : " + module + " : '" + url +
                                    "' is not an address of the service host; nothing is asked.");
        return false;
    }
    engine.http().request(platform::HttpRequest{.url = url, .decodeJson = true},
                          [apply = std::move(apply)](const platform::HttpReply& reply) {
                              // A failed or empty reply is dropped without a message, and so is
                              // one whose text did not decode, since `json` is then unset.
                              if (reply.isError || reply.response.empty()) return;
                              if (reply.json) apply(*reply.json);
                          });
    return true;
}

bool MVRemoteIAP::fetch() {
    // An optional record: its absence is the usual case and no failure to report.
    if (!engine_.modules().exists("MVConfig.MVRemoteIAPConfig")) return false;
    const mv::TablePtr config = requireConfig(engine_, "MVRemoteIAPConfig").tableOr(nullptr);
    if (!config) return false;
    const std::string url = config->get("url").stringOr("");
    // The reply can arrive after the module has been released; the weak pointer turns it into
    // nothing then.
    std::weak_ptr<MVRemoteIAP> weak = std::static_pointer_cast<MVRemoteIAP>(shared_from_this());
    return fetchServiceDocument(engine_, "MVRemoteIAP", url, [weak](const mv::Value& document) {
        if (const auto self = weak.lock()) self->apply(document);
    });
}

int MVRemoteIAP::apply(const mv::Value& document) {
    // Either form of the catalogue, whichever the global holds.
    const mv::Value global = engine_.globals().get("MVProducts");
    const auto products = global.as<MVProducts>();
    const auto rows = global.as<MVProductsDB>();
    // RunTimeCatalogue is not an mv::Object, so this cast crosses from one base to the other and
    // succeeds only for an object that derives from both.
    const auto other = std::dynamic_pointer_cast<RunTimeCatalogue>(global.as<mv::Object>());
    const mv::TablePtr entries = document.tableOr(nullptr);
    if ((!products && !rows && !other) || !entries) return 0;
    int added = 0;
    for (const mv::Value& key : entries->keys()) {
        const mv::Value entry = entries->get(key);
        // A document in list form has numbers for keys, so each of its entries is skipped here.
        // When the record is faulty too, its own problem is the one printed.
        if (const auto problem = remoteProductProblem(entry); problem || !key.isString()) {
            platform::print(engine_, "WARNING : MVRemoteIAP : product '" + key.toString() +
                                         "' skipped: " + problem.value_or("its key is not a name"));
            continue;
        }
        // The copy keeps the decoded document unchanged when the name is set. The key wins over a
        // name inside the entry, so the product is found under the tag it was sent with.
        const mv::TablePtr product = table::copy(entry.table());
        product->set("name", key);
        if (products) {
            products->addNewProduct(product);
        } else if (rows) {
            rows->addNewProduct(product);
        } else {
            other->addNewProduct(product);
        }
        // A product that replaces one of the same name counts as added too.
        ++added;
    }
    return added;
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVRemoteIAP", [](platform::Engine& engine) {
    auto remote = std::make_shared<MVRemoteIAP>(engine);
    // The object must already have its shared owner, because fetch takes a weak pointer to it once
    // the configuration is found.
    remote->fetch();
    return mv::Value(remote);
});
}  // namespace

}  // namespace mvlibrary
