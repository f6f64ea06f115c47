#pragma once
// The timed button: a two-state button (state 1 the enabled look, state 2 the disabled one) that,
// asked to delay, shows its disabled look while a fill image slides across it under a mask for a
// fixed time, and returns to its enabled look when the fill has arrived. It does not react to touches
// itself: its owner calls delay and restore. One module object per engine ("mvlibrary.MVTimedButton").

#include "mvlibrary/core/MVStateMachine.h"
#include "mvlibrary/objects/MVTransitionImproved.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <functional>
#include <memory>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class StateButton;

inline constexpr int kStateEnabled = 1, kStateDisabled = 2;
inline constexpr std::string_view kInputDelay = "kInputDelay", kInputRestore = "kInputRestore";

class TimedButton final : public platform::Group, public StateMachine, public ImprovedTransitionControls {
public:
    explicit TimedButton(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "TimedButton"; }

    std::shared_ptr<StateButton> button;
    std::shared_ptr<platform::Group> fillGroup;
    std::shared_ptr<platform::DisplayObject> image;
    double initialX = 0, initialY = 0, finalX = 0, finalY = 0;
    double delayTime = 1000;

    void delay() { transitionWithInput(mv::Value(kInputDelay)); }
    void restore() { transitionWithInput(mv::Value(kInputRestore)); }
    void pause() { pauseAllImprovedTransitions(); }
    void resume() { resumeAllImprovedTransitions(); }
    void stop() { cancelAllImprovedTransitions(); }
    // Puts the fill at its start and moves it to its end in delayTime ms. A fill still running from
    // an earlier delay (after an early restore) is cancelled first: its end would cut this one short.
    void makeDelayAnimation(std::function<void()> onComplete);

private:
    platform::Engine& engine_;
};

class MVTimedButton final : public mv::Object {
public:
    explicit MVTimedButton(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVTimedButton"; }
    static std::shared_ptr<MVTimedButton> of(platform::Engine& engine);
    // `params` (completed in place): enabledButtonParams, disabledButtonParams, fillImage, fillMask;
    // fillInitialOffsetX/Y (0, -50), fillFinalOffsetX/Y (0, -50), fillOffsetX/Y (0, 0), delayTime
    // (1000), orientation {x = 0, y = -1}: per axis a positive sign starts the fill one on-screen
    // fill size before its initial offset, a negative one after it.
    std::shared_ptr<TimedButton> newButton(const mv::TablePtr& params);

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
