#include "mvlibrary/core/MVNonStandardTableUtil.h"

#include "mvlibrary/core/MVTableProxy.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <unordered_map>
#include <utility>

namespace mvlibrary::nonstandard {

namespace {

// The table's own method of that name, or nil.
Value method(const mv::Table& t, std::string_view name) {
    Value m = t.get(Value(name));
    return m.isFunction() ? m : Value();
}

// A step's answer {key, value}; false for nil (the end).
bool unpack(const Value& step, Value& key, Value& value) {
    if (!step.isTable()) return false;
    key = step.table()->get(1);
    value = step.table()->get(2);
    return !key.isNil();
}

// Calls `f` for every {key, value} that the stepper answers, until it answers nil.
template <class F>
void drain(const Value& stepper, F&& f) {
    if (!stepper.isFunction()) return;
    Value k, v;
    while (unpack(stepper(), k, v))
        f(k, v);
}

Value copyOf(const Value& v, std::unordered_map<const mv::Table*, TablePtr>& copies) {
    if (!v.isTable()) return v;
    // A read-only view answers a new view of a nested record at every read: its record is what counts.
    const TablePtr wrapped = proxy::wrappedBy(*v.table());
    const mv::Table* source = wrapped ? wrapped.get() : v.table().get();
    if (auto it = copies.find(source); it != copies.end()) return Value(it->second);
    auto copy = mv::table();
    copies.emplace(source, copy);
    generalPairs(v, [&](const Value& key, const Value& value) { copy->set(key, copyOf(value, copies)); });
    return Value(copy);
}

}  // namespace

bool generalNext(const Value& table, const Value& key, Value& nextKey, Value& nextValue) {
    if (!table.isTable()) return false;
    const mv::Table& t = *table.table();
    if (const Value m = method(t, "next"); !m.isNil()) return unpack(m(table, key), nextKey, nextValue);
    return t.next(key, nextKey, nextValue);
}

void generalPairs(const Value& table, const std::function<void(const Value&, const Value&)>& f) {
    if (!table.isTable()) return;
    const TablePtr t = table.table();  // held: the callback may drop the caller's last reference
    if (const Value m = method(*t, "pairs"); !m.isNil()) {
        drain(m(table), f);
        return;
    }
    t->forEach(f);
}

void generalIndexPairs(const Value& table, const std::function<void(std::size_t, const Value&)>& f) {
    if (!table.isTable()) return;
    const TablePtr t = table.table();
    if (const Value m = method(*t, "indexPairs"); !m.isNil()) {
        drain(m(table),
              [&](const Value& k, const Value& v) { f(static_cast<std::size_t>(k.numberOr(0)), v); });
        return;
    }
    for (std::size_t i = 1; i <= t->length(); ++i)
        f(i, t->get(static_cast<double>(i)));
}

std::size_t generalLen(const Value& table) {
    if (!table.isTable()) return 0;
    const mv::Table& t = *table.table();
    if (const Value m = method(t, "len"); !m.isNil()) return static_cast<std::size_t>(m(table).numberOr(0));
    return t.length();
}

Value generalTableCopy(const Value& table) {
    std::unordered_map<const mv::Table*, TablePtr> copies;
    return copyOf(table, copies);
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVNonStandardTableUtil", [](platform::Engine&) {
    return Value(std::make_shared<NonStandardTableUtilModule>());
});
}  // namespace

}  // namespace mvlibrary::nonstandard
