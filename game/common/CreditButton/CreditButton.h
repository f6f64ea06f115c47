#pragma once
// The credit button ("Screens.CreditButton"): a push button labelled with the balance of one credit
// (coins or gems) that refreshes itself whenever that balance may have changed — any purchase of the
// shop ("ShopNotificationDidBuy"), the share gift ("kDidBuyFacebookNotification") and every phase of
// the daily reward ("kDailyReward"). It is a game object: its start reads the balance and begins to
// listen, its stop (by its owner's stop signal) ends the listening.

#include "mvlibrary/objects/MVGameObject.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <string>

namespace platform {
class Engine;
}

namespace game {

class CreditButton final : public platform::Group, public mvlibrary::GameObject {
public:
    std::string_view typeName() const override { return "CreditButton"; }

    // params: {button = the style factory's button options, credit = "kCreditSoftCurrency" or
    // "kCreditHardCurrency", gameObjectNotifications = {pause, resume, stop}}.
    static std::shared_ptr<CreditButton> create(platform::Engine& engine, const mv::TablePtr& params);

    // The label becomes the balance, the bare number.
    void update();

    const std::string& credit() const { return credit_; }
    const std::shared_ptr<mvlibrary::PushButton>& button() const { return button_; }

    explicit CreditButton(platform::Engine& engine) : engine_(engine) {}

private:
    void start();
    void stop();
    platform::Engine& engine_;
    std::string credit_;
    std::shared_ptr<mvlibrary::PushButton> button_;
    mv::Value didBuyNotificationListener_;
};

}  // namespace game
