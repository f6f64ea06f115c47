#pragma once
// Operations on records beyond those of mv::Table: default filling (the options idiom), copies,
// merging, searching, shuffling, sorting, and tables that hold their keys or values weakly.

#include "platform/core/Value.h"
#include "platform/time/Clock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace mvlibrary::table {

using mv::TablePtr;
using mv::Value;

// Fills `main` from `defaults`: a key that `main` lacks takes the default's value (false counts as
// present); where both hold a record, the nested record is filled from the nested default in turn;
// otherwise `overwrite` replaces the value of `main`. A default record is put in by reference, so the
// filled record shares it with the defaults: treat option records as read-only. Answers `main`, or a
// new record when `main` is null.
TablePtr insertDefaultKeys(TablePtr main, const TablePtr& defaults, bool overwrite = false);

// A new record whose nested records are copied recursively; keys are shared, not copied, and the copy
// has none of the source's behaviour. A record that contains itself (a cycle) is copied as a cycle of
// copies; a record reached twice on different paths is copied twice.
TablePtr copy(const TablePtr& source);
// A new record with the same keys and values.
TablePtr shallowcopy(const TablePtr& source);
// Copies every entry of `from` into `into`, merging where both hold a record; a record of `from` that
// meets anything else in `into` is put in by reference. Answers `into`.
TablePtr merge(const TablePtr& into, const TablePtr& from);
// Whether every key of `subset` is in `t` with an equal value; nested records compare the same way
// (every key of the nested record of `subset` is in that of `t`), everything else by raw equality.
bool compare(const TablePtr& t, const TablePtr& subset);

// The first key, in iteration order, whose value equals `v`; nil when none.
Value search(const TablePtr& t, const Value& v);
// How many list elements equal `v`.
std::size_t instances(const TablePtr& list, const Value& v);
// Shuffles the list in place (Fisher-Yates from the end). Stops with "table.shuffle() expected a table,
// got nil" without a list.
void shuffle(const TablePtr& list, platform::Random& random);
// One list element drawn uniformly; nil for an empty list.
Value sortElem(const TablePtr& list, platform::Random& random);
// Exchanges the values under two keys.
void swap(const TablePtr& t, const Value& first, const Value& second);
// Appends the elements of `tail` to `list`.
void concatArray(const TablePtr& list, const TablePtr& tail);
// A new list of the elements of `a` followed by those of `b`.
TablePtr concatArrayCopy(const TablePtr& a, const TablePtr& b);
// Appends to `list`, in order, each element of `other` that `list` does not hold yet.
void unionArray(const TablePtr& list, const TablePtr& other);

// The order of the sorts: true when `a` goes before `b`.
using Less = std::function<bool(const Value& a, const Value& b)>;
// The platform's less-than: numbers by value, texts by bytes; any other pair stops with an error.
bool lessThan(const Value& a, const Value& b);
// One partition step of quicksort over the positions left..right (1-based) around the element at
// `pivot`; answers the pivot's final position.
std::size_t partition(const TablePtr& list, std::size_t left, std::size_t right, std::size_t pivot,
                      const Less& less = lessThan);
// Sorts left..right in place (not stable); without bounds, the whole list.
void quicksort(const TablePtr& list, std::size_t left, std::size_t right, const Less& less = lessThan);
void quicksort(const TablePtr& list, const Less& less = lessThan);

// ------------------------------------------------------------------------------------------ Weak tables

// A reference that does not keep its referent alive. Tables, functions and objects are referred to
// weakly; texts, numbers and booleans are plain values that never die, as weak tables have them.
class WeakRef {
public:
    WeakRef() = default;
    explicit WeakRef(const Value& v);
    // The referent, or nil once it has died.
    Value lock() const;
    bool expired() const;
    // Whether this refers to exactly `v` (alive).
    bool refersTo(const Value& v) const;

private:
    std::variant<Value, std::weak_ptr<mv::Table>, std::weak_ptr<const mv::Function>,
                 std::weak_ptr<mv::Object>>
        ref_;
    const void* identity_ = nullptr;
};

// A map in insertion order whose keys or values are held weakly: an entry vanishes once the object it
// holds weakly is no longer held anywhere else. Sized for the handfuls of entries its users keep
// (timers of one object, marked contents, caches): lookups walk the entries. A value that holds its
// own weak key keeps that key alive.
class WeakMap : public mv::Object {
public:
    enum class Weak { Keys, Values };
    explicit WeakMap(Weak weak) : weak_(weak) {}
    std::string_view typeName() const override { return "table"; }

    Value get(const Value& key) const;
    // Setting nil removes the entry.
    void set(const Value& key, const Value& value);
    bool has(const Value& key) const { return !get(key).isNil(); }
    // Live entries.
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    void clear() { entries_.clear(); }
    // Visits the live entries in insertion order; the callback may change the map.
    void forEach(const std::function<void(const Value& key, const Value& value)>& f) const;

private:
    // The side held weakly (the key or the value, by mode) and the other side.
    struct Entry {
        WeakRef weak;
        Value strong;
    };
    Value keyOf(const Entry& e) const { return weak_ == Weak::Keys ? e.weak.lock() : e.strong; }
    Value valueOf(const Entry& e) const { return weak_ == Weak::Keys ? e.strong : e.weak.lock(); }
    std::ptrdiff_t find(const Value& key) const;
    void prune();

    Weak weak_;
    std::vector<Entry> entries_;
};

// A new map with weak values.
std::shared_ptr<WeakMap> newWeakTable();
// A new map with weak keys.
std::shared_ptr<WeakMap> newWeakDictionary();

// ------------------------------------------------------------------------------------ Typed options
// A typed options struct is completed from a record with `option(record, "key", field)` per field:
// the struct's member initialisers are the defaults, and a field the record lacks (or holds with
// another kind) keeps its default; false counts as present.

inline void option(const mv::Table* from, const Value& key, double& field) {
    if (from) field = from->get(key).numberOr(field);
}
inline void option(const mv::Table* from, const Value& key, float& field) {
    if (from) field = static_cast<float>(from->get(key).numberOr(field));
}
template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) void option(const mv::Table* from,
                                                                        const Value& key, I& field) {
    if (!from) return;
    // Only a whole number the field can hold; anything else keeps the default.
    std::int64_t n;
    if (!from->get(key).integer(n)) return;
    if (n < static_cast<std::int64_t>(std::numeric_limits<I>::min())) return;
    if (n > 0 && static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
        return;
    field = static_cast<I>(n);
}
inline void option(const mv::Table* from, const Value& key, bool& field) {
    if (from) field = from->get(key).booleanOr(field);
}
inline void option(const mv::Table* from, const Value& key, std::string& field) {
    if (!from) return;
    const Value v = from->get(key);
    if (v.isString()) field = v.string();
}
inline void option(const mv::Table* from, const Value& key, TablePtr& field) {
    if (from) field = from->get(key).tableOr(field);
}
inline void option(const mv::Table* from, const Value& key, Value& field) {
    if (!from) return;
    Value v = from->get(key);
    if (!v.isNil()) field = std::move(v);
}
template <class T>
void option(const TablePtr& from, const Value& key, T& field) {
    option(from.get(), key, field);
}

}  // namespace mvlibrary::table
