/*
 * Implements the dynamic value and its table. A Value is a tagged variant with checked typed
 * reads, and its equality and hash agree so that it can key a table. A table keeps whole-number
 * keys 1..n in a vector and the rest in an insertion-ordered array with a hash index of positions.
 * Writes go from set through rawset to mapSet, and entries move between the parts so that key n +
 * 1 is not left in the map part.
 */
#include "platform/core/Value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace mv {

std::string_view typeName(Type type) {
    switch (type) {
    case Type::Nil:
        return "nil";
    case Type::Boolean:
        return "boolean";
    case Type::Number:
        return "number";
    case Type::String:
        return "string";
    case Type::Table:
        return "table";
    case Type::Function:
        return "function";
    case Type::Object:
        return "object";
    }
    return "?";
}

namespace {
[[noreturn]] void wrongKind(Type wanted, Type got) {
    throw Error("expected " + std::string(typeName(wanted)) + ", got " + std::string(typeName(got)));
}
}  // namespace

// A null pointer leaves the variant at nil instead of making a table value with nothing behind it;
// functions and objects do the same.
Value::Value(TablePtr t) {
    if (t) v_ = std::move(t);
}
Value::Value(FunctionPtr f) {
    if (f) v_ = std::move(f);
}
Value Value::fromObject(ObjectPtr o) {
    Value v;
    if (o) v.v_ = std::move(o);
    return v;
}

bool Value::boolean() const {
    if (!isBoolean()) wrongKind(Type::Boolean, type());
    return std::get<bool>(v_);
}
double Value::number() const {
    if (!isNumber()) wrongKind(Type::Number, type());
    return std::get<double>(v_);
}
const std::string& Value::string() const {
    if (!isString()) wrongKind(Type::String, type());
    return *std::get<StringPtr>(v_);
}
const TablePtr& Value::table() const {
    if (!isTable()) wrongKind(Type::Table, type());
    return std::get<TablePtr>(v_);
}
const FunctionPtr& Value::function() const {
    if (!isFunction()) wrongKind(Type::Function, type());
    return std::get<FunctionPtr>(v_);
}
const ObjectPtr& Value::object() const {
    if (!isObject()) wrongKind(Type::Object, type());
    return std::get<ObjectPtr>(v_);
}

bool Value::integer(std::int64_t& out) const {
    if (!isNumber()) return false;
    const double d = std::get<double>(v_);
    // Within 9.0e15 either way, just under 2^53, a double holds whole numbers exactly and the cast
    // cannot overflow. The negated range test also turns away NaN, and 2.5 fails the floor test.
    // On failure out is untouched.
    if (!(d >= -9.0e15 && d <= 9.0e15) || std::floor(d) != d) return false;
    out = static_cast<std::int64_t>(d);
    return true;
}

Value Value::call(Args args) const {
    if (!isFunction()) throw Error("attempt to call a " + std::string(typeName(type())) + " value");
    // Held for the call: the function may clear the very value it was called through (a
    // listener that cancels its own tween or timer).
    const FunctionPtr f = std::get<FunctionPtr>(v_);
    return f->call(args);
}

Results Value::callAll(Args args) const {
    if (!isFunction()) throw Error("attempt to call a " + std::string(typeName(type())) + " value");
    // This copy keeps the function alive as in call(). Without callAll the answer has one element,
    // even if that is nil.
    const FunctionPtr f = std::get<FunctionPtr>(v_);
    if (f->callAll) return f->callAll(args);
    Results one;
    one.push_back(f->call(args));
    return one;
}

bool operator==(const Value& a, const Value& b) {
    // Kinds must match first: 1 differs from true and from "1".
    if (a.v_.index() != b.v_.index()) return false;
    switch (a.type()) {
    case Type::Nil:
        return true;
    case Type::Boolean:
        return std::get<bool>(a.v_) == std::get<bool>(b.v_);
    case Type::Number:
        return std::get<double>(a.v_) == std::get<double>(b.v_);
    case Type::String: {
        const auto& x = std::get<Value::StringPtr>(a.v_);
        const auto& y = std::get<Value::StringPtr>(b.v_);
        return x == y || *x == *y;
    }
    default:
        return a.identity() == b.identity();
    }
}

const void* Value::identity() const {
    switch (type()) {
    case Type::Table:
        return std::get<TablePtr>(v_).get();
    case Type::Function:
        return std::get<FunctionPtr>(v_).get();
    case Type::Object:
        return std::get<ObjectPtr>(v_).get();
    default:
        return nullptr;
    }
}

