#pragma once
// The feedback dialogue: a native alert with one button per action record {buttonLabel, config,
// params}, in list order; a pressed button opens its action (MVAction). An alert dismissed without a
// button does nothing, and so does a button whose module cannot be loaded (after a warning).

#include "mvlibrary/engagement/MVAction.h"

#include <memory>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVFeedbackDialogue final : public ActionModule {
public:
    explicit MVFeedbackDialogue(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVFeedbackDialogue"; }

    // `new(params)` with {title, message, actions}: answers true.
    bool open(const mv::TablePtr& params);
    mv::Value newAction(const mv::Value& params) override { return open(params.tableOr(nullptr)); }

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
