#pragma once
// The Google Play store adapter over the platform's billing plug-in (billing interface version 3):
// purchases one plug-in request per identifier, consumes with a list of one identifier, and can
// always take requests. On the desktop the plug-in is the platform's store.

#include "mvlibrary/economy/StoreAdapter.h"

namespace mvlibrary {

class MVGoogleIAPv3 final : public PlatformStoreAdapter {
public:
    using PlatformStoreAdapter::PlatformStoreAdapter;
    std::string_view name() const override { return "MVGoogleIAPv3"; }
    bool canMakePurchases() const override { return true; }
};

}  // namespace mvlibrary
