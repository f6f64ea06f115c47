#pragma once
// A browser user-agent text for the ad servers and the install registration, and the conversion of
// content coordinates to native pixels for native views. The native module "MVNNativeInfo" is
// optional: without it the fallbacks apply. Also the one presence check of every wrapper over an
// optional native extension module.

#include "mvlibrary/core/MVDevices.h"
#include "mvlibrary/core/MVMath.h"
#include "mvlibrary/core/MVScreenDimensions.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {
class Engine;
}

namespace mvlibrary::nativeinfo {

inline constexpr const char* kAndroidUserAgent =
    "Mozilla/5.0 (Linux; U; Android 2.2; en-us; Nexus One Build/FRF91) AppleWebKit/533.1 (KHTML, like Gecko) "
    "Version/4.0 Mobile Safari/533.1";
inline constexpr const char* kIphoneUserAgent =
    "Mozilla/5.0 (iPhone; U; CPU iPhone OS 4_2 like Mac OS X; en) AppleWebKit/533.17.9 (KHTML, like Gecko) "
    "Version/5.0.2 Mobile/8F190 Safari/6533.18.5";

// The presence check of every wrapper over an optional native module, made once when the wrapper
// loads: the module's record when the platform offers it (preloaded or loadable; it is loaded now),
// otherwise nil after printing "Vexa Enterprise: <name> missing." (unless `reportMissing` is off).
mv::TablePtr loadOptionalNative(platform::Engine& engine, std::string_view name, bool reportMissing = true);

// What the native module answers; made from the record of "MVNNativeInfo" when the platform offers one.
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

// The native module's record as a provider: getUserAgent() answers the text, and the optional
// convertVexaPointToNative(x, y) answers two numbers (or a record {x, y}).
std::shared_ptr<NativeInfoProvider> providerFromRecord(mv::TablePtr record);

// The device, content scale and screen origin of this engine, as the conversions take them.
NativeInputs nativeInputsOf(platform::Engine& engine);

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
    const NativeInputs& inputs() const { return in_; }

private:
    NativeInputs in_;
    std::shared_ptr<NativeInfoProvider> native_;
};

}  // namespace mvlibrary::nativeinfo
