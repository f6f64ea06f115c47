#pragma once
// The revive popup ("Screens.PopupRevive.PopupRevive"): "Revive?", "Yes" with the gem price of this
// offer and "No", one second after the player's chopper was destroyed. A popup of the popup base,
// built anew for every offer with that offer's revive product.
//
// Its start signals "kPauseGame" with (its stack, true), listens for the shop's purchases, pauses
// the game music and plays the revive music. "Yes" buys the product as a credit purchase when the
// gems cover its price; otherwise it opens the missing-credit popup alone above this one, which
// stays open with the same price. The purchase of the revive product closes it with the hook that
// signals "kResumeGame" with (nil, true), stops the revive music and resumes the game music where it
// paused; any other purchase leaves it open. "No" closes it with the hook that signals "kResumeGame"
// with (nil, false): the run finishes, and the revive music plays on until the results replace it.

#include "game/common/PopupBase/PopupBase.h"
#include "game/run/end/RunPopupFrame.h"

#include <memory>
#include <string_view>

namespace game::run {

inline constexpr std::string_view kPopupReviveStylesheet = "Screens.PopupRevive.PopupReviveStylesheet";

class PopupRevive final : public PopupBase {
public:
    std::string_view typeName() const override { return "PopupRevive"; }
    // params: {product = the revive product}. Stops without a product.
    static std::shared_ptr<PopupRevive> create(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                                               const mv::TablePtr& params);

    RunPopupFrame frame;
    std::shared_ptr<mvlibrary::ShadowText> priceText;
    std::shared_ptr<platform::DisplayObject> gem;
    mv::TablePtr product;

    explicit PopupRevive(const std::shared_ptr<mvlibrary::MVContentStack>& stack) : PopupBase(stack) {}

    void yes();
    void no();
    // The shop's did-buy with the product bought.
    void didBuy(const mv::TablePtr& bought);

private:
    void onPopupStart(mv::Args args) override;
    void onPopupStop(mv::Args args) override;
    void closeWith(bool revive);
    mv::Value didBuyListener_;
    bool listening_ = false, closing_ = false;
};

}  // namespace game::run
