#pragma once
// The leak detector: lists, every `delay` ms between a start and a stop, the tracked objects that
// are still alive; it holds them weakly, so an object released elsewhere drops out of the reports.

#include "mvlibrary/objects/MVTimer.h"
#include "platform/core/Value.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

struct LeakDetectorConfig {
    double delay = 500;                               // ms between reports
    std::function<void(const mv::ObjectPtr&)> print;  // one tracked object; empty: the console
};

class LeakDetector final : public mv::Object, public TimerControls {
public:
    static constexpr std::string_view kTimerId = "kLeakDetector";

    explicit LeakDetector(platform::Engine& engine);
    std::string_view typeName() const override { return "MVLeakDetector"; }

    void start(LeakDetectorConfig config = {});
    void stop();
    void track(const mv::ObjectPtr& object);
    void untrack(const mv::ObjectPtr& object);
    void untrackAll() { tracker_.clear(); }
    bool started() const { return started_; }
    // One report now.
    void report();

private:
    platform::Engine& engine_;
    std::vector<std::weak_ptr<mv::Object>> tracker_;
    LeakDetectorConfig config_;
    bool started_ = false;
};

}  // namespace mvlibrary
