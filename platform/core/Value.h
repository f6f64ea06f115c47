#pragma once
// The one dynamic type of the program: option and style records, JSON documents, signal arguments,
// settings values and listener results are all mv::Value. Tables have reference semantics.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace mv {

class Value;
class Table;
class Object;
struct Function;

using TablePtr = std::shared_ptr<Table>;
using ObjectPtr = std::shared_ptr<Object>;
using FunctionPtr = std::shared_ptr<const Function>;
using Args = std::span<const Value>;
using NativeFunction = std::function<Value(Args)>;
// What a function answers when it can answer any number of values (none, one or several).
using Results = std::vector<Value>;
using NativeMultiFunction = std::function<Results(Args)>;

// A programming error or a failed assertion: carries the message the program would stop with.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Stops with `message` unless `condition` holds.
inline void check(bool condition, const std::string& message) {
    if (!condition) throw Error(message);
}

// Base of every C++ object that can travel inside a Value (display objects, game objects, modules).
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    virtual std::string_view typeName() const { return "object"; }
};

// `call` answers the first result (nil when there is none). `callAll`, when set, answers every
// result; a function without it answers exactly the one value of `call`.
struct Function {
    NativeFunction call;
    NativeMultiFunction callAll;
};

enum class Type : std::uint8_t { Nil, Boolean, Number, String, Table, Function, Object };

std::string_view typeName(Type type);

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    template <class N>
    requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>) Value(N n) : v_(static_cast<double>(n)) {}
    Value(const char* s) : v_(std::make_shared<const std::string>(s)) {}
    Value(std::string s) : v_(std::make_shared<const std::string>(std::move(s))) {}
    Value(std::string_view s) : v_(std::make_shared<const std::string>(s)) {}
    Value(TablePtr t);
    Value(FunctionPtr f);
    template <class T>
    requires std::is_base_of_v<Object, T> Value(std::shared_ptr<T> o)
        : Value(fromObject(std::static_pointer_cast<Object>(std::move(o)))) {}
    // Any callable taking Args and returning something a Value can hold, mv::Results for several
    // results, or nothing (then it answers no result).
    template <class F>
    requires std::is_invocable_v<F, Args> &&(!std::is_convertible_v<F, std::string_view>)Value(F f)
        : Value(wrapFunction(std::move(f))) {}

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNil() const { return v_.index() == 0; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isTable() const { return type() == Type::Table; }
    bool isFunction() const { return type() == Type::Function; }
    bool isObject() const { return type() == Type::Object; }
    // Only nil and false are false.
    bool truthy() const { return !(isNil() || (isBoolean() && !std::get<bool>(v_))); }
    explicit operator bool() const { return truthy(); }

    // Typed reads throw mv::Error on a kind mismatch; the forms with a fallback never throw.
    bool boolean() const;
    double number() const;
    const std::string& string() const;
    const TablePtr& table() const;
    const FunctionPtr& function() const;
    const ObjectPtr& object() const;
    double numberOr(double fallback) const { return isNumber() ? std::get<double>(v_) : fallback; }
    bool booleanOr(bool fallback) const { return isBoolean() ? std::get<bool>(v_) : fallback; }
    std::string stringOr(std::string_view fallback) const {
        return isString() ? *std::get<StringPtr>(v_) : std::string(fallback);
    }
    TablePtr tableOr(TablePtr fallback) const {
        return isTable() ? std::get<TablePtr>(v_) : std::move(fallback);
    }
    template <class T>
    std::shared_ptr<T> as() const {
        return isObject() ? std::dynamic_pointer_cast<T>(std::get<ObjectPtr>(v_)) : nullptr;
    }
    // The number as an integer when it is a whole number that fits, else false.
    bool integer(std::int64_t& out) const;

    // Calls a function value; calling anything else is an error. call() answers the first result,
    // callAll() every result.
    Value call(Args args) const;
    Results callAll(Args args) const;
    template <class... A>
    Value operator()(A&&... args) const {
        if constexpr (sizeof...(A) == 0) {
            return call({});
        } else {
            const Value packed[] = {Value(std::forward<A>(args))...};
            return call(Args(packed, sizeof...(A)));
        }
    }

    // Raw equality: numbers and strings by value, tables, functions and objects by identity.
    friend bool operator==(const Value& a, const Value& b);
    std::size_t hash() const;
    // The platform's text conversion: nil, true, 3, 2.5, text as is, "table: 0x…".
    std::string toString() const;
    // An address for identity-based kinds (0 for others): stable while the value lives.
    const void* identity() const;

private:
    static Value fromObject(ObjectPtr o);
    template <class F>
    static FunctionPtr wrapFunction(F f) {
        using R = std::invoke_result_t<F, Args>;
        if constexpr (std::is_void_v<R> || std::is_same_v<std::decay_t<R>, Results>) {
            // Both forms call the one callable, so state it keeps between calls is shared.
            auto all = [shared = std::make_shared<F>(std::move(f))](Args a) -> Results {
                if constexpr (std::is_void_v<R>) {
                    (*shared)(a);
                    return {};
                } else {
                    return (*shared)(a);
                }
            };
            auto first = [all](Args a) -> Value {
                Results r = all(a);
                return r.empty() ? Value() : std::move(r.front());
            };
            return std::make_shared<const Function>(Function{std::move(first), std::move(all)});
        } else {
            return std::make_shared<const Function>(
                Function{[f = std::move(f)](Args a) -> Value { return Value(f(a)); }, {}});
        }
    }

    using StringPtr = std::shared_ptr<const std::string>;
    // Alternatives in the order of Type.
    std::variant<std::monostate, bool, double, StringPtr, TablePtr, FunctionPtr, ObjectPtr> v_;
};