// Equal values must hash alike, since the table index finds keys by both: text is therefore hashed
// by content, identity kinds by address.
std::size_t Value::hash() const {
    switch (type()) {
    case Type::Nil:
        return 0;
    case Type::Boolean:
        return std::get<bool>(v_) ? 1 : 2;
    case Type::Number: {
        const double d = std::get<double>(v_);
        return std::hash<double>{}(d == 0 ? 0.0 : d);  // -0 and 0 are one key
    }
    case Type::String:
        return std::hash<std::string_view>{}(*std::get<StringPtr>(v_));
    default:
        return std::hash<const void*>{}(identity());
    }
}

std::string Value::toString() const {
    char buffer[64];
    switch (type()) {
    case Type::Nil:
        return "nil";
    case Type::Boolean:
        return std::get<bool>(v_) ? "true" : "false";
    case Type::Number: {
        const double d = std::get<double>(v_);
        if (std::isnan(d)) return d > 0 || !std::signbit(d) ? "nan" : "-nan";
        if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
        // Fourteen significant digits: 3.0 gives 3, 0.1 gives 0.1 and 1e14 gives 1e+14.
        std::snprintf(buffer, sizeof buffer, "%.14g", d);
        return buffer;
    }
    case Type::String:
        return *std::get<StringPtr>(v_);
    case Type::Table:
        std::snprintf(buffer, sizeof buffer, "table: %p", identity());
        return buffer;
    case Type::Function:
        std::snprintf(buffer, sizeof buffer, "function: %p", identity());
        return buffer;
    case Type::Object:
        // The name is a view that need not end in a NUL, hence the explicit length; a long one is
        // cut to fit the buffer.
        std::snprintf(buffer, sizeof buffer, "%.*s: %p",
                      static_cast<int>(std::get<ObjectPtr>(v_)->typeName().size()),
                      std::get<ObjectPtr>(v_)->typeName().data(), identity());
        return buffer;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------- Table

TablePtr Table::record(std::initializer_list<std::pair<Value, Value>> fields) {
    auto t = make();
    for (const auto& [k, v] : fields)
        t->rawset(k, v);
    return t;
}

TablePtr Table::list(std::initializer_list<Value> items) {
    auto t = make();
    for (const auto& v : items)
        t->append(v);
    return t;
}

bool Table::listIndex(const Value& key, std::size_t& index) {
    std::int64_t i;
    // Whole numbers from 1 up qualify; 0, -1, 1.5 and the text "1" belong to the map part.
    if (!key.integer(i) || i < 1) return false;
    index = static_cast<std::size_t>(i);
    return true;
}

Value Table::rawget(const Value& key) const {
    std::size_t i;
    if (listIndex(key, i)) {
        // A whole number past the end may still be in the map part, so the search goes on.
        if (i <= list_.size()) return list_[i - 1];
    }
    if (mapCount_ == 0) return {};
    auto it = index_.find(key);
    return it == index_.end() ? Value{} : map_[it->second].second;
}

Value Table::get(const Value& key) const {
    Value v = rawget(key);
    // The hook is asked only when the table holds nothing under the key, so a stored value hides
    // it.
    if (v.isNil() && behaviour_) return behaviour_->missing(*this, key);
    return v;
}

void Table::set(const Value& key, Value value) {
    if (behaviour_ && behaviour_->write(*this, key, value)) return;
    rawset(key, std::move(value));
}

void Table::rawset(const Value& key, Value value) {
    check(!key.isNil(), "table index is nil");
    // NaN does not equal itself, so an entry under it could not be found again.
    if (key.isNumber() && std::isnan(key.number())) throw Error("table index is NaN");
    std::size_t i;
    if (listIndex(key, i)) {
        if (i <= list_.size()) {
            if (!value.isNil()) {
                list_[i - 1] = std::move(value);
                return;
            }
            // A hole ends the list part: what lay behind it moves to the map part.
            for (std::size_t j = i; j < list_.size(); ++j) {
                mapSet(Value(static_cast<double>(j + 1)), std::move(list_[j]));
            }
            list_.resize(i - 1);
            return;
        }
        if (i == list_.size() + 1 && !value.isNil()) {
            if (mapCount_ > 0) mapSet(key, {});
            list_.push_back(std::move(value));
            migrateFromMap();
            return;
        }
    }
    mapSet(key, std::move(value));
}

void Table::mapSet(const Value& key, Value value) {
    auto it = index_.find(key);
    if (it != index_.end()) {
        auto& slot = map_[it->second];
        if (value.isNil()) {
            // The key stays in its slot as a marker, so later positions in index_ remain right and
            // next can go on from a removed key.
            slot.second = Value{};
            index_.erase(it);
            --mapCount_;
        } else {
            slot.second = std::move(value);
        }
        return;
    }
    if (value.isNil()) return;
    // Compaction renumbers slots, so it waits for forEach walks to end and must run before
    // map_.size() is taken as the new position. More than half the slots must be dead: of 16, 7
    // live ones trigger it (16 > 14), 8 do not.
    if (walking_ == 0 && map_.size() >= 16 && map_.size() > 2 * mapCount_) compact();
    index_.emplace(key, map_.size());
    map_.emplace_back(key, std::move(value));
    ++mapCount_;
}

void Table::migrateFromMap() {
    // With length 2 and keys 3, 4 and 6 in the map, 3 and 4 move to the list and 6 stays behind
    // the gap.
    while (mapCount_ > 0) {
        const Value next(static_cast<double>(list_.size() + 1));
        auto it = index_.find(next);
        if (it == index_.end()) return;
        Value v = std::move(map_[it->second].second);
        // A moved-from Value keeps its kind, so without this reset the dead slot would pass for a
        // live entry.
        map_[it->second].second = Value{};
        index_.erase(it);
        --mapCount_;
        list_.push_back(std::move(v));
    }
}

void Table::compact() {
    std::vector<std::pair<Value, Value>> kept;
    kept.reserve(mapCount_);
    for (auto& entry : map_) {
        // Live entries keep their order, and with it the iteration order; their positions change,
        // so the index is rebuilt below.
        if (!entry.second.isNil()) kept.push_back(std::move(entry));
    }
    map_ = std::move(kept);
    index_.clear();
    for (std::size_t i = 0; i < map_.size(); ++i)
        index_.emplace(map_[i].first, i);
}

void Table::append(Value value) {
    if (value.isNil()) return;
    // Goes through rawset so that map keys following the new end are drawn in.
    rawset(Value(static_cast<double>(list_.size() + 1)), std::move(value));
}

void Table::insert(std::size_t pos, Value value) {
    check(pos >= 1 && pos <= list_.size() + 1, "bad argument #2 to 'insert' (position out of bounds)");
    if (value.isNil()) return;
    // Only the list part shifts; map keys keep their numbers. Inserting into {a, b} with key 4 in
    // the map makes the length 3, and key 4 then joins as the fourth item.
    list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(pos - 1), std::move(value));
    migrateFromMap();
}

Value Table::remove(std::size_t pos) {
    if (pos < 1 || pos > list_.size()) return {};
    // Rotated to the end and popped: the same result, and a shape GCC's -O3 flow analysis
    // does not mistake for a read of an uninitialised variant.
    std::rotate(list_.begin() + static_cast<std::ptrdiff_t>(pos - 1),
                list_.begin() + static_cast<std::ptrdiff_t>(pos), list_.end());
    Value v = std::move(list_.back());
    list_.pop_back();
    return v;
}

bool Table::next(const Value& key, Value& nextKey, Value& nextValue) const {
    std::size_t start = 0;  // position in the combined sequence: list part, then map part
    if (!key.isNil()) {
        std::size_t i;
        if (listIndex(key, i) && i <= list_.size()) {
            // Key i sits at position i - 1, so i is already the position after it.
            start = i;
        } else {
            auto it = index_.find(key);
            if (it == index_.end()) {
                // A key removed during the walk: find its slot among the removed entries.
                std::size_t slot = map_.size();
                for (std::size_t j = 0; j < map_.size(); ++j) {
                    // Several dead slots can hold the same key; the last match wins.
                    if (map_[j].second.isNil() && map_[j].first == key) slot = j;
                }
                if (slot == map_.size()) throw Error("invalid key to 'next'");
                start = list_.size() + slot + 1;
            } else {
                // With 3 list items, map slot 0 is position 3, so the walk resumes at 4, which the
                // second loop turns back into slot 1.
                start = list_.size() + it->second + 1;
            }
        }
    }
    for (std::size_t p = start; p < list_.size(); ++p) {
        nextKey = Value(static_cast<double>(p + 1));
        nextValue = list_[p];
        return true;
    }
    for (std::size_t j = start > list_.size() ? start - list_.size() : 0; j < map_.size(); ++j) {
        if (!map_[j].second.isNil()) {
            nextKey = map_[j].first;
            nextValue = map_[j].second;
            return true;
        }
    }
    return false;
}

std::vector<Value> Table::keys() const {
    std::vector<Value> out;
    out.reserve(count());
    forEach([&](const Value& k, const Value&) { out.push_back(k); });
    return out;
}

}  // namespace mv
