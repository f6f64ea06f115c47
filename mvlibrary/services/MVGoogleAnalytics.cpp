/*
 * Forwards analytics operations by name to the functions of a native module that is looked up
 * once, when this module loads.
 */
#include "mvlibrary/services/MVGoogleAnalytics.h"

#include "mvlibrary/core/MVNativeInfo.h"
#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/device/NativeModules.h"

#include <string>

namespace mvlibrary {

std::shared_ptr<MVGoogleAnalytics> MVGoogleAnalytics::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVNatives.MVGoogleAnalytics").as<MVGoogleAnalytics>();
}

// An absent native module or an operation it does not offer gives nil instead of an error, so
// callers need not test for either.
mv::Value MVGoogleAnalytics::call(std::string_view operation, std::vector<mv::Value> args) {
    if (!native_) return {};
    const mv::Value fn = native_->get(std::string(operation));
    if (!fn.isFunction()) return {};
    const mv::Value answer = fn.call(mv::Args(args.data(), args.size()));
    // Only the dry-run query has an answer to pass on; whatever other functions return is dropped.
    return operation == "isDryRunEnabled" ? answer : mv::Value();
}

namespace {

const platform::RegisterModule
    registration("mvlibrary.MVNatives.MVGoogleAnalytics", [](platform::Engine& engine) {
        // Presence is decided here, once: a module installed later is not used.
        mv::TablePtr native = nativeinfo::loadOptionalNative(engine, MVGoogleAnalytics::kNativeName);
        return mv::Value(std::make_shared<MVGoogleAnalytics>(std::move(native)));
    });

}  // namespace

}  // namespace mvlibrary
