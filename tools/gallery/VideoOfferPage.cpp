// Page 16, video offer: the shop's video-offer cell over the real ads facade, so over whatever
// rewarded-video network the service host's ads document registers (with --service-url). The cell
// sells 500 coins for one of the three daily video offers; the page asks it six times a second
// whether a video is ready, as a shop opened again would, and prints "video offer: frame N <state>
// coins C offers O" whenever that changes. On a first visit the offers' record starts a day old, so
// the three offers are there at once rather than tomorrow.

#include "game/common/ContentShop/ContentShop.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "mvlibrary/ui/MVStateButton.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/time/Clock.h"
#include "tools/gallery/Gallery.h"

#include <cmath>
#include <memory>
#include <string>

namespace gallery {

namespace {

constexpr const char* kProduct = "kGalleryVideoPack";
constexpr const char* kOfferCredit = "kCreditVideoOffer";
constexpr const char* kCoins = "kCreditSoftCurrency";
constexpr const char* kOfferKey = "VideoOfferManagerKey";
constexpr double kDay = 86400;

std::shared_ptr<mvlibrary::StateButton> stateButtonOf(platform::Group& cell) {
    for (const auto& child : cell.children())
        if (auto button = std::dynamic_pointer_cast<mvlibrary::StateButton>(child)) return button;
    return nullptr;
}

}  // namespace

void buildVideoOfferPage(platform::Engine& engine, platform::Group& page) {
    const auto style = mvlibrary::MVStyle::of(engine);
    const auto products = mvlibrary::MVProducts::of(engine);
    if (!style || !products) return;
    page.insert(pageBackground(engine, mv::list({0.16, 0.14, 0.2, 1})));

    // The page's own pack: 500 coins for one video offer.
    if (!products->getProduct(kProduct)) {
        products->addNewProduct(mv::record(
            {{"name", kProduct},
             {"chargeCredits", mv::list({mv::Value(mv::record({{"name", kOfferCredit}, {"quantity", 1}}))})},
             {"purchaseCredits", mv::list({mv::Value(mv::record({{"name", kCoins}, {"quantity", 500}}))})},
             {"consumable", true}}));
    }
    if (const auto settings = mvlibrary::MVSettingsFile::of(engine);
        settings && settings->read(mv::Value(kOfferKey)).isNil())
        (void)settings->write(
            mv::Value(kOfferKey),
            mv::Value(mv::record({{"lastUpdateTime", std::floor(engine.wallClock().now()) - kDay}})));
    const mv::Value made =
        mvlibrary::require(engine, "Screens.ContentShop.ContentShopVideoOfferCell")
            .table()
            ->get("new")(
                mv::Value(mv::record({{"productId", kProduct},
                                      {"description", "%d"},
                                      {"descriptionCredit", kCoins},
                                      {"chargeCredit", kOfferCredit},
                                      {"offerManagerConfig", "Screens.ContentShop.VideoOfferManagerConfig"},
                                      {"image", mv::record({{"name", "icon_coinpack1"},
                                                            {"imageSheet", kShop},
                                                            {"sheetInfo", kShopInfo}})}})));
    const auto cell = made.as<game::ContentShopCell>();
    if (!cell) return;
    cell->x = 240;
    cell->y = 140;
    cell->xScale = cell->yScale = 1.5;
    page.insert(cell);

    page.insert(style->newText(mv::record(
        {{"style",
          mv::record({{"font", "minecraftia"}, {"size", 8}, {"color", mv::list({0.6, 0.65, 0.75, 1})}})},
         {"label", "a rewarded video buys 500 coins"},
         {"x", 240},
         {"y", 190}})));
    const auto readout = newReadout(engine, page, 40, 290);

    platform::Engine* e = &engine;
    const std::weak_ptr<game::ContentShopCell> weakCell = cell;
    const std::weak_ptr<platform::Text> weakText = readout;
    auto last = std::make_shared<std::string>();
    auto frames = std::make_shared<int>(0);
    const mv::Value onFrame([e, weakCell, weakText, last, frames](mv::Args a) -> mv::Value {
        const auto c = weakCell.lock();
        if (!c || c->removed()) return false;
        if ((*frames)++ % 10 == 0) c->update();
        const auto button = stateButtonOf(*c);
        const auto credits = mvlibrary::MVCredits::of(*e);
        if (!button || !credits) return false;
        const std::string state = button->currentState.truthy() ? "WATCH" : "LATER";
        showReadout(*last,
                    state + " coins " + std::to_string(static_cast<long long>(credits->getCredits(kCoins))) +
                        " offers " +
                        std::to_string(static_cast<long long>(credits->getCredits(kOfferCredit))),
                    weakText, "video offer", mv::arg(a, 0));
        return false;
    });
    engine.runtime().addEventListener("enterFrame", onFrame);
    page.addEventListener("finalize", mv::Value([e, onFrame](mv::Args) -> mv::Value {
                              e->runtime().removeEventListener("enterFrame", onFrame);
                              return false;
                          }));
}

}  // namespace gallery
