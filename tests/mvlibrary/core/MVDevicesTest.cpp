/*
 * Checks how the device, the screen and the native helper module are described to the rest of the
 * library. The detection and the screen arithmetic are first tested as plain functions on tables
 * of cases, then through engine.require, where loading the module sets the globals and, for the
 * screen, the engine's content size. The NativeInfo tests build on the detected platform: its
 * flags choose the default user agent and the scale factors. A native module, when present, takes
 * precedence, and the library's own values serve as the fallback.
 */
#include "mvlibrary/core/MVDevices.h"

#include "mvlibrary/core/MVNativeInfo.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/device/NativeModules.h"
#include "platform/display/DisplayFactory.h"
#include "support/Printed.h"

#include <cmath>
#include <gtest/gtest.h>

namespace d = mvlibrary::devices;
namespace s = mvlibrary::screen;
namespace n = mvlibrary::nativeinfo;
using mv::Value;
using platform::DeviceProfile;

namespace {
// An unknown id fails the test but still returns the desktop profile, so the remaining cases can
// run.
DeviceProfile profile(const char* id, bool simulator = false) {
    auto p = DeviceProfile::named(id, simulator);
    EXPECT_TRUE(p.has_value()) << id;
    return p.value_or(DeviceProfile::desktop());
}
}  // namespace

TEST(Devices, PlatformRecordForEachProfile) {
    struct Case {
        const char* id;
        bool simulator;
        const char* name;
        bool android, ios, iPad, kindle, tablet;
    };
    // The kindle-fire row is a tablet by its size: 3.55 squared plus 6.06 squared is 49.33, whose
    // root is 7.02. Being a Kindle does not make a device a tablet by itself, as the KFOT case in
    // the next test shows.
    const Case cases[] = {
        {"desktop", false, "linux", false, false, false, false, false},
        {"android-phone", false, "android", true, false, false, false, false},
        {"android-tablet", false, "android", true, false, false, false, true},
        {"iphone", false, "iphone os", false, true, false, false, false},
        {"ipad", false, "iphone os", false, true, true, false, true},
        {"ipad", true, "iphone os", false, true, true, false, true},        // "iPad Simulator"
        {"kindle-fire", false, "android", true, false, false, true, true},  // 3.55 x 6.06 in: 7.02
    };
    for (const auto& c : cases) {
        const d::Platform p = d::detectPlatform(profile(c.id, c.simulator));
        EXPECT_EQ(p.name, c.name) << c.id;
        EXPECT_EQ(p.android, c.android) << c.id;
        EXPECT_EQ(p.ios, c.ios) << c.id;
        EXPECT_EQ(p.iPad, c.iPad) << c.id;
        EXPECT_EQ(p.kindle, c.kindle) << c.id;
        EXPECT_EQ(p.tablet, c.tablet) << c.id;
        EXPECT_EQ(p.simulator, c.simulator) << c.id;
        EXPECT_FALSE(p.win || p.mac) << c.id;

        // The record is what scripts see. It is checked apart from the struct because a false
        // system flag is left out of it, while tablet is stored even when false.
        const auto record = p.toRecord();
        EXPECT_EQ(record->string("name"), c.name);
        // The system flags are missing, not false, on other systems.
        EXPECT_EQ(record->get("android"), c.android ? Value(true) : Value()) << c.id;
        EXPECT_EQ(record->get("ios"), c.ios ? Value(true) : Value()) << c.id;
        EXPECT_TRUE(record->get("win").isNil());
        EXPECT_EQ(record->get("tablet"), Value(c.tablet)) << c.id;
    }
}

TEST(Devices, AndroidTabletsByDiagonalAndKindlesByModel) {
    struct Case {
        double width, height;
        const char* model;
        bool tablet, kindle;
    };
    // The limit lies between 6.95 and 7.02 inches, judging by these rows and the kindle-fire
    // profile. KFTT measures 7.38 in and counts as a tablet; KFOT measures 3.61 in and does not,
    // though both are Kindles by model.
    const Case cases[] = {
        {6, 3.5, "Phone", false, false},  // 6.95 in
        {6, 4, "Tab", true, false},       // 7.2 in
        {0, 0, "Unknown", false, false},  // not reported: the square root of 2
        {3.5, 6.5, "KFTT", true, true},  {2, 3, "KFOT", false, true},
    };
    for (const auto& c : cases) {
        DeviceProfile p = profile("android-phone");
        p.displayWidthInches = c.width;
        p.displayHeightInches = c.height;
        p.model = c.model;
        const d::Platform result = d::detectPlatform(p);
        EXPECT_EQ(result.tablet, c.tablet) << c.width << "x" << c.height;
        EXPECT_EQ(result.kindle, c.kindle) << c.model;
    }
    DeviceProfile none = profile("android-phone");
    // With both sides at zero the diagonal comes out as if each side were one inch, the root of 1
    // + 1, which stays far below the tablet limit.
    none.displayWidthInches = none.displayHeightInches = 0;
    EXPECT_DOUBLE_EQ(d::displayDiagonalInches(none), std::sqrt(2.0));
}

