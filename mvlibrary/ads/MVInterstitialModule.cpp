/*
 * Registers a factory under the skeleton's module path; each call of it makes a new, do-nothing
 * module.
 */
#include "mvlibrary/ads/MVInterstitialModule.h"

#include "platform/core/Modules.h"

namespace mvlibrary::ads {

namespace {
const platform::RegisterModule registration("mvlibrary.MVAds.MVInterstitialModule", [](platform::Engine&) {
    return mv::Value(std::make_shared<MVInterstitialModule>());
});
}  // namespace

}  // namespace mvlibrary::ads
