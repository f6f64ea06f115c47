#pragma once
// The loading bar: a value bar over a range from a minimum to a maximum, made of a background, one or
// more fill images that all show the same fraction of the range (each by sliding in under an optional
// mask or by scaling), and an optional foreground; a change may be animated at a speed in units per
// ms. One module object per engine ("mvlibrary.MVLoadingBar"), whose newBar makes them.
//
// Options are a shared record completed in place with the defaults (table::insertDefaultKeys). The
// animations are the library's own tweens, kept in the bar's book of tweens.

#include "mvlibrary/objects/MVTransitionImproved.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

// The two fill animations by name; each text equals its name, and loading the module sets both as
// globals.
inline constexpr std::string_view kLoadingBarAnimationMove = "kLoadingBarAnimationMove";
inline constexpr std::string_view kLoadingBarAnimationScale = "kLoadingBarAnimationScale";

class LoadingBar;

// One fill image and its travel: places and scales at the empty and the full ends.
struct LoadingBarFill {
    std::shared_ptr<platform::DisplayObject> image;
    double initialX = 0, finalX = 0, initialY = 0, finalY = 0;
    double initialXScale = 1, finalXScale = 1, initialYScale = 1, finalYScale = 1;
    double speed = 0;
    mv::Value animation;  // a key or a function (bar, fill image, fraction, animated, done)
};

class LoadingBar final : public platform::Group, public ImprovedTransitionControls {
public:
    explicit LoadingBar(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "LoadingBar"; }

    std::shared_ptr<platform::DisplayObject> background, foreground;
    std::shared_ptr<platform::Group> fillGroup;
    std::vector<LoadingBarFill> fills;
    double minValue = 0, maxValue = 100;
    double value = 0, percent = 0;
    double speed = 1;
    double orientationX = 1, orientationY = 0;
    std::string transition = "linear";
    double fillAnchorX = 0.5, fillAnchorY = 0.5;

    // Shows |(value − min) / (min − max)|, unclamped; a bar whose minimum equals its maximum keeps
    // value 0 and shows 0 (onComplete still runs, once the fills are there).
    void setValue(double value, bool animated = false, std::function<void()> onComplete = {});
    // onComplete runs once, after the last fill has arrived.
    void setPercent(double fraction, bool animated = false, std::function<void()> onComplete = {});
    void stop() { cancelAllImprovedTransitions(); }
    void pause() { pauseAllImprovedTransitions(); }
    void resume() { resumeAllImprovedTransitions(); }

    // The built-in animations. A fill without speed (or speed 0) arrives at once: its time would
    // divide by nothing.
    static void move(LoadingBar& bar, LoadingBarFill& fill, double fraction, bool animated,
                     std::function<void()> done);
    static void scale(LoadingBar& bar, LoadingBarFill& fill, double fraction, bool animated,
                      std::function<void()> done);

private:
    void tween(LoadingBarFill& fill, TweenOptions options, std::function<void()> done);
    platform::Engine& engine_;
};

class MVLoadingBar final : public mv::Object {
public:
    explicit MVLoadingBar(platform::Engine& engine);
    std::string_view typeName() const override { return "MVLoadingBar"; }
    static std::shared_ptr<MVLoadingBar> of(platform::Engine& engine);
    // A bar without fill entries stops with an assertion.
    std::shared_ptr<LoadingBar> newBar(const mv::TablePtr& options);

private:
    platform::Engine& engine_;
    double defaultX_, defaultY_;  // centerX and screenTop when the module loaded
};

}  // namespace mvlibrary
