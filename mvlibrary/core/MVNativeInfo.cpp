/*
 * Supplies a user-agent text and converts content points to native pixels, asking an optional
 * native module first and falling back to fixed texts and computed scales. At load, the device and
 * screen values are copied into `NativeInputs`, and the native record, if there is one, is wrapped
 * as a provider; both are handed to `NativeInfo`. Its methods work from that copy, so later
 * changes in the device or screen modules do not show up here.
 */
#include "mvlibrary/core/MVNativeInfo.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/device/NativeModules.h"

namespace mvlibrary::nativeinfo {

std::string NativeInfo::getUserAgent() const {
    // With no provider the iPhone text is returned on every platform; the platform decides only
    // when a provider answers an empty text.
    if (!native_) return kIphoneUserAgent;
    std::string answer = native_->userAgent();
    if (!answer.empty()) return answer;
    return in_.platform.android ? kAndroidUserAgent : kIphoneUserAgent;
}

std::pair<double, double> NativeInfo::calculateVexaToNativeScale() const {
    // Density is relative to 160 dpi, so 320 dpi gives 2. An Android device at 320 dpi with a
    // content scale of 0.5 thus gets a factor of 1.
    const double density = in_.approximateDpi / 160;
    if (in_.platform.tablet) {
        double x = in_.contentScaleX, y = in_.contentScaleY;
        // Only the horizontal scale is tested, but both are doubled, which keeps their ratio: 0.25
        // becomes 0.5.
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
        // An empty answer means that the provider has no usable conversion, and the computed one
        // below applies.
        if (auto p = native_->convertPoint(x, y)) return *p;
    }
    auto [fx, fy] = calculateVexaToNativeScale();
    // A device that reports no density would give a factor of 0: keep the point unscaled then.
    if (fx == 0) fx = 1;
    if (fy == 0) fy = 1;
    // The screen origin is subtracted before scaling: x = 110 with screenLeft = 10 and a factor of
    // 0.5 gives 200.
    return {(x - in_.screenLeft) / fx, (y - in_.screenTop) / fy};
}

mv::TablePtr loadOptionalNative(platform::Engine& engine, std::string_view name, bool reportMissing) {
    auto& natives = engine.nativeModules();
    if (natives.isAvailable(name)) {
        // A module that loads as something other than a table falls through and is treated as
        // missing.
        if (mv::TablePtr record = natives.load(std::string(name)).tableOr(nullptr)) return record;
    }
    if (reportMissing) platform::print(engine, "Vexa Enterprise: " + std::string(name) + " missing.");
    return nullptr;
}

namespace {

// Adapts a script record to the provider interface. Functions are looked up at each call, and a
// missing function or an answer of the wrong type becomes an empty result, which sends
// `NativeInfo` to its fallbacks.
class RecordProvider final : public NativeInfoProvider {
public:
    explicit RecordProvider(mv::TablePtr record) : record_(std::move(record)) {}

    std::string userAgent() override {
        const mv::Value fn = record_->get("getUserAgent");
        if (!fn.isFunction()) return {};
        const mv::Value answer = fn();
        return answer.isString() ? answer.string() : std::string();
    }

    std::optional<math::Point> convertPoint(double x, double y) override {
        const mv::Value fn = record_->get("convertVexaPointToNative");
        if (!fn.isFunction()) return std::nullopt;
        const mv::Value args[] = {mv::Value(x), mv::Value(y)};
        const mv::Results answer = fn.callAll(mv::Args(args, 2));
        // Two plain numbers are tried first, then a record with numeric x and y; a partial answer
        // such as a single number counts as none.
        if (answer.size() >= 2 && answer[0].isNumber() && answer[1].isNumber())
            return math::Point{answer[0].number(), answer[1].number()};
        if (!answer.empty() && answer[0].isTable()) {
            const mv::TablePtr p = answer[0].table();
            if (p->get("x").isNumber() && p->get("y").isNumber())
                return math::Point{p->get("x").number(), p->get("y").number()};
        }
        return std::nullopt;
    }

private:
    mv::TablePtr record_;
};

}  // namespace

std::shared_ptr<NativeInfoProvider> providerFromRecord(mv::TablePtr record) {
    // A null record gives a null provider, which is how `NativeInfo` knows that there is no native
    // module.
    if (!record) return nullptr;
    return std::make_shared<RecordProvider>(std::move(record));
}

NativeInputs nativeInputsOf(platform::Engine& engine) {
    auto devicesModule = requireLibrary(engine, "MVDevices").as<devices::DevicesModule>();
    auto screenModule = requireLibrary(engine, "MVScreenDimensions").as<screen::ScreenDimensionsModule>();
    // Must precede the reads below, which dereference both pointers.
    mv::check(devicesModule && screenModule, "MVNativeInfo : device and screen modules expected");
    NativeInputs in;
    in.platform = devicesModule->platform();
    in.approximateDpi = devicesModule->profile().approximateDpi;
    in.contentScaleX = screenModule->inputs().contentScaleX;
    in.contentScaleY = screenModule->inputs().contentScaleY;
    in.screenLeft = screenModule->dimensions().screenLeft;
    in.screenTop = screenModule->dimensions().screenTop;
    return in;
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVNativeInfo", [](platform::Engine& engine) {
    NativeInputs in = nativeInputsOf(engine);
    auto native = providerFromRecord(loadOptionalNative(engine, "MVNNativeInfo"));
    return mv::Value(std::make_shared<NativeInfo>(std::move(in), std::move(native)));
});
}  // namespace

}  // namespace mvlibrary::nativeinfo
