#include "game/run/end/PopupRevive.h"

#include "game/app/Constants.h"
#include "game/common/GameSounds/GameSounds.h"
#include "game/common/Util/Util.h"
#include "game/run/RunShared.h"
#include "game/run/ScreenGameConstants.h"
#include "game/run/end/PopupPause.h"
#include "game/run/end/RunSettlement.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/economy/MVShop.h"
#include "mvlibrary/media/MVAudio.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <cstdio>

namespace game::run {

namespace {

constexpr double kPriceGap = 3;  // between the revive price and its gem

void music(platform::Engine& engine, const char* key, bool pause) {
    const auto audio = mvlibrary::MVAudio::of(engine);
    const mv::Value record = sounds::sound(engine, key);
    if (!audio || record.isNil()) return;
    if (pause) {
        audio->pauseSound(record);
    } else {
        audio->resumeSound(record);
    }
}

}  // namespace

std::shared_ptr<PopupRevive> PopupRevive::create(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                                                 const mv::TablePtr& params) {
    platform::Engine& engine = stack->engine();
    const mv::TablePtr product = params ? params->table("product") : nullptr;
    mv::check(product != nullptr, "ERROR : PopupRevive - no revive product");
    auto popup = makePopup(engine, std::make_shared<PopupRevive>(stack));
    popup->product = product;
    const std::weak_ptr<PopupRevive> weak = popup;
    popup->frame = buildRunPopupFrame(
        engine, *popup, std::string(kPopupReviveStylesheet), "Revive?", "Yes", "No",
        [weak] {
            if (const auto self = weak.lock()) self->yes();
        },
        [weak] {
            if (const auto self = weak.lock()) self->no();
        });
    // "Yes" on the button's left, then the price and the gem on its right.
    auto& yes = *popup->frame.greenText;
    yes.x = popup->frame.greenButton->x - 22;
    char price[24];
    std::snprintf(price, sizeof price, "%d", static_cast<int>(revivePrice(engine, product)));
    const mv::TablePtr sheet =
        mvlibrary::require(engine, std::string(kPopupReviveStylesheet)).tableOr(mv::table());
    popup->gem = RunSheet::of(engine).image(engine, "gem");
    double priceRight = yes.x + 52;
    if (popup->gem) {
        Util::fixScale(*popup->gem);
        popup->gem->x = yes.x + 58;  // inside the button's right end
        popup->gem->y = yes.y;
        // The price ends a little left of the gem, whatever the gem's width.
        priceRight = popup->gem->contentBounds().xMin - kPriceGap;
    }
    popup->priceText =
        mvlibrary::MVStyle::of(engine)->newText(mv::record({{"style", sheet->table("text")->get("button")},
                                                            {"label", std::string(price)},
                                                            {"width", 40},
                                                            {"align", "right"},
                                                            {"anchorX", 1},
                                                            {"anchorY", 0.5},
                                                            {"x", priceRight},
                                                            {"y", yes.y}}));
    popup->insert(popup->priceText);
    if (popup->gem) popup->insert(popup->gem);
    popup->didBuyListener_ = [weak](mv::Args a) {
        if (const auto self = weak.lock()) self->didBuy(mv::arg(a, 1).tableOr(nullptr));
        return mv::Value();
    };
    return popup;
}

void PopupRevive::onPopupStart(mv::Args args) {
    closing_ = false;
    platform::Engine& engine = contentStack()->engine();
    const auto centre = mvlibrary::NotificationCentre::defaultCentre(engine);
    centre->notify(mv::Value("kPauseGame"), mv::arg(args, 0), mv::Value(true));
    if (!listening_) {
        centre->registerListener(mvlibrary::kNotificationDidBuy, didBuyListener_);
        listening_ = true;
    }
    music(engine, "kBGMGame", true);
    sounds::play(engine, "kBGMRevive");
}

void PopupRevive::onPopupStop(mv::Args) {
    if (!listening_) return;
    if (const auto s = contentStack())
        mvlibrary::NotificationCentre::defaultCentre(s->engine())
            ->deregister(mvlibrary::kNotificationDidBuy, didBuyListener_);
    listening_ = false;
}

void PopupRevive::yes() {
    const auto s = stack();
    if (!s || closing_) return;
    platform::Engine& engine = s->engine();
    const auto products = mvlibrary::MVProducts::of(engine);
    if (products && products->canBuyProductWithCredits(product)) {
        // The shop charges, counts and reports it, then says so with its did-buy.
        if (const auto shop = mvlibrary::MVShop::of(engine)) shop->buy(product, false, mv::Value(true));
        return;
    }
    sounds::play(engine, "kSFXButton1");
    const mv::Value params =
        mv::record({{"missingCredit", "kCreditHardCurrency"},
                    {"gameObjectNotifications", mv::record({{"pause", std::string(kPauseGameObjects)},
                                                            {"resume", std::string(kResumeGameObjects)},
                                                            {"stop", std::string(kStopGameObjects)}})}});
    s->pushContentAndStart(mv::Value(std::string(popupMissingCreditZekFile)), mv::Args(&params, 1));
}

void PopupRevive::no() {
    if (const auto s = stack(); s && !closing_) sounds::play(s->engine(), "kSFXReviveButtonNo");
    closeWith(false);
}

void PopupRevive::didBuy(const mv::TablePtr& bought) {
    if (!bought || bought->string("name") != kReviveProductName || closing_ || !active()) return;
    const auto s = stack();
    if (!s) return;
    platform::Engine& engine = s->engine();
    sounds::play(engine, "kSFXReviveButtonYes");
    closeWith(true);
    sounds::stop(engine, "kBGMRevive");
    music(engine, "kBGMGame", false);
}

void PopupRevive::closeWith(bool revive) {
    const auto s = stack();
    if (!s || closing_) return;
    closing_ = true;
    const mv::Value args[] = {mv::Value(s), mv::Value(),
                              signalHook(s->engine(), "kResumeGame", mv::Value(revive))};
    finish(mv::Args(args, 3));
}

namespace {

const platform::RegisterModule kPopup(popupReviveZekFile.data(), [](platform::Engine&) {
    return mv::Value(mvlibrary::ContentModule::from(
        [](const std::shared_ptr<mvlibrary::MVContentStack>& stack, mv::Args args) -> mvlibrary::ContentPtr {
            return PopupRevive::create(stack, mv::arg(args, 0).tableOr(nullptr));
        }));
});

const platform::RegisterModule kStylesheet(kPopupReviveStylesheet.data(),
                                           [](platform::Engine&) { return mv::Value(runPopupStylesheet()); });

}  // namespace

}  // namespace game::run
