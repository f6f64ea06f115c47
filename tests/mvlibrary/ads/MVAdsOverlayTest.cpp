// The ads overlay scene over the real shop and products: its veil and buttons with and without the
// no-ads product, the framed ad asked for on show, and the two ways it closes.

#include "mvlibrary/ads/MVAdsOverlay.h"

#include "mvlibrary/ShopRig.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/ui/MVControls.h"
#include "platform/app/Scenes.h"
#include "platform/input/Input.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using mvlibrary::ads::MVAdsOverlay;

// Adds to the shop rig the ads configuration that names the remove-ads product, so a test can also
// name one that is not sold. The calls made to the two handed-over operations are kept in order.
struct OverlayRig : testing_support::ShopRig {
    explicit OverlayRig(const std::string& productName = "kProductRemoveAds") {
        engine.modules().define("MVConfig.MVAdsConfig", [productName](platform::Engine&) {
            return mv::Value(mv::record({{"removeAdsProductName", productName}}));
        });
    }
    std::vector<std::string> calls;
    // The facade's two operations as the caller hands them over.
    mv::Value params() {
        // The frame is recorded as JSON text, so one string comparison covers all its fields. Both
        // functions capture the rig, which must therefore outlive the overlay that holds them.
        return mv::Value(mv::record({{"showFullScreenAd", mv::Value([this](mv::Args a) -> mv::Value {
                                          const mv::TablePtr f = mv::arg(a, 1).tableOr(nullptr);
                                          calls.push_back("show " + mv::json::encode(mv::Value(f)));
                                          return {};
                                      })},
                                     {"hideFullScreenAd", mv::Value([this](mv::Args) -> mv::Value {
                                          calls.push_back("hide");
                                          return {};
                                      })}}));
    }
    void show(mv::Value p) {
        engine.scenes().showOverlay(std::string(MVAdsOverlay::kModule), {.params = std::move(p)});
        engine.runFrame();
    }
    bool open() { return engine.scenes().overlay() != nullptr; }
    // Searches only the direct children of the overlay's view and skips those that are not
    // controls. Null means no overlay, no view or no such id, so a test that expects null should
    // first know that the overlay is open.
    std::shared_ptr<mvlibrary::BaseControl> button(const std::string& id) {
        const auto overlay = engine.scenes().overlay();
        if (!overlay || !overlay->view()) return nullptr;
        for (const auto& child : overlay->view()->children())
            if (const auto c = std::dynamic_pointer_cast<mvlibrary::BaseControl>(child);
                c && c->id == mv::Value(id))
                return c;
        return nullptr;
    }
    // Touches the middle of the object's bounds, began and ended at the same point, then runs two
    // frames for the effects to arrive. The object is dereferenced at once, so it must not be
    // null.
    void tap(const std::shared_ptr<platform::DisplayObject>& object) {
        const platform::Bounds b = object->contentBounds();
        const double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
        engine.input().touch("began", x, y);
        engine.input().touch("ended", x, y);
        engine.runFrames(2);
    }
};

TEST(AdsOverlay, WithTheProductTheVeilBothButtonsAndTheFramedAdComeAndTheCloseButtonHidesBoth) {
    OverlayRig rig;
    rig.show(rig.params());
    ASSERT_TRUE(rig.open());
    // Comparing the whole list also proves that the ad was asked for just once, and that nothing
    // was hidden yet.
    EXPECT_EQ(rig.calls, std::vector<std::string>{R"(show {"height":320,"width":320,"x":0,"y":0})"});
    const auto close = rig.button("adsOverlayCloseBtn");
    const auto remove = rig.button("adsOverlayRemoveAdsBtn");
    ASSERT_TRUE(close && remove);
    const auto s = mvlibrary::screen::currentScreen(rig.engine);
    // The bounds are taken before the tap, while the overlay is still up. With the tolerance of
    // 0.5, an edge may lie between 4.5 and 5.5 units inside the screen.
    const platform::Bounds c = close->contentBounds(), r = remove->contentBounds();
    // Corners 5 units inside the visible screen: close at the bottom right, remove-ads at the bottom left.
    EXPECT_NEAR(c.xMax, s.screenRight - 5, 0.5);
    EXPECT_NEAR(c.yMax, s.screenBottom - 5, 0.5);
    EXPECT_NEAR(c.xMax - c.xMin, 26, 0.5);
    EXPECT_NEAR(r.xMin, s.screenLeft + 5, 0.5);
    EXPECT_NEAR(r.yMax, s.screenBottom - 5, 0.5);
    EXPECT_NEAR(r.xMax - r.xMin, 100, 0.5);
    rig.tap(close);
    EXPECT_FALSE(rig.open());
    EXPECT_EQ(rig.calls.back(), "hide");
}

