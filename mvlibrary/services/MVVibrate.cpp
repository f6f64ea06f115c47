/*
 * Puts an on/off switch in front of the device's vibration. Loading the module builds the object
 * and runs init(), which copies the stored switch into enabled_. From then on vibrate() consults
 * that copy alone, so a change made straight in the settings store goes unnoticed until init()
 * runs again.
 */
#include "mvlibrary/services/MVVibrate.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/device/SystemInfo.h"

#include <string>

namespace mvlibrary {

std::shared_ptr<MVVibrate> MVVibrate::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVVibrate").as<MVVibrate>();
}

bool MVVibrate::init() {
    const auto settings = MVSettingsFile::of(engine_);
    const mv::Value stored = settings ? settings->read(std::string(kMVVibrateEnabled)) : mv::Value();
    enabled_ = stored.isNil() ? true : stored.truthy();
    return enabled_;
}

void MVVibrate::setEnabled(bool enabled, bool force) {
    // An unchanged switch costs no save; force writes it anyway, for instance to store the assumed
    // true while the key is still missing.
    if (enabled == enabled_ && !force) return;
    enabled_ = enabled;
    if (const auto settings = MVSettingsFile::of(engine_))
        (void)settings->write(std::string(kMVVibrateEnabled), enabled);
}

void MVVibrate::vibrate() {
    if (enabled_) engine_.services().vibrate();
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVVibrate", [](platform::Engine& engine) {
    auto vibrate = std::make_shared<MVVibrate>(engine);
    vibrate->init();
    return mv::Value(vibrate);
});
}  // namespace

}  // namespace mvlibrary
