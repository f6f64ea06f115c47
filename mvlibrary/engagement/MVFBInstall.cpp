/*
 * Finds the native install module once, at construction, and keeps its table so that a later
 * registerInstall can hand it the configured app id.
 */
#include "mvlibrary/engagement/MVFBInstall.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/device/NativeModules.h"

#include <string>

namespace mvlibrary {

MVFBInstall::MVFBInstall(platform::Engine& engine) : engine_(engine) {
    const std::string name(kNativeModule);
    if (engine_.nativeModules().isAvailable(name)) {
        // A loaded value that is not a table leaves native_ null without the message below, and
        // registerInstall then does nothing.
        native_ = engine_.nativeModules().load(name).tableOr(nullptr);
    } else {
        platform::print(engine_, "Vexa Enterprise: MVNFacebook missing.");
    }
}

void MVFBInstall::registerInstall() {
    if (!native_) return;
    mv::TablePtr config;
    if (engine_.modules().exists(libConfigPath(engine_) + "MVFBConfig"))
        config = requireConfig(engine_, "MVFBConfig").tableOr(nullptr);
    const mv::Value appId = config ? config->get("appId") : mv::Value();
    // Without a config the report still goes out, with an empty app id.
    if (const mv::Value report = native_->get("registerInstall"); report.isFunction()) report(appId);
}

namespace {

// Static initialization only registers the factory; the module lookup waits until it runs with an
// engine.
const platform::RegisterModule registration("mvlibrary.MVFBInstall", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVFBInstall>(engine));
});

}  // namespace

}  // namespace mvlibrary
