/*
 * Puts up and takes down a button either through a native module's functions, through a red
 * rectangle on the stage, through both, or not at all. The registration at the end gathers the
 * build facts, lets choose pick the variant, and loads the native record only for a variant that
 * calls it. The constructor then does the setup for that variant, and variant_ steers each later
 * create and remove call. The native path works in native pixels, while the rectangle is placed in
 * the caller's own coordinates.
 */
#include "mvlibrary/services/MVGooglePlus.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/device/NativeModules.h"
#include "platform/display/DisplayFactory.h"

#include <array>

namespace mvlibrary {

// The two blocks are not exclusive: Combined runs both, the native one first. native_ is already
// set when the body starts, so init can go through nativeCall and reaches the module before any
// button operation.
MVGooglePlus::MVGooglePlus(platform::Engine& engine, Variant variant, mv::TablePtr native,
                           std::shared_ptr<nativeinfo::NativeInfo> info)
    : engine_(engine), variant_(variant), native_(std::move(native)), info_(std::move(info)) {
    if (variant_ == Variant::Native || variant_ == Variant::Combined) {
        // Without a configMV table, init is still sent, with an empty bundle name.
        const mv::TablePtr configMV = engine_.globals().get("configMV").tableOr(nullptr);
        const std::string bundle = configMV ? configMV->string("androidBundle") : std::string();
        platform::print(engine_, "MVGooglePlus: using NativeModule with bundle '" + bundle + "'");
        nativeCall("init", {mv::Value(bundle)});
    }
    if (variant_ == Variant::Placeholder || variant_ == Variant::Combined) {
        platform::print(engine_, "MVGooglePlus: using DummyModule");
        // Only the rectangle uses this scale; without info it stays 1 by 1.
        if (info_) std::tie(sx_, sy_) = info_->calculateVexaToNativeScale();
    }
}

// The build check comes first, so a build that is neither Google Play nor debug gets NoOp even
// when the native module is there. With the module present, debug gives Combined whatever
// googlePlay says, and a Google Play release gives Native.
MVGooglePlus::Variant MVGooglePlus::choose(bool googlePlay, bool debug, bool nativePresent) {
    if (!googlePlay && !debug) return Variant::NoOp;
    if (!nativePresent) return Variant::Placeholder;
    return debug ? Variant::Combined : Variant::Native;
}

std::pair<double, double> MVGooglePlus::buttonSize(int size, int annotationType) {
    // Rows by annotation type, columns Small, Medium, Tall, Standard (the size constants' order).
    static constexpr std::array<std::array<std::pair<double, double>, 4>, 3> kSizes = {{
        {{{24, 15}, {32, 20}, {50, 20}, {38, 24}}},
        {{{70, 15}, {90, 20}, {50, 60}, {106, 24}}},
        {{{450, 15}, {450, 20}, {450, 20}, {450, 24}}},
    }};
    // Both indexes are checked before the table is read. For example, size 2 with annotation 1
    // gives 50 by 60, while size 4 gives (0, 0), which also cancels the anchor offset in the
    // callers.
    if (size < 0 || size > 3 || annotationType < 0 || annotationType > 2) return {0, 0};
    return kSizes[static_cast<std::size_t>(annotationType)][static_cast<std::size_t>(size)];
}

std::shared_ptr<MVGooglePlus> MVGooglePlus::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVGooglePlus").as<MVGooglePlus>();
}

// A missing record or a missing function gives nil, so callers need no check of their own before
// an operation.
mv::Value MVGooglePlus::nativeCall(std::string_view operation, std::vector<mv::Value> args) {
    if (!native_) return {};
    const mv::Value fn = native_->get(std::string(operation));
    if (!fn.isFunction()) return {};
    return fn.call(mv::Args(args.data(), args.size()));
}

// Converts the point to native pixels first and then moves it back by the anchored share of the
// button, also in pixels. At 320 dpi a 38 by 24 button has scale 2, so anchors of 0.5 move it 38
// pixels left and 24 up.
mv::Value MVGooglePlus::nativeNew(double x, double y, int size, int annotationType, double anchorX,
                                  double anchorY) {
    const auto [w, h] = buttonSize(size, annotationType);
    const double dpi = info_ ? info_->inputs().approximateDpi : 0;
    // Sizes are given at 160 dpi, hence the division; an unknown or zero density counts as scale
    // 1.
    const double dpiScale = dpi > 0 ? dpi / 160 : 1;
    const math::Point p = info_ ? info_->convertVexaPointToNative(x, y) : math::Point{x, y};
    return nativeCall("createPlusOneButton",
                      {mv::Value(p.x - anchorX * w * dpiScale), mv::Value(p.y - anchorY * h * dpiScale),
                       mv::Value(size), mv::Value(annotationType)});
}

