/*
 * Checks the device profiles the program can pose as, the record that describes device and
 * application, and the system services it may call. The profile tests go from a named
 * DeviceProfile to a SystemInfo built on it and compare both with a table of expectations. The
 * service tests put a function or a small script in place of the real opener, so that they see
 * what would leave the program without opening anything.
 */
#include "platform/device/SystemInfo.h"

#include "platform/io/Files.h"
#include "support/TempDir.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using platform::DeviceProfile;
using platform::SystemInfo;
using platform::SystemServices;

namespace {

TEST(DeviceProfile, EachProfileIsTheDeviceItNames) {
    struct Case {
        const char* id;
        const char* platformName;
        const char* model;
        bool android, ios;
        // Whether the Android display diagonal reaches 7 inches (the tablet rule); ignored off Android.
        bool bigDiagonal;
    };
    const Case cases[] = {
        {"desktop", "linux", "Linux desktop", false, false, false},
        {"android-phone", "Android", "Android Phone", true, false, false},
        {"android-tablet", "Android", "Android Tablet", true, false, true},
        {"kindle-fire", "Android", "Kindle Fire", true, false, true},
        {"iphone", "iPhone OS", "iPhone", false, true, false},
        {"ipad", "iPhone OS", "iPad", false, true, false},
    };
    // Ties the table to the list of profiles: one added without a row here fails at once.
    ASSERT_EQ(DeviceProfile::ids().size(), std::size(cases));
    for (const auto& c : cases) {
        const auto p = DeviceProfile::named(c.id);
        ASSERT_TRUE(p.has_value()) << c.id;
        // The platform questions are asked of SystemInfo, the plain fields of the profile, so both
        // must agree on what the device is.
        const SystemInfo info(*p);
        EXPECT_EQ(p->id, c.id);
        EXPECT_EQ(p->platformName, c.platformName) << c.id;
        EXPECT_EQ(p->model, c.model) << c.id;
        EXPECT_EQ(info.isAndroid(), c.android) << c.id;
        EXPECT_EQ(info.isIos(), c.ios) << c.id;
        EXPECT_FALSE(info.isSimulator()) << c.id;
        EXPECT_FALSE(p->platformVersion.empty()) << c.id;
        EXPECT_GT(p->pixelWidth, p->pixelHeight) << c.id << ": profiles are landscape";
        if (c.android) {
            // The diagonal follows from the two sides by Pythagoras: sides of 6 and 4 inches would
            // give about 7.2 and count as a tablet. Comparing it with the flag checks both
            // directions, so a phone that reaches 7 inches fails too.
            const double diagonal = std::hypot(p->displayWidthInches, p->displayHeightInches);
            EXPECT_EQ(diagonal >= 7, c.bigDiagonal) << c.id << " diagonal " << diagonal;
            EXPECT_FALSE(p->densityName.empty()) << c.id;
        }
    }
    // An unknown name gives an empty optional, not a default device.
    EXPECT_FALSE(DeviceProfile::named("nokia").has_value());
}

TEST(DeviceProfile, SimulatorChangesTheEnvironmentAndTheIpadModel) {
    const SystemInfo ipad(*DeviceProfile::named("ipad", true));
    EXPECT_TRUE(ipad.isSimulator());
    EXPECT_EQ(ipad.profile().model, "iPad Simulator");
    // The flag is set here as well, but the Android model keeps its name; of the two, only the
    // iPad's changes.
    EXPECT_EQ(DeviceProfile::named("android-phone", true)->model, "Android Phone");
}

TEST(SystemInfo, RecordCarriesProfileAndApplication) {
    const SystemInfo info(*DeviceProfile::named("kindle-fire"),
                          {.name = "ZAVRU", .version = "1.2", .versionCode = 12});
    const auto t = info.toTable();
    EXPECT_EQ(t->string("model"), "Kindle Fire");
    EXPECT_EQ(t->string("platformName"), "Android");
    // The profile was named without the simulator flag, hence "device".
    EXPECT_EQ(t->string("environment"), "device");
    EXPECT_EQ(t->number("approximateDpi"), 169);
    EXPECT_EQ(t->string("appVersion"), "1.2");
    EXPECT_EQ(t->number("appVersionCode"), 12);
    EXPECT_EQ(t->string("densityName"), "mdpi");
    // Devices that report no display size leave the fields out.
    EXPECT_TRUE(SystemInfo(*DeviceProfile::named("iphone")).toTable()->get("displayWidthInches").isNil());
}

TEST(SystemServices, OpensOnlyWebAndMailAddresses) {
    std::vector<std::string> handed;
    bool answer = true;
    // The opener captures both variables by reference, so changing the answer later changes what
    // it reports without a new SystemServices.
    SystemServices s([&](const std::string& url) {
        handed.push_back(url);
        return answer;
    });
    struct Case {
        const char* url;
        bool opens;
    };
    // The scheme decides, whatever its case. The refused rows include local files, script and
    // store addresses, a word that a command would read as an option, and a web address with a
    // line break in it.
    const Case cases[] = {
        {"https://example.org/more-games", true},
        {"HTTP://example.org", true},
        {"mailto:support@example.org?subject=Hi", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=x", false},
        {"--help", false},
        {"https://example.org/\nsecond", false},
        {"no scheme here", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.openUrl(c.url), c.opens) << c.url;
    // Three rows open and three addresses were handed over, so the refused ones were stopped
    // before the opener and did not merely fail in it.
    EXPECT_EQ(handed.size(), 3u);
    EXPECT_EQ(s.openedUrls(), handed);

    // An opener that fails is reported as such and not recorded as opened.
    answer = false;
    EXPECT_FALSE(s.openUrl("https://example.org/down"));
    // The opener was called a fourth time, yet the list of opened addresses stays at three.
    EXPECT_EQ(s.openedUrls().size(), 3u);
    EXPECT_TRUE(s.canOpen("mailto"));
    EXPECT_FALSE(s.canOpen("itms-apps"));
}

TEST(SystemServices, DesktopOpenerHandsTheAddressOverAsOneArgumentWithoutWaiting) {
    testing_support::TempDir dir;
    const std::string out = dir / "opened.txt";
    // A stand-in opener that writes what it was given.
    ASSERT_TRUE(
        platform::files::write(dir / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"$ZAVRU_OPENED\"\n").ok());
    ::chmod((dir / "xdg-open").c_str(), 0755);
    // Copied into a string at once, because the pointer from getenv may not survive the setenv
    // below.
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", dir.path().c_str(), 1);
    setenv("ZAVRU_OPENED", out.c_str(), 1);

    // The characters & ; and $( ) mean something to a shell. The address arrives whole only if it
    // is passed as a single argument and no shell reads it.
    const std::string url = "https://example.org/a?b=1&c=$(touch pwned);d";
    SystemServices services(SystemServices::desktopOpener());
    EXPECT_TRUE(services.openUrl(url));
    // Gives the opener up to five seconds, looking every 5 ms. A file that is missing or half
    // written does not equal the address, so the loop goes on; the check after it tells success
    // from running out of time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The opener runs on its own: wait for what it wrote.
    while (platform::files::read(out) != url && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(platform::files::read(out), url);
    EXPECT_FALSE(platform::files::exists(dir / "pwned"));

    // This directory was never made, so no opener is found. openUrl() does not wait for the opener
    // to end, but it must still report that none could be started.
    setenv("PATH", (dir / "empty").c_str(), 1);
    EXPECT_FALSE(SystemServices(SystemServices::desktopOpener()).openUrl(url)) << "no opener on this desktop";
    // The environment belongs to the whole process, so tests that run later need the old path
    // back.
    setenv("PATH", savedPath.c_str(), 1);
    unsetenv("ZAVRU_OPENED");
}

TEST(SystemServices, RecordsIdleTimerVibrationBadgeAndExit) {
    SystemServices s;
    EXPECT_TRUE(s.idleTimer());
    s.setIdleTimer(false);
    EXPECT_FALSE(s.idleTimer());
    s.vibrate();
    s.vibrate();
    EXPECT_EQ(s.vibrations(), 2);
    s.setBadge(3);
    EXPECT_EQ(s.badge(), 3);
    s.setBadge(-1);
    // A negative badge is stored as 0, since a count cannot fall below none.
    EXPECT_EQ(s.badge(), 0);
    EXPECT_FALSE(s.exitRequested());
    // Asking for an exit only raises a flag for the program to act on; the process keeps running,
    // as the next check shows.
    s.requestExit();
    EXPECT_TRUE(s.exitRequested());
}

}  // namespace
