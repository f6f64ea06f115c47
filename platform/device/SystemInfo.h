#pragma once
// What the program may ask about the machine it runs on, and the system services around it
// (opening an address, the idle timer, vibration, exit). A device profile stands in for a phone or
// tablet so that the program's Android and iOS branches run on the desktop too.

#include "platform/core/Value.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DeviceProfile {
    std::string id;     // "desktop", "android-phone", "android-tablet", "iphone", "ipad", "kindle-fire"
    std::string model;  // "iPad", "Kindle Fire", ...
    std::string platformName;  // "linux", "Android", "iPhone OS"
    std::string platformVersion;
    std::string environment = "device";  // or "simulator"
    std::string architecture;
    double approximateDpi = 96;
    double displayWidthInches = 0;  // 0: not reported
    double displayHeightInches = 0;
    std::string densityName;                  // Android's density bucket ("xhdpi"), empty elsewhere
    int pixelWidth = 960, pixelHeight = 640;  // the screen in landscape, device pixels

    // The Linux desktop this program runs on.
    static DeviceProfile desktop();
    // A profile by id; nothing for an unknown id. With `simulator` the environment is "simulator"
    // (and an iPad's model "iPad Simulator").
    static std::optional<DeviceProfile> named(std::string_view id, bool simulator = false);
    static std::vector<std::string> ids();
};

struct ApplicationInfo {
    std::string name = "ZAVRU";
    std::string version = "0.1.0";
    int versionCode = 1;
};

// Bytes of the heap the process has in use (the frame-rate panel's object memory); 0 when the
// allocator cannot tell (a sanitizer's allocator stands in for it).
std::size_t heapBytesInUse();

class SystemInfo {
public:
    explicit SystemInfo(DeviceProfile profile = DeviceProfile::desktop(), ApplicationInfo app = {})
        : profile_(std::move(profile)), app_(std::move(app)) {}

    const DeviceProfile& profile() const { return profile_; }
    const ApplicationInfo& application() const { return app_; }

    bool isAndroid() const { return profile_.platformName == "Android"; }
    bool isIos() const { return profile_.platformName == "iPhone OS"; }
    bool isSimulator() const { return profile_.environment == "simulator"; }

    // Everything above as one record: model, platformName, platformVersion, environment,
    // architecture, approximateDpi, displayWidthInches, displayHeightInches (nil when not reported),
    // densityName, appName, appVersion, appVersionCode.
    mv::TablePtr toTable() const;

private:
    DeviceProfile profile_;
    ApplicationInfo app_;
};

// The system services the program calls. Opening an address goes through an opener: the desktop's
// (xdg-open, started without a shell) or, in tests and headless runs, one that only records.
class SystemServices {
public:
    using Opener = std::function<bool(const std::string& url)>;
    // An opener that starts the desktop's "xdg-open" on the address.
    static Opener desktopOpener();

    // Without an opener, addresses are only recorded (tests, headless runs).
    explicit SystemServices(Opener opener = nullptr) : opener_(std::move(opener)) {}

    // Opens an address of the schemes http, https or mailto; answers whether it could. Other
    // schemes and addresses with control characters are refused without being handed on.
    bool openUrl(const std::string& url);
    const std::vector<std::string>& openedUrls() const { return opened_; }
    // Whether an address of that scheme can be opened at all ("mailto" answers whether mail can be sent).
    bool canOpen(std::string_view scheme) const;

    void setIdleTimer(bool enabled);
    bool idleTimer() const { return idleTimer_; }
    void setStatusBarVisible(bool visible) { statusBar_ = visible; }
    bool statusBarVisible() const { return statusBar_; }
    void vibrate() { ++vibrations_; }
    int vibrations() const { return vibrations_; }
    // The native exit request: the frame loop ends the program after the current frame.
    void requestExit() { exitRequested_ = true; }
    bool exitRequested() const { return exitRequested_; }
    // The application icon's badge number.
    void setBadge(int number) { badge_ = number < 0 ? 0 : number; }
    int badge() const { return badge_; }

private:
    Opener opener_;
    std::vector<std::string> opened_;
    bool idleTimer_ = true;
    bool statusBar_ = true;
    int vibrations_ = 0;
    bool exitRequested_ = false;
    int badge_ = 0;
};

}  // namespace platform
