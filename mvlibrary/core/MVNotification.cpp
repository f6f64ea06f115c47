/*
 * Delivers signals to listeners, kept per signal name in a list in registration order, with an
 * index from a listener's or observer's identity to its entries. Registration appends an entry;
 * notify walks the list once for plain listeners and observer pairs, then, for a phased signal,
 * again for event tables. A listener may change the list being walked, so a signal left empty goes
 * out of the map only when no walk is open. Pairs whose observer has died are cleared after a
 * notify that met one, or by a scan during registration once the list has grown.
 */
#include "mvlibrary/core/MVNotification.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"

#include <algorithm>
#include <cstdio>

namespace mvlibrary {

// --- WeakObserver ---------------------------------------------------------------------------

WeakObserver::WeakObserver(const mv::Value& observer) : kind_(observer.type()) {
    // Fills just the member that fits kind_. The other methods switch on the same kind_, so they
    // never read a member that was left unset.
    switch (kind_) {
    case mv::Type::Table:
        table_ = observer.table();
        break;
    case mv::Type::Object:
        object_ = observer.object();
        break;
    default:
        plain_ = observer;
        break;
    }
}

mv::Value WeakObserver::lock() const {
    switch (kind_) {
    case mv::Type::Table:
        if (auto t = table_.lock()) return mv::Value(std::move(t));
        return {};
    case mv::Type::Object:
        if (auto o = object_.lock()) return mv::Value(std::move(o));
        return {};
    default:
        return plain_;
    }
}

bool WeakObserver::expired() const {
    switch (kind_) {
    case mv::Type::Table:
        return table_.expired();
    case mv::Type::Object:
        return object_.expired();
    default:
        // A plain value cannot die. This also covers a plain listener, whose empty observer has
        // kind Nil, so the scans for dead observers leave it alone.
        return false;
    }
}

bool WeakObserver::refersTo(const mv::Value& observer) const {
    // Differing kinds end here, so table() and object() below are asked only of a value of that
    // type.
    if (observer.type() != kind_) return false;
    // Compared by owner, which stays meaningful after the observer is gone.
    const auto same = [](const auto& weak, const auto& strong) {
        return !weak.owner_before(strong) && !strong.owner_before(weak);
    };
    switch (kind_) {
    case mv::Type::Table:
        return same(table_, observer.table());
    case mv::Type::Object:
        return same(object_, observer.object());
    default:
        return plain_ == observer;
    }
}

// --- NotificationContainer ------------------------------------------------------------------

const NotificationContainer::Child* NotificationContainer::Node::find(const mv::Value& key) const {
    for (const Child& c : children) {
        if (c.key == key) return &c;
    }
    return nullptr;
}

void NotificationContainer::SignalList::add(EntryPtr entry) {
    // The index holds bare pointers to entries the list owns, so an entry has to leave the index
    // before the list lets go of it. Event tables are not indexed and are found by walking. This
    // line comes before the move, which empties the pointer.
    if (!entry->tree) index[entry->key].push_back(entry.get());
    entries.add(std::move(entry));
}

void NotificationContainer::SignalList::remove(Entry& entry) {
    // The flag gives a repeated removal of the same entry no effect.
    if (entry.removed) return;
    entry.removed = true;
    if (!entry.tree) {
        if (auto it = index.find(entry.key); it != index.end()) {
            auto& bucket = it->second;
            // The last pointer fills the gap, so nothing is shifted. The order inside a bucket
            // carries no meaning, as the call order comes from the list.
            if (auto pos = std::find(bucket.begin(), bucket.end(), &entry); pos != bucket.end()) {
                *pos = bucket.back();
                bucket.pop_back();
            }
            if (bucket.empty()) index.erase(it);
        }
    }
    // Last: the list may let go of the entry here, and the index must not name it any more.
    entries.noteRemovedWhere([&](const EntryPtr& e) { return e.get() == &entry; });
}

void NotificationContainer::append(std::string_view signal, EntryPtr entry) {
    auto it = signals_.find(signal);
    if (it == signals_.end()) it = signals_.emplace(std::string(signal), SignalList{}).first;
    SignalList& list = it->second;
    // Counts slots, marks included. If 10 entries are left after a sweep, the next scan waits for
    // 20 slots, with 30 left for 60, and never for fewer than 16, so the cost of scanning spreads
    // over many registrations.
    if (list.entries.slots().size() >= list.sweepAt) {
        // Pairs of observers that died without deregistering would otherwise pile up on a signal
        // that is seldom notified.
        {
            // Keeps the list marked as walked while remove runs inside the loop; the block ends
            // the walk before sweep is called.
            const EntryList::Walk scan(list.entries);
            for (const EntryPtr& e : list.entries.slots()) {
                if (!e->tree && e->leaf.observer.expired()) list.remove(*e);
            }
        }
        list.entries.sweep();
        list.sweepAt = std::max<std::size_t>(16, list.live() * 2);
    }
    list.add(std::move(entry));
}

void NotificationContainer::registerListener(std::string_view signal, mv::Value listener) {
    // Read before the listener is moved into the entry.
    const void* key = listener.identity();
    append(signal, std::make_shared<Entry>(Entry{Leaf{std::move(listener), {}}, nullptr, false, key}));
}

void NotificationContainer::registerListener(std::string_view signal, const mv::Value& observer,
                                             mv::Value method) {
    if (observer.isNil()) {
        registerListener(signal, std::move(method));
        return;
    }
    append(signal, std::make_shared<Entry>(Entry{Leaf{std::move(method), WeakObserver(observer)}, nullptr,
                                                 false, observer.identity()}));
}

std::shared_ptr<NotificationContainer::Node> NotificationContainer::copyTree(const mv::Table& map,
                                                                             const mv::Value& observer) {
    // Recurses for each nested table and gives each leaf its own weak reference to the observer.
    // With a nil observer that reference is empty, so the leaves act as plain listeners.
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

void NotificationContainer::registerListeners(const mv::TablePtr& definition, const mv::Value& observer) {
    if (!definition) return;
    // Keys that are no strings, and values that are neither function nor table, are passed over at
    // this level, while copyTree throws for such a value deeper down. Signals registered before
    // the throw stay registered.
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

void NotificationContainer::dropIfEmpty(std::string_view signal) {
    auto it = signals_.find(signal);
    if (it == signals_.end()) return;
    const SignalList& list = it->second;
    // During a walk this does nothing; the Drop guard in notify asks again when its own walk has
    // ended.
    if (list.live() > 0 || list.entries.walking()) return;
    // Taken out before it is destroyed: what its entries hold may deregister on destruction.
    auto gone = signals_.extract(it);
}

void NotificationContainer::deregister(std::string_view signal) {
    auto it = signals_.find(signal);
    if (it == signals_.end()) return;
    SignalList& list = it->second;
    if (list.entries.walking()) {
        // A notify walks it: it stays until that is over, its entries marked removed.
        list.entries.clear();
        list.index.clear();
        return;
    }
    auto gone = signals_.extract(it);
}

void NotificationContainer::deregister(std::string_view signal, const mv::Value& listener) {
    // With a nil observer, matches refuses pairs, so just the plain entries go.
    deregister(signal, mv::kNil, listener);
}

// A plain leaf matches on its method alone, whatever observer is given. A pair also needs the same
// observer and never matches nil.
bool NotificationContainer::matches(const Leaf& leaf, const mv::Value& observer, const mv::Value& method) {
    if (!(leaf.method == method)) return false;
    if (leaf.observer.empty()) return true;
    return !observer.isNil() && leaf.observer.refersTo(observer);
}

// Looks in two buckets: for observer o and method m, the one under o yields the pairs (o, m), the
// one under m the plain entries of m. Each hit still goes through matches, because the bucket of o
// also holds its pairs with other methods.
void NotificationContainer::deregister(std::string_view signal, const mv::Value& observer,
                                       const mv::Value& method) {
    auto it = signals_.find(signal);
    if (it == signals_.end()) return;
    SignalList& list = it->second;
    // Pairs are filed under their observer, plain entries under their listener.
    const auto removeFiled = [&](const void* key) {
        auto bucket = list.index.find(key);
        if (bucket == list.index.end()) return;
        // Collected first, because remove edits this very bucket and erases it from the index once
        // it is empty, which would break a loop running over it.
        std::vector<Entry*> found;
        for (Entry* e : bucket->second) {
            if (matches(e->leaf, observer, method)) found.push_back(e);
        }
        for (Entry* e : found)
            list.remove(*e);
    };
    if (!observer.isNil()) removeFiled(observer.identity());
    removeFiled(method.identity());
    dropIfEmpty(signal);
}

// Walks the definition and the stored tree in step and removes the leaves where key, method and
// observer agree. With {a = {b = f}}, a stored tree holding just that leaf loses b, then the empty
// a, and is left without children, which tells the caller to remove the entry.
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
        SignalList& list = it->second;
        {
            // Event tables are not in the index, so the whole list is searched, and one definition
            // may prune several of them.
            const EntryList::Walk scan(list.entries);
            for (const EntryPtr& e : list.entries.slots()) {
                if (!e->tree || e->removed) continue;
                pruneTree(*e->tree, *value.table(), observer);
                if (e->tree->children.empty()) list.remove(*e);
            }
        }
        // Placed after the block because dropIfEmpty leaves a signal alone while it is walked.
        dropIfEmpty(signal.string());
    });
}

