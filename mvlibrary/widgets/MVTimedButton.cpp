/*
 * Builds a button whose disabled period is shown by a fill image sliding over it, driven by a
 * two-state machine. newButton assembles the state button, the fill group and the transition
 * controls, then attaches the machine. The delay input enters the disabled state, whose entry
 * handler starts makeDelayAnimation; the end of that tween calls restore, which leads back to the
 * enabled state. The handlers use the button's parts unchecked, so these must exist before the
 * machine runs.
 */
#include "mvlibrary/widgets/MVTimedButton.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/ui/MVStateButton.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Mask.h"

namespace mvlibrary {

namespace {

// The cast holds because newButton gives these states to TimedButton objects only.
TimedButton& owner(StateMachine& machine) {
    return static_cast<TimedButton&>(machine);
}

std::shared_ptr<const StateMap> timedStates() {
    auto states = std::make_shared<StateMap>();
    StateRecord enabled;
    enabled.onEnter = [](StateMachine& m, const mv::Value&) {
        TimedButton& b = owner(m);
        b.button->setState(1);
        b.fillGroup->isVisible = false;
    };
    // Each state lists one input: delay leads out of the enabled state and restore out of the
    // disabled one. A fill that ends after an early restore therefore finds no entry for its own
    // restore.
    enabled.transitionTable.emplace(mv::Value(kInputDelay), Transition(mv::Value(kStateDisabled)));
    StateRecord disabled;
    disabled.onEnter = [](StateMachine& m, const mv::Value&) {
        TimedButton& b = owner(m);
        b.button->setState(2);
        b.fillGroup->isVisible = true;
        // The running tween must not keep the button alive; if the button is gone when the fill
        // arrives, nothing is restored.
        std::weak_ptr<TimedButton> weak = std::static_pointer_cast<TimedButton>(b.self());
        b.makeDelayAnimation([weak] {
            if (const auto t = weak.lock()) t->restore();
        });
    };
    disabled.transitionTable.emplace(mv::Value(kInputRestore), Transition(mv::Value(kStateEnabled)));
    states->emplace(mv::Value(kStateEnabled), std::move(enabled));
    states->emplace(mv::Value(kStateDisabled), std::move(disabled));
    return states;
}

}  // namespace

// The old tween is cancelled before the image is put back, so it cannot move the image away from
// the start again.
void TimedButton::makeDelayAnimation(std::function<void()> onComplete) {
    cancelAllImprovedTransitions();
    image->x = initialX;
    image->y = initialY;
    TweenOptions t;
    t.x = finalX;
    t.y = finalY;
    t.time = delayTime;
    t.onComplete = mv::Value([done = std::move(onComplete)](mv::Args) -> mv::Value {
        if (done) done();
        return {};
    });
    // The tween is handed to the shared transition controls, through which pause, resume and stop
    // work.
    startImprovedTransition(improvedTransitionsOf(engine_)->to(image, std::move(t)));
}

std::shared_ptr<MVTimedButton> MVTimedButton::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVTimedButton").as<MVTimedButton>();
}

std::shared_ptr<TimedButton> MVTimedButton::newButton(const mv::TablePtr& given) {
    const mv::TablePtr p = table::insertDefaultKeys(
        given ? given : mv::table(), mv::record({{"fillInitialOffsetX", 0},
                                                 {"fillInitialOffsetY", -50},
                                                 {"fillFinalOffsetX", 0},
                                                 {"fillFinalOffsetY", -50},
                                                 {"fillOffsetX", 0},
                                                 {"fillOffsetY", 0},
                                                 {"delayTime", 1000},
                                                 {"orientation", mv::record({{"x", 0}, {"y", -1}})}}));
    const auto style = MVStyle::of(engine_);
    mv::check(style != nullptr, "ERROR : MVTimedButton : new - the style factory cannot be loaded");
    auto b = std::make_shared<TimedButton>(engine_);
    engine_.stage()->insert(b);
    // The order matters: the enabled look comes first and the disabled one second, matching
    // setState(1) and setState(2) in the entry handlers. Missing parameters become an empty table,
    // so the list keeps two entries.
    auto states = mv::table();
    states->append(p->get("enabledButtonParams").isNil() ? mv::Value(mv::table())
                                                         : p->get("enabledButtonParams"));
    states->append(p->get("disabledButtonParams").isNil() ? mv::Value(mv::table())
                                                          : p->get("disabledButtonParams"));
    b->button = style->newStateButton(mv::record({{"states", states}, {"initialState", 1}}));
    mv::check(b->button != nullptr, "ERROR : MVTimedButton : new - the state button cannot be made");
    b->insert(b->button);
    b->button->anchorX = b->button->anchorY = 0.5;
    b->button->x = b->button->y = 0;

    // Created after the button was inserted, so the fill is drawn above it.
    b->fillGroup = engine_.display().newGroup(b.get());
    b->image = style->newImage(p->get("fillImage"));
    mv::check(b->image != nullptr, "ERROR : MVTimedButton : new - cant make the fill image");
    b->fillGroup->insert(b->image);
    if (const mv::Value mask = p->get("fillMask"); mask.isString() && !mask.string().empty())
        b->fillGroup->mask = engine_.display().newMask(mask.string());

    const mv::TablePtr orientation = p->table("orientation") ? p->table("orientation") : mv::table();
    const double ox = orientation->number("x"), oy = orientation->number("y");
    const double w = b->image->contentWidth(), h = b->image->contentHeight();
    // Only the sign of the orientation counts, and 0 leaves the axis unshifted. With the defaults
    // and an image 100 high, initialY is -50 + 100 = 50 and finalY is -50, so the fill rises by
    // 100 units. A positive y would start it at -150 and let it sink to -50.
    b->initialX = p->number("fillInitialOffsetX") - (ox > 0 ? w : ox < 0 ? -w : 0);
    b->initialY = p->number("fillInitialOffsetY") - (oy > 0 ? h : oy < 0 ? -h : 0);
    b->finalX = p->number("fillFinalOffsetX");
    b->finalY = p->number("fillFinalOffsetY");
    b->fillGroup->anchorX = b->fillGroup->anchorY = 0.5;
    b->fillGroup->x = p->number("fillOffsetX");
    b->fillGroup->y = p->number("fillOffsetY");
    b->delayTime = p->number("delayTime", 1000);

    b->addImprovedTransitionControlsToTable(improvedTransitionsOf(engine_));
    // This comes last because entering a state uses button and fillGroup, and the delay also needs
    // image, its offsets and the transition controls.
    static_cast<StateMachine&>(*b).addStateMachine({mv::Value(kStateEnabled), {}, timedStates()});
    b->resetState();
    return b;
}

namespace {
const platform::RegisterModule kModule("mvlibrary.MVTimedButton", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVTimedButton>(engine));
});
}  // namespace

}  // namespace mvlibrary
