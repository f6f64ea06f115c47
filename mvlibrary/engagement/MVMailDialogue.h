#pragma once
// The mail dialogue: a native alert that offers the feedback mail, with the buttons cancel (left out
// without `mailCancelButton`), later and mail of its `mailAlert` record, or its `errorAlert` when
// mail is not possible. It posts "displayedMailDialogue" (the time) on the interaction centre every
// time it opens, the error alert included, and "acceptedMail" or "refusedMail" with the mail alert
// record, and sends the analytics events "MV-General" / "Mail " + the mail's subject / "Ok", "Later"
// or "Never". A dismissed alert counts as "Later".

#include "mvlibrary/engagement/MVAction.h"

#include <memory>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVMailDialogue final : public ActionModule {
public:
    explicit MVMailDialogue(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVMailDialogue"; }
    static std::shared_ptr<MVMailDialogue> of(platform::Engine& engine);

    // `new(params)` with {mailAlert, errorAlert}: answers whether mail is possible.
    bool open(const mv::TablePtr& params);
    mv::Value newAction(const mv::Value& params) override { return open(params.tableOr(nullptr)); }

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
