#pragma once
// Events are records (mv::Table) with a "name" field; listeners are values: a function called with
// the event, or a record whose field named like the event holds a function called with
// (record, event). Display objects, the runtime bus and scenes all dispatch this way.

#include "platform/core/Value.h"
#include "platform/core/WalkSafeList.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class EventDispatcher {
public:
    virtual ~EventDispatcher() = default;

    // Adding the same listener twice for one name keeps one.
    void addEventListener(std::string_view name, mv::Value listener);
    void removeEventListener(std::string_view name, const mv::Value& listener);
    bool hasEventListener(std::string_view name) const;
    // The listeners of a name still registered, first added first: the function listeners, or the
    // record listeners. Nothing is called or changed.
    std::vector<mv::Value> functionListeners(std::string_view name) const;
    std::vector<mv::Value> recordListeners(std::string_view name) const;
    // Safe during a dispatch: the listeners still due are not called.
    void removeAllEventListeners();

    // Calls the listeners of event.name in the order they were added, until one answers true.
    // Listeners added during the dispatch are not called by it; listeners removed are not called.
    // Answers whether a listener answered true.
    bool dispatchEvent(const mv::TablePtr& event);

    // Calls one listener value the way dispatchEvent does.
    static mv::Value callListener(const mv::Value& listener, std::string_view name,
                                  const mv::TablePtr& event);

private:
    struct Entry {
        std::string name;
        mv::Value listener;
        bool removed = false;
    };
    WalkSafeList<Entry> listeners_;
};

// A new event record {name = name}.
mv::TablePtr makeEvent(std::string_view name);

}  // namespace platform
