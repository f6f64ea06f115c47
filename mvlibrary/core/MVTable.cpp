/*
 * Implements recursive walks that fill, copy, merge or compare nested records, operations on the
 * 1-based list part, and references and maps that do not keep their referents alive. Filling,
 * copying and comparing carry a path of the records open on the current branch, which ends cycles
 * without remembering finished branches. Sorting moves elements only through exchange, so a list
 * keeps its elements at every step. WeakMap discards dead entries when something is set; its reads
 * merely skip them.
 */
#include "mvlibrary/core/MVTable.h"

#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <algorithm>
#include <utility>

namespace mvlibrary::table {

namespace {

// The nested pairs being filled on the current path: a pair met again (records that contain
// themselves) is not filled a second time.
using FillPath = std::vector<std::pair<const mv::Table*, const mv::Table*>>;

// With main {a=false, n={x=1}} and defaults {a=true, n={x=2, y=3}} the result is {a=false, n={x=1,
// y=3}}; with overwrite it is {a=true, n={x=2, y=3}}. The nested record of main is changed in
// place, not replaced.
void fill(mv::Table& main, const mv::Table& defaults, bool overwrite, FillPath& path) {
    defaults.forEach([&](const Value& key, const Value& value) {
        const Value current = main.get(key);
        if (current.isNil()) {
            main.set(key, value);
        } else if (current.isTable() && value.isTable()) {
            mv::Table& nested = *current.table();
            const mv::Table& nestedDefaults = *value.table();
            if (&nested == &nestedDefaults) return;  // already the shared default
            for (const auto& p : path) {
                if (p.first == &nested && p.second == &nestedDefaults) return;
            }
            // Pushed before the recursion and popped after it, so the path lists only pairs still
            // being filled; the same pair met later under another key is walked again.
            path.emplace_back(&nested, &nestedDefaults);
            fill(nested, nestedDefaults, overwrite, path);
            path.pop_back();
        } else if (overwrite) {
            main.set(key, value);
        }
    });
}

// The records being copied on the current path, with their copies: a record met again among its own
// ancestors is a cycle, and the copy refers to the ancestor's copy.
using CopyPath = std::vector<std::pair<const mv::Table*, TablePtr>>;

TablePtr deepCopy(const mv::Table& source, CopyPath& path) {
    auto out = mv::table();
    // The copy joins the path while still empty, so a child that points back to the source finds
    // it: for t with t.self = t, the copy's self is the copy.
    path.emplace_back(&source, out);
    source.forEach([&](const Value& key, const Value& value) {
        if (!value.isTable()) {
            out->rawset(key, value);
            return;
        }
        const mv::Table* nested = value.table().get();
        auto ancestor =
            std::find_if(path.begin(), path.end(), [&](const auto& p) { return p.first == nested; });
        // The iterator is read before any recursion, because deepCopy appends to the path and may
        // move its elements.
        out->rawset(key, ancestor != path.end() ? Value(ancestor->second) : Value(deepCopy(*nested, path)));
    });
    // Without this pop, a record reached from two siblings would share one copy instead of getting
    // two.
    path.pop_back();
    return out;
}

using ComparePath = std::vector<std::pair<const mv::Table*, const mv::Table*>>;

// The test is one-sided, since only the keys of the subset are looked up: {a=1, b=2} contains
// {a=1}, but not the reverse, where b reads nil against 2.
bool contains(const mv::Table& t, const mv::Table& subset, ComparePath& path) {
    if (&t == &subset) return true;
    // A pair already being compared further up is taken as equal, so cyclic records terminate.
    for (const auto& p : path) {
        if (p.first == &t && p.second == &subset) return true;
    }
    path.emplace_back(&t, &subset);
    bool equal = true;
    subset.forEach([&](const Value& key, const Value& value) {
        // The walk itself goes on after a mismatch, so this skips the remaining keys and keeps a
        // later match from turning the result true again.
        if (!equal) return;
        const Value mine = t.get(key);
        if (mine.isTable() && value.isTable()) {
            equal = contains(*mine.table(), *value.table(), path);
        } else {
            equal = mine == value;
        }
    });
    path.pop_back();
    return equal;
}

Value at(const mv::Table& t, std::size_t i) {
    return t.get(static_cast<double>(i));
}
void put(mv::Table& t, std::size_t i, Value v) {
    t.set(static_cast<double>(i), std::move(v));
}

// Both values are read before either is written, so neither is lost.
void exchange(mv::Table& t, std::size_t i, std::size_t j) {
    if (i == j) return;
    Value a = at(t, i), b = at(t, j);
    put(t, i, std::move(b));
    put(t, j, std::move(a));
}

}  // namespace

// Callers must use the answer, not the argument: a null main is replaced by a new record that only
// the answer refers to.
TablePtr insertDefaultKeys(TablePtr main, const TablePtr& defaults, bool overwrite) {
    if (!main) main = mv::table();
    if (defaults && defaults != main) {
        FillPath path;
        fill(*main, *defaults, overwrite, path);
    }
    return main;
}

TablePtr copy(const TablePtr& source) {
    if (!source) return nullptr;
    CopyPath path;
    return deepCopy(*source, path);
}

TablePtr shallowcopy(const TablePtr& source) {
    if (!source) return nullptr;
    auto out = mv::table();
    source->forEach([&](const Value& k, const Value& v) { out->rawset(k, v); });
    return out;
}

// From {a=1, n={x=1}} and {a=2, n={y=2}} comes {a=2, n={x=1, y=2}}. A null argument or the same
// record twice leaves the target as it is; unlike insertDefaultKeys, a null target is not replaced
// by a new record.
TablePtr merge(const TablePtr& into, const TablePtr& from) {
    if (!into || !from || into == from) return into;
    from->forEach([&](const Value& key, const Value& value) {
        const Value mine = into->get(key);
        if (value.isTable() && mine.isTable()) {
            merge(mine.table(), value.table());
        } else {
            into->set(key, value);
        }
    });
    return into;
}

bool compare(const TablePtr& t, const TablePtr& subset) {
    // When either side is null, the answer is true only if both are.
    if (!t || !subset) return t == subset;
    ComparePath path;
    return contains(*t, *subset, path);
}

Value search(const TablePtr& t, const Value& v) {
    Value found;
    if (!t) return found;
    t->forEach([&](const Value& key, const Value& value) {
        // A nil result doubles as the "not found yet" mark, so the first match stays although the
        // walk continues.
        if (found.isNil() && value == v) found = key;
    });
    return found;
}

std::size_t instances(const TablePtr& list, const Value& v) {
    if (!list) return 0;
    return static_cast<std::size_t>(std::count(list->items().begin(), list->items().end(), v));
}

void shuffle(const TablePtr& list, platform::Random& random) {
    mv::check(list != nullptr, "table.shuffle() expected a table, got nil");
    // For three elements, position 3 is exchanged with one of 1 to 3, then position 2 with one of
    // 1 to 2; position 1 needs no draw. Since j may equal i, an element can stay where it is.
    for (std::size_t i = list->length(); i >= 2; --i) {
        const auto j = static_cast<std::size_t>(random.range(1, static_cast<std::int64_t>(i)));
        exchange(*list, i, j);
    }
}

Value sortElem(const TablePtr& list, platform::Random& random) {
    if (!list || list->length() == 0) return {};
    return at(*list, static_cast<std::size_t>(random.range(1, static_cast<std::int64_t>(list->length()))));
}

void swap(const TablePtr& t, const Value& first, const Value& second) {
    Value a = t->get(first), b = t->get(second);
    t->set(first, std::move(b));
    t->set(second, std::move(a));
}

void concatArray(const TablePtr& list, const TablePtr& tail) {
    if (!tail) return;
    // Taken first: appending a list to itself doubles it once.
    const std::vector<Value> items = tail->items();
    for (const auto& v : items)
        list->append(v);
}

// Both inputs are appended to a fresh list, so neither changes; a null one counts as empty.
TablePtr concatArrayCopy(const TablePtr& a, const TablePtr& b) {
    auto out = mv::table();
    if (a) concatArray(out, a);
    if (b) concatArray(out, b);
    return out;
}

// Each element is checked against the list as it grows, so repeats within the other list go in
// once: {1, 2} with {2, 3, 3} gives {1, 2, 3}. Repeats already in the list stay.
void unionArray(const TablePtr& list, const TablePtr& other) {
    if (!other) return;
    const std::vector<Value> items = other->items();
    for (const auto& v : items) {
        if (std::find(list->items().begin(), list->items().end(), v) == list->items().end()) list->append(v);
    }
}

// The error passes out through a running sort, leaving the list partly ordered.
bool lessThan(const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber()) return a.number() < b.number();
    if (a.isString() && b.isString()) return a.string() < b.string();
    throw mv::Error("attempt to compare " + std::string(mv::typeName(a.type())) + " with " +
                    std::string(mv::typeName(b.type())));
}

