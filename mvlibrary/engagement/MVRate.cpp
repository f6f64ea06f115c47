/*
 * Works out which store a rating belongs to and passes the platform a single options record for
 * it. rate() asks canRate() first, builds the record with popupOptions(), and turns to a web page
 * only after the popup call has answered false in an Amazon build. Debug mode is read once at
 * construction, while the store and the identifiers are looked up in the engine's globals on each
 * call.
 */
#include "mvlibrary/engagement/MVRate.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVUtil.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/device/NativeUI.h"
#include "platform/device/SystemInfo.h"

namespace mvlibrary {

namespace {

bool amazonBuild(platform::Engine& engine) {
    const mv::TablePtr store = engine.globals().table("MVStore");
    return store && store->get("amazon").truthy();
}

}  // namespace

MVRate::MVRate(platform::Engine& engine) : engine_(engine), debug_(util::debugBuild(engine)) {}

std::shared_ptr<MVRate> MVRate::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVRate").as<MVRate>();
}

bool MVRate::canRate() const {
    return debug_ || engine_.nativeUI().canShowRatePopup();
}

mv::TablePtr MVRate::popupOptions() const {
    const mv::TablePtr config = engine_.globals().table("configMV");
    // Without a configMV record the identifiers are nil rather than an error, so the popup is
    // still asked for with the store names alone.
    const auto field = [&](const char* key) { return config ? config->get(key) : mv::Value(); };
    const bool amazon = amazonBuild(engine_);
    const std::string androidStore = amazon ? "amazon" : "google";
    return mv::record({{"store", engine_.system().isIos() ? std::string("apple") : androidStore},
                       {"supportedAndroidStores", mv::list({androidStore})},
                       {"androidPackage", field("androidBundle")},
                       {"appleId", field("appstoreID")},
                       {"nookAppEAN", field("nookAppEAN")}});
}

bool MVRate::rate() {
    if (!canRate()) return false;
    const mv::TablePtr options = popupOptions();
    const bool shown = engine_.nativeUI().showRatePopup(options);
    if (!shown && amazonBuild(engine_)) {
        // The package name comes from the options already built, so popup and page name the same
        // application.
        const std::string page = platform::NativeUI::storePageUrl(
            mv::record({{"store", "amazon"}, {"androidPackage", options->get("androidPackage")}}));
        if (!page.empty()) engine_.services().openUrl(page);
    }
    return true;
}

namespace {
const platform::RegisterModule rateModule("mvlibrary.MVRate", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVRate>(engine));
});
}  // namespace

}  // namespace mvlibrary
