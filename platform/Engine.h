#pragma once
// The engine: one event thread, one frame loop, and the subsystems every layer above stands on.

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Modules.h"
#include "platform/Value.h"

#include <memory>
#include <string>

namespace platform {

struct EngineOptions {
    bool headless = true;
    int pixelWidth = 960, pixelHeight = 640;
    std::uint64_t seed = 1;
    std::string documentsDir;  // empty: $ZAVRU_DOCUMENTS, else $XDG_DATA_HOME/zavru
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const EngineOptions& options() const { return options_; }
    bool headless() const { return options_.headless; }

    // Milliseconds since start: the virtual clock when headless, the real one otherwise.
    const Clock& clock() const { return *clock_; }
    WallClock& wallClock() { return wallClock_; }
    Random& random() { return random_; }

    // Runtime events: "enterFrame", system events, key events, events the program dispatches itself.
    EventDispatcher& runtime() { return runtime_; }

    ModuleSystem& modules() { return modules_; }
    mv::Value require(const std::string& name) { return modules_.require(name); }

    // The program-wide globals (configuration records, library singletons, screen metrics).
    mv::Table& globals() { return *globals_; }
    const mv::TablePtr& globalsTable() const { return globals_; }
    template <class T>
    std::shared_ptr<T> global(const std::string& name) const {
        return globals_->get(name).as<T>();
    }

private:
    EngineOptions options_;
    std::unique_ptr<Clock> clock_;
    WallClock wallClock_;
    Random random_;
    EventDispatcher runtime_;
    ModuleSystem modules_;
    mv::TablePtr globals_ = mv::table();
};

}  // namespace platform
