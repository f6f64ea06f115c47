/*
 * A set of mostly independent helpers for scaling, notification listeners, gradients, multi-line
 * texts, tweens and timers. The skippable helpers share one idea: ending early must leave the same
 * result as running to the end. For tweens this is done by wrapping both callbacks, and for timers
 * by a table of pending callbacks kept on the scope under each tag. startSkippableTimer and
 * skipTimer both work on that table, and whichever comes first takes the callback out before
 * running it.
 */
#include "game/common/Util/Util.h"

#include "game/app/Constants.h"
#include "mvlibrary/core/MVFormat.h"
#include "mvlibrary/core/MVUtil.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVStyleFields.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Fills.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace game::Util {

// Multiplies the current scale instead of setting it, so a mirrored or already scaled object keeps
// its proportions. Call it once per object: with a factor of 0.5, a second call would take the
// scale from 0.5 to 0.25.
void fixScale(platform::DisplayObject& displayObject) {
    displayObject.xScale *= kGlobalScaleFactor;
    displayObject.yScale *= kGlobalScaleFactor;
}

// The observer is taken from each call, not bound here, so the object parameter goes unused and
// one listener can serve several observers.
mv::Value makeMethodListener(const mv::Value& /*object*/, std::string methodName) {
    return mv::Value([name = std::move(methodName)](mv::Args a) -> mv::Value {
        const mv::Value& observer = mv::arg(a, 0);
        // The notification's own arguments come after the observer and the centre.
        const mv::Args rest = a.size() > 2 ? a.subspan(2) : mv::Args();
        // A table observer has its method looked up at each call and is passed as the method's
        // first argument. A call with (observer, centre, a, b) therefore becomes method(observer,
        // a, b).
        if (observer.isTable()) {
            const mv::Value method = observer.table()->get(name);
            mv::check(method.isFunction(),
                      "ERROR : Util : makeMethodListener - the observer has no method \"" + name + "\"");
            std::vector<mv::Value> call{observer};
            call.insert(call.end(), rest.begin(), rest.end());
            return method.call(call);
        }
        mv::Value result;
        // A native observer dispatches by name itself. It gets only the remaining arguments, and a
        // false answer means that it does not know the method.
        const auto object = observer.as<MethodObserver>();
        mv::check(object && object->callMethod(name, rest, result),
                  "ERROR : Util : makeMethodListener - the observer has no method \"" + name + "\"");
        return result;
    });
}

std::shared_ptr<VerticalGradient> newVerticalGradient(platform::Engine& engine, const mv::TablePtr& config) {
    const mv::TablePtr heights = config ? config->table("heights") : nullptr;
    const mv::TablePtr colors = config ? config->table("colors") : nullptr;
    // Heights and colours are matched by index, so the two lists must have the same length.
    mv::check(config && config->get("width").isNumber() && heights && colors &&
                  heights->length() == colors->length(),
              "Warning : malformed config for newVerticalGradient");
    auto group = std::make_shared<VerticalGradient>();
    group->config = config;
    engine.stage()->insert(group);
    const double width = config->number("width");
    double total = 0;
    for (const mv::Value& h : heights->items())
        total += h.numberOr(0);
    // Starts half the total above the origin, which centres the stack of rows. Heights of 20 and
    // 30 give a start of -25, and the rectangles, placed by their middles, land at -15 and 10,
    // covering -25 to 25.
    double y = -total / 2;
    for (std::size_t i = 0; i < heights->length(); ++i) {
        const double h = heights->items()[i].numberOr(0);
        const mv::TablePtr row = colors->items()[i].tableOr(nullptr);
        mv::check(row != nullptr, "Warning : malformed config for newVerticalGradient");
        const platform::Color top =
            mvlibrary::style::requiredColor(row->get("top"), "newVerticalGradient", "a row top");
        const platform::Color bottom =
            mvlibrary::style::requiredColor(row->get("bottom"), "newVerticalGradient", "a row bottom");
        auto rect = engine.display().newRect(0, y + h / 2, width, h, group.get());
        // A row with equal ends gets a plain fill, and a gradient paint is made only where the
        // colours differ.
        if (top == bottom)
            rect->fillColor = top;
        else
            rect->paint =
                std::make_shared<platform::GradientPaint>(top, bottom, platform::GradientDirection::Down);
        y += h;
    }
    return group;
}

std::shared_ptr<platform::Group> newMultiLineText(platform::Engine& engine, const mv::TablePtr& params) {
    const auto style = mvlibrary::MVStyle::of(engine);
    mv::check(style != nullptr, "ERROR : Util : newMultiLineText - the style factory is missing");
    auto group = engine.display().newGroup();
    const mv::TablePtr labels = params->table("labels");
    const mv::TablePtr vars = params->table("labelVars");
    // Without labels the result is an empty group, not null.
    const std::size_t n = labels ? labels->length() : 0;
    const double spacing = params->number("lineSpacing", 0);
    const auto maxWidth = mvlibrary::style::number(*params, "maxWidth");
    for (std::size_t i = 0; i < n; ++i) {
        // The variables are looked up with keys counting from 1, while the label items count from
        // 0. A missing entry is allowed, and the label is then formatted with no values.
        const mv::TablePtr values = vars ? vars->get(static_cast<double>(i + 1)).tableOr(nullptr) : nullptr;
        const std::string format = labels->items()[i].stringOr("");
        const std::string label = values ? mvlibrary::format::formatValues(format, values->items())
                                         : mvlibrary::format::formatValues(format, {});
        auto line = style->newText(mv::record({{"style", params->get("style")}, {"label", label}}));
        group->insert(line);
        // Lines are only narrowed, never widened.
        if (maxWidth && line->width() > 0) line->xScale = std::min(1.0, *maxWidth / line->width());
        // Spreads the lines evenly around the group's origin: three lines with a spacing of 20 are
        // shifted by -20, 0 and 20. The shift is added to the y the style may have set.
        if (n > 1) line->y += -spacing * static_cast<double>(n - 1) / 2 + static_cast<double>(i) * spacing;
    }
    return group;
}