// The content is scaled to fit the window, and what remains visible beyond it is split evenly
// between the two sides. This is why the left or top edge can be negative.
TEST(ScreenDimensions, LetterboxedScreens) {
    struct Case {
        const char* what;
        double cw, ch, pw, ph;
        const char* model;
        double screenX, screenY, width, height, right, bottom, centerY, contentHeight;
    };
    // Example for the 1136x640 window: the scale is the smaller of 1136/480 and 640/320, so 2. The
    // visible width is 1136/2 = 568, the 88 extra units put the left edge at -44, and the right
    // edge is 568 - 44 = 524. On the corrected model 10 units come off the height, so the bottom
    // rises by 10 and centerY by 5, while contentHeight keeps the full value.
    const Case cases[] = {
        {"portrait 320x568", 320, 480, 320, 568, "iPhone", 0, -44, 320, 568, 320, 524, 240, 568},
        {"the same on the corrected model", 320, 480, 320, 568, "Kindle Fire", 0, -44, 320, 558, 320, 514,
         235, 568},
        {"a KF model is not corrected", 320, 480, 320, 568, "KFTT", 0, -44, 320, 568, 320, 524, 240, 568},
        {"landscape, exact fit", 480, 320, 960, 640, "Linux desktop", 0, 0, 480, 320, 480, 320, 160, 320},
        {"landscape, wider window", 480, 320, 1136, 640, "Linux desktop", -44, 0, 568, 320, 524, 320, 160,
         320},
        {"landscape, square window", 480, 320, 800, 800, "Linux desktop", 0, -80, 480, 480, 480, 400, 160,
         480},
        {"the corrected model's own screen", 480, 320, 1024, 600, "Kindle Fire", -(1024 / 1.875 - 480) / 2, 0,
         1024 / 1.875, 310, 1024 / 1.875 - (1024 / 1.875 - 480) / 2, 310, 155, 320},
    };
    for (const auto& c : cases) {
        const auto in = s::ScreenInputs::letterbox(c.cw, c.ch, c.pw, c.ph);
        const auto m = s::computeScreenDimensions(in, c.model);
        EXPECT_DOUBLE_EQ(m.screenX, c.screenX) << c.what;
        EXPECT_DOUBLE_EQ(m.screenY, c.screenY) << c.what;
        EXPECT_DOUBLE_EQ(m.screenLeft, c.screenX) << c.what;
        EXPECT_DOUBLE_EQ(m.screenTop, c.screenY) << c.what;
        EXPECT_DOUBLE_EQ(m.screenWidth, c.width) << c.what;
        EXPECT_DOUBLE_EQ(m.screenHeight, c.height) << c.what;
        EXPECT_DOUBLE_EQ(m.screenRight, c.right) << c.what;
        EXPECT_DOUBLE_EQ(m.screenBottom, c.bottom) << c.what;
        // The horizontal centre depends on the content width alone, whatever the window. The
        // vertical one has its own column because the height correction moves it.
        EXPECT_DOUBLE_EQ(m.centerX, c.cw / 2) << c.what;
        EXPECT_DOUBLE_EQ(m.centerY, c.centerY) << c.what;
        EXPECT_DOUBLE_EQ(m.contentHeight, c.contentHeight) << c.what;
    }
}

