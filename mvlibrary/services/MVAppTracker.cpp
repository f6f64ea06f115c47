#include "mvlibrary/services/MVAppTracker.h"

#include "mvlibrary/core/MVNativeInfo.h"
#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/device/NativeModules.h"

namespace mvlibrary {

std::shared_ptr<MVAppTracker> MVAppTracker::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVNatives.MVAppTracker").as<MVAppTracker>();
}

void MVAppTracker::start(const mv::Value& devKey, const mv::Value& appstoreID) {
    if (!usable()) return;
    if (const mv::Value init = native_->get("init"); init.isFunction()) init(devKey, appstoreID);
}

mv::Value MVAppTracker::logPurchase(const mv::Value& prodId, const mv::Value& price) {
    if (!usable()) return false;
    const mv::Value fn = native_->get("logPurchase");
    return fn.isFunction() ? fn(prodId, price) : mv::Value(false);
}

namespace {

const platform::RegisterModule registration("mvlibrary.MVNatives.MVAppTracker", [](platform::Engine& engine) {
    // The install tracker is the one wrapper that prints nothing when its native module is absent.
    mv::TablePtr native = nativeinfo::loadOptionalNative(engine, MVAppTracker::kNativeName, false);
    const mv::TablePtr configMV = engine.globals().get("configMV").tableOr(nullptr);
    const bool debug = configMV && configMV->boolean("debug");
    auto tracker = std::make_shared<MVAppTracker>(std::move(native), debug);
    // The developer key is a build setting kept in the tracker's configuration record.
    const mv::TablePtr config = requireConfig(engine, "MVAppTrackerConfig").tableOr(nullptr);
    tracker->start(config ? config->get("devKey") : mv::Value(),
                   configMV ? configMV->get("appstoreID") : mv::Value());
    return mv::Value(tracker);
});

}  // namespace

}  // namespace mvlibrary
