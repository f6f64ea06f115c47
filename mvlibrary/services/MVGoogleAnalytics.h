#pragma once
// The web-analytics tracker wrapper: the fourteen tracker operations forwarded unchanged to the
// native module "MVNGoogleAnalytics" when the platform offers it, and dropped when it does not.

#include "platform/core/Value.h"

#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

// What the analytics facade calls on a tracker: one operation by name with its arguments, in the
// order the facade received them. Only isDryRunEnabled answers anything.
class AnalyticsTracker {
public:
    virtual ~AnalyticsTracker() = default;
    virtual mv::Value call(std::string_view operation, std::vector<mv::Value> args) = 0;
};

class MVGoogleAnalytics final : public mv::Object, public AnalyticsTracker {
public:
    static constexpr std::string_view kNativeName = "MVNGoogleAnalytics";
    // `native`: the native module's record, or null when it is absent.
    explicit MVGoogleAnalytics(mv::TablePtr native) : native_(std::move(native)) {}
    std::string_view typeName() const override { return "MVGoogleAnalytics"; }

    static std::shared_ptr<MVGoogleAnalytics> of(platform::Engine& engine);

    bool hasNative() const { return native_ != nullptr; }
    mv::Value call(std::string_view operation, std::vector<mv::Value> args) override;

private:
    mv::TablePtr native_;
};

}  // namespace mvlibrary
