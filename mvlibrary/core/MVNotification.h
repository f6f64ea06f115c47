#pragma once
// The program's publish-and-subscribe hub. Components post a signal by name, optionally refined by
// a path of phase names ({"kIngame", "scrollTimeChanged"}), and every listener registered for it is
// called in turn with the centre and the signal's arguments.
//
// Listeners are mv::Value functions. A plain listener is called as listener(centre, args...); an
// observer pair as method(observer, centre, args...), where the observer (a table or an object) is
// held weakly: the centre never keeps it alive, and once it is gone the pair is never called again.
// An event table (a tree of phase name -> listener or further table) is reached by phased
// notifications only, and contributes at most one call: the first leaf on the phase path.
//
// Re-entrant: a listener may register, deregister and notify (also the same signal). A notify takes
// its own view of the list, so entries registered meanwhile wait for the next one, and entries
// removed before their turn are skipped.
//
// ("register" is a reserved word in C++: the operation is registerListener.)

#include "platform/core/Value.h"
#include "platform/core/WalkSafeList.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

// Posted by the ads when an ad is about to cover the screen.
inline constexpr std::string_view kMVWillBlockUI = "kMVWillBlockUI";

// A reference to a table or an object that never keeps it alive. Other kinds of value (which
// cannot be collected) are held as they are.
class WeakObserver {
public:
    WeakObserver() = default;
    explicit WeakObserver(const mv::Value& observer);

    bool empty() const { return kind_ == mv::Type::Nil; }
    // The observer, or nil once it is gone.
    mv::Value lock() const;
    bool expired() const;
    bool refersTo(const mv::Value& observer) const;

private:
    mv::Type kind_ = mv::Type::Nil;
    std::weak_ptr<mv::Table> table_;
    std::weak_ptr<mv::Object> object_;
    mv::Value plain_;
};

// The private container of a centre: signal name -> entries in registration order. Its notify takes
// the subject explicitly; every listener receives that subject first.
class NotificationContainer {
public:
    // Where warnings go; without one, standard output.
    using Printer = std::function<void(std::string_view)>;
    explicit NotificationContainer(Printer printer = {}) : print_(std::move(printer)) {}

    // Plain listener.
    void registerListener(std::string_view signal, mv::Value listener);
    // Observer pair; with a nil observer the method is registered as a plain listener.
    void registerListener(std::string_view signal, const mv::Value& observer, mv::Value method);
    // A listener definition {signal -> function or event table}, copied at registration; each
    // function becomes a plain listener, or an observer pair when an observer is given. A value
    // inside an event table that is neither a function nor a table stops with
    // "MVNotification :: Error :: Wrong listener configuration".
    void registerListeners(const mv::TablePtr& definition, const mv::Value& observer = {});

    // Every entry of the signal.
    void deregister(std::string_view signal);
    // Every plain entry of the signal that is this listener (pairs with it as method stay).
    void deregister(std::string_view signal, const mv::Value& listener);
    // Every pair of this observer and method, and every plain entry of the method.
    void deregister(std::string_view signal, const mv::Value& observer, const mv::Value& method);
    // The counterpart of registerListeners: functions as by the forms above; an event table value
    // removes the matching leaves from each event table of the signal, dropping what is left empty.
    void deregisterListeners(const mv::TablePtr& definition, const mv::Value& observer = {});

    // `signal` is a name or a phased list {name, phase, ...}. Answers the list of the listeners'
    // results in call order; nil results are left out, false ones kept.
    mv::TablePtr notify(const mv::Value& subject, const mv::Value& signal, mv::Args args = {});

