#pragma once
// WalkSafeList: the one list for anything that calls out while it walks its entries (listeners,
// timers, tweens, handler stacks). The code called may add entries and remove any entry, its own
// included, and may walk the list again; the walk stays well defined:
//
// - a walk visits the entries present when it began, in order (or in reverse order);
// - an entry added during a walk is not visited by it (the next walk sees it);
// - an entry removed during a walk is not visited by it if the walk has not reached it yet;
// - walks nest: a walk opened inside another has its own beginning and the same rules;
// - nothing moves or goes away while any walk is open: removed entries stay in place as marks
//   until the outermost walk ends, also when it ends by an exception;
// - outside walks, removed entries are dropped at once (Compaction::eager), or once they make up
//   half the list (Compaction::whenHalf, for lists whose entries are found through an index and
//   leave one by one in great numbers).
//
// Entries are plain values in a vector: pointers to shared objects (timers, tweens) or small
// records (a listener and its event name). An entry carries its own "removed" mark, read and set
// through Traits: by default a member `removed` of the entry or of what it points to. A handle that
// already knows when it has ended (a cancelled timer answers active() false) makes its own traits,
// and its owner reports the removal with noteRemoved().
//
//     struct Handler { mv::Value fn; bool removed = false; };
//     platform::WalkSafeList<Handler> handlers;
//     handlers.add({fn});
//     handlers.forEach([&](Handler& h) { const mv::Value f = h.fn; return f().truthy(); });
//     handlers.removeIf([&](const Handler& h) { return h.fn == fn; });
//
// A callback gets the entry in place. Adding to the list may move the entries (not the objects
// they point to), so a callback copies what it needs from its entry before it calls out.
//
// Dropping removed entries releases what they hold, which may run destructors that use the list
// again; the list is whole again before any of them runs.
//
// A walk holds on to its list: the list must not be destroyed, moved or copied while it is walked
// (an owner that may be let go of by its own listeners keeps itself alive for the walk).
//
// Where it fits:
//   | user                         | entry                         | removed when                 |
//   |------------------------------|-------------------------------|------------------------------|
//   | event dispatcher             | {event name, listener}        | removeEventListener          |
//   | engine timers                | timer handle                  | cancelled or last call made  |
//   | engine tweens                | tween handle                  | completed, cancelled, gone   |
//   | library tween engine         | tween handle                  | completed or cancelled       |
//   | notification centre          | listener entry of one signal  | deregistered, observer gone  |
// It does not fit a record's map part (mv::Table): there a removed key must stay findable by
// next() across walks that have no scope, and entries added during a walk may be seen by it.

#include <cstddef>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

// Default traits: the entry's member `removed`, or that of the object a pointer entry points to.
struct RemovedMember {
    template <class E>
    static bool removed(const E& e) {
        if constexpr (requires { e->removed; }) {
            return e->removed;
        } else {
            return e.removed;
        }
    }
    template <class E>
    static void remove(E& e) {
        if constexpr (requires { e->removed; }) {
            e->removed = true;
        } else {
            e.removed = true;
        }
    }
};

enum class Compaction {
    eager,     // outside walks, a removed entry is dropped at once
    whenHalf,  // outside walks, removed entries are dropped once they make up half the list
};

template <class T, class Traits = RemovedMember>
class WalkSafeList {
public:
    // The scope of one walk. While any Walk of the list exists, entries stay where they are; the
    // last one to end drops the entries removed meanwhile. For owners that walk something of
    // their own (a sorted copy of due timers, two passes in one) while calling out.
    class [[nodiscard]] Walk {
    public:
        explicit Walk(WalkSafeList& list) : list_(list), end_(list.items_.size()) { ++list_.depth_; }
        ~Walk() {
            if (--list_.depth_ == 0 && list_.pending_) list_.compact();
        }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

        // Slots [0, end()) hold the entries present when this walk began.
        std::size_t end() const { return end_; }

    private:
        WalkSafeList& list_;
        std::size_t end_;
    };

    // A list is copied and moved like its vector, but never while it is walked: walks hold a
    // reference to it.
    explicit WalkSafeList(Compaction compaction = Compaction::eager) : compaction_(compaction) {}

    // Appended behind every entry; a walk in progress does not visit it.
    void add(T entry) { items_.push_back(std::move(entry)); }

