#pragma once
// The install and purchase tracker wrapper over the native module "MVNAppTracker": started with the
// build's developer key and the store id when the module loads, and told of every completed store
// purchase. A debug build never calls the native module.

#include "platform/core/Value.h"

#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVAppTracker final : public mv::Object {
public:
    static constexpr std::string_view kNativeName = "MVNAppTracker";

    // `native`: the native module's record or null; `debug`: a debug build, which never calls it.
    MVAppTracker(mv::TablePtr native, bool debug) : native_(std::move(native)), debug_(debug) {}
    std::string_view typeName() const override { return "MVAppTracker"; }

    static std::shared_ptr<MVAppTracker> of(platform::Engine& engine);

    // init(devKey, appstoreID) of the native module, unless it is absent or this is a debug build.
    void start(const mv::Value& devKey, const mv::Value& appstoreID);
    // The native module's answer; false when it is absent or in a debug build.
    mv::Value logPurchase(const mv::Value& prodId, const mv::Value& price);

private:
    bool usable() const { return native_ && !debug_; }

    mv::TablePtr native_;
    bool debug_;
};

}  // namespace mvlibrary
