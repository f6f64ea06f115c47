/*
 * Builds a star image that stays invisible until it is started, then waits and animates itself in.
 * create() assembles the image and hands the star to addFeaturesTo() with a start callback; that
 * callback leads to begin(), which sets a timer, and the timer leads to show(), which picks the
 * picture and starts the tweens. The module registered at the end offers create() to others as
 * "new".
 */
#include "game/run/end/Star.h"

#include "game/run/end/ResultsStyles.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/time/Easing.h"
#include "platform/time/Tweens.h"

#include <string>

namespace game::run {

std::shared_ptr<Star> Star::create(platform::Engine& engine, const mv::TablePtr& given) {
    const mv::TablePtr options = given ? given : mv::table();
    const auto style = mvlibrary::MVStyle::of(engine);
    mv::check(style != nullptr, "ERROR : Star : new - the style factory cannot be loaded");
    const menuStyles::Sheet sheet = resultsSheet();
    auto star = std::make_shared<Star>();
    star->image = style->newStateImage(
        mv::record({{"imageSheet", sheet.image},
                    {"sheetInfo", sheet.info},
                    {"states", mv::record({{"on", "star_big_on"}, {"off", "star_big_off"}})},
                    {"initialState", "off"}}));
    star->image->alpha = 0;
    star->insert(star->image);
    mvlibrary::GameObjectNotifications notifications;
    // Without this table the notifications keep their defaults; with it, a missing name becomes an
    // empty string.
    if (const mv::TablePtr signals = options->table("gameObjectNotifications")) {
        notifications.pause = signals->string("pause", "");
        notifications.resume = signals->string("resume", "");
        notifications.stop = signals->string("stop", "");
    }
    mvlibrary::GameObjectCallbacks callbacks;
    callbacks.onStart = [](mvlibrary::GameObject& object, mv::Args args) {
        static_cast<Star&>(object).begin(mv::arg(args, 0));
    };
    return mvlibrary::MVGameObject::addFeaturesTo(engine, std::move(star), std::move(callbacks),
                                                  std::move(notifications));
}

void Star::begin(const mv::Value& params) {
    const mv::TablePtr p = params.tableOr(mv::table());
    const bool active = p->get("isActive").truthy();
    const double delay = p->number("delay", 0);
    // The timer's callback holds the star weakly, so a pending wait does not keep it alive; if the
    // star is gone when the delay ends, nothing is shown.
    const std::weak_ptr<Star> weak = std::static_pointer_cast<Star>(shared_from_this());
    startTimer(delay, mv::Value([weak, active](mv::Args) {
                   if (const auto self = weak.lock()) self->show(active);
               }));
}

void Star::show(bool active) {
    image->setImageState(active ? "on" : "off");
    platform::TweenParams fade;
    fade.time = active ? kFadeMs : kInactiveFadeMs;
    fade.set("alpha", 1);
    transitionTo(image, std::move(fade), "kStarFadeAnimation");
    if (!active) return;
    // Set before the tween is made, because the pop runs from the current scale, 2, down to 1.
    image->xScale = image->yScale = kPopScale;
    platform::TweenParams pop;
    pop.time = kPopMs;
    pop.transition = platform::easing::outBack;
    pop.set("xScale", 1).set("yScale", 1);
    transitionTo(image, std::move(pop), "kStarPopAnimation");
    platform::TweenParams turn;
    turn.time = kTurnMs;
    turn.iterations = 0;
    // The target is relative to the present angle, and a full turn ends on the same picture, so
    // the endless repeat shows no jump.
    turn.set("rotation", image->rotation + 360);
    transitionTo(image, std::move(turn), "kStarRotateAnimation");
}

namespace {

const platform::RegisterModule kModule(kStarModule.data(), [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    auto make = mv::Value(
        [e](mv::Args a) -> mv::Value { return mv::Value(Star::create(*e, mv::arg(a, 0).tableOr(nullptr))); });
    return mv::Value(mv::record({{"new", make}}));
});

}  // namespace

}  // namespace game::run
