/*
 * Shows a small panel of performance figures and answers questions about an event dispatcher's
 * listeners. showFPS builds the panel and registers one step that the engine runs each frame. That
 * step measures the time since the previous frame, feeds it to the FpsMeter and, on every fifth
 * counted frame, has fpsReadings format the figures for the three text lines. The step outlives
 * the panel and idles once the panel is gone, until showFPS builds another. The listener queries
 * at the end share no state with the panel.
 */
#include "mvlibrary/services/MVDebug.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/objects/MVTimer.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/device/SystemInfo.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mvlibrary {

namespace {

// A number as the platform's text conversion writes it (no trailing zeros).
std::string numberText(double v, const char* format = "%.14g") {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

}  // namespace

bool FpsMeter::frame(double dtMs) {
    // Written as a negation so that NaN is rejected too; a zero would divide by zero below.
    if (!(dtMs > 0)) return false;
    // A 16 ms frame gives floor(62.5) = 62.
    last_ = static_cast<int>(std::floor(1000.0 / dtMs));
    ring_[next_] = last_;
    // After slot 29 the index wraps to 0, so the thirty-first frame overwrites the oldest one.
    next_ = (next_ + 1) % kRing;
    count_ = std::min(count_ + 1, kRing);
    return true;
}

int FpsMeter::min() const {
    // With no frames the searched range would be empty and its end must not be dereferenced.
    if (count_ == 0) return 0;
    // Until the ring is full only the first count_ slots hold frames; the zeros behind them would
    // otherwise win as the minimum.
    return *std::min_element(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(count_));
}

FpsReadings fpsReadings(int fps, int min, std::size_t textureBytes, std::size_t heapBytes) {
    // Rounds up to hundredths of a million bytes: 1234567 bytes give 123.4567, then 124, then
    // 1.24.
    const double mb = std::ceil(static_cast<double>(textureBytes) * 0.0001) * 0.01;
    return {"FPS: " + std::to_string(fps) + " (min: " + std::to_string(min) + ")",
            "Tex: " + numberText(mb) + " mb",
            "Mem: " + numberText(static_cast<double>(heapBytes) / 1024.0, "%g")};
}

MVDebug::~MVDebug() {
    // stepId_ means something only after a step was registered, which stepping_ records.
    if (stepping_) engine_.removeFrameStep(stepId_);
}

std::shared_ptr<MVDebug> MVDebug::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVDebug").as<MVDebug>();
}

std::shared_ptr<platform::Group> MVDebug::showFPS(std::string_view pos1, std::string_view pos2) {
    // While the panel is alive, new position words are ignored; one that was removed is built anew
    // below.
    if (panel_ && panel_->alive()) return panel_;
    const screen::ScreenDimensions metrics = screen::currentScreen(engine_);
    const auto either = [&](std::string_view word) { return pos1 == word || pos2 == word; };
    const double x = either("left")    ? metrics.screenLeft + kPanelWidth / 2
                     : either("right") ? metrics.screenRight - kPanelWidth / 2
                                       : metrics.centerX;
    // The panel is laid out downward from its top edge, so at the bottom that edge stands one panel
    // height above the screen's bottom.
    const double y = either("bottom") ? metrics.screenBottom - kPanelHeight : metrics.screenTop;

    auto& display = engine_.display();
    panel_ = display.newGroup();
    auto background = display.newRect(x, y + kPanelHeight / 2, kPanelWidth, kPanelHeight, panel_.get());
    background->setFillColor(0, 0, 0, 0.5);
    const auto text = [&](double ty) {
        auto t = display.newText({.text = "0", .font = "Helvetica", .fontSize = 12, .parent = panel_.get()});
        t->x = x;
        t->y = ty;
        return t;
    };
    // The text's height is known only once it exists, so it is created at 0 and then moved down
    // from the panel's top edge.
    texture_ = text(0);
    texture_->y = y + texture_->height() / 2 + 2;
    fps_ = text(y + 23);
    memory_ = text(y + 36);

    // A rebuilt panel must not inherit the old minimum, and frames_ at 0 makes the first counted
    // frame replace the "0" placeholders.
    meter_ = {};
    frames_ = 0;
    previousMs_ = 0;
    // The step stays registered when a panel dies, so registering again for the next panel would
    // count each frame twice.
    if (!stepping_) {
        std::weak_ptr<MVDebug> weak = std::static_pointer_cast<MVDebug>(shared_from_this());
        stepId_ = engine_.addFrameStep(platform::FramePhase::EnterFrame, [weak](double nowMs) {
            if (const auto self = weak.lock()) self->step(nowMs);
        });
        stepping_ = true;
    }
    // Whatever a screen puts up meanwhile, the panel ends on top.
    std::weak_ptr<platform::Group> weakPanel = panel_;
    // The panel may be removed before the 200 ms pass, hence the weak pointer and the alive check.
    if (const TimersPtr timers = timersOf(engine_)) {
        timers->start(kToFrontMs, mv::Value([weakPanel](mv::Args) {
                          if (const auto p = weakPanel.lock(); p && p->alive()) p->toFront();
                      }));
    }
    return panel_;
}

void MVDebug::step(double nowMs) {
    if (!panel_ || !panel_->alive()) return;
    const double dt = nowMs - previousMs_;
    previousMs_ = nowMs;
    if (!meter_.frame(dt)) return;
    // The old count is tested, so counted frames 0, 5, 10 and so on update the texts; frames the
    // meter rejected do not advance it.
    if (frames_++ % 5 != 0) return;
    const FpsReadings r =
        fpsReadings(meter_.fps(), meter_.min(), platform::Texture::liveBytes(), platform::heapBytesInUse());
    fps_->setText(r.fps);
    texture_->setText(r.texture);
    memory_->setText(r.memory);
}

bool hasListenerForEvent(const platform::EventDispatcher& object, std::string_view event) {
    return !object.functionListeners(event).empty() || !object.recordListeners(event).empty();
}

bool isListenerOnObject(const platform::EventDispatcher& object, std::string_view event,
                        const mv::Value& listener) {
    // The listener's own kind selects the list, so a record is never compared with functions.
    const std::vector<mv::Value> list =
        listener.isTable() ? object.recordListeners(event) : object.functionListeners(event);
    return std::find(list.begin(), list.end(), listener) != list.end();
}

std::vector<mv::Value> getListenersForEvent(const platform::EventDispatcher& object, std::string_view event) {
    std::vector<mv::Value> all = object.functionListeners(event);
    const std::vector<mv::Value> records = object.recordListeners(event);
    all.insert(all.end(), records.begin(), records.end());
    return all;
}

namespace {
// Loading the module shows nothing; the panel waits for showFPS.
const platform::RegisterModule registration("mvlibrary.MVDebug", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVDebug>(engine));
});
}  // namespace

}  // namespace mvlibrary
