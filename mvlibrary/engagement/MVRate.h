#pragma once
// The store rating: opens the platform's rate-app popup for this application with its store
// identifiers from configMV (appstoreID, nookAppEAN, androidBundle) and the Android store of the
// build ("amazon" in Amazon builds, else "google"). Debug builds always count as able to rate. When
// the popup does not appear in an Amazon build, the Amazon store's web page of the application opens
// instead.

#include "platform/core/Value.h"

#include <memory>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVRate final : public mv::Object {
public:
    explicit MVRate(platform::Engine& engine);
    std::string_view typeName() const override { return "MVRate"; }
    // The module value of an engine ("mvlibrary.MVRate").
    static std::shared_ptr<MVRate> of(platform::Engine& engine);

    // True in debug builds; otherwise whether the platform can show its rate-app popup.
    bool canRate() const;
    // Shows the popup when canRate() holds; answers what canRate() answered, whether or not a popup
    // appeared.
    bool rate();
    // What the popup is shown with: {store, supportedAndroidStores, androidPackage, appleId, nookAppEAN}.
    mv::TablePtr popupOptions() const;

private:
    platform::Engine& engine_;
    bool debug_;
};

}  // namespace mvlibrary
