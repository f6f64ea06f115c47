/*
 * Delivers named signals to registered listeners and collects what they return. An entry is either
 * a plain leaf, a method with an optional weakly held observer, or a tree of keys that a signal
 * with phases walks down. Registration appends entries under a name, and notify() works on a copy
 * of that list. Deregistration marks entries as removed before erasing them, so a delivery already
 * under way skips them.
 */
#include "mvlibrary/MVNotification.h"

#include "platform/Engine.h"
#include "platform/Modules.h"

#include <algorithm>
#include <cstdio>

namespace mvlibrary {

// --- WeakObserver ---------------------------------------------------------------------------

WeakObserver::WeakObserver(const mv::Value& observer) : kind_(observer.type()) {
    // Tables and objects are held weakly, so registering does not keep them alive. Any other value
    // is stored as it is and does not expire.
    switch (kind_) {
        case mv::Type::Table: table_ = observer.table(); break;
        case mv::Type::Object: object_ = observer.object(); break;
        default: plain_ = observer; break;
    }
}

// Gives nil for a table or object that is gone; call() takes nil as the sign of a dead observer.
mv::Value WeakObserver::lock() const {
    switch (kind_) {
        case mv::Type::Table:
            if (auto t = table_.lock()) return mv::Value(std::move(t));
            return {};
        case mv::Type::Object:
            if (auto o = object_.lock()) return mv::Value(std::move(o));
            return {};
        default: return plain_;
    }
}

bool WeakObserver::expired() const {
    switch (kind_) {
        case mv::Type::Table: return table_.expired();
        case mv::Type::Object: return object_.expired();
        default: return false;
    }
}

bool WeakObserver::refersTo(const mv::Value& observer) const {
    if (observer.type() != kind_) return false;
    // Compared by owner, which stays meaningful after the observer is gone.
    const auto same = [](const auto& weak, const auto& strong) {
        // Neither handle sorting before the other means that both share one control block. The
        // weak handle keeps that block in existence, so a later observer cannot be mistaken for
        // the old one.
        return !weak.owner_before(strong) && !strong.owner_before(weak);
    };
    switch (kind_) {
        case mv::Type::Table: return same(table_, observer.table());
        case mv::Type::Object: return same(object_, observer.object());
        default: return plain_ == observer;
    }
}

// --- NotificationContainer ------------------------------------------------------------------

const NotificationContainer::Child* NotificationContainer::Node::find(const mv::Value& key) const {
    for (const Child& c : children) {
        if (c.key == key) return &c;
    }
    return nullptr;
}

// Entries keep their order of registration, which is also the order of delivery. The same listener
// registered twice gets two entries and is called twice.
void NotificationContainer::append(std::string_view signal, EntryPtr entry) {
    auto it = signals_.find(signal);
    if (it == signals_.end()) it = signals_.emplace(std::string(signal), EntryList{}).first;
    it->second.push_back(std::move(entry));
}

void NotificationContainer::registerListener(std::string_view signal, mv::Value listener) {
    append(signal, std::make_shared<Entry>(Entry{Leaf{std::move(listener), {}}, nullptr}));
}

void NotificationContainer::registerListener(std::string_view signal, const mv::Value& observer,
                                             mv::Value method) {
    append(signal, std::make_shared<Entry>(Entry{Leaf{std::move(method), WeakObserver(observer)}, nullptr}));
}

// Copies nested tables into nodes and functions into leaves, all bound to the same observer, so
// later changes to the definition do not reach the registered tree. Any other value throws: {began
// = f, moved = 3} is refused because of the 3.
std::shared_ptr<NotificationContainer::Node> NotificationContainer::copyTree(const mv::Table& map,
                                                                             const mv::Value& observer) {
    auto node = std::make_shared<Node>();
    map.forEach([&](const mv::Value& key, const mv::Value& value) {
        if (value.isFunction()) {
            node->children.push_back({key, Leaf{value, WeakObserver(observer)}, nullptr});
        } else if (value.isTable()) {
            node->children.push_back({key, {}, copyTree(*value.table(), observer)});
        } else {
            throw mv::Error("MVNotification :: Error :: Wrong listener configuration");
        }
    });
    return node;
}

// Keys that are not strings, and values that are neither functions nor tables, are passed over at
// this top level. If a tree throws, signals handled before it stay registered.
void NotificationContainer::registerListeners(const mv::TablePtr& definition, const mv::Value& observer) {
    if (!definition) return;
    definition->forEach([&](const mv::Value& signal, const mv::Value& value) {
        if (!signal.isString()) return;
        if (value.isFunction()) {
            registerListener(signal.string(), observer, value);
        } else if (value.isTable()) {
            // Copied whole before it is appended: a faulty tree registers nothing of itself.
            append(signal.string(), std::make_shared<Entry>(Entry{{}, copyTree(*value.table(), observer)}));
        }
    });
}

// Erases the marked entries and then the name itself once its list is empty, so iterators to this
// signal must not be used afterwards.
void NotificationContainer::compact(std::string_view signal) {
    auto it = signals_.find(signal);
    if (it == signals_.end()) return;
    std::erase_if(it->second, [](const EntryPtr& e) { return e->removed; });
    if (it->second.empty()) signals_.erase(it);
}

void NotificationContainer::deregister(std::string_view signal) {
    auto it = signals_.find(signal);
    if (it == signals_.end()) return;
    // A notify() in progress holds the same shared entries in its copy; without the mark it would
    // still call them after the erase.
    for (const EntryPtr& e : it->second) e->removed = true;
    signals_.erase(it);
}

void NotificationContainer::deregister(std::string_view signal, const mv::Value& listener) {
    // With a nil observer, matches() accepts just the leaves that were registered without one.
    deregister(signal, mv::kNil, listener);
}

// A leaf without an observer is matched by its method alone, whatever observer is given. A leaf
// with one needs both the same method and the same observer.
bool NotificationContainer::matches(const Leaf& leaf, const mv::Value& observer, const mv::Value& method) {
    if (!(leaf.method == method)) return false;
    if (leaf.observer.empty()) return true;
    return !observer.isNil() && leaf.observer.refersTo(observer);
}

// Marks every matching plain entry, duplicates included. Trees are left alone; they are taken
// apart by deregisterListeners().
void NotificationContainer::deregister(std::string_view signal, const mv::Value& observer,
                                       const mv::Value& method) {
    auto it = signals_.find(signal);
    if (it == signals_.end()) return;
    for (const EntryPtr& e : it->second) {
        if (!e->tree && matches(e->leaf, observer, method)) e->removed = true;
    }
    compact(signal);
}

// Walks the definition and the tree in step, removing matching leaves and then the nodes this
// leaves empty. Pruning {a = {b = f, c = g}} with {a = {b = f}} keeps a with c; pruning with both
// b and c removes a too.
void NotificationContainer::pruneTree(Node& node, const mv::Table& map, const mv::Value& observer) {
    map.forEach([&](const mv::Value& key, const mv::Value& value) {
        auto it = std::find_if(node.children.begin(), node.children.end(),
                               [&](const Child& c) { return c.key == key; });
        if (it == node.children.end()) return;
        if (value.isFunction()) {
            if (!it->node && matches(it->leaf, observer, value)) node.children.erase(it);
        } else if (value.isTable() && it->node) {
            pruneTree(*it->node, *value.table(), observer);
            if (it->node->children.empty()) node.children.erase(it);
        }
    });
}

void NotificationContainer::deregisterListeners(const mv::TablePtr& definition, const mv::Value& observer) {
    if (!definition) return;
    definition->forEach([&](const mv::Value& signal, const mv::Value& value) {
        if (!signal.isString()) return;
        if (value.isFunction()) {
            deregister(signal.string(), observer, value);
            return;
        }
        if (!value.isTable()) return;
        auto it = signals_.find(signal.string());
        if (it == signals_.end()) return;
        for (const EntryPtr& e : it->second) {
            if (!e->tree || e->removed) continue;
            pruneTree(*e->tree, *value.table(), observer);
            // A tree emptied by pruning is just marked here, since erasing it would upset the loop
            // over this list; compact() erases it afterwards.
            if (e->tree->children.empty()) e->removed = true;
        }
        compact(signal.string());
    });
}

// Returns false when the observer is gone and true otherwise. The frame is shared by all calls of
// one notify(), so slot 0 is filled here for each observer and emptied again.
bool NotificationContainer::call(const Leaf& leaf, std::vector<mv::Value>& frame, mv::Table& results,
                                 std::string_view signal) {
    // frame = [observer slot, subject, arguments...]
    mv::Args args(frame);
    if (leaf.observer.empty()) {
        // A listener without an observer receives the subject first, so the observer slot is cut
        // off.
        args = args.subspan(1);
    } else {
        frame[0] = leaf.observer.lock();
        if (frame[0].isNil()) return false;
    }
    if (!leaf.method.isFunction()) {
        frame[0] = {};
        std::printf("MVNotification :: Warning :: Invalid element registered as listener for event %.*s\n",
                    static_cast<int>(signal.size()), signal.data());
        // True, because the entry is invalid rather than dead: it stays registered and warns at
        // each delivery.
        return true;
    }
    // A destructor does the clearing so that it also happens when the listener throws.
    struct Release {
        mv::Value& slot;
        ~Release() { slot = {}; }  // the frame must not keep an observer alive past its call
    } release{frame[0]};
    mv::Value result = leaf.method.function()->call(args);
    // Nil results are left out, so positions do not tell which listener answered: returns of nil,
    // 5 and nil give a list holding just 5.
    if (!result.isNil()) results.append(std::move(result));
    return true;
}

// Sweeps plain entries whose observer has expired; trees are not examined.
void NotificationContainer::dropDeadObservers(std::string_view signal) {
    auto it = signals_.find(signal);
    if (it == signals_.end()) return;
    for (const EntryPtr& e : it->second) {
        if (!e->tree && e->leaf.observer.expired()) e->removed = true;
    }
    compact(signal);
}

// The signal is a name, or a list of a name followed by phases, such as {"touch", "began"}.
// Anything else, or a name without entries, gives an empty result table rather than null.
mv::TablePtr NotificationContainer::notify(const mv::Value& subject, const mv::Value& signal, mv::Args args) {
    auto results = mv::table();
    std::string_view name;
    const mv::Table* phased = nullptr;
    if (signal.isString()) {
        name = signal.string();
    } else if (signal.isTable() && signal.table()->get(1).isString()) {
        phased = signal.table().get();
        // items() counts from 0 while get() counts from 1, so both lines read the same first
        // element.
        name = phased->items()[0].string();
    } else {
        return results;
    }
    auto it = signals_.find(name);
    if (it == signals_.end()) return results;
    // The name may live in a list that a listener changes: keep our own copy.
    const std::string signalName(name);

    std::vector<mv::Value> frame;
    frame.reserve(args.size() + 2);
    frame.emplace_back();
    frame.push_back(subject);
    frame.insert(frame.end(), args.begin(), args.end());

    bool dead = false;
    {
        // Iterating over a copy lets listeners register and deregister freely. A plain listener
        // added meanwhile waits for the next notify(), and a removed one is skipped by its mark.
        const EntryList taken = it->second;
        for (const EntryPtr& e : taken) {
            if (e->removed || e->tree) continue;
            if (!call(e->leaf, frame, *results, signalName)) dead = true;
        }
    }

    if (phased && phased->length() > 1) {
        // The event tables as they are after the plain pass.
        EntryList tables;
        if (auto again = signals_.find(signalName); again != signals_.end()) {
            for (const EntryPtr& e : again->second) {
                if (e->tree) tables.push_back(e);
            }
        }
        const auto& phases = phased->items();
        for (const EntryPtr& e : tables) {
            if (e->removed) continue;
            // The shared pointer keeps the current node alive while the walk descends.
            std::shared_ptr<Node> node = e->tree;
            // Each phase goes one level down until a leaf is met, and further phases are ignored.
            // With {"touch", "began", "left"}, the tree {began = f} calls f and {began = {left =
            // g}} calls g. With {"touch", "began"} the second tree ends on a node and calls
            // nothing.
            for (std::size_t p = 1; p < phases.size() && node; ++p) {
                const Child* child = node->find(phases[p]);
                if (!child) break;
                if (child->node) {
                    node = child->node;
                    continue;
                }
                const Leaf leaf = child->leaf;  // the tree may change during the call
                call(leaf, frame, *results, signalName);
                break;
            }
        }
    }

    if (dead) dropDeadObservers(signalName);
    return results;
}

// Counts a tree as one entry, and includes plain entries whose dead observers have not been swept
// yet.
std::size_t NotificationContainer::entryCount(std::string_view signal) const {
    auto it = signals_.find(signal);
    return it == signals_.end() ? 0 : it->second.size();
}

// --- NotificationCentre ---------------------------------------------------------------------

std::shared_ptr<NotificationCentre> NotificationCentre::newCentre() {
    return std::make_shared<NotificationCentre>(Key{});
}

// The returned function owns a reference to the centre, which therefore lives at least as long as
// the function does.
mv::Value NotificationCentre::signal(const std::shared_ptr<NotificationCentre>& centre, std::string name) {
    return mv::Value([centre, name = mv::Value(std::move(name))](mv::Args args) -> mv::Value {
        return centre->notify(name, args);
    });
}

std::shared_ptr<NotificationCentre> NotificationCentre::defaultCentre(platform::Engine& engine) {
    return engine.require("mvlibrary.MVNotification").as<NotificationCentre>();
}

namespace {
const platform::RegisterModule kModule("mvlibrary.MVNotification", [](platform::Engine& engine) {
    auto centre = NotificationCentre::newCentre();
    // The global and the module's value are the same centre, so listeners registered through one
    // are reached through the other.
    engine.globals().set("MVNotification", mv::Value(centre));
    engine.globals().set("kMVWillBlockUI", kMVWillBlockUI);
    return mv::Value(centre);
});
}  // namespace

}  // namespace mvlibrary
