/*
 * Describes the device the program believes it runs on, and carries out two requests to the
 * desktop: opening an address and letting the screen sleep. A profile is either read from the
 * running kernel or picked from fixed presets by identifier, and toTable flattens it with the
 * app's details into a table. An address passes through scheme extraction and a short list of
 * accepted schemes before the opener gets it, and it is recorded only after the opener succeeds.
 */
#include "platform/device/SystemInfo.h"

#include <SDL.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <malloc.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

std::size_t heapBytesInUse() {
    // mallinfo2 reports in size_t, so totals past 2 GB do not wrap as in the int fields of
    // mallinfo. Blocks that malloc maps separately are missing from uordblks, hence the sum with
    // hblkhd.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

DeviceProfile DeviceProfile::desktop() {
    DeviceProfile p;
    p.id = "desktop";
    p.model = "Linux desktop";
    p.platformName = "linux";
    utsname u{};
    // If uname fails, version and architecture keep the profile's defaults.
    if (::uname(&u) == 0) {
        p.platformVersion = u.release;
        p.architecture = u.machine;
    }
    return p;
}

// Gives nothing for an unknown identifier. The simulator flag works on a preset already chosen, so
// it applies to every one of them, desktop included.
std::optional<DeviceProfile> DeviceProfile::named(std::string_view id, bool simulator) {
    DeviceProfile p;
    if (id == "desktop") {
        p = desktop();
    } else if (id == "android-phone") {
        // Pixel sizes are landscape while the inches are portrait, so width pairs with height:
        // 1280 / 4.0 and 720 / 2.25 both give the 320 dpi stated here.
        p = {.id = "android-phone",
             .model = "Android Phone",
             .platformName = "Android",
             .platformVersion = "4.4.2",
             .architecture = "armeabi-v7a",
             .approximateDpi = 320,
             .displayWidthInches = 2.25,
             .displayHeightInches = 4.0,
             .densityName = "xhdpi",
             .pixelWidth = 1280,
             .pixelHeight = 720};
    } else if (id == "android-tablet") {
        p = {.id = "android-tablet",
             .model = "Android Tablet",
             .platformName = "Android",
             .platformVersion = "4.4.2",
             .architecture = "armeabi-v7a",
             .approximateDpi = 160,
             .displayWidthInches = 5.0,
             .displayHeightInches = 8.0,
             .densityName = "mdpi",
             .pixelWidth = 1280,
             .pixelHeight = 800};
    } else if (id == "kindle-fire") {
        p = {.id = "kindle-fire",
             .model = "Kindle Fire",
             .platformName = "Android",
             .platformVersion = "2.3.4",
             .architecture = "armeabi-v7a",
             .approximateDpi = 169,
             .displayWidthInches = 3.55,
             .displayHeightInches = 6.06,
             .densityName = "mdpi",
             .pixelWidth = 1024,
             .pixelHeight = 600};
    } else if (id == "iphone") {
        // No physical size or density name is set for the two iOS presets; they keep the struct's
        // defaults.
        p = {.id = "iphone",
             .model = "iPhone",
             .platformName = "iPhone OS",
             .platformVersion = "7.1",
             .architecture = "iPhone6,1",
             .approximateDpi = 326,
             .pixelWidth = 1136,
             .pixelHeight = 640};
    } else if (id == "ipad") {
        p = {.id = "ipad",
             .model = "iPad",
             .platformName = "iPhone OS",
             .platformVersion = "7.1",
             .architecture = "iPad3,4",
             .approximateDpi = 264,
             .pixelWidth = 2048,
             .pixelHeight = 1536};
    } else {
        return std::nullopt;
    }
    if (simulator) {
        p.environment = "simulator";
        if (p.model == "iPad") p.model = "iPad Simulator";
    }
    return p;
}

std::vector<std::string> DeviceProfile::ids() {
    // Keep in step with the branches of named(), which accepts each of these.
    return {"desktop", "android-phone", "android-tablet", "iphone", "ipad", "kindle-fire"};
}

mv::TablePtr SystemInfo::toTable() const {
    const DeviceProfile& p = profile_;
    auto t = mv::table();
    t->set("model", p.model);
    t->set("platformName", p.platformName);
    t->set("platformVersion", p.platformVersion);
    t->set("environment", p.environment);
    t->set("architecture", p.architecture);
    t->set("approximateDpi", p.approximateDpi);
    // A size that is not positive counts as unknown, and its key is left out instead of being
    // reported as zero.
    if (p.displayWidthInches > 0) t->set("displayWidthInches", p.displayWidthInches);
    if (p.displayHeightInches > 0) t->set("displayHeightInches", p.displayHeightInches);
    t->set("densityName", p.densityName);
    t->set("appName", app_.name);
    t->set("appVersion", app_.version);
    t->set("appVersionCode", app_.versionCode);
    return t;
}

namespace {

std::string schemeOf(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool valid = std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
    });
    return valid ? scheme : std::string();
}

bool hasControlCharacters(std::string_view s) {
    // Taken as unsigned, UTF-8 bytes from 0x80 up do not count as control characters.
    return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

}  // namespace

SystemServices::Opener SystemServices::desktopOpener() {
    return [](const std::string& url) {
        // The opener may live as long as the browser it starts: it runs detached (a grandchild of
        // ours, in its own session) so the event thread never waits for it. The address is one
        // argument, never shell text.
        std::string program;
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "/usr/bin:/bin";
        // With "/usr/bin:/bin" start goes 0, 9, 14 and the loop ends past the length of 13.
        for (std::size_t start = 0; start <= dirs.size();) {
            std::size_t end = dirs.find(':', start);
            if (end == std::string::npos) end = dirs.size();
            const std::string candidate = dirs.substr(start, end - start) + "/xdg-open";
            if (::access(candidate.c_str(), X_OK) == 0) {
                program = candidate;
                break;
            }
            start = end + 1;
        }
        if (program.empty()) return false;
        std::string arg = url;
        // Built before the fork, so the grandchild only has to call execv.
        char* argv[] = {program.data(), arg.data(), nullptr};
        const pid_t child = ::fork();
        if (child < 0) return false;
        if (child == 0) {
            ::setsid();
            const pid_t grandchild = ::fork();
            if (grandchild == 0) {
                ::execv(argv[0], argv);
                ::_exit(127);
            }
            ::_exit(grandchild < 0 ? 1 : 0);
        }
        int status = 0;
        // Reaps the short-lived child, which exits at once. Its status tells only whether the
        // second fork worked; a failed execv in the grandchild goes unnoticed here.
        if (::waitpid(child, &status, 0) < 0) return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
}

bool SystemServices::canOpen(std::string_view scheme) const {
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

bool SystemServices::openUrl(const std::string& url) {
    const std::string scheme = schemeOf(url);
    // The order matters: an empty address has an empty scheme, which canOpen refuses before
    // front() is reached.
    if (!canOpen(scheme) || hasControlCharacters(url) || url.front() == '-') return false;
    // Without an opener the address is just recorded and the call succeeds.
    if (opener_ && !opener_(url)) return false;
    opened_.push_back(url);
    return true;
}

void SystemServices::setIdleTimer(bool enabled) {
    idleTimer_ = enabled;
    // Effective once video is up; before that SDL ignores it and the frame loop may apply idleTimer().
    if (enabled) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}

}  // namespace platform
