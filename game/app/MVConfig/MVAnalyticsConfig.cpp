#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <string>

namespace {

// The tracker's property ids and the event-log keys of this game, per store, and the address of the
// analytics settings document on the maker's service host (a build setting; empty: none).
const platform::RegisterModule registration("MVConfig.MVAnalyticsConfig", [](platform::Engine& engine) {
    const std::string base = engine.options().serviceUrl;
    constexpr const char* kIos = "ZVQ7K2M9XR4TB8NC3WLD";
    constexpr const char* kAndroid = "ZVA5H8P2JN6QK4TR9XMB";
    constexpr const char* kAmazon = "ZVZ3C7L1WD5FG9KP2NRT";
    return mv::Value(mv::record({
        {"flurry", mv::record({{"iOS", kIos}, {"android", kAndroid}, {"amazon", kAmazon}})},
        // The same keys at the top level, where the first version of the facade reads them.
        {"iOS", kIos},
        {"android", kAndroid},
        {"amazon", kAmazon},
        {"propertyId",
         mv::record(
             {{"iOS", "UA-58214093-01"}, {"android", "UA-58214093-02"}, {"amazon", "UA-58214093-03"}})},
        {"url", base.empty() ? std::string() : base + "/json/zavru.json"},
    }));
});

// The purchase tracker's developer key (a build setting).
const platform::RegisterModule appTracker("MVConfig.MVAppTrackerConfig", [](platform::Engine&) {
    return mv::Value(mv::record({{"devKey", "zV4rUq9TkX2mLp7NcB3sHd"}}));
});

}  // namespace
