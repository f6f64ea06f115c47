#pragma once
// The touch control: follows the touches on one display object and re-sends the touch that counts,
// the most recent finger still down, as the runtime event "touchControl", keeping the control's
// position at that finger; the same shape as the accelerometer control.

#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class TouchControl final : public mv::Object {
public:
    static constexpr std::string_view kEvent = "touchControl";

    TouchControl(platform::Engine& engine, std::shared_ptr<platform::DisplayObject> group);
    ~TouchControl() override;
    std::string_view typeName() const override { return "MVTouchControl"; }

    void initialize();
    void calibrate() {}
    void activate();
    // Ends a touch in progress with one "ended" event at the present position and forgets every touch.
    void deactivate();
    // Consumes every touch on the group.
    bool onTouch(const mv::TablePtr& event);
    void setFocus();
    void removeFocus();

    std::optional<double> x, y;
    std::vector<std::int64_t> touchIds;  // in the order they began; the last is the active touch
    std::map<std::int64_t, mv::TablePtr> touches;

private:
    void send(const mv::TablePtr& event);

    platform::Engine& engine_;
    std::shared_ptr<platform::DisplayObject> group_;
    mv::Value listenerClosure_;
};

using TouchControlPtr = std::shared_ptr<TouchControl>;

// The module object ("mvlibrary.MVTouchControl").
class MVTouchControl final : public mv::Object {
public:
    explicit MVTouchControl(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVTouchControl"; }
    static std::shared_ptr<MVTouchControl> of(platform::Engine& engine);
    // A control of `group`'s touches, initialised and not yet listening; stops without a group.
    TouchControlPtr newControl(std::shared_ptr<platform::DisplayObject> group);

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