TEST(ScreenDimensions, TheModuleSetsTheGlobalsAndKeepsTheOldContentSize) {
    platform::EngineOptions options;
    options.pixelWidth = 1136;
    options.pixelHeight = 640;
    platform::Engine engine(options);
    // Stands for something another module saved under MV.old earlier; the screen module must add
    // its display record beside it and not replace the table.
    auto timerRecord = mv::table();
    engine.globals().set("MV", mv::record({{"old", mv::record({{"timer", timerRecord}})}}));

    // Loading the module is what sets the globals, so they are read only after this call.
    auto module = engine.require("mvlibrary.MVScreenDimensions").as<s::ScreenDimensionsModule>();
    ASSERT_NE(module, nullptr);
    mv::Table& g = engine.globals();
    EXPECT_EQ(g.number("screenLeft"), -44);
    EXPECT_EQ(g.number("screenX"), -44);
    EXPECT_EQ(g.number("screenRight"), 524);
    EXPECT_EQ(g.number("screenWidth"), 568);
    EXPECT_EQ(g.number("screenHeight"), 320);
    EXPECT_EQ(g.number("screenTop"), 0);
    EXPECT_EQ(g.number("screenBottom"), 320);
    EXPECT_EQ(g.number("centerX"), 240);
    EXPECT_EQ(g.number("centerY"), 160);
    auto old = g.table("MV")->table("old");
    EXPECT_EQ(old->table("timer"), timerRecord);  // what others keep there stays
    EXPECT_EQ(old->table("display")->number("contentWidth"), 480);
    EXPECT_EQ(old->table("display")->number("contentHeight"), 320);
    // The module reports the visible width, 568, while MV.old.display keeps the 480 from before
    // the change.
    EXPECT_EQ(module->dimensions().contentWidth, 568);

    platform::Engine fresh;
    fresh.require("mvlibrary.MVScreenDimensions");
    EXPECT_NE(fresh.globals().table("MV"), nullptr);  // created when missing
    EXPECT_EQ(fresh.globals().table("MV")->table("old")->table("display")->number("contentWidth"), 480);
}

TEST(ScreenDimensions, TheEnginesContentSizeBecomesTheVisibleSize) {
    struct Case {
        const char* device;
        int pw, ph;
        double width, height;  // what the engine's content size reads afterwards
    };
    // For the square window the scale is the smaller of 800/480 and 800/320, about 1.67, which
    // gives 480x480. For 1024x600 it is 600/320 = 1.875, so the width is 1024/1.875 and the height
    // 320.
    const Case cases[] = {
        {"desktop", 1136, 640, 568, 320},
        {"desktop", 800, 800, 480, 480},
        {"desktop", 960, 640, 480, 320},
        // The corrected model's height correction stays out of the engine's content size.
        {"kindle-fire", 1024, 600, 1024 / 1.875, 320},
    };
    for (const Case& c : cases) {
        platform::EngineOptions options;
        options.pixelWidth = c.pw;
        options.pixelHeight = c.ph;
        options.device = profile(c.device);
        platform::Engine engine(options);
        // No case expects 300x200, so these numbers tell the two effects apart: they must be gone
        // from the engine's display and must turn up in MV.old.display. They have to be set before
        // the module loads.
        engine.display().contentWidth = 300;  // what the engine read before, whatever it was
        engine.display().contentHeight = 200;
        engine.require("mvlibrary.MVScreenDimensions");
        EXPECT_DOUBLE_EQ(engine.display().contentWidth, c.width) << c.device << " " << c.pw;
        EXPECT_DOUBLE_EQ(engine.display().contentHeight, c.height) << c.device << " " << c.pw;
        // Holds for the corrected model too, since its correction touches the height and not the
        // width.
        EXPECT_DOUBLE_EQ(engine.display().contentWidth, engine.globals().number("screenWidth"));
        const mv::TablePtr old = engine.globals().table("MV")->table("old")->table("display");
        ASSERT_TRUE(old);
        EXPECT_EQ(old->number("contentWidth"), 300);
        EXPECT_EQ(old->number("contentHeight"), 200);
    }
}

TEST(Devices, TheModuleSetsTheGlobalPlatformForTheDesktop) {
    platform::Engine engine;
    auto module = engine.require("mvlibrary.MVDevices").as<d::DevicesModule>();
    ASSERT_NE(module, nullptr);
    auto record = engine.globals().table("platform");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->string("name"), "linux");
    // A system flag that does not apply is nil in the record, but tablet is a real false.
    EXPECT_TRUE(record->get("android").isNil());
    EXPECT_EQ(record->get("tablet"), Value(false));
    EXPECT_EQ(module->platform().name, "linux");
}

TEST(Devices, TheModuleFollowsTheEnginesDeviceProfile) {
    platform::EngineOptions options;
    options.device = *platform::DeviceProfile::named("ipad");
    platform::Engine engine(options);
    // The only difference from the desktop test is the device in the options, so these flags show
    // that the module reads the engine's profile.
    engine.require("mvlibrary.MVDevices");
    auto record = engine.globals().table("platform");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->get("ios"), Value(true));
    EXPECT_EQ(record->get("iPad"), Value(true));
}

