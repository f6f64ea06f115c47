#include "mvlibrary/core/MVLibrary.h"

#include "mvlibrary/core/MVRequire.h"

#include <string>

namespace mvlibrary {

mv::Value loadLibraryGlobal(platform::Engine& engine, std::string_view global, std::string_view module) {
    mv::Value value = requireLibrary(engine, module);
    engine.globals().set(std::string(global), value);
    return value;
}

void startLibrary(platform::Engine& engine, const LibraryCalls& calls) {
    // The loader comes first, through the engine's own loader; every later load goes through it.
    MVRequire::of(engine);

    requireLibrary(engine, "MVUtil");              // loads MVMath first; global functions
    requireLibrary(engine, "MVScreenDimensions");  // screen-metric globals
    requireLibrary(engine, "MVDevices");           // the global platform
    requireLibrary(engine, "MVLoadingScreen");     // scene changes behind the loading screen

    loadLibraryGlobal(engine, "MVStyle", "MVStyle");
    loadLibraryGlobal(engine, "MVTimer", "MVTimer");  // first load of MVTable; pausable timers everywhere
    loadLibraryGlobal(engine, "MVTransition", "MVTransition");
    loadLibraryGlobal(engine, "MVTransitionImproved", "MVTransitionImproved");
    loadLibraryGlobal(engine, "MVUI", "MVUI");
    loadLibraryGlobal(engine, "MVSettings", "MVSettingsFile");  // loads the JSON file store and analytics

    if (mv::Value version = requireLibrary(engine, "MVVersion"); !version.isNil() && calls.initDataVersion) {
        calls.initDataVersion(version);
    }

    loadLibraryGlobal(engine, "MVLogger", "MVLogger");
    loadLibraryGlobal(engine, "MVRating", "MVRating");
    loadLibraryGlobal(engine, "MVMoreGames", "MVMoreGames");  // loads the notification centre and the ads
    loadLibraryGlobal(engine, "MVAds", "MVAds");
    loadLibraryGlobal(engine, "MVAudio", "MVAudio");  // after the ads: it follows their video signals

    if (mv::Value reg = requireLibrary(engine, "MVRegister"); !reg.isNil() && calls.registerInstall) {
        calls.registerInstall(reg);
    }

    if (mv::Value catalogue = requireConfig(engine, "MVProductsConfig");
        !catalogue.isNil() && calls.storeProducts) {
        calls.storeProducts(catalogue);
    }
    loadLibraryGlobal(engine, "MVShop", "MVShop");
    loadLibraryGlobal(engine, "MVProductManager", "MVProducts");
    loadLibraryGlobal(engine, "MVCredits", "MVCredits");

    for (const char* module :
         {"MVStateMachine", "MVCache", "MVDebug", "MVBackKeyListeners", "MVPromo", "MVNotification"}) {
        loadLibraryGlobal(engine, module, module);
    }
}

}  // namespace mvlibrary
