/*
 * Draws a fake banner from a rectangle and a text and plays the part of an ad network for it.
 * Showing removes the previous banner, builds a new group and reports success within the same
 * call. Hiding goes through a weak pointer, because this class does not own the group it put on
 * screen.
 */
#include "mvlibrary/ads/MVDummyBanner.h"

#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/device/SystemInfo.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Text.h"
#include "platform/input/Input.h"

namespace mvlibrary::ads {

void placeholderTapped(platform::Engine& engine, const std::string& makerSite) {
    engine.input().system("applicationSuspend");
    if (!makerSite.empty()) engine.services().openUrl(makerSite);
}

void MVDummyBanner::showBanner(double x, double y, std::optional<BannerAnchor> anchor, BannerAnswer answer) {
    hideBanner();
    // The anchor is a fraction of the banner's size: with dx 0.5, an x of 160 becomes 160 - 0.5 *
    // 320 = 0, the left edge.
    if (anchor) {
        x -= anchor->dx * kWidth;
        y -= anchor->dy * kHeight;
    }
    auto& display = engine_.display();
    auto group = display.newGroup();
    group->x = x;
    group->y = y;
    auto box = display.newRect(kWidth / 2, kHeight / 2, kWidth, kHeight, group.get());
    box->setFillColor({0.5});
    platform::TextOptions text;
    text.text = "Dummy Banner Ad";
    text.x = kWidth / 2;
    text.y = kHeight / 2;
    text.fontSize = 30;
    text.parent = group.get();
    display.newText(text)->setFillColor({0});
    platform::Engine& engine = engine_;
    const std::string site = makerSite_;
    // The listener holds the engine and a copy of the site instead of `this`, so a tap does not
    // depend on the module still existing.
    group->addEventListener("touch", mv::Value([&engine, site](mv::Args args) {
                                const mv::TablePtr event = mv::arg(args, 0).tableOr(nullptr);
                                if (event && event->get("phase") == mv::Value("ended"))
                                    placeholderTapped(engine, site);
                                return true;
                            }));
    banner_ = group;
    // Answered last, so a callback that hides the banner at once already finds it in `banner_`.
    if (answer) answer(true, std::string(kNetworkKey));
}

void MVDummyBanner::hideBanner() {
    if (auto group = banner()) group->removeSelf();
    banner_.reset();
}

std::shared_ptr<platform::Group> MVDummyBanner::banner() const {
    auto group = banner_.lock();
    return group && group->alive() ? group : nullptr;
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVAds.MVDummyBanner", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVDummyBanner>(engine));
});
}  // namespace

}  // namespace mvlibrary::ads
