#pragma once
// The hardware back key: one ordered list of listeners, of which only the front one runs each time
// the back key is released. Loading the module installs one "key" listener for the engine's life.
// The back key is "back" (Escape on the desktop), or "b" while the program runs on a simulator
// profile. Its release is reported as handled also when the list is empty; its press, and every
// other key, is left to others.
//
// Position 1 is the front. The same listener may stand in the list more than once; a listener is
// known by its identity (the function value itself). The quit listener asks for the native exit,
// so the program's exit event runs and the stores save; screens put it at the end of the list, so
// that any listener inserted in front of it runs instead until that one is removed.

#include "platform/core/Value.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVBackKeyListeners final : public mv::Object {
public:
    explicit MVBackKeyListeners(platform::Engine& engine);
    std::string_view typeName() const override { return "MVBackKeyListeners"; }
    static std::shared_ptr<MVBackKeyListeners> of(platform::Engine& engine);

    // Empties the list, then makes the listener the only one.
    void addBackKeyListener(mv::Value listener);
    // At position `index` (1, the front, by default); the listeners from there on move back by one.
    // Positions beyond the end append.
    void insertBackKeyListener(mv::Value listener, std::optional<std::size_t> index = std::nullopt);
    // The first occurrence of the listener (nothing when it is absent); without a listener (nil),
    // every listener, the quit listener included.
    void removeBackKeyListener(const mv::Value& listener = {});
    // The quit listener at the end, and its first occurrence out.
    void addHomeBackKeyListener() { listeners_.push_back(quitApp_); }
    void removeHomeBackKeyListener() { removeBackKeyListener(quitApp_); }
    // Kept for the screens that call them; they change nothing.
    void addBackKeyBlocker() {}
    void removeBackKeyBlocker() {}
    void addQuitAppEvent() {}
    void removeQuitAppEvent() {}

    const std::vector<mv::Value>& listeners() const { return listeners_; }
    // The quit listener: the native exit request.
    const mv::Value& quitApp() const { return quitApp_; }

    // What the key listener does with one key event; answers whether it handled it.
    bool handleKey(const mv::Table& event);

private:
    platform::Engine& engine_;
    std::vector<mv::Value> listeners_;
    mv::Value quitApp_;
};

}  // namespace mvlibrary