// Needs left <= pivot <= right. During the loop, positions left to store-1 go before the pivot
// value and store to i-1 do not. For {3, 1, 2} with bounds 1 and 3 and pivot 3, the 1 is exchanged
// to the front, giving {1, 3, 2}, then the pivot moves to position 2 and 2 is answered.
std::size_t partition(const TablePtr& list, std::size_t left, std::size_t right, std::size_t pivot,
                      const Less& less) {
    // Kept by value, because the exchange below moves the element away from this position.
    const Value pivotValue = at(*list, pivot);
    exchange(*list, pivot, right);
    std::size_t store = left;
    for (std::size_t i = left; i < right; ++i) {
        if (less(at(*list, i), pivotValue)) {
            exchange(*list, i, store);
            ++store;
        }
    }
    exchange(*list, right, store);
    return store;
}

void quicksort(const TablePtr& list, std::size_t left, std::size_t right, const Less& less) {
    // Recurse into the smaller side and loop over the larger, so the depth stays logarithmic.
    while (right > left) {
        // The middle position keeps already sorted input from splitting off one element at a time,
        // and this form cannot overflow as left + right could.
        const std::size_t pivot = partition(list, left, right, left + (right - left) / 2, less);
        if (pivot - left < right - pivot) {
            if (pivot > left) quicksort(list, left, pivot - 1, less);
            left = pivot + 1;
        } else {
            quicksort(list, pivot + 1, right, less);
            // The left side is at least as large here, so pivot == left means both sides are
            // empty; stopping also avoids computing pivot - 1 below the range.
            if (pivot == left) return;
            right = pivot - 1;
        }
    }
}

