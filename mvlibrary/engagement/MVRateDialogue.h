#pragma once
// The rate dialogue: a native alert that offers the store rating, with the buttons cancel (left out
// without `rateCancelButton`), later and rate of its `rateAlert` record, or its `errorAlert` when
// rating is not possible. It posts "displayedRateDialogue" (the time) on the interaction centre every
// time it opens, the error alert included, and "acceptedRating" or "refusedRating" with the answer,
// and sends the analytics events "MV-General" / "Rating" / "Ok", "Later" or "Never". A dismissed
// alert counts as "Later".

#include "mvlibrary/engagement/MVAction.h"

#include <memory>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVRateDialogue final : public ActionModule {
public:
    explicit MVRateDialogue(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVRateDialogue"; }
    static std::shared_ptr<MVRateDialogue> of(platform::Engine& engine);

    // `new(params)` with {rateAlert, errorAlert}: answers whether rating is possible.
    bool open(const mv::TablePtr& params);
    mv::Value newAction(const mv::Value& params) override { return open(params.tableOr(nullptr)); }

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