TEST(AdsOverlay, RemoveAdsBuysTheProductAndTheFirstShopAnswerClosesTheOverlayOnce) {
    OverlayRig rig;
    rig.show(rig.params());
    rig.engine.runFrames(2);  // the store's listings
    rig.take();
    rig.tap(rig.button("adsOverlayRemoveAdsBtn"));
    // Together with the two frames inside tap, the purchase has five frames to go through the
    // store and for the shop's answer to close the overlay.
    rig.engine.runFrames(3);
    const auto products = mvlibrary::MVProducts::of(rig.engine);
    EXPECT_TRUE(products->alreadyBoughtProduct(products->getProduct("kProductRemoveAds")));
    EXPECT_FALSE(rig.open());
    // The count must be exactly one: a second "hide" would mean that the overlay reacted again
    // after it had closed.
    EXPECT_EQ(std::count(rig.calls.begin(), rig.calls.end(), "hide"), 1);
    // A later shop answer finds nobody listening for the overlay.
    const auto before = rig.calls.size();
    // Posts a refusal by hand after the successful purchase. Had the overlay kept its listener for
    // this other outcome, another "hide" would be recorded and the size would change.
    mvlibrary::NotificationCentre::defaultCentre(rig.engine)
        ->notify(mv::Value(), mv::Value(std::string(mvlibrary::kNotificationDidNotBuy)));
    EXPECT_EQ(rig.calls.size(), before);
}

TEST(AdsOverlay, WithoutTheProductOrTheOperationsOnlyTheCloseButtonShowsAndNothingIsCalled) {
    // Two things are absent at once: the configured name matches no product, which leaves out the
    // remove-ads button, and the nil params bring no operations. Opening and closing must still
    // work without them.
    OverlayRig rig("kProductNobodySells");
    rig.show(mv::Value());
    ASSERT_TRUE(rig.open());
    EXPECT_NE(rig.button("adsOverlayCloseBtn"), nullptr);
    EXPECT_EQ(rig.button("adsOverlayRemoveAdsBtn"), nullptr);
    rig.tap(rig.button("adsOverlayCloseBtn"));
    EXPECT_FALSE(rig.open());
    EXPECT_TRUE(rig.calls.empty());
}

TEST(AdsOverlay, AnAlreadyBoughtProductOffersNoRemoveAdsButton) {
    OverlayRig rig;
    const auto products = mvlibrary::MVProducts::of(rig.engine);
    // The product is bought directly, before the overlay is built, as the button is decided from
    // what is owned by then. The name is the regular one, so ownership alone explains the absent
    // button; the assertion stops the test if the purchase fails.
    ASSERT_TRUE(products->buyProduct(products->getProduct("kProductRemoveAds"), true));
    rig.show(rig.params());
    // Finding the close button first shows that the overlay is up, so the null below means a
    // button left out and not a scene that failed to open.
    EXPECT_NE(rig.button("adsOverlayCloseBtn"), nullptr);
    EXPECT_EQ(rig.button("adsOverlayRemoveAdsBtn"), nullptr);
}

}  // namespace
