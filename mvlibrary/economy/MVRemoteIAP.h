#pragma once
// Remote products: once, when the module loads and only where the optional record
// "MVConfig.MVRemoteIAPConfig" exists, the products document at its `url` adds or replaces catalogue
// products until the program ends.
//
// A remote document is outside input: each entry is checked for the kinds of its fields before it
// reaches the catalogue, a bad one is skipped and reported by its key, and the rest are applied.
// Only addresses under the engine's service address are asked; any other is refused unasked.

#include "platform/core/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

// What is wrong with a product record from outside (nothing when its fields have their kinds):
// texts `name` and `productId`, boolean `consumable`, and credit lists of {name text, finite
// quantity} for `purchaseCredits`, `extraCredits` and `chargeCredits`.
std::optional<std::string> remoteProductProblem(const mv::Value& record);

// Whether the program may ask `url`: it lies under the engine's service address (an empty one, or
// none, is an unreachable host).
bool mayAskServiceAddress(platform::Engine& engine, const std::string& url);

// Asks `url` for a JSON document when it lies under the service address, else prints a warning naming
// `module` and asks nothing (answers false). `apply` runs with the decoded document of a non-empty reply.
bool fetchServiceDocument(platform::Engine& engine, const std::string& module, const std::string& url,
                          std::function<void(const mv::Value&)> apply);

// A catalogue that takes products at run time, for product modules the remote products do not know by
// type (the older versions above this floor).
class RunTimeCatalogue {
public:
    virtual ~RunTimeCatalogue() = default;
    virtual void addNewProduct(const mv::TablePtr& product) = 0;
};

class MVRemoteIAP final : public mv::Object {
public:
    explicit MVRemoteIAP(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVRemoteIAP"; }

    // Asks for the document when the configuration record exists; answers whether a request left.
    bool fetch();
    // Applies a decoded products document to the catalogue; answers how many products it added.
    int apply(const mv::Value& document);

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
