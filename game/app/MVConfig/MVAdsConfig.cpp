#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <string>

namespace {

// The ads documents per store on the maker's service host (a build setting; empty: none), the credit
// that turns banners and interstitials off and the product that sells it.
const platform::RegisterModule registration("MVConfig.MVAdsConfig", [](platform::Engine& engine) {
    const std::string& base = engine.options().serviceUrl;
    const auto address = [&base](const char* path) { return base.empty() ? std::string() : base + path; };
    return mv::Value(mv::record({
        {"urlAndroid", address("/ads/zavru-ads-and.json")},
        {"urliOS", address("/ads/zavru-ads-ios.json")},
        {"urlAmazon", address("/ads/zavru-ads-amz.json")},
        {"noAdsCredit", "kCreditNoAds"},
        {"removeAdsProductName", "kProductRemoveAds"},
    }));
});

}  // namespace
