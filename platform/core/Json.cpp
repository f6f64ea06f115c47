#include "platform/core/Json.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace mv::json {
namespace {

using nlohmann::json;

// As deep as encode writes: a deeper text (hostile, or damaged) is refused before it can exhaust
// the stack, here or when its tables are freed.
constexpr int kMaxDepth = 256;
struct TooDeep {};

Value fromJson(const json& j, int depth) {
    if (depth >= kMaxDepth) throw TooDeep{};
    switch (j.type()) {
    case json::value_t::null:
        return {};
    case json::value_t::boolean:
        return j.get<bool>();
    case json::value_t::number_integer:
        return static_cast<double>(j.get<std::int64_t>());
    case json::value_t::number_unsigned:
        return static_cast<double>(j.get<std::uint64_t>());
    case json::value_t::number_float:
        return j.get<double>();
    case json::value_t::string:
        return j.get<std::string>();
    case json::value_t::array: {
        auto t = Table::make();
        double i = 1;
        for (const auto& item : j)
            t->rawset(i++, fromJson(item, depth + 1));
        return t;
    }
    case json::value_t::object: {
        auto t = Table::make();
        for (const auto& [k, v] : j.items())
            t->rawset(k, fromJson(v, depth + 1));
        return t;
    }
    default:
        return {};
    }
}

json toJson(const Value& v, int depth) {
    check(depth < kMaxDepth, "json encode: nesting too deep (a cycle?)");
    switch (v.type()) {
    case Type::Nil:
        return nullptr;
    case Type::Boolean:
        return v.boolean();
    case Type::Number: {
        const double d = v.number();
        check(std::isfinite(d), "json encode: cannot write " + v.toString());
        std::int64_t i;
        if (v.integer(i)) return i;
        return d;
    }
    case Type::String:
        return v.string();
    case Type::Table: {
        const Table& t = *v.table();
        if (t.count() == t.length()) {
            json a = json::array();
            for (const auto& item : t.items())
                a.push_back(toJson(item, depth + 1));
            return a;
        }
        json o = json::object();
        t.forEach([&](const Value& k, const Value& item) {
            check(k.isString() || k.isNumber(),
                  "json encode: cannot write a key of kind " + std::string(typeName(k.type())));
            o[k.toString()] = toJson(item, depth + 1);
        });
        return o;
    }
    default:
        throw Error("json encode: cannot write a " + std::string(typeName(v.type())));
    }
}

}  // namespace

std::optional<Value> decode(std::string_view text, std::string* error) {
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        if (error) *error = "not JSON";
        return std::nullopt;
    }
    if (j.is_null()) {
        if (error) *error = "not JSON (null)";
        return std::nullopt;
    }
    try {
        return fromJson(j, 0);
    } catch (const TooDeep&) {
        if (error) *error = "not JSON we read (nested too deep)";
        return std::nullopt;
    }
}

std::string encode(const Value& value, bool pretty) {
    // Invalid UTF-8 in a text is replaced rather than failing the whole document.
    return toJson(value, 0).dump(pretty ? 2 : -1, ' ', false, json::error_handler_t::replace);
}

}  // namespace mv::json
