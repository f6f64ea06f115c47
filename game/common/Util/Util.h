#pragma once
// The screens' own display functions: the scale of the game's art, a listener that forwards a
// notification to a method of its observer by name, a stacked vertical gradient, multi-line texts,
// and a tween and a timer that a tap can cut short while they still deliver their end.

#include "mvlibrary/objects/MVTimer.h"
#include "mvlibrary/objects/MVTransition.h"
#include "mvlibrary/ui/MVText.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"
#include "platform/time/Tweens.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace game::Util {

// Multiplies both scales by the game's art scale (kGlobalScaleFactor).
void fixScale(platform::DisplayObject& displayObject);

// How a C++ observer offers its methods by name: a record observer holds them as function fields,
// an object observer derives from this.
class MethodObserver {
public:
    virtual ~MethodObserver() = default;
    // Calls the method `name` with `args` into `result`; false when there is no such method.
    virtual bool callMethod(std::string_view name, mv::Args args, mv::Value& result) = 0;
};

// A listener of the observer form (observer, centre, arguments...): calls the observer's method
// `methodName` with the notification's arguments and answers its result. The method is looked up
// on the observer of each call; `object` is not used. A record observer's method receives the
// record first. An observer without the method stops.
mv::Value makeMethodListener(const mv::Value& object, std::string methodName);

// Rows of `width` stacked from the top, centred on the group's origin; `config` stays with it.
class VerticalGradient final : public platform::Group {
public:
    std::string_view typeName() const override { return "VerticalGradient"; }
    mv::TablePtr config;
};
// config: {width, heights = {...}, colors = {{top = {r, g, b, a}, bottom = {...}}, ...}}. A row whose
// two colours are equal is filled solid.
std::shared_ptr<VerticalGradient> newVerticalGradient(platform::Engine& engine, const mv::TablePtr& config);

// params: {style, labels = {format, ...}, lineSpacing, maxWidth, labelVars = {{values...}, ...}}. One
// style-factory text per label, spaced evenly about the group's origin, narrowed to maxWidth.
std::shared_ptr<platform::Group> newMultiLineText(platform::Engine& engine, const mv::TablePtr& params);

// Moves the remove-ads button to `target`, shown unless the player already holds the no-ads credit:
// at once, or animated (500 ms, out-quad) through `scope` under `tag`, hidden only once it arrives.
void slideRemoveAdsButton(mvlibrary::TransitionControls& scope,
                          const std::shared_ptr<platform::Group>& button, double target, bool held,
                          bool animated, const mv::Value& tag = {});

// Starts the tween through the scope's transition controls under `tag` and answers its id. Cancelled
// or completed, the target receives the tween's end values first (every property a plain rectangle
// offers), then the caller's onCancel or onComplete runs.
mv::Value skippableTransitionTo(mvlibrary::TransitionControls& scope,
                                const std::shared_ptr<platform::DisplayObject>& target,
                                platform::TweenParams params, const mv::Value& tag);

// Mixin of an object with timer controls whose named timers can be skipped to their end.
class SkippableTimerScope {
public:
    virtual ~SkippableTimerScope() = default;
    // Tag -> the callback still pending; made on the first skippable timer.
    mv::TablePtr skippableTimerCallbacks;
    // Runs a pending callback of the tag now (forgetting it and stopping its timer); else nothing.
    void skipTimer(const mv::Value& tag);
};

// A named timer of the scope whose callback skipTimer can run at once. A callback still pending
// under the tag runs first, so each callback runs exactly once: when its timer fires, when it is
// skipped, or when another timer of its tag starts. The scope must have timer controls.
void startSkippableTimer(SkippableTimerScope& scope, const mv::Value& tag, double duration,
                         mv::Value callback);

}  // namespace game::Util
