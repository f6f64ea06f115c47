#pragma once
// The first version of the analytics facade ("mvlibrary.old.MVAnalytics-v1"): events go to the
// event-log service alone, their category, action, label and value folded into one name
// ("C-A[-L][-V]"). Loading it, in order: prints "Using old analytics !!!"; points the program-wide
// event-log handle (see MVAnalytics.h) at the platform's service on Android and iOS, else at an empty
// one; starts it with the store's key from the top level of MVAnalyticsConfig; logs unhandled errors as
// "vexaError"; and replaces the handle's logEvent for every caller: debug builds print the event and
// its parameters instead, other builds log under protection, a failure becoming "analyticsError".

#include "platform/core/Value.h"

#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVAnalyticsV1 final : public mv::Object {
public:
    static constexpr std::string_view kModuleName = "mvlibrary.old.MVAnalytics-v1";

    // Runs the load steps.
    explicit MVAnalyticsV1(platform::Engine& engine);
    std::string_view typeName() const override { return "MVAnalytics"; }

    // Category and action are required (texts); label and value may be nil; the value is a number or
    // a text. Logged with no parameters.
    void sendEventHit(const mv::Value& category, const mv::Value& action, const mv::Value& label = {},
                      const mv::Value& value = {});
    void sendSocialHit(const mv::Value& network, const mv::Value& action, const mv::Value& target = {});

    // "C-A", then "-L" with a label, then "-V" with a value (0 is written "0").
    static std::string eventName(const mv::Value& category, const mv::Value& action, const mv::Value& label,
                                 const mv::Value& value);

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