// One frame serves the calls of a whole notify. For arguments (a, b) it is [nil, subject, a, b]: a
// plain listener sees it from slot 1 as (subject, a, b), a pair from slot 0 as (observer, subject,
// a, b). The args view is taken before slot 0 is filled but reads the same storage, so the frame
// must not be resized here.
bool NotificationContainer::call(const Leaf& leaf, std::vector<mv::Value>& frame, mv::Table& results,
                                 std::string_view signal) const {
    // frame = [observer slot, subject, arguments...]
    mv::Args args(frame);
    if (leaf.observer.empty()) {
        args = args.subspan(1);
    } else {
        frame[0] = leaf.observer.lock();
        // False tells notify that a dead pair was met and a cleanup is due.
        if (frame[0].isNil()) return false;
    }
    if (!leaf.method.isFunction()) {
        frame[0] = {};
        const std::string warning =
            "MVNotification :: Warning :: Invalid element registered as listener for event " +
            std::string(signal);
        if (print_) {
            print_(warning);
        } else {
            std::printf("%s\n", warning.c_str());
        }
        // True because no observer is gone: the entry stays registered and warns again at each
        // notify that reaches it.
        return true;
    }
    // Done in a destructor so that the slot is also cleared when the listener throws.
    struct Release {
        mv::Value& slot;
        ~Release() { slot = {}; }  // the frame must not keep an observer alive past its call
    } release{frame[0]};
    mv::Value result = leaf.method.function()->call(args);
    if (!result.isNil()) results.append(std::move(result));
    return true;
}