void slideRemoveAdsButton(mvlibrary::TransitionControls& scope,
                          const std::shared_ptr<platform::Group>& button, double target, bool held,
                          bool animated, const mv::Value& tag) {
    // Both paths end in the same state, at the target and hidden if held; this one gets there at
    // once and starts no tween.
    if (!animated) {
        button->x = target;
        button->isVisible = !held;
        return;
    }
    const std::weak_ptr<platform::Group> weak = button;
    platform::TweenParams slide;
    slide.time = 500;
    slide.transition = platform::easing::outQuad;
    slide.set("x", target);
    // Visibility changes only here, so a visible button that is to be held stays in view while it
    // slides away.
    slide.onComplete = [weak, target, held](mv::Args) {
        if (const auto b = weak.lock()) {
            b->x = target;
            b->isVisible = !held;
        }
        return mv::Value();
    };
    scope.transitionTo(button, std::move(slide), tag);
}

// Tweens the target so that a cancelled transition also lands on its end values. The caller's
// onComplete or onCancel still runs afterwards, and does so even if the target is gone.
mv::Value skippableTransitionTo(mvlibrary::TransitionControls& scope,
                                const std::shared_ptr<platform::DisplayObject>& target,
                                platform::TweenParams params, const mv::Value& tag) {
    // The end values: every tweened property that a plain rectangle can read and write.
    std::vector<std::pair<std::string, double>> ends;
    {
        // A throwaway rectangle shows which names are plain display properties. Writing back the
        // value just read tests for write access without changing anything. Other names are still
        // tweened, but are not set again at the end.
        platform::Rect probe(0, 0);
        probe.isVisible = false;
        for (const auto& [name, value] : params.properties) {
            double current;
            if (probe.getProperty(name, current) && probe.setProperty(name, current))
                ends.emplace_back(name, value);
        }
    }
    std::weak_ptr<platform::DisplayObject> weak = target;
    auto endStep = [weak, ends] {
        if (auto t = weak.lock())
            for (const auto& [name, value] : ends)
                t->setProperty(name, value);
    };
    auto wrap = [endStep](mv::Value callerCallback) {
        return mv::Value([endStep, callerCallback](mv::Args a) -> mv::Value {
            // The end values are set first, so the caller's callback sees the target in its final
            // state.
            endStep();
            if (callerCallback.isFunction()) return callerCallback.call(a);
            return {};
        });
    };
    // Wrapping has to precede the transitionTo call, which moves params away.
    params.onComplete = wrap(params.onComplete);
    params.onCancel = wrap(params.onCancel);
    return scope.transitionTo(target, std::move(params), tag);
}

namespace {

mvlibrary::TimerControls& timersOfScope(SkippableTimerScope& scope) {
    // The two types are unrelated to each other here, so this is a cross-cast: it succeeds only if
    // the actual scope object inherits from both.
    auto* timers = dynamic_cast<mvlibrary::TimerControls*>(&scope);
    mv::check(timers != nullptr, "ERROR : Util : startSkippableTimer - the scope has no timer controls");
    return *timers;
}

}  // namespace

// Ends a pending timer at once and runs its callback now. A tag with no pending callback is
// ignored, so repeated skips do no harm.
void SkippableTimerScope::skipTimer(const mv::Value& tag) {
    if (!skippableTimerCallbacks) return;
    const mv::Value pending = skippableTimerCallbacks->get(tag);
    if (pending.isNil()) return;
    // Cleared before the callback runs, so it cannot run twice, and a callback that starts a new
    // timer under the same tag keeps its fresh entry.
    skippableTimerCallbacks->set(tag, mv::Value());
    timersOfScope(*this).stopTimer(tag);
    pending();
}

void startSkippableTimer(SkippableTimerScope& scope, const mv::Value& tag, double duration,
                         mv::Value callback) {
    mvlibrary::TimerControls& timers = timersOfScope(scope);
    if (!scope.skippableTimerCallbacks) scope.skippableTimerCallbacks = mv::table();
    // A timer still pending under this tag is finished early, not dropped: starting f and then g
    // under one tag runs f immediately and g when its own time is up. This must precede storing
    // the new callback, which would otherwise be the one skipped.
    scope.skipTimer(tag);
    const mv::TablePtr pending = scope.skippableTimerCallbacks;
    pending->set(tag, std::move(callback));
    // The scope's timers stop with it, so the record outlives every call of this callback.
    timers.startTimer(tag, duration, mv::Value([pending, tag](mv::Args) {
                          const mv::Value due = pending->get(tag);
                          // Nothing is left to run if the callback was already taken out by a
                          // skip, or if the timer was started with a nil callback.
                          if (due.isNil()) return;
                          pending->set(tag, mv::Value());
                          due();
                      }));
}

}  // namespace game::Util
