#pragma once
// An engine with the library's loader, the build's configuration record and captured prints, for
// the ad network modules; helpers that read a fake native module's calls as text.

#include "mvlibrary/ads/MVNativeAdNetwork.h"
#include "mvlibrary/core/MVDevices.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/device/NativeModules.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

struct AdsRig {
    TempDir documents, resources;
    platform::Engine engine;
    Printed printed = capturePrints(engine);

    explicit AdsRig(platform::EngineOptions options = {})
        : engine([&] {
              options.documentsDir = documents.path();
              if (options.resourceDir.empty()) options.resourceDir = resources.path();
              return options;
          }()) {
        engine.globals().set("configMV", mv::record({{"debug", true},
                                                     {"appstoreID", "947310265"},
                                                     {"libPath", "mvlibrary."},
                                                     {"libConfigPath", "MVConfig."}}));
        mvlibrary::MVRequire::of(engine);
    }

    std::shared_ptr<mvlibrary::ads::AdNetworkModule> load(const std::string& module) {
        return mvlibrary::ads::loadAdNetworkModule(engine, "MVNatives." + module);
    }

    // Counts the posts of a signal on the default centre from now on.
    std::shared_ptr<std::vector<std::string>> watch(std::initializer_list<std::string_view> signals) {
        auto seen = std::make_shared<std::vector<std::string>>();
        auto centre = mvlibrary::NotificationCentre::defaultCentre(engine);
        for (auto s : signals) {
            const std::string name(s);
            centre->registerListener(s, mv::Value([seen, name](mv::Args) { seen->push_back(name); }));
        }
        return seen;
    }

    std::size_t countPrinted(const std::string& line) const {
        return static_cast<std::size_t>(std::count(printed->begin(), printed->end(), line));
    }
};

// A record from JSON text (nil for "null").
inline mv::TablePtr params(const std::string& json) {
    auto v = mv::json::decode(json);
    return v ? v->tableOr(nullptr) : nullptr;
}

// One argument as text: functions read "fn", texts as they are, others as the platform prints them.
inline std::string argText(const mv::Value& v) {
    if (v.isFunction()) return "fn";
    return v.toString();
}

// The calls of a fake as "op(a,b) op2()" in order.
inline std::string callsText(const platform::FakeNativeModule& fake) {
    std::string out;
    for (const auto& call : fake.calls()) {
        if (!out.empty()) out += ' ';
        out += call.operation + '(';
        for (std::size_t i = 0; i < call.args.size(); ++i)
            out += (i ? "," : "") + argText(call.args[i]);
        out += ')';
    }
    return out;
}

// The device inputs of a named profile at a content scale, origin (0, 0).
inline mvlibrary::nativeinfo::NativeInputs device(const char* id, double scaleX, double scaleY,
                                                  double dpi = 160) {
    mvlibrary::nativeinfo::NativeInputs in;
    in.platform = mvlibrary::devices::detectPlatform(*platform::DeviceProfile::named(id));
    in.approximateDpi = dpi;
    in.contentScaleX = scaleX;
    in.contentScaleY = scaleY;
    return in;
}

}  // namespace testing_support