namespace {
// Stands in for the native module behind NativeInfo. An empty agent means it has no text to offer,
// and converts decides whether it can convert points.
class FakeNative : public n::NativeInfoProvider {
public:
    explicit FakeNative(std::string agent, bool converts = false)
        : agent_(std::move(agent)), converts_(converts) {}
    std::string userAgent() override { return agent_; }
    // No value tells NativeInfo to use its own conversion. The factor of 100 keeps a native result
    // distinct from the fallback's in the tests below.
    std::optional<mvlibrary::math::Point> convertPoint(double x, double y) override {
        if (!converts_) return std::nullopt;
        return mvlibrary::math::Point{x * 100, y * 100};
    }

private:
    std::string agent_;
    bool converts_;
};

// The screen edges keep their default values here; the point conversion test sets them itself
// because they shift the result.
n::NativeInputs inputsFor(const char* id, double scaleX, double scaleY, double dpi) {
    n::NativeInputs in;
    in.platform = d::detectPlatform(profile(id));
    in.approximateDpi = dpi;
    in.contentScaleX = scaleX;
    in.contentScaleY = scaleY;
    return in;
}
}  // namespace

TEST(NativeInfo, UserAgentWithAndWithoutTheNativeModule) {
    const auto android = inputsFor("android-phone", 1, 1, 320);
    // Without a provider even an Android phone gets the iPhone text. With a provider that answers
    // an empty text the platform decides, and any other answer is returned as it is.
    EXPECT_EQ(n::NativeInfo(android, nullptr).getUserAgent(), n::kIphoneUserAgent);
    EXPECT_EQ(n::NativeInfo(android, std::make_shared<FakeNative>("")).getUserAgent(), n::kAndroidUserAgent);
    EXPECT_EQ(n::NativeInfo(inputsFor("iphone", 1, 1, 326), std::make_shared<FakeNative>("")).getUserAgent(),
              n::kIphoneUserAgent);
    EXPECT_EQ(n::NativeInfo(android, std::make_shared<FakeNative>("Agent/1")).getUserAgent(), "Agent/1");
}

TEST(NativeInfo, ScaleFactorsByDevice) {
    struct Case {
        const char* id;
        double scaleX, scaleY, dpi;
        double fx, fy;
    };
    // An iPad scale of 0.25 is below 0.3 and becomes 0.5, while 0.5 stays. The Android tablet gets
    // 0.5 * 240/160 = 0.75 and 0.4 * 1.5 = 0.6. The iPhone and the desktop use 1 whatever the
    // content scale is.
    const Case cases[] = {
        {"ipad", 0.25, 0.25, 264, 0.5, 0.5},  // below 0.3: doubled
        {"ipad", 0.5, 0.5, 264, 0.5, 0.5},
        {"android-tablet", 0.5, 0.4, 240, 0.75, 0.6},  // times dpi / 160
        {"android-phone", 0.5, 0.4, 320, 1.0, 0.8},
        {"iphone", 0.5, 0.5, 326, 1, 1},
        {"desktop", 0.5, 0.5, 96, 1, 1},
    };
    for (const auto& c : cases) {
        const auto [fx, fy] =
            n::NativeInfo(inputsFor(c.id, c.scaleX, c.scaleY, c.dpi), nullptr).calculateVexaToNativeScale();
        EXPECT_DOUBLE_EQ(fx, c.fx) << c.id;
        EXPECT_DOUBLE_EQ(fy, c.fy) << c.id;
    }
}

TEST(NativeInfo, PointConversion) {
    // At 160 dpi the Android factor dpi / 160 is 1, so the content scale of 0.5 is used unchanged.
    auto in = inputsFor("android-phone", 0.5, 0.5, 160);  // factors 0.5
    in.screenLeft = -44;
    in.screenTop = 10;
    const n::NativeInfo plain(in, nullptr);
    // The screen edge is subtracted first, then the rest is divided by the factor: (0 + 44) / 0.5
    // = 88 and (10 - 10) / 0.5 = 0. In the next line (6 + 44) / 0.5 = 100 and (20 - 10) / 0.5 =
    // 20.
    EXPECT_EQ(plain.convertVexaPointToNative(0, 10), (mvlibrary::math::Point{88, 0}));
    EXPECT_EQ(plain.convertVexaPointToNative(6, 20), (mvlibrary::math::Point{100, 20}));
    // The native answer is taken as it is: neither the screen edge nor the scale is applied to it.
    const n::NativeInfo native(in, std::make_shared<FakeNative>("", true));
    EXPECT_EQ(native.convertVexaPointToNative(1, 2), (mvlibrary::math::Point{100, 200}));
    const n::NativeInfo noConversion(in, std::make_shared<FakeNative>("", false));
    EXPECT_EQ(noConversion.convertVexaPointToNative(0, 10), (mvlibrary::math::Point{88, 0}));
}

