#include "platform/core/Events.h"

#include <algorithm>

namespace platform {

mv::TablePtr makeEvent(std::string_view name) {
    auto e = mv::table();
    e->rawset("name", name);
    return e;
}

void EventDispatcher::addEventListener(std::string_view name, mv::Value listener) {
    if (listener.isNil()) return;
    for (const auto& e : listeners_) {
        if (!e.removed && e.name == name && e.listener == listener) return;
    }
    listeners_.push_back({std::string(name), std::move(listener)});
}

void EventDispatcher::removeEventListener(std::string_view name, const mv::Value& listener) {
    for (auto& e : listeners_) {
        if (!e.removed && e.name == name && e.listener == listener) e.removed = true;
    }
    if (dispatching_ == 0) {
        std::erase_if(listeners_, [](const Entry& e) { return e.removed; });
    }
}

void EventDispatcher::removeAllEventListeners() {
    if (dispatching_ == 0) {
        listeners_.clear();
        return;
    }
    for (auto& e : listeners_)
        e.removed = true;
}

bool EventDispatcher::hasEventListener(std::string_view name) const {
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [&](const Entry& e) { return !e.removed && e.name == name; });
}

mv::Value EventDispatcher::callListener(const mv::Value& listener, std::string_view name,
                                        const mv::TablePtr& event) {
    if (listener.isFunction()) return listener(event);
    if (listener.isTable()) {
        mv::Value method = listener.table()->get(name);
        if (method.isFunction()) return method(listener, event);
    }
    return {};
}

bool EventDispatcher::dispatchEvent(const mv::TablePtr& event) {
    const std::string name = event->string("name");
    bool handled = false;
    ++dispatching_;
    struct Done {
        EventDispatcher& d;
        ~Done() {
            if (--d.dispatching_ == 0) {
                std::erase_if(d.listeners_, [](const Entry& e) { return e.removed; });
            }
        }
    } done{*this};
    // Only the listeners present now; indices stay valid because entries are only appended meanwhile.
    const std::size_t n = listeners_.size();
    for (std::size_t i = 0; i < n && !handled; ++i) {
        if (listeners_[i].removed || listeners_[i].name != name) continue;
        const mv::Value listener = listeners_[i].listener;
        handled = callListener(listener, name, event).truthy();
    }
    return handled;
}

}  // namespace platform
