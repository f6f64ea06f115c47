#pragma once
// Iteration, length and deep copy that follow a table's own iteration methods when it has them
// (lazy tables, read-only views: a field `next`, `pairs`, `indexPairs` or `len` holding a function,
// called with the table first) and the standard ones otherwise.

#include "platform/core/Value.h"

#include <cstddef>
#include <functional>
#include <string_view>

namespace mvlibrary::nonstandard {

using mv::TablePtr;
using mv::Value;

// One step: the entry after `key` (nil starts); false at the end or for a value that is no table.
bool generalNext(const Value& table, const Value& key, Value& nextKey, Value& nextValue);
// Every entry; nothing for a value that is no table.
void generalPairs(const Value& table, const std::function<void(const Value& key, const Value& value)>& f);
// Positions 1, 2, ... with their values, up to the first without one.
void generalIndexPairs(const Value& table,
                       const std::function<void(std::size_t index, const Value& value)>& f);
// The table's own length, or the length of its list part; 0 for a value that is no table.
std::size_t generalLen(const Value& table);
// A deep copy built with generalPairs at every level: records become plain, writable records (lazy
// tables with every thunk forced, read-only views opened up); other values are taken as they are. A
// record met again (a cycle, or shared) is copied once and shared the same way in the copy.
Value generalTableCopy(const Value& table);
inline Value generalCopy(const Value& table) {
    return generalTableCopy(table);
}

// The module MVNonStandardTableUtil.
class NonStandardTableUtilModule final : public mv::Object {
public:
    std::string_view typeName() const override { return "MVNonStandardTableUtil"; }
    bool generalNext(const Value& t, const Value& key, Value& nextKey, Value& nextValue) const {
        return nonstandard::generalNext(t, key, nextKey, nextValue);
    }
    void generalPairs(const Value& t, const std::function<void(const Value&, const Value&)>& f) const {
        nonstandard::generalPairs(t, f);
    }
    void generalIndexPairs(const Value& t, const std::function<void(std::size_t, const Value&)>& f) const {
        nonstandard::generalIndexPairs(t, f);
    }
    std::size_t generalLen(const Value& t) const { return nonstandard::generalLen(t); }
    Value generalTableCopy(const Value& t) const { return nonstandard::generalTableCopy(t); }
    Value generalCopy(const Value& t) const { return nonstandard::generalTableCopy(t); }
};

}  // namespace mvlibrary::nonstandard
