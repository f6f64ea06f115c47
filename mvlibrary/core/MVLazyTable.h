#pragma once
// Lazy tables: maps whose entries may be deferred values (thunks), computed on the first read of
// their key and then stored in their place. A lazy table is an mv::Table with no entries of its own
// but its four iteration methods (`next`, `pairs`, `len`, `indexPairs`, as the read-only views have
// them); every other key lives in a hidden store that its behaviour keeps: values, thunks, and the
// tracked length of the list part.
//
// A thunk is a record {forceEvaluation = function without arguments, isThunk = true}; evaluating it
// may give another thunk, which is evaluated in turn.

#include "platform/core/Value.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mvlibrary::lazy {

using mv::TablePtr;
using mv::Value;

// A function wrapped as a thunk; any other value is answered as it is.
Value thunk(Value f);
bool isThunk(const Value& v);

// An empty lazy table.
TablePtr newTable();
bool isLazy(const mv::Table& t);

// The tracked length: raised by a write above it, lowered only by removing the last index (to the
// highest index below that holds a value or a thunk), so a hole below it stays covered.
std::size_t len(const mv::Table& lazy);
// One step of the walk over every key, in the order the keys were stored, each thunk forced as it is
// returned; a walk visits every key once even while forcing changes thunks into values (also thunks
// that read other keys of the table). No key starts; false at the end.
bool next(const mv::Table& lazy, const Value& key, Value& nextKey, Value& nextValue);
// Every key held at the start, value keys then thunk keys (forced), each once; keys added meanwhile
// are not visited.
void pairs(const mv::Table& lazy, const std::function<void(const Value& key, const Value& value)>& f);
// 1, 2, ... up to the length taken at the start, stopping before the first index without a value.
void indexPairs(const mv::Table& lazy, const std::function<void(std::size_t index, const Value& value)>& f);

// The module MVLazyTable.
class LazyTableModule final : public mv::Object {
public:
    std::string_view typeName() const override { return "MVLazyTable"; }
    TablePtr newTable() const { return lazy::newTable(); }
    Value thunk(Value f) const { return lazy::thunk(std::move(f)); }
};

}  // namespace mvlibrary::lazy
