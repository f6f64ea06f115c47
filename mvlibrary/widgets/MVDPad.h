#pragma once
// The direction pad: an on-screen four-way pad whose button under a finger is the triangle of the pad
// it touches, so a finger can slide from one direction to the next; presses, moves and releases go
// out as the runtime event "dPad", and a held button can repeat its press.
//
// The pad's timers belong to it: released buttons and a pad taken off the tree stop them, so no
// repeat outlives the press that started it.

#include "mvlibrary/objects/MVTimer.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

inline constexpr std::string_view kDPadEvent = "dPad";
inline constexpr std::string_view kDPadLeft = "kDPadLeft";
inline constexpr std::string_view kDPadUp = "kDPadUp";
inline constexpr std::string_view kDPadRight = "kDPadRight";
inline constexpr std::string_view kDPadDown = "kDPadDown";

class DPadButton final : public platform::Group {
public:
    std::string_view typeName() const override { return "MVDPad.button"; }
    void setPressed(bool pressed);

    std::string id;
    bool pressed = false;
    std::shared_ptr<platform::DisplayObject> defaultImage, overImage;
};

class DPad final : public platform::Group, public TimerControls {
public:
    explicit DPad(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVDPad"; }

    void pressButton(const std::shared_ptr<DPadButton>& button);
    void releaseAllButtons();
    // The button whose triangle holds the content point (up, right, down, left; edges included).
    std::shared_ptr<DPadButton> buttonAt(double x, double y) const;
    void refresh();
    void startHoldDelay();
    void stopHoldDelay();
    void resetHoldDelay();
    void startHoldRefresh();
    void stopHoldRefresh();
    bool onButtonTouch(const mv::TablePtr& event);

    std::map<std::string, std::shared_ptr<DPadButton>> buttons;
    std::optional<std::string> pressedButton;
    std::optional<double> holdDelayTime, holdRefreshTime;
    const std::string holdDelayTimerID = "holdDelayTimerID", holdRefreshTimerID = "holdRefreshTimerID";
    std::shared_ptr<platform::Rect> touchArea;

private:
    void send(std::string_view phase, const mv::Value& target, const std::optional<std::string>& button);

    platform::Engine& engine_;
};

namespace MVDPad {
// Builds, places and returns the pad, already listening to touches; the options are completed in
// place from the defaults.
std::shared_ptr<DPad> newPad(platform::Engine& engine, mv::TablePtr params);
}  // namespace MVDPad

}  // namespace mvlibrary
