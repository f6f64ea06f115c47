#pragma once
// The frame-rate monitor: a small panel with the frame rate and its recent minimum, the memory of the
// textures alive and the heap in use, updated every fifth frame; and the listener queries that look
// into an event dispatcher's listeners.

#include "platform/core/Value.h"
#include "platform/display/Display.h"
#include "platform/display/Text.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
class EventDispatcher;
}  // namespace platform

namespace mvlibrary {

// The panel's texts as the monitor writes them.
struct FpsReadings {
    std::string fps, texture, memory;
};

// The frame-rate figures of the panel: floor(1000 / dt) kept over the last 30 frames.
class FpsMeter {
public:
    static constexpr std::size_t kRing = 30;
    // A frame `dt` ms after the previous one; false (nothing recorded) when dt is not positive, a
    // frame the clock did not see pass.
    bool frame(double dtMs);
    int fps() const { return last_; }
    int min() const;

private:
    std::array<int, kRing> ring_{};
    std::size_t count_ = 0, next_ = 0;
    int last_ = 0;
};

// The panel texts for these figures (pure, so the formats are testable).
FpsReadings fpsReadings(int fps, int min, std::size_t textureBytes, std::size_t heapBytes);

class MVDebug final : public mv::Object {
public:
    static constexpr double kPanelWidth = 105, kPanelHeight = 45;
    static constexpr double kToFrontMs = 200;

    explicit MVDebug(platform::Engine& engine) : engine_(engine) {}
    ~MVDebug() override;
    std::string_view typeName() const override { return "MVDebug"; }

    static std::shared_ptr<MVDebug> of(platform::Engine& engine);

    // Puts the panel on screen ("left", "right" or "bottom" in either argument; "left" wins over
    // "right"); a second call does nothing while the panel exists. Answers the panel.
    std::shared_ptr<platform::Group> showFPS(std::string_view pos1 = {}, std::string_view pos2 = {});
    const std::shared_ptr<platform::Group>& panel() const { return panel_; }

private:
    void step(double nowMs);

    platform::Engine& engine_;
    std::shared_ptr<platform::Group> panel_;
    std::shared_ptr<platform::Text> texture_, fps_, memory_;
    FpsMeter meter_;
    double previousMs_ = 0;
    long frames_ = 0;
    std::size_t stepId_ = 0;
    bool stepping_ = false;
};

// The listener queries over any event dispatcher (display objects, the runtime bus).
bool hasListenerForEvent(const platform::EventDispatcher& object, std::string_view event);
// A function is looked for among the function listeners, a record among the record listeners.
bool isListenerOnObject(const platform::EventDispatcher& object, std::string_view event,
                        const mv::Value& listener);
// The function listeners of the event, then its record listeners.
std::vector<mv::Value> getListenersForEvent(const platform::EventDispatcher& object, std::string_view event);

}  // namespace mvlibrary
