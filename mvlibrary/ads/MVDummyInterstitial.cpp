/*
 * Imitates a full-screen ad network with a timer and a few display objects. A request starts a
 * timer; when it fires, the caller is answered first and the layer is built afterwards if showing
 * is enabled. The layer's two exits, a tap and the close button, run the function kept by `init`
 * and then remove the layer. Timers and listeners hold the module weakly, so they do nothing once
 * it is gone.
 */
#include "mvlibrary/ads/MVDummyInterstitial.h"

#include "mvlibrary/ads/MVDummyBanner.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/ui/MVUI.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Text.h"
#include "platform/time/Clock.h"
#include "platform/time/Timers.h"

namespace mvlibrary::ads {

std::shared_ptr<platform::DisplayObject> makePlaceholderCloseButton(platform::Engine& engine,
                                                                    platform::Group& parent, double x,
                                                                    double y,
                                                                    std::function<void()> onRelease) {
    const auto ui = MVUI::of(engine);
    mv::check(ui != nullptr, "MVDummyInterstitial : the legacy display functions are missing");
    const mv::TablePtr configMV = engine.globals().get("configMV").tableOr(nullptr);
    std::string folder = configMV ? configMV->get("libAssetsFolder").stringOr("") : "";
    // The fallback must come before the slash test, because `back()` on an empty string is
    // undefined. A configured folder "assets" gives "assets/MVClose_button.png".
    if (folder.empty()) folder = "mvlibrary/MVAssets/";
    if (folder.back() != '/') folder += '/';
    const std::string image = folder + "MVClose_button.png";
    auto button = ui->newButton(mv::record({
        {"defaultSrc", image},
        {"defaultX", 44},
        {"defaultY", 44},
        {"overSrc", image},
        {"overX", 44},
        {"overY", 44},
        {"id", "closeBtn"},
        {"emboss", true},
        {"x", x},
        {"y", y},
        {"onRelease", mv::Value([onRelease = std::move(onRelease)](mv::Args) {
             if (onRelease) onRelease();
             return true;
         })},
    }));
    parent.insert(button);
    return button;
}

std::optional<bool> MVDummyInterstitial::init(const mv::TablePtr&, Action click, Action close) {
    click_ = std::move(click);
    close_ = std::move(close);
    return true;
}

void MVDummyInterstitial::showInterstitial(const std::string&, InterstitialAnswer answer) {
    const auto delay = engine_.random().range(kMinDelayMs, kMaxDelayMs);
    const std::weak_ptr<MVDummyInterstitial> weak =
        std::static_pointer_cast<MVDummyInterstitial>(shared_from_this());
    // The answer travels with the timer, so overlapping requests are each answered by their own.
    // If the module is destroyed before the timer fires, the request gets no answer.
    engine_.timers().start(static_cast<double>(delay),
                           mv::Value([weak, answer = std::move(answer)](mv::Args) {
                               auto self = weak.lock();
                               if (!self) return;
                               if (answer) answer(true);
                               // Read after the answer, so a callback that switches showing on or
                               // off still decides about this very ad.
                               if (self->enabled_) self->show();
                           }));
}

void MVDummyInterstitial::show() {
    // Two requests can come due one after the other; removing the old layer first keeps a single
    // one on screen.
    dismiss();
    const screen::ScreenDimensions s = screen::currentScreen(engine_);
    auto& display = engine_.display();
    auto layer = display.newGroup();
    auto cover = display.newRect(s.screenLeft + s.screenWidth / 2, s.screenTop + s.screenHeight / 2,
                                 s.screenWidth, s.screenHeight, layer.get());
    cover->setFillColor({0.5});
    platform::TextOptions text;
    text.text = "Dummy Interstitial Ad";
    text.x = s.screenLeft + s.screenWidth / 2;
    text.y = s.screenTop + s.screenHeight / 2;
    text.fontSize = 40;
    text.parent = layer.get();
    auto label = display.newText(text);
    label->setFillColor({0});
    label->rotation = -60;
    const std::weak_ptr<MVDummyInterstitial> weak =
        std::static_pointer_cast<MVDummyInterstitial>(shared_from_this());
    cover->addEventListener("touch", mv::Value([weak](mv::Args args) {
                                const mv::TablePtr event = mv::arg(args, 0).tableOr(nullptr);
                                auto self = weak.lock();
                                // Phases other than "ended" are ignored, so one tap counts as one
                                // click.
                                if (!self || !event || event->get("phase") != mv::Value("ended")) return true;
                                placeholderTapped(self->engine_, self->makerSite_);
                                // The function is copied before the call, so it stays valid even
                                // if it leads to a new `init` that replaces `click_`. The layer
                                // goes last.
                                if (auto click = self->click_) click();
                                self->dismiss();
                                return true;
                            }));
    // 22 is half of the button's 44, which puts its edges on the screen's corner: with a right
    // edge at 320 the centre is 298 and the button spans 276 to 320. Being a child of the layer,
    // it is removed with it.
    makePlaceholderCloseButton(engine_, *layer, s.screenRight - 22, s.screenTop + 22, [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto close = self->close_) close();
        self->dismiss();
    });
    layer_ = layer;
}

void MVDummyInterstitial::dismiss() {
    if (auto layer = interstitial()) layer->removeSelf();
    layer_.reset();
}

// A layer that was removed elsewhere but is still referenced counts as none, so `dismiss` does not
// remove it twice.
std::shared_ptr<platform::Group> MVDummyInterstitial::interstitial() const {
    auto layer = layer_.lock();
    return layer && layer->alive() ? layer : nullptr;
}

namespace {
const platform::RegisterModule
    registration("mvlibrary.MVAds.MVDummyInterstitial", [](platform::Engine& engine) {
        return mv::Value(std::make_shared<MVDummyInterstitial>(engine));
    });
}  // namespace

}  // namespace mvlibrary::ads