void MVGooglePlus::placeholderRemove() {
    // The rectangle may be gone from the stage while something still holds the object, so alive is
    // tested as well as the lock.
    if (auto rect = rect_.lock(); rect && rect->alive()) rect->removeSelf();
    rect_.reset();
}

void MVGooglePlus::placeholderNew(double x, double y, int size, int annotationType, double anchorX,
                                  double anchorY) {
    // Removing the old rectangle first keeps at most one on the stage; rect_ can track only one.
    placeholderRemove();
    const auto [w, h] = buttonSize(size, annotationType);
    const double width = w * sx_, height = h * sy_;
    // The anchor gives the top left corner, and newRect is handed the centre. With scale 1, x 100,
    // width 38 and anchorX 0, left is 100 and the centre 119.
    const double left = x - anchorX * width, top = y - anchorY * height;
    // On the stage itself, in no screen's group: it stays over every scene until removed.
    auto rect = engine_.display().newRect(left + width / 2, top + height / 2, width, height);
    rect->setFillColor({1, 0, 0});
    // Held weakly, so this reference does not keep a rectangle alive once the display lets it go.
    rect_ = rect;
}

mv::Value MVGooglePlus::newPlusOneButton(double x, double y, int size, int annotationType, double anchorX,
                                         double anchorY) {
    switch (variant_) {
    case Variant::NoOp:
        return {};
    case Variant::Native:
        return nativeNew(x, y, size, annotationType, anchorX, anchorY);
    // Both buttons are made, and the native answer is dropped; only the Native variant passes the
    // module's answer on.
    case Variant::Combined:
        (void)nativeNew(x, y, size, annotationType, anchorX, anchorY);
        placeholderNew(x, y, size, annotationType, anchorX, anchorY);
        return {};
    case Variant::Placeholder:
        placeholderNew(x, y, size, annotationType, anchorX, anchorY);
        return {};
    }
    return {};
}

// Mirrors newPlusOneButton case by case, so whatever a variant put up is what it takes down.
mv::Value MVGooglePlus::removePlusOneButton() {
    switch (variant_) {
    case Variant::NoOp:
        return {};
    case Variant::Native:
        return nativeCall("removePlusOneButton", {});
    case Variant::Combined:
        (void)nativeCall("removePlusOneButton", {});
        placeholderRemove();
        return {};
    case Variant::Placeholder:
        placeholderRemove();
        return {};
    }
    return {};
}

std::shared_ptr<platform::DisplayObject> MVGooglePlus::placeholder() const {
    auto rect = rect_.lock();
    return rect && rect->alive() ? rect : nullptr;
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVGooglePlus", [](platform::Engine& engine) {
    auto& natives = engine.nativeModules();
    const bool present = natives.isAvailable(MVGooglePlus::kNative);
    if (!present) platform::print(engine, "Vexa Enterprise: MVNGooglePlus missing.");
    const mv::TablePtr store = engine.globals().get("MVStore").tableOr(nullptr);
    const mv::TablePtr configMV = engine.globals().get("configMV").tableOr(nullptr);
    const auto variant = MVGooglePlus::choose(store && store->get("google").truthy(),
                                              configMV && configMV->get("debug").truthy(), present);
    mv::TablePtr native;
    // When nothing is loaded, native stays null and nativeCall turns each operation into a no-op.
    if (present && variant != MVGooglePlus::Variant::NoOp && variant != MVGooglePlus::Variant::Placeholder)
        native = natives.load(std::string(MVGooglePlus::kNative)).tableOr(nullptr);
    auto info = requireLibrary(engine, "MVNativeInfo").as<nativeinfo::NativeInfo>();
    return mv::Value(std::make_shared<MVGooglePlus>(engine, variant, native, std::move(info)));
});
}  // namespace

}  // namespace mvlibrary
