#include "mvlibrary/core/MVNativeInfo.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"

namespace mvlibrary::nativeinfo {

std::string NativeInfo::getUserAgent() const {
    if (!native_) return kIphoneUserAgent;
    std::string answer = native_->userAgent();
    if (!answer.empty()) return answer;
    return in_.platform.android ? kAndroidUserAgent : kIphoneUserAgent;
}

std::pair<double, double> NativeInfo::calculateVexaToNativeScale() const {
    const double density = in_.approximateDpi / 160;
    if (in_.platform.tablet) {
        double x = in_.contentScaleX, y = in_.contentScaleY;
        if (in_.platform.iPad && x < 0.3) {
            x *= 2;
            y *= 2;
        }
        if (in_.platform.android) {
            x *= density;
            y *= density;
        }
        return {x, y};
    }
    if (in_.platform.android) return {density * in_.contentScaleX, density * in_.contentScaleY};
    return {1, 1};
}

math::Point NativeInfo::convertVexaPointToNative(double x, double y) const {
    if (native_) {
        if (auto p = native_->convertPoint(x, y)) return *p;
    }
    auto [fx, fy] = calculateVexaToNativeScale();
    // A device that reports no density would give a factor of 0: keep the point unscaled then.
    if (fx == 0) fx = 1;
    if (fy == 0) fy = 1;
    return {(x - in_.screenLeft) / fx, (y - in_.screenTop) / fy};
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVNativeInfo", [](platform::Engine& engine) {
    auto devicesModule = requireLibrary(engine, "MVDevices").as<devices::DevicesModule>();
    auto screenModule = requireLibrary(engine, "MVScreenDimensions").as<screen::ScreenDimensionsModule>();
    mv::check(devicesModule && screenModule, "MVNativeInfo : device and screen modules expected");
    std::shared_ptr<NativeInfoProvider> native;
    if (engine.modules().exists("MVNNativeInfo"))
        native = engine.require("MVNNativeInfo").as<NativeInfoProvider>();
    if (!native) platform::print(engine, "Vexa Enterprise: MVNNativeInfo missing.");
    NativeInputs in;
    in.platform = devicesModule->platform();
    in.approximateDpi = devicesModule->profile().approximateDpi;
    in.contentScaleX = screenModule->inputs().contentScaleX;
    in.contentScaleY = screenModule->inputs().contentScaleY;
    in.screenLeft = screenModule->dimensions().screenLeft;
    in.screenTop = screenModule->dimensions().screenTop;
    return mv::Value(std::make_shared<NativeInfo>(std::move(in), std::move(native)));
});
}  // namespace

}  // namespace mvlibrary::nativeinfo
