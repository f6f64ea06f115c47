#pragma once
// The plus-one button: places and removes the social "+1" button over the game's screen. The button
// is a native view of the maker's module "MVNGooglePlus"; this component converts content
// coordinates to native pixels and picks one of four variants when it loads.
//
// Variants: not a Google Play build and not a debug build, the no-op one; the native module absent
// (after "Vexa Enterprise: MVNGooglePlus missing."), the placeholder, a red rectangle where the
// button would be, at most one, on top of the stage; otherwise the native one, combined with the
// placeholder in debug builds. Sizes are the button's native points at 160 dpi, by annotation and
// size.

#include "mvlibrary/core/MVNativeInfo.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <utility>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVGooglePlus final : public mv::Object {
public:
    static constexpr int ButtonSizeSmall = 0, ButtonSizeMedium = 1, ButtonSizeTall = 2,
                         ButtonSizeStandard = 3;
    static constexpr int AnnotationTypeNone = 0, AnnotationTypeBubble = 1, AnnotationTypeInline = 2;
    static constexpr std::string_view kNative = "MVNGooglePlus";

    enum class Variant { NoOp, Placeholder, Native, Combined };

    // `native` is the native module's record (null when absent); `info` converts coordinates.
    MVGooglePlus(platform::Engine& engine, Variant variant, mv::TablePtr native,
                 std::shared_ptr<nativeinfo::NativeInfo> info);
    std::string_view typeName() const override { return "MVGooglePlus"; }
    static std::shared_ptr<MVGooglePlus> of(platform::Engine& engine);
    // The variant a build gets.
    static Variant choose(bool googlePlay, bool debug, bool nativePresent);

    // The button's native points at 160 dpi (width, height); (0, 0) for an unknown size or type.
    static std::pair<double, double> buttonSize(int size, int annotationType);

    mv::Value newPlusOneButton(double x, double y, int size = ButtonSizeStandard,
                               int annotationType = AnnotationTypeNone, double anchorX = 0,
                               double anchorY = 0);
    mv::Value removePlusOneButton();
    bool isVisible() const { return variant_ != Variant::NoOp; }
    Variant variant() const { return variant_; }
    // The placeholder on screen, or null.
    std::shared_ptr<platform::DisplayObject> placeholder() const;

private:
    mv::Value nativeNew(double x, double y, int size, int annotationType, double anchorX, double anchorY);
    mv::Value nativeCall(std::string_view operation, std::vector<mv::Value> args);
    void placeholderNew(double x, double y, int size, int annotationType, double anchorX, double anchorY);
    void placeholderRemove();

    platform::Engine& engine_;
    Variant variant_;
    mv::TablePtr native_;
    std::shared_ptr<nativeinfo::NativeInfo> info_;
    double sx_ = 1, sy_ = 1;
    std::weak_ptr<platform::DisplayObject> rect_;
};

}  // namespace mvlibrary
