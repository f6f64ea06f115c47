#pragma once
// An action module that only rates: `new(args)` opens the store rating (MVRate); the args are not used
// and nothing is answered.

#include "mvlibrary/engagement/MVAction.h"

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVRateAction final : public ActionModule {
public:
    explicit MVRateAction(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVRateAction"; }
    mv::Value newAction(const mv::Value& params) override;

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
