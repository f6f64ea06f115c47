#pragma once
// The life bar: a value bar made of images (a background, one or more fill images filled one after
// another as segments, an optional mask and foreground) that shows a value at once or with one of
// three animations and calls back once the fill has arrived; a labelled variant counts the value over
// a total in a text above the bar.
//
// Options are a shared record completed in place with the defaults (table::insertDefaultKeys). The
// animations are the library's own tweens, kept in the bar's book of tweens, eased by `transition`.

#include "mvlibrary/objects/MVTransitionImproved.h"
#include "mvlibrary/ui/MVText.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

// The animation names; each text equals its name, and loading the module sets them as globals.
inline constexpr std::string_view kLifeBarAnimationMove = "kLifeBarAnimationMove";
inline constexpr std::string_view kLifeBarAnimationMoveMask = "kLifeBarAnimationMoveMask";
inline constexpr std::string_view kLifeBarAnimationScaleFill = "kLifeBarAnimationScaleFill";

// How long the steps take: a move travels `speed` units per ms (a fixed time without a speed); a
// scale-fill always takes the tween engine's default time.
inline constexpr double kLifeBarFixedMoveMs = 200;
inline constexpr double kLifeBarScaleFillMs = 500;
// A scale of exactly 0 cannot be undone by scaling; the smallest scale shown instead.
inline constexpr double kLifeBarZeroScale = 0.00001;

class LifeBar;
// An animation step of segment `segment` (from 1) to `fraction`; calls `done` once it has arrived.
using LifeBarAnimation = std::function<void(LifeBar& bar, int segment, double fraction, bool animated,
                                            std::function<void()> done)>;

class LifeBar : public platform::Group, public ImprovedTransitionControls {
public:
    explicit LifeBar(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "LifeBar"; }

    std::vector<std::shared_ptr<platform::DisplayObject>> fillImages;
    std::shared_ptr<platform::Group> fillGroup;
    double fillXScale = 1, fillYScale = 1;
    double xOrientation = 1, yOrientation = 0;
    double barValue = 0;
    std::optional<double> totalValue;
    double initialX = 0, finalX = 0, initialY = 0, finalY = 0;
    double fillAnchorX = 0.5, fillAnchorY = 0.5;
    double speed = 1;
    LifeBarAnimation animation;
    std::string transition = "linear";
    std::optional<double> value;  // the value last set

    // Shows a value; onComplete runs once the last segment has arrived (within the call when not
    // animated). A running animation is cancelled first, without its onComplete.
    virtual void setValue(double value, bool animated = false, std::function<void()> onComplete = {});
    virtual void stop();
    virtual void pause();
    virtual void resume();

    // The segment (from 1) and its fraction that show a value on `segments` segments.
    static std::pair<int, double> segmentFor(double value, double barValue, std::size_t segments);
    // The duration of a move step over `distance` units.
    double moveDuration(double distance) const;
    // Where a fill stands at fraction p.
    double xAt(double p) const { return initialX + p * (finalX - initialX); }
    double yAt(double p) const { return initialY + p * (finalY - initialY); }

    // The three built-in steps.
    static void move(LifeBar& bar, int segment, double fraction, bool animated, std::function<void()> done);
    static void moveMask(LifeBar& bar, int segment, double fraction, bool animated,
                         std::function<void()> done);
    static void scaleFill(LifeBar& bar, int segment, double fraction, bool animated,
                          std::function<void()> done);

protected:
    platform::Engine& engine_;

private:
    void tween(const std::shared_ptr<platform::PropertyTarget>& target, TweenOptions options,
               std::function<void()> done);
    void runSteps(std::vector<std::pair<int, double>> steps, std::function<void()> onComplete);
    // The running chain of steps; a new value or stop() lets it go, so no later step starts.
    std::shared_ptr<std::function<void(std::size_t)>> animated_;
    bool animating_ = false;
};

class LabeledLifeBar final : public LifeBar {
public:
    using LifeBar::LifeBar;
    std::string_view typeName() const override { return "LabeledLifeBar"; }
    std::shared_ptr<UpdatableText> label;
    std::string labelFormat;  // the option as given

    // Counts the label to the value (in 20 steps) while the bar fills; no completion callback.
    void setValue(double value, bool animated = false, std::function<void()> onComplete = {}) override;
    void stop() override;
    void pause() override;
    void resume() override;
    // The label's counting time for a change of `delta`.
    double countTime(double delta) const;
};

// The module object ("mvlibrary.MVLifeBar"); loading it sets the three animation names as globals.
class MVLifeBar final : public mv::Object {
public:
    explicit MVLifeBar(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVLifeBar"; }
    static std::shared_ptr<MVLifeBar> of(platform::Engine& engine);
    // Builds a bar and shows `initialValue` at once. A bar without fill images stops at once.
    std::shared_ptr<LifeBar> newBar(const mv::TablePtr& params);
    std::shared_ptr<LabeledLifeBar> newLabeled(const mv::TablePtr& params);

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