TEST(NativeInfo, TheModuleTakesTheNativeModuleWhenInstalled) {
    {
        platform::Engine engine;
        const Printed printed = capturePrints(engine);
        auto info = engine.require("mvlibrary.MVNativeInfo").as<n::NativeInfo>();
        // The missing native module is reported once while loading, and the info object is still
        // created and works with its defaults.
        EXPECT_EQ(*printed, std::vector<std::string>{"Vexa Enterprise: MVNNativeInfo missing."});
        ASSERT_NE(info, nullptr);
        EXPECT_FALSE(info->hasNative());
        EXPECT_EQ(info->getUserAgent(), n::kIphoneUserAgent);
    }
    platform::Engine engine;
    const Printed printed = capturePrints(engine);
    // Installed before the require, because the module looks for its native part while it loads.
    auto fake = engine.nativeModules().installFake("MVNNativeInfo");
    fake->answer("getUserAgent", Value("X"));
    // A script-side conversion answers a table with x and y, which NativeInfo turns into a Point:
    // (1, 2) becomes (10, 20).
    fake->behave("convertVexaPointToNative", [](mv::Args args) -> Value {
        auto p = mv::table();
        p->set("x", args[0].number() * 10);
        p->set("y", args[1].number() * 10);
        return p;
    });
    auto info = engine.require("mvlibrary.MVNativeInfo").as<n::NativeInfo>();
    EXPECT_TRUE(printed->empty());
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(engine.nativeModules().isLoaded("MVNNativeInfo"));
    EXPECT_EQ(info->getUserAgent(), "X");
    EXPECT_EQ(info->convertVexaPointToNative(1, 2), (mvlibrary::math::Point{10, 20}));
}

TEST(NativeInfo, ANativeModuleThatDoesNotConvertLeavesTheFallback) {
    platform::Engine engine;
    // The fake is limited to getUserAgent, so the module is present but offers no point
    // conversion.
    engine.nativeModules().installFake("MVNNativeInfo")->only({"getUserAgent"});
    auto info = engine.require("mvlibrary.MVNativeInfo").as<n::NativeInfo>();
    ASSERT_NE(info, nullptr);
    // The agent answers nil: the platform's default text, and the plain conversion on the desktop.
    EXPECT_EQ(info->getUserAgent(), n::kIphoneUserAgent);
    // The inputs are read back because the edges depend on the engine's screen. With the desktop
    // factor of 1, only the edge is subtracted and (5, 7) remains.
    const auto in = info->inputs();
    EXPECT_EQ(info->convertVexaPointToNative(in.screenLeft + 5, in.screenTop + 7),
              (mvlibrary::math::Point{5, 7}));
}

TEST(NativeInfo, ThePresenceCheckPrintsOneLineAndLoadsWhatIsOffered) {
    platform::Engine engine;
    const Printed printed = capturePrints(engine);
    EXPECT_EQ(n::loadOptionalNative(engine, "MVNAdX"), nullptr);
    // The false argument turns the printed line off; the result is null all the same.
    EXPECT_EQ(n::loadOptionalNative(engine, "MVNAppTracker", false), nullptr);
    EXPECT_EQ(*printed, std::vector<std::string>{"Vexa Enterprise: MVNAdX missing."});
    auto fake = engine.nativeModules().installFake("MVNVungle");
    // Installing only makes the native module available. It counts as loaded after the call below,
    // which returns the module's own table.
    EXPECT_FALSE(engine.nativeModules().isLoaded("MVNVungle"));
    EXPECT_EQ(n::loadOptionalNative(engine, "MVNVungle"), fake->table());
    EXPECT_TRUE(engine.nativeModules().isLoaded("MVNVungle"));
    // Still the one line from MVNAdX: finding a module prints nothing.
    EXPECT_EQ(printed->size(), 1u);
}
