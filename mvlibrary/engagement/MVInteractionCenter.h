#pragma once
// The interaction engine's centre factory: `new(config)` answers a new private notification centre, on
// which screens and dialogues post their usage events (the argument is not used).

#include "mvlibrary/core/MVNotification.h"

#include <memory>

namespace platform {
class Engine;
}

namespace mvlibrary::MVInteractionCenter {

// A new private centre whose warnings go to the program's printing.
std::shared_ptr<NotificationCentre> newCentre(platform::Engine& engine);

}  // namespace mvlibrary::MVInteractionCenter
