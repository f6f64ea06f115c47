#pragma once
// A browser user-agent text for the ad servers and the install registration, and the conversion of
// content coordinates to native pixels for native views. The native module "MVNNativeInfo" is
// optional: without it the fallbacks apply.

#include "mvlibrary/core/MVDevices.h"
#include "mvlibrary/core/MVMath.h"
#include "mvlibrary/core/MVScreenDimensions.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace mvlibrary::nativeinfo {

inline constexpr const char* kAndroidUserAgent =
    "Mozilla/5.0 (Linux; U; Android 2.2; en-us; Nexus One Build/FRF91) AppleWebKit/533.1 (KHTML, like Gecko) "
    "Version/4.0 Mobile Safari/533.1";
inline constexpr const char* kIphoneUserAgent =
    "Mozilla/5.0 (iPhone; U; CPU iPhone OS 4_2 like Mac OS X; en) AppleWebKit/533.17.9 (KHTML, like Gecko) "
    "Version/5.0.2 Mobile/8F190 Safari/6533.18.5";

// What the native module answers; it is the value of the module "MVNNativeInfo" when one is installed.
class NativeInfoProvider : public mv::Object {
public:
    std::string_view typeName() const override { return "MVNNativeInfo"; }
    virtual std::string userAgent() = 0;
    // Its own conversion of a content point to native pixels, when it offers one.
    virtual std::optional<math::Point> convertPoint(double x, double y) { return std::nullopt; }
};

// The inputs of the conversion.
struct NativeInputs {
    devices::Platform platform;
    double approximateDpi = 160;
    double contentScaleX = 1, contentScaleY = 1;
    double screenLeft = 0, screenTop = 0;
};

// The module's value.
class NativeInfo final : public mv::Object {
public:
    NativeInfo(NativeInputs inputs, std::shared_ptr<NativeInfoProvider> native)
        : in_(std::move(inputs)), native_(std::move(native)) {}
    std::string_view typeName() const override { return "MVNativeInfo"; }

    std::string getUserAgent() const;
    // The horizontal and vertical factors from content units to native pixels.
    std::pair<double, double> calculateVexaToNativeScale() const;
    math::Point convertVexaPointToNative(double x, double y) const;
    bool hasNative() const { return native_ != nullptr; }

private:
    NativeInputs in_;
    std::shared_ptr<NativeInfoProvider> native_;
};

}  // namespace mvlibrary::nativeinfo
