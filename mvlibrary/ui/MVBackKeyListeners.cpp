/*
 * Sends each release of the back key to whichever listener stands first in one shared list. The
 * module factory at the end builds the object and hooks a single "key" listener onto the runtime;
 * that hook hands every key event to handleKey, whose answer tells the runtime whether the key was
 * used. The add, insert and remove methods just edit the list that handleKey reads.
 */
#include "mvlibrary/ui/MVBackKeyListeners.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/device/SystemInfo.h"

#include <algorithm>

namespace mvlibrary {

MVBackKeyListeners::MVBackKeyListeners(platform::Engine& engine)
    : engine_(engine), quitApp_([&engine](mv::Args) { engine.services().requestExit(); }) {}

std::shared_ptr<MVBackKeyListeners> MVBackKeyListeners::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVBackKeyListeners").as<MVBackKeyListeners>();
}

void MVBackKeyListeners::addBackKeyListener(mv::Value listener) {
    listeners_.clear();
    listeners_.push_back(std::move(listener));
}

void MVBackKeyListeners::insertBackKeyListener(mv::Value listener, std::optional<std::size_t> index) {
    // Index 0 is raised to 1; with two listeners, index 9 is lowered to 3, which is the end
    // iterator, so the insert appends.
    const std::size_t position = std::clamp<std::size_t>(index.value_or(1), 1, listeners_.size() + 1);
    listeners_.insert(listeners_.begin() + static_cast<std::ptrdiff_t>(position - 1), std::move(listener));
}

void MVBackKeyListeners::removeBackKeyListener(const mv::Value& listener) {
    // A caller passing a handle it never set lands here and clears the whole list.
    if (listener.isNil()) {
        listeners_.clear();
        return;
    }
    if (auto it = std::find(listeners_.begin(), listeners_.end(), listener); it != listeners_.end())
        listeners_.erase(it);
}

bool MVBackKeyListeners::handleKey(const mv::Table& event) {
    if (event.string("phase") != "up") return false;
    const std::string key = event.string("keyName");
    bool simulator = engine_.system().isSimulator();
    // When the global `platform` table exists, its flag replaces the system's answer.
    if (const mv::TablePtr device = engine_.globals().table("platform"))
        simulator = device->boolean("simulator");
    if (key != "back" && !(key == "b" && simulator)) return false;
    if (!listeners_.empty()) {
        // A copy: the listener may take itself, or others, out of the list while it runs.
        const mv::Value front = listeners_.front();
        // A front value that is not a function is passed over without trying the next one, and the
        // key still counts as handled.
        if (front.isFunction()) front();
    }
    return true;
}

namespace {
const platform::RegisterModule kModule("mvlibrary.MVBackKeyListeners", [](platform::Engine& engine) {
    auto module = std::make_shared<MVBackKeyListeners>(engine);
    // Weak: the engine's bus must not keep the module alive, nor call it once it is gone.
    engine.runtime().addEventListener("key", [weak = std::weak_ptr<MVBackKeyListeners>(module)](mv::Args a) {
        const auto self = weak.lock();
        const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
        return self && event && self->handleKey(*event);
    });
    return mv::Value(module);
});
}  // namespace

}  // namespace mvlibrary
