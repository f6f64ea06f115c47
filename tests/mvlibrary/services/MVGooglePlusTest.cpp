#include "mvlibrary/services/MVGooglePlus.h"

#include "mvlibrary/services/ServicesRig.h"
#include "platform/device/NativeModules.h"

#include <gtest/gtest.h>

namespace {

using mvlibrary::MVGooglePlus;
using Variant = MVGooglePlus::Variant;

// The density sets the size of the button in pixels, and the scale takes part in converting stage
// points to device pixels.
std::shared_ptr<mvlibrary::nativeinfo::NativeInfo> device(double dpi, double scale) {
    mvlibrary::nativeinfo::NativeInputs in;
    in.approximateDpi = dpi;
    in.contentScaleX = in.contentScaleY = scale;
    return std::make_shared<mvlibrary::nativeinfo::NativeInfo>(in, nullptr);
}

TEST(GooglePlus, TheVariantFollowsStoreBuildAndPresence) {
    struct Case {
        bool google, debug, present;
        Variant expected;
    };
    // Without the Google store and without a debug build nothing is shown, whether the module is
    // present or not. Otherwise an absent module means the placeholder, and a present one means
    // native in a release build and combined in a debug build.
    const std::vector<Case> cases = {
        {false, false, false, Variant::NoOp},       {false, false, true, Variant::NoOp},
        {true, false, false, Variant::Placeholder}, {false, true, false, Variant::Placeholder},
        {true, false, true, Variant::Native},       {true, true, true, Variant::Combined},
        {false, true, true, Variant::Combined},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MVGooglePlus::choose(c.google, c.debug, c.present), c.expected)
            << c.google << c.debug << c.present;
}

TEST(GooglePlus, TheNativeCornerIsMovedByTheAnchorInDevicePixels) {
    testing_support::ServicesRig rig;
    auto native = platform::FakeNativeModule::make("MVNGooglePlus");
    const auto info = device(320, 0.5);
    MVGooglePlus plus(rig.engine, Variant::Native, native->table(), info);
    // The constructor itself initialises the native module, before a button is asked for.
    EXPECT_EQ(native->count("init"), 1u);
    (void)plus.newPlusOneButton(100, 60, MVGooglePlus::ButtonSizeStandard, MVGooglePlus::AnnotationTypeNone,
                                0.5, 0.5);
    ASSERT_EQ(native->count("createPlusOneButton"), 1u);
    const auto call = native->calls("createPlusOneButton")[0];
    const auto p = info->convertVexaPointToNative(100, 60);
    // Anchors of 0.5 move the corner by half the button, so 38 and 24 belong to a button of 76 by
    // 48 device pixels at this density.
    EXPECT_DOUBLE_EQ(call.args.at(0).number(), p.x - 38);
    EXPECT_DOUBLE_EQ(call.args.at(1).number(), p.y - 24);
    EXPECT_EQ(call.args.at(2), mv::Value(MVGooglePlus::ButtonSizeStandard));
    EXPECT_EQ(call.args.at(3), mv::Value(MVGooglePlus::AnnotationTypeNone));
    EXPECT_EQ(plus.placeholder(), nullptr);
}

TEST(GooglePlus, ThePlaceholderIsOneRedRectangleOnTheStage) {
    testing_support::ServicesRig rig;
    MVGooglePlus plus(rig.engine, Variant::Placeholder, nullptr, device(160, 1));
    EXPECT_TRUE(plus.isVisible());
    // The variant reports itself visible, yet nothing is drawn until a button is created.
    EXPECT_EQ(rig.engine.stage()->numChildren(), 0u);
    (void)plus.newPlusOneButton(10, 20);
    (void)plus.newPlusOneButton(100, 50, MVGooglePlus::ButtonSizeSmall, MVGooglePlus::AnnotationTypeBubble,
                                0.5, 1);
    // The second button replaces the first instead of adding to it.
    EXPECT_EQ(rig.engine.stage()->numChildren(), 1u);
    const auto rect = plus.placeholder();
    ASSERT_NE(rect, nullptr);
    const auto b = rect->contentBounds();
    // The button measures 70 by 15. An anchor of 0.5 across and 1 down puts its left edge at 100 -
    // 35 = 65 and its bottom edge at 50.
    EXPECT_DOUBLE_EQ(b.xMin, 100 - 35);
    EXPECT_DOUBLE_EQ(b.yMin, 50 - 15);
    EXPECT_DOUBLE_EQ(b.xMax - b.xMin, 70);
    EXPECT_DOUBLE_EQ(b.yMax - b.yMin, 15);
    (void)plus.removePlusOneButton();
    (void)plus.removePlusOneButton();
    // The second removal finds no rectangle and changes nothing.
    EXPECT_EQ(plus.placeholder(), nullptr);
    EXPECT_EQ(rig.engine.stage()->numChildren(), 0u);
}

TEST(GooglePlus, TheCombinedVariantShowsBothAndTheNoOpNeither) {
    testing_support::ServicesRig rig;
    auto native = platform::FakeNativeModule::make("MVNGooglePlus");
    MVGooglePlus both(rig.engine, Variant::Combined, native->table(), device(160, 1));
    (void)both.newPlusOneButton(10, 10);
    EXPECT_EQ(native->count("createPlusOneButton"), 1u);
    EXPECT_NE(both.placeholder(), nullptr);
    (void)both.removePlusOneButton();
    EXPECT_EQ(native->count("removePlusOneButton"), 1u);
    EXPECT_EQ(both.placeholder(), nullptr);

    // The number of lines is noted first, to show that the variant without effect does not print
    // either.
    const std::size_t printed = rig.printed->size();
    MVGooglePlus none(rig.engine, Variant::NoOp, nullptr, device(160, 1));
    EXPECT_FALSE(none.isVisible());
    (void)none.newPlusOneButton(10, 10);
    EXPECT_EQ(none.placeholder(), nullptr);
    EXPECT_EQ(rig.printed->size(), printed);
}

TEST(GooglePlus, TheModuleOfThisBuildSaysTheNativeIsMissingAndUsesThePlaceholder) {
    testing_support::ServicesRig rig;  // a Google Play release build without the native module
    const auto plus = MVGooglePlus::of(rig.engine);
    ASSERT_NE(plus, nullptr);
    EXPECT_EQ(plus->variant(), Variant::Placeholder);
    EXPECT_TRUE(rig.saidExactly("Vexa Enterprise: MVNGooglePlus missing."));
    EXPECT_TRUE(rig.saidExactly("MVGooglePlus: using DummyModule"));
}

}  // namespace