inline const Value kNil{};

// Argument helpers for native functions: a missing argument reads as nil.
inline const Value& arg(Args args, std::size_t i) {
    return i < args.size() ? args[i] : kNil;
}

struct ValueHash {
    std::size_t operator()(const Value& v) const { return v.hash(); }
};

// Optional behaviour of a table: read-only views and lazy tables hook in here, nothing else.
class TableBehaviour {
public:
    virtual ~TableBehaviour() = default;
    // A read of a key the table does not hold; answers nil when it has nothing either.
    virtual Value missing(const Table& self, const Value& key) const { return {}; }
    // A write through set(); answer true to take the write over (the table is then left alone).
    virtual bool write(Table& self, const Value& key, const Value& value) { return false; }
};

// A record: a list part 1..n and a map part kept in insertion order.
// The length is n, where n + 1 is the first missing index. Iteration visits the list part in index
// order, then the map part in insertion order, so runs are repeatable.
class Table {
public:
    Table() = default;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    static TablePtr make() { return std::make_shared<Table>(); }
    // mv::Table::record({{"x", 1}, {"name", "a"}})
    static TablePtr record(std::initializer_list<std::pair<Value, Value>> fields);
    // mv::Table::list({1, 2, 3})
    static TablePtr list(std::initializer_list<Value> items);

    // get/set go through the behaviour hook; raw forms do not.
    Value get(const Value& key) const;
    void set(const Value& key, Value value);
    Value rawget(const Value& key) const;
    void rawset(const Value& key, Value value);
    bool has(const Value& key) const { return !get(key).isNil(); }

    // Typed field reads with a fallback for missing or mistyped fields.
    double number(const Value& key, double fallback = 0) const { return get(key).numberOr(fallback); }
    bool boolean(const Value& key, bool fallback = false) const { return get(key).booleanOr(fallback); }
    std::string string(const Value& key, std::string_view fallback = "") const {
        return get(key).stringOr(fallback);
    }
    TablePtr table(const Value& key) const { return get(key).tableOr(nullptr); }

    // The list part.
    std::size_t length() const { return list_.size(); }
    void append(Value value);                   // t[#t + 1] = value
    void insert(std::size_t pos, Value value);  // 1-based, shifts up
    Value remove(std::size_t pos);              // 1-based, shifts down; nil when out of range
    Value removeLast() { return list_.empty() ? Value{} : remove(list_.size()); }
    const std::vector<Value>& items() const { return list_; }

    // Number of non-nil entries of both parts.
    std::size_t count() const { return list_.size() + mapCount_; }
    bool empty() const { return count() == 0; }

    // Lua's next(): the entry after `key` (nil starts); false at the end.
    bool next(const Value& key, Value& nextKey, Value& nextValue) const;

    // Visits every entry; fields set to nil during the walk are skipped, fields added may or may not be seen.
    template <class F>
    void forEach(F&& f) const {
        // Entries are copied before each call, and the map part is not compacted during a walk,
        // so the callback may write to the table.
        ++walking_;
        struct Done {
            const Table* t;
            ~Done() { --t->walking_; }
        } done{this};
        for (std::size_t i = 0; i < list_.size(); ++i) {
            const Value v = list_[i];
            f(Value(static_cast<double>(i + 1)), v);
        }
        for (std::size_t i = 0; i < map_.size(); ++i) {
            if (map_[i].second.isNil()) continue;
            const Value k = map_[i].first, v = map_[i].second;
            f(k, v);
        }
    }
    // The keys in iteration order.
    std::vector<Value> keys() const;

    const std::shared_ptr<TableBehaviour>& behaviour() const { return behaviour_; }
    void setBehaviour(std::shared_ptr<TableBehaviour> b) { behaviour_ = std::move(b); }

private:
    static bool listIndex(const Value& key, std::size_t& index);
    void mapSet(const Value& key, Value value);
    void migrateFromMap();
    void compact();

    std::vector<Value> list_;
    std::vector<std::pair<Value, Value>> map_;  // nil value: a removed entry awaiting compaction
    std::unordered_map<Value, std::size_t, ValueHash> index_;
    std::size_t mapCount_ = 0;
    mutable int walking_ = 0;
    std::shared_ptr<TableBehaviour> behaviour_;
};

inline TablePtr table() {
    return Table::make();
}
inline TablePtr record(std::initializer_list<std::pair<Value, Value>> fields) {
    return Table::record(fields);
}
inline TablePtr list(std::initializer_list<Value> items) {
    return Table::list(items);
}

}  // namespace mv
