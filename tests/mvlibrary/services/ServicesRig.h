#pragma once
// An engine over fresh folders with the library's loader, a Google Play release build, the real
// settings store and a recording stand-in for the web-analytics tracker's native module.

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Modules.h"
#include "platform/device/NativeModules.h"
#include "platform/io/Files.h"
#include "platform/io/Http.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <algorithm>
#include <memory>
#include <string>

namespace testing_support {

struct ServicesRig {
    TempDir ownDocuments, resources;
    std::string docs;
    platform::Engine engine;
    Printed printed = capturePrints(engine);  // after the engine: members start in this order
    std::shared_ptr<platform::FakeNativeModule> tracker;

    // `documents`: a folder that outlives this engine (a later launch); empty: its own.
    explicit ServicesRig(std::string documents = {}, bool withTracker = true, bool debug = false)
        : docs(documents.empty() ? ownDocuments.path() : documents),
          engine(platform::EngineOptions{.documentsDir = docs, .resourceDir = resources.path()}) {
        engine.globals().set("configMV", mv::record({{"debug", debug},
                                                     {"appstoreID", "947310265"},
                                                     {"libPath", "mvlibrary."},
                                                     {"libConfigPath", "MVConfig."}}));
        engine.globals().set("MVStore", mv::record({{"google", true}, {"apple", false}, {"amazon", false}}));
        if (withTracker) tracker = engine.nativeModules().installFake("MVNGoogleAnalytics");
        mvlibrary::MVRequire::of(engine);
    }

    // The analytics configuration this engine loads, with the settings document at `url`.
    void analyticsConfig(const std::string& url) {
        engine.modules().define("MVConfig.MVAnalyticsConfig", [url](platform::Engine&) {
            return mv::Value(
                mv::record({{"propertyId", mv::record({{"android", "UA-11111111-01"}})}, {"url", url}}));
        });
    }

    bool saidExactly(const std::string& line) const {
        return std::count(printed->begin(), printed->end(), line) == 1;
    }
    // Frames and network polls until `done` or a bounded number of rounds.
    template <class F>
    void runUntil(F done, int rounds = 200) {
        for (int i = 0; i < rounds && !done(); ++i) {
            engine.http().poll(20);
            engine.runFrame();
        }
    }
    mv::Value savedSetting(const char* key) const {
        const auto text = platform::files::read(docs + "/MVSettingsFile.json");
        if (!text) return {};
        const auto doc = mv::json::decode(*text);
        return doc && doc->isTable() ? doc->table()->get(key) : mv::Value();
    }
};

}  // namespace testing_support