    // Entries registered for a signal (0 once it is removed from the container).
    std::size_t entryCount(std::string_view signal) const;

private:
    struct Leaf {
        mv::Value method;
        WeakObserver observer;  // empty: a plain listener
    };
    struct Node;
    struct Child {
        mv::Value key;
        Leaf leaf;
        std::shared_ptr<Node> node;  // set: a further event table
    };
    struct Node {
        std::vector<Child> children;
        const Child* find(const mv::Value& key) const;
    };
    struct Entry {
        Leaf leaf;
        std::shared_ptr<Node> tree;  // set: an event table
        bool removed = false;
        const void* key = nullptr;  // where the index files it: the observer of a pair, else the listener
    };
    using EntryPtr = std::shared_ptr<Entry>;
    using EntryList = platform::WalkSafeList<EntryPtr>;
    // A signal's entries in registration order. Removed entries stay behind as marks until half the
    // list is marks (or a notify walking it is over); the index finds the entries of one observer or
    // listener without walking the list, so that many objects leaving a signal one by one stay cheap.
    // A signal stays in the container while a notify walks it, even when it has no entries left.
    struct SignalList {
        EntryList entries{platform::Compaction::whenHalf};
        std::size_t sweepAt = 16;
        std::unordered_map<const void*, std::vector<Entry*>> index;
        void add(EntryPtr entry);
        void remove(Entry& entry);
        std::size_t live() const { return entries.size(); }
    };
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    static std::shared_ptr<Node> copyTree(const mv::Table& map, const mv::Value& observer);
    static void pruneTree(Node& node, const mv::Table& map, const mv::Value& observer);
    static bool matches(const Leaf& leaf, const mv::Value& observer, const mv::Value& method);
    // Calls one leaf; answers false when its observer is gone.
    bool call(const Leaf& leaf, std::vector<mv::Value>& frame, mv::Table& results,
              std::string_view signal) const;
    void append(std::string_view signal, EntryPtr entry);
    // Drops the signal once it has no entries and no notify walks it.
    void dropIfEmpty(std::string_view signal);
    void dropDeadObservers(std::string_view signal);

    std::unordered_map<std::string, SignalList, NameHash, std::equal_to<>> signals_;
    Printer print_;
};

// A centre: the container with the centre itself as the subject. The module value of
// "mvlibrary.MVNotification" is the default centre (also the global MVNotification).
class NotificationCentre final : public mv::Object {
public:
    std::string_view typeName() const override { return "MVNotification"; }

    // MVNotification.new(): a private centre with its own empty container.
    static std::shared_ptr<NotificationCentre> newCentre(NotificationContainer::Printer printer = {});
    // MVNotification.create(): a bare container whose notify takes the subject explicitly.
    static std::unique_ptr<NotificationContainer> create(NotificationContainer::Printer printer = {}) {
        return std::make_unique<NotificationContainer>(std::move(printer));
    }
    // MVNotification.signal(): a function that, called with any arguments, notifies `name` on the
    // centre with them and answers the result list.
    static mv::Value signal(const std::shared_ptr<NotificationCentre>& centre, std::string name);
    // The default centre of an engine.
    static std::shared_ptr<NotificationCentre> defaultCentre(platform::Engine& engine);

    void registerListener(std::string_view signal, mv::Value listener) {
        container_.registerListener(signal, std::move(listener));
    }
    void registerListener(std::string_view signal, const mv::Value& observer, mv::Value method) {
        container_.registerListener(signal, observer, std::move(method));
    }
    void registerListeners(const mv::TablePtr& definition, const mv::Value& observer = {}) {
        container_.registerListeners(definition, observer);
    }
    void deregister(std::string_view signal) { container_.deregister(signal); }
    void deregister(std::string_view signal, const mv::Value& listener) {
        container_.deregister(signal, listener);
    }
    void deregister(std::string_view signal, const mv::Value& observer, const mv::Value& method) {
        container_.deregister(signal, observer, method);
    }
    void deregisterListeners(const mv::TablePtr& definition, const mv::Value& observer = {}) {
        container_.deregisterListeners(definition, observer);
    }

    mv::TablePtr notify(const mv::Value& signal, mv::Args args = {}) {
        return container_.notify(mv::Value(shared_from_this()), signal, args);
    }
    // notify(signal, a, b, ...) with the arguments as values.
    template <class... A>
    requires(sizeof...(A) > 0 && (std::is_constructible_v<mv::Value, A> && ...)) mv::TablePtr
        notify(const mv::Value& signal, A&&... args) {
        const mv::Value packed[] = {mv::Value(std::forward<A>(args))...};
        return notify(signal, mv::Args(packed, sizeof...(A)));
    }

    std::size_t entryCount(std::string_view signal) const { return container_.entryCount(signal); }

private:
    struct Key {};

public:
    NotificationCentre(Key, NotificationContainer::Printer printer) : container_(std::move(printer)) {}

private:
    NotificationContainer container_;
};

using NotificationCentrePtr = std::shared_ptr<NotificationCentre>;

}  // namespace mvlibrary
