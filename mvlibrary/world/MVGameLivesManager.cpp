/*
 * Holds a count of lives within bounds and reports it through events on the engine's runtime.
 * Every change made by the methods goes through `setLives`, which clamps the value, stores it and
 * then calls `send`, so listeners read the new count. The public fields can also be written
 * directly, and that sends nothing.
 */
#include "mvlibrary/world/MVGameLivesManager.h"

#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"

#include <algorithm>

namespace mvlibrary {

std::shared_ptr<MVGameLivesManager> MVGameLivesManager::create(platform::Engine& engine,
                                                               const mv::TablePtr& options) {
    auto m = std::make_shared<MVGameLivesManager>(engine);
    const mv::TablePtr o = options ? options : mv::table();
    // The fields are filled before the bounds are applied. With `lives` 5 and `maxLives` 3, the
    // call to `setLives` below brings the count to 3 and sends "changed" with `increased` false.
    m->initialLives = o->number("lives", 1);
    m->lives = m->initialLives;
    m->maxLives = o->number("maxLives", std::numeric_limits<double>::infinity());
    m->minLives = o->number("minLives", 0);
    m->setLives(m->initialLives);
    return m;
}

void MVGameLivesManager::send(std::string_view phase, const mv::Value& increased) {
    auto event = platform::makeEvent(kLivesEvent);
    // `shared_from_this` needs a manager owned by a shared pointer, as `create` makes it.
    event->set("target", mv::Value(std::static_pointer_cast<mv::Object>(shared_from_this())));
    event->set("lives", lives);
    event->set("initialLives", initialLives);
    event->set("phase", std::string(phase));
    if (!increased.isNil()) event->set("increased", increased);
    engine_.runtime().dispatchEvent(event);
}

void MVGameLivesManager::setLives(double value) {
    // The upper bound is applied last, so it wins if the minimum is above it.
    const double next = std::min(std::max(value, minLives), maxLives);
    if (next != lives) {
        const bool up = next > lives;
        lives = next;
        send(kLivesEventPhaseChanged, mv::Value(up));
    }
    // This stands outside the test for a change. Going from 1 to 0 sends "changed" and then
    // "ended"; another decrease at 0 sends "ended" alone.
    if (next == minLives) send(kLivesEventPhaseEnded, mv::Value());
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVGameLivesManager", [](platform::Engine& engine) {
    engine.globals().set("kLivesEvent", std::string(kLivesEvent));
    engine.globals().set("kLivesEventPhaseChanged", std::string(kLivesEventPhaseChanged));
    engine.globals().set("kLivesEventPhaseEnded", std::string(kLivesEventPhaseEnded));
    platform::Engine* e = &engine;
    auto make = mv::Value([e](mv::Args a) -> mv::Value {
        return mv::Value(MVGameLivesManager::create(*e, mv::arg(a, 0).tableOr(nullptr)));
    });
    return mv::Value(mv::record({{"new", make}}));
});
}  // namespace

}  // namespace mvlibrary
