/*
 * Builds a group around one styled push button and keeps its label equal to a credit balance. The
 * factory wires start and stop into the game object callbacks and stores one listener value in the
 * object. Start writes the first balance and registers that listener for each signal in the list;
 * a signal then runs the same update. Stop walks the same list with the same owner and listener,
 * so the two loops must change together.
 */
#include "game/common/CreditButton/CreditButton.h"

#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/economy/MVCredits.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <cmath>
#include <cstdio>

namespace game {

namespace {

// The signals after which a balance may differ.
constexpr const char* kSignals[] = {"ShopNotificationDidBuy", "kDidBuyFacebookNotification", "kDailyReward"};

mvlibrary::GameObjectNotifications notificationsOf(const mv::TablePtr& names) {
    mvlibrary::GameObjectNotifications n;
    if (!names) return n;
    n.pause = names->string("pause");
    n.resume = names->string("resume");
    n.stop = names->string("stop");
    return n;
}

// Rounds down before printing, because "%.0f" alone rounds to nearest: 12.7 gives "12", not "13".
std::string bareNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", std::floor(value));
    return text;
}

}  // namespace

std::shared_ptr<CreditButton> CreditButton::create(platform::Engine& engine, const mv::TablePtr& given) {
    const mv::TablePtr params = given ? given : mv::table();
    mvlibrary::GameObjectCallbacks callbacks;
    callbacks.onStart = [](mvlibrary::GameObject& o, mv::Args) { dynamic_cast<CreditButton&>(o).start(); };
    callbacks.onStop = [](mvlibrary::GameObject& o, mv::Args) { dynamic_cast<CreditButton&>(o).stop(); };
    auto made = mvlibrary::MVGameObject::addFeaturesTo(
        engine, std::make_shared<CreditButton>(engine), std::move(callbacks),
        notificationsOf(params->table("gameObjectNotifications")));
    made->credit_ = params->string("credit");
    // Without a style the object has no button; it still starts and listens, and update then
    // changes nothing on screen.
    if (const auto style = mvlibrary::MVStyle::of(engine)) {
        const mv::TablePtr options = params->table("button");
        made->button_ = style->newButton(options ? options : mv::table());
        if (made->button_) made->insert(made->button_);
    }
    // The object owns this listener, so a strong pointer captured in it would form a cycle and
    // keep the button alive for good. A signal that comes after the button is gone finds the lock
    // empty and does nothing.
    const std::weak_ptr<CreditButton> weak = made;
    made->didBuyNotificationListener_ = [weak](mv::Args) {
        if (const auto self = weak.lock()) self->update();
        return mv::Value();
    };
    return made;
}

// Reads the balance afresh each time and ignores what the signal carried; with no credits object
// the label shows 0.
void CreditButton::update() {
    const auto credits = mvlibrary::MVCredits::of(engine_);
    const double balance = credits ? credits->getCredits(credit_) : 0;
    if (button_) button_->setLabel(bareNumber(balance));
}

void CreditButton::start() {
    // Comes before the check for a centre, so the label is filled even when there is nothing to
    // listen to.
    update();
    const auto centre = mvlibrary::NotificationCentre::defaultCentre(engine_);
    if (!centre) return;
    for (const char* signal : kSignals)
        centre->registerListener(signal, mv::Value(shared_from_this()), didBuyNotificationListener_);
}

void CreditButton::stop() {
    const auto centre = mvlibrary::NotificationCentre::defaultCentre(engine_);
    if (!centre) return;
    for (const char* signal : kSignals)
        centre->deregister(signal, mv::Value(shared_from_this()), didBuyNotificationListener_);
}

namespace {
// The module's value: its `new`, for code that holds only values.
const platform::RegisterModule kModule("Screens.CreditButton", [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    return mv::Value(mv::record({{"new", [e](mv::Args a) {
                                      // A first argument that is not a table becomes null, which
                                      // create replaces with an empty table.
                                      return mv::Value(
                                          CreditButton::create(*e, mv::arg(a, 0).tableOr(nullptr)));
                                  }}}));
});
}  // namespace

}  // namespace game
