/*
 * Derives a set of platform flags from the engine's device profile and publishes them when the
 * module loads. The loader takes the profile once, detects the platform from it, sets the global
 * record, and then moves both profile and flags into the module's value, so the two agree.
 */
#include "mvlibrary/core/MVDevices.h"

#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace mvlibrary::devices {

mv::TablePtr Platform::toRecord() const {
    auto r = mv::table();
    r->set("name", name);
    if (android) r->set("android", true);
    if (ios) r->set("ios", true);
    if (win) r->set("win", true);
    if (mac) r->set("mac", true);
    r->set("iPad", iPad);
    r->set("kindle", kindle);
    r->set("tablet", tablet);
    r->set("simulator", simulator);
    return r;
}

double displayDiagonalInches(const platform::DeviceProfile& profile) {
    const double w = profile.displayWidthInches > 0 ? profile.displayWidthInches : 1;
    const double h = profile.displayHeightInches > 0 ? profile.displayHeightInches : 1;
    return std::sqrt(w * w + h * h);
}

Platform detectPlatform(const platform::DeviceProfile& profile) {
    Platform p;
    p.name = profile.platformName;
    std::transform(p.name.begin(), p.name.end(), p.name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The four comparisons are exact, against the lower-cased name. A name that matches none
    // leaves all four flags false.
    p.android = p.name == "android";
    p.ios = p.name == "iphone os";
    p.win = p.name == "win";
    p.mac = p.name == "mac os x";
    p.iPad = profile.model == "iPad" || profile.model == "iPad Simulator";
    p.kindle = profile.model.starts_with("KF") || profile.model == "Kindle Fire";
    // An Android screen of 6 by 4 inches has a diagonal of about 7.2 and counts as a tablet. With
    // neither side reported it is about 1.4, so not a tablet.
    p.tablet = p.android ? displayDiagonalInches(profile) >= 7 : p.iPad;
    p.simulator = profile.environment == "simulator";
    return p;
}

platform::DeviceProfile deviceProfileOf(platform::Engine& engine) {
    return engine.system().profile();
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVDevices", [](platform::Engine& engine) {
    platform::DeviceProfile profile = deviceProfileOf(engine);
    Platform p = detectPlatform(profile);
    // The record has to be built before the next statement moves the flags away.
    engine.globals().set("platform", p.toRecord());
    return mv::Value(std::make_shared<DevicesModule>(std::move(profile), std::move(p)));
});
}  // namespace

}  // namespace mvlibrary::devices
