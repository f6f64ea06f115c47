/*
 * Prints the tracked objects that are still alive, repeatedly on a timer or once through report.
 * The tracker holds weak references, so being listed never keeps an object alive. start and stop
 * switch only the timer; tracking works in either state.
 */
#include "mvlibrary/services/MVLeakDetector.h"

#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/time/Clock.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace mvlibrary {

LeakDetector::LeakDetector(platform::Engine& engine) : engine_(engine) {
    addTimerControlsToTable(timersOf(engine));
}

void LeakDetector::start(LeakDetectorConfig config) {
    // A second start is ignored along with its configuration; stop first to change the delay or
    // the printer.
    if (started_) return;
    started_ = true;
    config_ = std::move(config);
    // A weak capture keeps the timer from holding the detector alive.
    std::weak_ptr<LeakDetector> weak = std::static_pointer_cast<LeakDetector>(shared_from_this());
    startTimer(mv::Value(kTimerId), config_.delay, mv::Value([weak](mv::Args) {
                   if (const auto self = weak.lock()) self->report();
               }),
               0);
}

void LeakDetector::stop() {
    if (!started_) return;
    started_ = false;
    stopTimer(mv::Value(kTimerId));
}

void LeakDetector::track(const mv::ObjectPtr& object) {
    if (!object) return;
    // Dead entries are swept here, so the list does not grow with released objects; the loop below
    // then keeps each object listed once.
    std::erase_if(tracker_, [](const auto& w) { return w.expired(); });
    for (const auto& w : tracker_)
        if (w.lock() == object) return;
    tracker_.push_back(object);
}

void LeakDetector::untrack(const mv::ObjectPtr& object) {
    std::erase_if(tracker_, [&](const auto& w) { return w.expired() || w.lock() == object; });
}

void LeakDetector::report() {
    char time[64];
    std::snprintf(time, sizeof time, "%.3f", engine_.clock().nowMs() / 1000);
    const std::string self = mv::Value(shared_from_this()).toString();
    platform::print(engine_, "= MVLeakDetector START = : " + self + " " + time);
    // Works on a copy, because a print callback may track or untrack objects during the loop.
    const auto tracked = tracker_;
    for (const auto& w : tracked) {
        const mv::ObjectPtr object = w.lock();
        if (!object) continue;
        if (config_.print) {
            config_.print(object);
        } else {
            platform::print(engine_, mv::Value(object).toString());
        }
    }
    platform::print(engine_, "= MVLeakDetector  END  = : " + self + " " + time);
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVLeakDetector",
                                            [](platform::Engine&) { return mv::Value(); });
}  // namespace

}  // namespace mvlibrary
