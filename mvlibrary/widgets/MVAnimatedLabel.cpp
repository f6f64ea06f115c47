/*
 * Builds labels out of styled texts and runs their one-shot animation. newLabel makes the optional
 * shadow and the text, and gives the label the transition controls that play, pause, resume and
 * stop work through. play stores the callback and starts a transition whose end reaches
 * onCompleteAnimation; stop takes the same exit early, so either way of ending hands the callback
 * over once.
 */
#include "mvlibrary/widgets/MVAnimatedLabel.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVText.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

namespace mvlibrary {

MVAnimatedLabel::MVAnimatedLabel(platform::Engine& engine) : engine_(engine) {
    const auto d = screen::currentScreen(engine);
    centerX_ = d.centerX;
    centerY_ = d.centerY;
}

std::shared_ptr<MVAnimatedLabel> MVAnimatedLabel::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVAnimatedLabel").as<MVAnimatedLabel>();
}

std::shared_ptr<AnimatedLabel> MVAnimatedLabel::newLabel(const mv::TablePtr& given) {
    const mv::TablePtr o = table::insertDefaultKeys(
        given ? given : mv::table(), mv::record({{"label", ""},
                                                 {"defaultStyle", 1},
                                                 {"shadowOffset", mv::record({{"x", -1}, {"y", 1}})},
                                                 {"x", centerX_},
                                                 {"y", centerY_}}));
    const auto style = MVStyle::of(engine_);
    mv::check(style != nullptr, "ERROR : MVAnimatedLabel : new - the style factory cannot be loaded");
    auto label = std::make_shared<AnimatedLabel>();
    label->engine_ = &engine_;
    engine_.stage()->insert(label);
    // shadowStyle has no default, so a label without one gets no shadow and its shadow pointer
    // stays null.
    if (!o->get("shadowStyle").isNil()) {
        label->shadow =
            style->newText(mv::record({{"label", o->get("label")}, {"style", o->get("shadowStyle")}}));
        label->insert(label->shadow);
        const mv::TablePtr offset = o->table("shadowOffset") ? o->table("shadowOffset") : mv::table();
        label->shadow->x = offset->number("x");
        label->shadow->y = offset->number("y");
    }
    label->text = style->newText(mv::record({{"label", o->get("label")}, {"style", o->get("defaultStyle")}}));
    label->insert(label->text);
    label->text->x = label->text->y = 0;
    label->addImprovedTransitionControlsToTable(improvedTransitionsOf(engine_));
    label->x = o->number("x");
    label->y = o->number("y");
    return label;
}

void AnimatedLabel::play(const mv::Value& cb) {
    cancelAllImprovedTransitions();
    callback = cb;
    TweenOptions t;
    t.time = kAnimatedLabelMs;
    t.transition = "inQuad";
    // With y at 100 the target is 80. The end leaves y, scale and alpha at their targets, so a
    // label that is to be played again must be put back by its user first.
    t.y = y - kAnimatedLabelRise;
    t.xScale = t.yScale = kAnimatedLabelScale;
    t.alpha = 0;
    // Held weakly, so the completion does not keep its own label alive; if the label is gone by
    // then, nothing is called.
    std::weak_ptr<AnimatedLabel> weak = std::static_pointer_cast<AnimatedLabel>(self());
    t.onComplete = mv::Value([weak](mv::Args) -> mv::Value {
        if (const auto l = weak.lock()) l->onCompleteAnimation();
        return {};
    });
    startImprovedTransition(improvedTransitionsOf(*engine_)->to(self(), std::move(t)));
}

void AnimatedLabel::stop() {
    // Cancelled first, so that the running transition cannot finish later and complete a second
    // time.
    cancelAllImprovedTransitions();
    onCompleteAnimation();
}

void AnimatedLabel::onCompleteAnimation() {
    // The field is emptied before the call, so the callback may play this label again without its
    // new callback being wiped.
    const mv::Value cb = callback;
    callback = mv::Value();
    if (cb.isFunction()) cb();
}

namespace {
const platform::RegisterModule kModule("mvlibrary.MVAnimatedLabel", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVAnimatedLabel>(engine));
});
}  // namespace

}  // namespace mvlibrary
