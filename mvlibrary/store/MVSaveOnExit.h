#pragma once
// Saves a store when the application goes to the background or ends. On the "system" events
// applicationSuspend and applicationExit the listener calls `save(store)` if the store is still alive:
// it holds the store weakly, so it keeps no store past its owner. A failed save is the store's to
// report; its values stay in memory for the next try.

#include "platform/app/Engine.h"
#include "platform/core/Events.h"

#include <memory>
#include <string>
#include <utility>

namespace mvlibrary {

template <class Store, class Save>
void saveOnSuspendAndExit(platform::Engine& engine, std::weak_ptr<Store> store, Save save) {
    engine.runtime().addEventListener(
        "system", mv::Value([store = std::move(store), save = std::move(save)](mv::Args a) -> mv::Value {
            const mv::Value& event = mv::arg(a, 0);
            if (!event.isTable()) return {};
            const std::string type = event.table()->string("type");
            if (type == "applicationSuspend" || type == "applicationExit") {
                if (auto s = store.lock()) save(*s);
            }
            return {};
        }));
}

}  // namespace mvlibrary