    // Marks the live entries that `match` accepts as removed; answers how many. `match` must not
    // change the list.
    template <class Match>
    std::size_t removeIf(Match&& match) {
        std::size_t n = 0;
        for (T& e : items_) {
            if (!Traits::removed(e) && match(std::as_const(e))) {
                Traits::remove(e);
                ++n;
            }
        }
        marked(n);
        return n;
    }

    // Removes every entry.
    void clear() {
        if (depth_ > 0) {
            removeIf([](const T&) { return true; });
            return;
        }
        std::vector<T> gone;
        gone.swap(items_);
        removed_ = 0;
        pending_ = false;
        // `gone` lets go of the entries here, with the list already empty.
    }

    // For an entry whose owner set its removed mark itself (a handle that ended): call right after.
    // Outside walks an eager list drops it at once, found by `same` from the back without reading
    // any other entry's mark; a list that does not hold it is left alone. Inside a walk the mark
    // is counted and the entry dropped when the outermost walk ends.
    template <class Same>
    void noteRemovedWhere(Same&& same) {
        if (depth_ > 0 || compaction_ == Compaction::whenHalf) {
            marked(1);
            return;
        }
        for (std::size_t i = items_.size(); i-- > 0;) {
            if (!same(std::as_const(items_[i]))) continue;
            T gone = std::move(items_[i]);
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
            return;  // `gone` lets go of the entry here, with the list already whole
        }
    }
    // The same for an entry that compares equal to itself only (a pointer to a handle).
    void noteRemoved(const T& entry) {
        noteRemovedWhere([&](const T& e) { return e == entry; });
    }

    // Drops the removed entries now, or when the outermost walk ends.
    void sweep() {
        if (removed_ == 0) return;
        if (depth_ > 0) {
            pending_ = true;
        } else {
            compact();
        }
    }

    // Calls f(entry) for each entry present now that is not removed when its turn comes, first
    // added first. f may answer bool: true stops the walk. Answers whether f stopped it.
    template <class F>
    bool forEach(F&& f) {
        Walk walk(*this);
        for (std::size_t i = 0; i < walk.end(); ++i) {
            if (visit(items_[i], f)) return true;
        }
        return false;
    }
    // The same, last added first.
    template <class F>
    bool forEachBackward(F&& f) {
        Walk walk(*this);
        for (std::size_t i = walk.end(); i-- > 0;) {
            if (visit(items_[i], f)) return true;
        }
        return false;
    }

    // Whether a live entry satisfies `pred`.
    template <class Pred>
    bool anyOf(Pred&& pred) const {
        for (const T& e : items_) {
            if (!Traits::removed(e) && pred(e)) return true;
        }
        return false;
    }

    // Live entries.
    std::size_t size() const { return items_.size() > removed_ ? items_.size() - removed_ : 0; }
    bool empty() const { return size() == 0; }
    bool walking() const { return depth_ > 0; }
    static bool isRemoved(const T& e) { return Traits::removed(e); }

    // Every slot in order, removed entries that wait to be dropped included; for scans that call
    // nothing out. Invalidated by add() and, outside walks, by removals.
    std::span<const T> slots() const { return items_; }

private:
    template <class F>
    static bool visit(T& e, F& f) {
        if (Traits::removed(e)) return false;
        if constexpr (std::is_void_v<std::invoke_result_t<F&, T&>>) {
            f(e);
            return false;
        } else {
            return static_cast<bool>(f(e));
        }
    }

    void marked(std::size_t count) {
        if (count == 0) return;
        removed_ += count;
        if (!due()) return;
        if (depth_ > 0) {
            pending_ = true;
        } else {
            compact();
        }
    }

    bool due() const {
        return compaction_ == Compaction::eager ? removed_ > 0 : removed_ * 2 >= items_.size();
    }

    void compact() {
        pending_ = false;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (Traits::removed(items_[i])) continue;
            if (kept != i) {
                using std::swap;
                swap(items_[kept], items_[i]);
            }
            ++kept;
        }
        // The removed entries, now behind the kept ones, leave the list before they are let go of.
        std::vector<T> gone(std::make_move_iterator(items_.begin() + static_cast<std::ptrdiff_t>(kept)),
                            std::make_move_iterator(items_.end()));
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(kept), items_.end());
        removed_ = 0;
    }

    std::vector<T> items_;
    std::size_t removed_ = 0;  // removed entries still in items_
    int depth_ = 0;            // walks open
    bool pending_ = false;     // a compaction waits for the outermost walk to end
    Compaction compaction_;
};

}  // namespace platform
