#pragma once
// The skeleton a new interstitial network module starts from: every operation of the interstitial
// role is here and does nothing, plus the switch `adsEnabled`. No network key loads it.
//
// A module made from it must also answer `interstitialEnabled`, the switch the interstitial manager
// calls before each request; the skeleton's does nothing as well.

#include "mvlibrary/ads/AdNetworkModule.h"

namespace mvlibrary::ads {

class MVInterstitialModule : public AdNetworkModule {
public:
    std::string_view typeName() const override { return "MVInterstitialModule"; }
    std::optional<bool> init(const mv::TablePtr&, Action = {}, Action = {}) override { return std::nullopt; }
    void showInterstitial(const std::string&, InterstitialAnswer) override {}
    void cacheScreen(const std::string&) override {}
    virtual void adsEnabled(bool) {}
};

}  // namespace mvlibrary::ads
