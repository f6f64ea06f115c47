/*
 * Makes private notification centres for the interaction engine, for C++ callers and, through the
 * registered module, by name.
 */
#include "mvlibrary/engagement/MVInteractionCenter.h"

#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"

#include <string>

namespace mvlibrary::MVInteractionCenter {

// The warning function keeps a pointer to the engine, so the engine must outlive every centre made
// here.
std::shared_ptr<NotificationCentre> newCentre(platform::Engine& engine) {
    platform::Engine* e = &engine;
    return NotificationCentre::newCentre(
        [e](std::string_view line) { platform::print(*e, std::string(line)); });
}

namespace {
const platform::RegisterModule
    registration("mvlibrary.MVInteraction.MVInteractionCenter", [](platform::Engine& engine) {
        platform::Engine* e = &engine;
        return mv::Value(mv::record({{"new", [e](mv::Args) { return mv::Value(newCentre(*e)); }}}));
    });
}  // namespace

}  // namespace mvlibrary::MVInteractionCenter