void NotificationContainer::dropDeadObservers(std::string_view signal) {
    // Looked up afresh, since a listener or the Drop guard may have taken the signal out of the
    // map since the notify began. Leaves inside event tables are not examined.
    auto it = signals_.find(signal);
    if (it == signals_.end()) return;
    SignalList& list = it->second;
    {
        const EntryList::Walk scan(list.entries);
        for (const EntryPtr& e : list.entries.slots()) {
            if (!e->tree && e->leaf.observer.expired()) list.remove(*e);
        }
    }
    dropIfEmpty(signal);
}

// An event table registered first still comes after the plain listeners, because it waits for the
// second pass. An unknown signal, a list whose first element is no string, or a signal of another
// type answers an empty list.
mv::TablePtr NotificationContainer::notify(const mv::Value& subject, const mv::Value& signal, mv::Args args) {
    auto results = mv::table();
    std::string_view name;
    // A phased signal's elements, read through get: a view or a lazy list holds no list part of its own.
    std::vector<mv::Value> phases;
    if (signal.isString()) {
        name = signal.string();
    } else if (signal.isTable()) {
        const mv::Table& list = *signal.table();
        // Positions count from 1, so phases.size() + 1 is the next one to read, and the first nil
        // ends the list. {"kIngame", "scrollTimeChanged"} gives two phases: the signal name and
        // one step into the event tables.
        for (mv::Value v = list.get(1); !v.isNil(); v = list.get(phases.size() + 1))
            phases.push_back(std::move(v));
        if (phases.empty() || !phases[0].isString()) return results;
        name = phases[0].string();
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
        // The signal stays in the container while it is walked; once both passes are over, a signal
        // they left without entries leaves it.
        struct Drop {
            NotificationContainer& container;
            const std::string& name;
            ~Drop() { container.dropIfEmpty(name); }
        } drop{*this, signalName};
        // Held by reference rather than through the iterator: a listener that registers a new
        // signal can make the map rehash, which invalidates iterators but not references to its
        // elements.
        EntryList& entries = it->second.entries;
        // Declared after drop and therefore destroyed before it, also when a listener throws. In
        // the other order dropIfEmpty would still find the walk open and keep the empty signal.
        const EntryList::Walk walk(entries);
        entries.forEach([&](const EntryPtr& e) {
            // The entry object stays put while the walk lasts, even if the list grows.
            const Entry& entry = *e;
            if (entry.tree) return;
            if (!call(entry.leaf, frame, *results, signalName)) dead = true;
        });

        // A list with nothing but the name acts like the bare name, as event tables need at least
        // one phase.
        if (phases.size() > 1) {
            // The event tables as they are after the plain pass.
            entries.forEach([&](const EntryPtr& e) {
                if (!e->tree) return;
                // This shared pointer keeps the node alive if a listener prunes the tree during
                // the call.
                std::shared_ptr<Node> node = e->tree;
                // For phases {name, a, b}, the tree {a = {b = f}} is descended at a and f is
                // called at b, while {a = g} calls g at a and ignores b. If a key is missing or
                // the path ends on a further table, nothing is called.
                for (std::size_t p = 1; p < phases.size() && node; ++p) {
                    const Child* child = node->find(phases[p]);
                    if (!child) break;
                    if (child->node) {
                        node = child->node;
                        continue;
                    }
                    const Leaf leaf = child->leaf;  // the tree may change during the call
                    // The answer is dropped, since the cleanup it would ask for handles only
                    // entries without a tree.
                    call(leaf, frame, *results, signalName);
                    break;
                }
            });
        }
    }

    // Runs after the block, when this notify's own walk is over and an emptied signal can leave
    // the map.
    if (dead) dropDeadObservers(signalName);
    return results;
}

