#include "platform/Engine.h"

namespace platform {

Engine::Engine(EngineOptions options)
    : options_(std::move(options)), random_(options_.seed), modules_(*this) {
    if (options_.headless) {
        clock_ = std::make_unique<ManualClock>();
    } else {
        clock_ = std::make_unique<SystemClock>();
    }
}

Engine::~Engine() {
    // Globals may hold objects that refer back to the engine: release them first.
    globals_ = mv::table();
}

}  // namespace platform
