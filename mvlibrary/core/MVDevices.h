#pragma once
// Where the program runs: loading the module sets the global record `platform` (name, android, ios,
// win, mac, iPad, kindle, tablet, simulator) from the device profile.

#include "platform/core/Value.h"
#include "platform/device/SystemInfo.h"

#include <string>

namespace platform {
class Engine;
}

namespace mvlibrary::devices {

struct Platform {
    std::string name;  // the platform name in lower case
    bool android = false, ios = false, win = false, mac = false;
    bool iPad = false;
    bool kindle = false;
    bool tablet = false;  // on Android, a diagonal of 7 inches or more; elsewhere an iPad
    bool simulator = false;

    // The record `platform`: the four system flags are missing, not false, on other systems.
    mv::TablePtr toRecord() const;
};

// The diagonal in inches, each side taken as 1 inch when the platform does not report it.
double displayDiagonalInches(const platform::DeviceProfile& profile);
Platform detectPlatform(const platform::DeviceProfile& profile);

// The device this engine runs on: the desktop, or the profile standing in for a phone or tablet.
platform::DeviceProfile deviceProfileOf(platform::Engine& engine);

// The module's value.
class DevicesModule final : public mv::Object {
public:
    DevicesModule(platform::DeviceProfile profile, Platform p)
        : profile_(std::move(profile)), platform_(std::move(p)) {}
    std::string_view typeName() const override { return "MVDevices"; }
    const platform::DeviceProfile& profile() const { return profile_; }
    const Platform& platform() const { return platform_; }

private:
    platform::DeviceProfile profile_;
    Platform platform_;
};

}  // namespace mvlibrary::devices