// An event table counts as one entry however many leaves it has, and a pair with a dead observer
// counts until a scan removes it.
std::size_t NotificationContainer::entryCount(std::string_view signal) const {
    auto it = signals_.find(signal);
    return it == signals_.end() ? 0 : it->second.live();
}

// --- NotificationCentre ---------------------------------------------------------------------

std::shared_ptr<NotificationCentre> NotificationCentre::newCentre(NotificationContainer::Printer printer) {
    // The centre's notify calls shared_from_this, so a centre has to be owned by a shared_ptr; the
    // private Key steers construction through here.
    return std::make_shared<NotificationCentre>(Key{}, std::move(printer));
}

mv::Value NotificationCentre::signal(const std::shared_ptr<NotificationCentre>& centre, std::string name) {
    // The closure holds a strong reference, so the centre lives at least as long as the function.
    // The name is turned into a value once, not at each call.
    return mv::Value([centre, name = mv::Value(std::move(name))](mv::Args args) -> mv::Value {
        return centre->notify(name, args);
    });
}

std::shared_ptr<NotificationCentre> NotificationCentre::defaultCentre(platform::Engine& engine) {
    return requireLibrary(engine, "MVNotification").as<NotificationCentre>();
}

namespace {
// The module value is the default centre; the start-up makes it the global MVNotification.
const platform::RegisterModule kModule("mvlibrary.MVNotification", [](platform::Engine& engine) {
    return mv::Value(
        NotificationCentre::newCentre([&engine](std::string_view text) { platform::print(engine, text); }));
});
}  // namespace

}  // namespace mvlibrary
