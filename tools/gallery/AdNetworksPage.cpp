// Page 17, ad networks: the library's adapters over the desktop's ad network, one button each: an
// interstitial through the native-module adapter of "applovin", the client-library adapter of
// "revmob" and the plug-in adapter of "nativex", and two banners (applovin above, revmob below) that a
// second press hides. Each answer is printed as "ad networks: frame N <network> <answer>", and the
// readout shows the last one. The ads come from the service host (--service-url).

#include "mvlibrary/ads/AdNetworkModule.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "tools/gallery/Gallery.h"

#include <functional>
#include <memory>
#include <string>

namespace gallery {

namespace {

constexpr const char* kScreenTag = "GalleryScreen";

mv::TablePtr buttonStyle() {
    return mv::record(
        {{"imageSheet", kPreGame},
         {"sheetInfo", kPreGameInfo},
         {"defaultImage", "bt_green_notpressed"},
         {"overImage", "bt_green_pressed"},
         {"font", "minecraftia"},
         {"fontSize", 8},
         {"labelColor", mv::record({{"default", mv::list({1, 1, 1})}, {"over", mv::list({1, 0.9, 0.4})}})}});
}

struct Network {
    const char* label;
    const char* name;
    const char* module;
    mv::TablePtr params;
    std::shared_ptr<mvlibrary::ads::AdNetworkModule> loaded;
};

}  // namespace

void buildAdNetworksPage(platform::Engine& engine, platform::Group& page) {
    const auto style = mvlibrary::MVStyle::of(engine);
    if (!style) return;
    page.insert(pageBackground(engine, mv::list({0.1, 0.14, 0.12, 1})));
    const auto readout = newReadout(engine, page, 150, 160);
    const std::weak_ptr<platform::Text> weakText = readout;
    auto last = std::make_shared<std::string>();
    platform::Engine* e = &engine;
    // An answer of a network, printed with the frame it came in.
    const auto report = [e, weakText, last](const std::string& network, const std::string& answer) {
        showReadout(*last, network + " " + answer, weakText, "ad networks",
                    mv::Value(mv::record({{"frame", static_cast<double>(e->frameCount())}})));
    };

    auto networks = std::make_shared<std::vector<Network>>(std::vector<Network>{
        {"AppLovin", "applovin", "MVNatives.MVAppLovin", mv::table(), nullptr},
        {"RevMob", "revmob", "MVAds.MVRevMob", mv::record({{"applicationId", "zavru-gallery"}}), nullptr},
        {"NativeX", "nativex", "MVPluginWrappers.MVNativeX", mv::record({{"appId", "zavru-gallery"}}),
         nullptr},
    });
    for (Network& n : *networks) {
        n.loaded = mvlibrary::ads::loadAdNetworkModule(engine, n.module);
        if (!n.loaded) continue;
        (void)n.loaded->init(n.params);
        // The plug-in shows only what it fetched before: this page's placement is fetched now.
        if (std::string(n.name) == "nativex") n.loaded->cacheScreen(kScreenTag);
    }

    struct Button {
        std::string label;
        double y;
        std::function<void()> press;
    };
    std::vector<Button> buttons;
    double y = 60;
    for (std::size_t i = 0; i < networks->size(); ++i, y += 50) {
        buttons.push_back({(*networks)[i].label, y, [networks, i, report] {
                               const Network& n = (*networks)[i];
                               if (!n.loaded) return report(n.name, "missing");
                               n.loaded->interstitialEnabled(true);
                               const std::string name = n.name;
                               n.loaded->showInterstitial(kScreenTag, [report, name](bool loaded) {
                                   report(name, loaded ? "interstitial" : "none");
                               });
                           }});
    }
    auto bannersUp = std::make_shared<bool>(false);
    buttons.push_back({"Banners", y, [networks, bannersUp, report] {
                           // applovin's banner near the top, revmob's near the bottom, both right of the
                           // buttons.
                           const std::pair<std::size_t, double> banners[] = {{0, 5}, {1, 265}};
                           for (const auto& [i, top] : banners) {
                               const Network& n = (*networks)[i];
                               if (!n.loaded) continue;
                               if (*bannersUp) {
                                   n.loaded->hideBanner();
                               } else {
                                   n.loaded->showBanner(150, top, std::nullopt,
                                                        [report](bool loaded, const std::string& network) {
                                                            report(network, loaded ? "banner" : "no banner");
                                                        });
                               }
                           }
                           *bannersUp = !*bannersUp;
                       }});
    for (const Button& b : buttons) {
        page.insert(
            style->newButton(mv::record({{"style", buttonStyle()},
                                         {"label", b.label},
                                         {"x", 70},
                                         {"y", b.y},
                                         {"onRelease", mv::Value([press = b.press](mv::Args) -> mv::Value {
                                              press();
                                              return {};
                                          })}})));
    }
    page.addEventListener("finalize", mv::Value([networks, bannersUp](mv::Args) -> mv::Value {
                              if (*bannersUp)
                                  for (const Network& n : *networks)
                                      if (n.loaded) n.loaded->hideBanner();
                              return false;
                          }));
}

}  // namespace gallery
