/*
 * Keeps listeners with their event names in one list and calls those matching an event until one
 * answers true. A listener may add or remove others while it runs, so dispatch works on copies of
 * what it needs. Adding and removing both take two entries as the same when name and value are
 * equal.
 */
#include "platform/core/Events.h"

namespace platform {

mv::TablePtr makeEvent(std::string_view name) {
    auto e = mv::table();
    e->rawset("name", name);
    return e;
}

void EventDispatcher::addEventListener(std::string_view name, mv::Value listener) {
    if (listener.isNil()) return;
    if (listeners_.anyOf([&](const Entry& e) { return e.name == name && e.listener == listener; })) return;
    listeners_.add({std::string(name), std::move(listener)});
}

void EventDispatcher::removeEventListener(std::string_view name, const mv::Value& listener) {
    listeners_.removeIf([&](const Entry& e) { return e.name == name && e.listener == listener; });
}

void EventDispatcher::removeAllEventListeners() {
    listeners_.clear();
}

bool EventDispatcher::hasEventListener(std::string_view name) const {
    return listeners_.anyOf([&](const Entry& e) { return e.name == name; });
}

std::vector<mv::Value> EventDispatcher::functionListeners(std::string_view name) const {
    std::vector<mv::Value> out;
    // slots() can also hold entries already marked removed, hence the test.
    for (const Entry& e : listeners_.slots())
        if (!e.removed && e.name == name && e.listener.isFunction()) out.push_back(e.listener);
    return out;
}

std::vector<mv::Value> EventDispatcher::recordListeners(std::string_view name) const {
    std::vector<mv::Value> out;
    for (const Entry& e : listeners_.slots())
        if (!e.removed && e.name == name && e.listener.isTable()) out.push_back(e.listener);
    return out;
}

mv::Value EventDispatcher::callListener(const mv::Value& listener, std::string_view name,
                                        const mv::TablePtr& event) {
    if (listener.isFunction()) return listener(event);
    if (listener.isTable()) {
        // Looked up at each call, so a function put in the record after registration is the one
        // used.
        mv::Value method = listener.table()->get(name);
        if (method.isFunction()) return method(listener, event);
    }
    // No function to call: the nil answer does not count as true, so dispatch goes on to the next
    // listener.
    return {};
}

bool EventDispatcher::dispatchEvent(const mv::TablePtr& event) {
    // A copy, so a listener that changes the event's name does not change which listeners are due.
    const std::string name = event->string("name");
    return listeners_.forEach([&](const Entry& e) {
        if (e.name != name) return false;
        const mv::Value listener = e.listener;  // the entry may move while the listener runs
        return callListener(listener, name, event).truthy();
    });
}

}  // namespace platform