void quicksort(const TablePtr& list, const Less& less) {
    if (list && list->length() > 1) quicksort(list, 1, list->length(), less);
}

// ------------------------------------------------------------------------------------------ Weak tables

WeakRef::WeakRef(const Value& v) : identity_(v.identity()) {
    // Only the three shared kinds become weak pointers; any other value is stored whole, and
    // lock() and expired() tell the cases apart by the variant's type.
    switch (v.type()) {
    case mv::Type::Table:
        ref_ = std::weak_ptr<mv::Table>(v.table());
        break;
    case mv::Type::Function:
        ref_ = std::weak_ptr<const mv::Function>(v.function());
        break;
    case mv::Type::Object:
        ref_ = std::weak_ptr<mv::Object>(v.object());
        break;
    default:
        ref_ = v;
        break;
    }
}

Value WeakRef::lock() const {
    return std::visit(
        [](const auto& r) -> Value {
            if constexpr (std::is_same_v<std::decay_t<decltype(r)>, Value>) {
                return r;
            } else {
                return Value(r.lock());
            }
        },
        ref_);
}

// A plain value never expires, so a map entry with a text or number on its weak side stays until
// it is removed or replaced.
bool WeakRef::expired() const {
    return std::visit(
        [](const auto& r) {
            if constexpr (std::is_same_v<std::decay_t<decltype(r)>, Value>) {
                return false;
            } else {
                return r.expired();
            }
        },
        ref_);
}

bool WeakRef::refersTo(const Value& v) const {
    // The identity test must come first: std::get throws if the variant holds a weak pointer
    // instead of a plain value.
    if (v.identity() == nullptr) return identity_ == nullptr && std::get<Value>(ref_) == v;
    // The address alone could belong to a newer object at a dead one's place: compare the live referent.
    return identity_ == v.identity() && !expired() && lock() == v;
}

// Answers a position in entries_, or -1. The position holds only until entries are erased.
std::ptrdiff_t WeakMap::find(const Value& key) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        const bool match = weak_ == Weak::Keys ? e.weak.refersTo(key) : e.strong == key;
        // Dead entries may still be stored, and in the weak-values mode their strong key would
        // match, so they are passed over.
        if (match && !e.weak.expired()) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

void WeakMap::prune() {
    std::erase_if(entries_, [](const Entry& e) { return e.weak.expired(); });
}

Value WeakMap::get(const Value& key) const {
    const auto i = find(key);
    return i < 0 ? Value{} : valueOf(entries_[static_cast<std::size_t>(i)]);
}

void WeakMap::set(const Value& key, const Value& value) {
    mv::check(!key.isNil(), "table index is nil");
    // Pruning has to precede find, since erasing entries shifts the positions it answers.
    prune();
    const auto i = find(key);
    if (value.isNil()) {
        if (i >= 0) entries_.erase(entries_.begin() + i);
        return;
    }
    Entry e = weak_ == Weak::Keys ? Entry{WeakRef(key), value} : Entry{WeakRef(value), key};
    if (i >= 0) {
        // Replacing in place keeps the entry's position in the walk order; only a new key goes to
        // the end.
        entries_[static_cast<std::size_t>(i)] = std::move(e);
    } else {
        entries_.push_back(std::move(e));
    }
}

// Counts rather than taking entries_.size(), which includes entries that died since the last
// set().
std::size_t WeakMap::size() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.weak.expired(); }));
}

void WeakMap::forEach(const std::function<void(const Value&, const Value&)>& f) const {
    // A snapshot of the live entries, held strongly for the walk, so the callback may change the map.
    std::vector<std::pair<Value, Value>> live;
    for (const auto& e : entries_) {
        Value k = keyOf(e), v = valueOf(e);
        // A dead referent reads as nil, which leaves its entry out. The callback therefore sees
        // the entries as they were at the start, even ones it removes meanwhile.
        if (!k.isNil() && !v.isNil()) live.emplace_back(std::move(k), std::move(v));
    }
    for (const auto& [k, v] : live)
        f(k, v);
}

std::shared_ptr<WeakMap> newWeakTable() {
    return std::make_shared<WeakMap>(WeakMap::Weak::Values);
}
std::shared_ptr<WeakMap> newWeakDictionary() {
    return std::make_shared<WeakMap>(WeakMap::Weak::Keys);
}

namespace {
// The module has no value of its own; C++ callers use the functions above.
const platform::RegisterModule registration("mvlibrary.MVTable",
                                            [](platform::Engine&) { return mv::Value(); });
}  // namespace

}  // namespace mvlibrary::table
