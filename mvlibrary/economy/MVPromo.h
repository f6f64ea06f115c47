#pragma once
// Promotions: special-offer alerts described by a remote promotions document, fetched when the
// module loads and at every resume while the global `configMVPromo` names its `url`; each promotion
// is shown at most `limit` times, counted in "MVPromo.json", and its accepting button buys its
// product through the shop.
//
// The document is outside input: every promotion is checked for the kinds of its fields (texts,
// booleans, a product name or record, `limit` a number, `id` a text or a number); a bad one is
// skipped and reported by its tag, the rest applied. A promotion naming no catalogue product is
// dropped with a warning. The catalogue is whichever form the global `MVProducts` holds: the
// record catalogue, or the product table, whose lookups are finders with bound values. A show is counted
// before its alert appears, so one dismissed unanswered still counts.

#include "platform/core/Value.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

struct Promotion {
    mv::TablePtr product;
    std::string text, id;
    bool active = false;
    double limit = 1;  // negative: no limit
    std::string acceptButton = "Yes!", refuseButton = "No, thanks.";
};

class MVPromo final : public mv::Object {
public:
    static constexpr std::string_view kCountsFile = "MVPromo.json";
    static constexpr std::string_view kInitPromotion = "InitPromotion";

    explicit MVPromo(platform::Engine& engine) : engine_(engine) {}
    ~MVPromo() override;
    std::string_view typeName() const override { return "MVPromo"; }

    static std::shared_ptr<MVPromo> of(platform::Engine& engine);

    // Follows the resumes and asks for the document once now.
    void start();
    // Asks for the document when `configMVPromo` names an address of the service host; answers
    // whether a request left.
    bool fetch();
    // Takes the promotions of a decoded document (adding or replacing tags), then shows the
    // start-up promotion.
    void apply(const mv::Value& document);
    // Shows the promotion of that tag when its limit allows; answers whether an alert was asked for.
    bool displayPromo(const std::string& tag);

    const std::map<std::string, Promotion>& promotions() const { return promotions_; }
    double showCount(const std::string& id) const;

private:
    platform::Engine& engine_;
    std::map<std::string, Promotion> promotions_;
    mv::Value systemListener_;
};

}  // namespace mvlibrary
