#include "platform/core/Json.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace mv::json {
namespace {

using nlohmann::json;

// nlohmann's event reader in front of ours: it counts the open levels and refuses one too deep
// before anything inside it is read, and keeps the parser's own words for a text that is not JSON.
class Gate final : public nlohmann::json_sax<json> {
public:
    Gate(Reader& reader, int maxDepth) : reader_(reader), maxDepth_(maxDepth) {}

    std::string syntaxError;
    bool tooDeep = false;

    bool null() override { return value() && reader_.null(); }
    bool boolean(bool b) override { return value() && reader_.boolean(b); }
    bool number_integer(number_integer_t n) override {
        return value() && reader_.number(static_cast<double>(n));
    }
    bool number_unsigned(number_unsigned_t n) override {
        return value() && reader_.number(static_cast<double>(n));
    }
    bool number_float(number_float_t d, const string_t&) override { return value() && reader_.number(d); }
    bool string(string_t& s) override { return value() && reader_.string(std::move(s)); }
    bool binary(binary_t&) override { return false; }  // never in a JSON text
    bool start_object(std::size_t) override { return open() && reader_.startObject(); }
    bool key(string_t& k) override { return reader_.key(std::move(k)); }
    bool end_object() override {
        --open_;
        return reader_.endObject();
    }
    bool start_array(std::size_t) override { return open() && reader_.startArray(); }
    bool end_array() override {
        --open_;
        return reader_.endArray();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        // nlohmann says "[json.exception.parse_error.101] parse error at line 1, column 2: ...".
        syntaxError = e.what();
        if (const auto at = syntaxError.find("] "); at != std::string::npos) syntaxError.erase(0, at + 2);
        return false;
    }

private:
    bool value() {
        if (maxDepth_ > 0 && open_ >= maxDepth_) {
            tooDeep = true;
            return false;
        }
        return true;
    }
    bool open() {
        if (!value()) return false;
        ++open_;
        return true;
    }

    Reader& reader_;
    int maxDepth_;
    int open_ = 0;
};

// Builds the value; an object's fields are put in key order when it closes, as they always were.
class Builder final : public Reader {
public:
    Value root;

    bool null() override { return put(Value()); }
    bool boolean(bool b) override { return put(Value(b)); }
    bool number(double d) override { return put(Value(d)); }
    bool string(std::string&& s) override { return put(Value(std::move(s))); }
    bool startObject() override {
        open_.push_back(Level{true});
        return true;
    }
    bool key(std::string&& name) override {
        open_.back().key = std::move(name);
        return true;
    }
    bool endObject() override {
        Level level = std::move(open_.back());
        open_.pop_back();
        auto& fields = level.fields;
        std::stable_sort(fields.begin(), fields.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        auto t = Table::make();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // Of a key given twice, the last one counts.
            if (i + 1 < fields.size() && fields[i + 1].first == fields[i].first) continue;
            t->rawset(Value(std::move(fields[i].first)), std::move(fields[i].second));
        }
        return put(Value(std::move(t)));
    }
    bool startArray() override {
        open_.push_back(Level{false});
        open_.back().list = Table::make();
        return true;
    }
    bool endArray() override {
        TablePtr t = std::move(open_.back().list);
        open_.pop_back();
        return put(Value(std::move(t)));
    }

private:
    struct Level {
        bool object = false;
        std::string key;
        std::vector<std::pair<std::string, Value>> fields;  // of an object
        TablePtr list;                                      // of an array
        double next = 1;
    };

    bool put(Value v) {
        if (open_.empty()) {
            root = std::move(v);
        } else if (Level& level = open_.back(); level.object) {
            level.fields.emplace_back(std::move(level.key), std::move(v));
        } else {
            level.list->rawset(Value(level.next++), std::move(v));
        }
        return true;
    }

    std::vector<Level> open_;
};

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

bool read(std::string_view text, Reader& reader, std::string* error, const Limits& limits) {
    auto refuse = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (text.size() > limits.maxBytes)
        return refuse("not JSON we read (larger than " + std::to_string(limits.maxBytes) + " bytes)");
    // nlohmann takes a NUL byte for the end of the text, and would read what comes before it as all
    // there is. No JSON text holds one (not even inside a string), so it is refused wherever it is.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        return refuse("not JSON: a NUL byte at offset " + std::to_string(nul));
    Gate gate(reader, limits.maxDepth);
    if (json::sax_parse(text.begin(), text.end(), &gate, json::input_format_t::json, true)) return true;
    if (gate.tooDeep)
        return refuse("not JSON we read (nested deeper than " + std::to_string(limits.maxDepth) + ")");
    if (!gate.syntaxError.empty()) return refuse("not JSON: " + gate.syntaxError);
    return false;  // the reader stopped
}

std::optional<Value> decode(std::string_view text, std::string* error, const Limits& limits) {
    Limits bounded = limits;
    // What is built must also be freed, level by level: never deeper than encode writes.
    if (bounded.maxDepth <= 0 || bounded.maxDepth > kMaxDepth) bounded.maxDepth = kMaxDepth;
    Builder builder;
    if (!read(text, builder, error, bounded)) return std::nullopt;
    if (builder.root.isNil()) {
        if (error) *error = "not JSON (null)";
        return std::nullopt;
    }
    return std::move(builder.root);
}

std::string encode(const Value& value, bool pretty) {
    // Invalid UTF-8 in a text is replaced rather than failing the whole document.
    return toJson(value, 0).dump(pretty ? 2 : -1, ' ', false, json::error_handler_t::replace);
}

}  // namespace mv::json
