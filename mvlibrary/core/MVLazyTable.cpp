#include "mvlibrary/core/MVLazyTable.h"

#include "mvlibrary/core/MVTableProxy.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace mvlibrary::lazy {

namespace {

// The entries of a lazy table in the order their keys were first stored. A removed entry keeps its
// place, so a step-by-step walk standing on it can go on; the dead are swept out only when a new key
// arrives and they outnumber the living (a walk that adds keys has no guarantees, as with any map).
class Store {
public:
    struct Slot {
        Value key;
        Value value;  // a thunk when `thunk` is set
        bool thunk = false;
        bool live = false;
    };

    Slot* find(const Value& key) {
        auto it = index_.find(key);
        if (it == index_.end() || !slots_[it->second].live) return nullptr;
        return &slots_[it->second];
    }
    bool has(const Value& key) const {
        auto it = index_.find(key);
        return it != index_.end() && slots_[it->second].live;
    }
    void put(const Value& key, Value value, bool thunk) {
        if (Slot* s = find(key)) {
            s->value = std::move(value);
            s->thunk = thunk;
            return;
        }
        if (dead_ > live_ + 8) sweep();
        if (auto it = index_.find(key); it != index_.end()) {
            // Only a dead slot remains under this key: it stays behind as a mere place holder.
            slots_[it->second].key = Value();
        }
        index_[key] = slots_.size();
        slots_.push_back(Slot{key, std::move(value), thunk, true});
        ++live_;
    }
    void remove(const Value& key) {
        if (Slot* s = find(key)) {
            s->value = Value();
            s->live = false;
            --live_;
            ++dead_;
        }
    }
    // The position of a key's slot, alive or dead.
    std::optional<std::size_t> position(const Value& key) const {
        auto it = index_.find(key);
        if (it == index_.end()) return std::nullopt;
        return it->second;
    }
    std::size_t size() const { return slots_.size(); }
    const Slot& at(std::size_t i) const { return slots_[i]; }

private:
    void sweep() {
        std::vector<Slot> kept;
        kept.reserve(live_);
        index_.clear();
        for (Slot& s : slots_) {
            if (!s.live) continue;
            index_[s.key] = kept.size();
            kept.push_back(std::move(s));
        }
        slots_ = std::move(kept);
        dead_ = 0;
    }

    std::vector<Slot> slots_;
    std::unordered_map<Value, std::size_t, mv::ValueHash> index_;
    std::size_t live_ = 0, dead_ = 0;
};

bool wholeIndex(const Value& key, std::int64_t& index) {
    return key.integer(index) && index >= 1;
}

// A lazy table walks like a proxy: the library's walks ask it for keys and read each one through the
// table, which forces thunks.
class LazyBehaviour final : public proxy::IterableBehaviour {
public:
    bool nextKey(const mv::Table&, const Value& key, Value& next) const override {
        Value ignored;
        return this->next(key, next, ignored);
    }
    std::vector<Value> keys(const mv::Table&) const override { return keysValuesFirst(); }
    std::size_t len(const mv::Table&) const override { return length_; }

    // The four method names are the table's own fields, so they never reach these rules.
    Value missing(const mv::Table&, const Value& key) const override { return read(key); }
    bool write(mv::Table&, const Value& key, const Value& value) override {
        store(key, value);
        return true;
    }

    Value read(const Value& key) const {
        Store::Slot* slot = store_.find(key);
        if (!slot) return {};
        if (!slot->thunk) return slot->value;
        // Held here: the evaluation may write to this table.
        Value result = slot->value;
        do {
            result = result.table()->get("forceEvaluation")();
        } while (isThunk(result));
        store(key, result);
        return result;
    }

    void store(const Value& key, const Value& value) const {
        mv::check(!key.isNil(), "table index is nil");
        std::int64_t k = 0;
        if (wholeIndex(key, k)) {
            if (value.isNil() && static_cast<std::size_t>(k) == length_) {
                std::int64_t below = k - 1;
                while (below >= 1 && !store_.has(Value(below)))
                    --below;
                length_ = static_cast<std::size_t>(below);
            } else if (!value.isNil() && static_cast<std::size_t>(k) > length_) {
                length_ = static_cast<std::size_t>(k);
            }
        }
        if (value.isNil()) {
            store_.remove(key);
        } else {
            store_.put(key, value, isThunk(value));
        }
    }

    std::size_t length() const { return length_; }

    bool next(const Value& key, Value& nextKey, Value& nextValue) const {
        std::size_t i = 0;
        if (!key.isNil()) {
            const auto at = store_.position(key);
            mv::check(at.has_value(), "invalid key to 'next'");
            i = *at + 1;
        }
        for (; i < store_.size(); ++i) {
            const Store::Slot& slot = store_.at(i);
            if (!slot.live) continue;
            const Value k = slot.key;
            Value v = read(k);  // forces a thunk in its place
            if (v.isNil()) continue;
            nextKey = k;
            nextValue = std::move(v);
            return true;
        }
        return false;
    }

    // The keys holding values, then those holding thunks, as they are now.
    std::vector<Value> keysValuesFirst() const {
        std::vector<Value> values, thunks;
        for (std::size_t i = 0; i < store_.size(); ++i) {
            const Store::Slot& s = store_.at(i);
            if (s.live) (s.thunk ? thunks : values).push_back(s.key);
        }
        values.insert(values.end(), thunks.begin(), thunks.end());
        return values;
    }

private:
    // A lazy table's reads change it (a forced thunk is stored), also through a const table.
    mutable Store store_;
    mutable std::size_t length_ = 0;
};

const LazyBehaviour& behaviourOf(const mv::Table& t) {
    const auto* b = dynamic_cast<const LazyBehaviour*>(t.behaviour().get());
    mv::check(b != nullptr, "MVLazyTable : not a lazy table");
    return *b;
}

const mv::TablePtr& selfOf(mv::Args args) {
    const Value& self = mv::arg(args, 0);
    mv::check(self.isTable() && isLazy(*self.table()), "MVLazyTable : method called without its table");
    return self.table();
}

// The four methods, shared by every lazy table, in the read-only views' calling form.
const proxy::IterationMethods& methods() {
    // Immutable once made.
    static const proxy::IterationMethods m{
        .next = [](mv::Args a) -> Value {
            Value k, v;
            return lazy::next(*selfOf(a), mv::arg(a, 1), k, v) ? proxy::step(k, v) : Value();
        },
        .pairs = [](mv::Args a) -> Value {
            struct Walk {
                TablePtr self;
                std::vector<Value> keys;
                std::size_t i = 0;
            };
            const TablePtr& self = selfOf(a);
            auto walk = std::make_shared<Walk>(Walk{self, behaviourOf(*self).keysValuesFirst()});
            return Value([walk](mv::Args) -> Value {
                while (walk->i < walk->keys.size()) {
                    const Value& k = walk->keys[walk->i++];
                    Value v = walk->self->get(k);
                    if (!v.isNil()) return proxy::step(k, v);
                }
                return Value();
            });
        },
        .len = [](mv::Args a) -> Value { return static_cast<double>(lazy::len(*selfOf(a))); },
        .indexPairs = [](mv::Args a) -> Value {
            const TablePtr& self = selfOf(a);
            return proxy::indexStepper(self, lazy::len(*self), true);
        },
    };
    return m;
}

}  // namespace

Value thunk(Value f) {
    if (!f.isFunction()) return f;
    return Value(mv::record({{"forceEvaluation", std::move(f)}, {"isThunk", true}}));
}

bool isThunk(const Value& v) {
    return v.isTable() && v.table()->get("isThunk") == Value(true) &&
           v.table()->get("forceEvaluation").isFunction();
}

TablePtr newTable() {
    return proxy::makeIterable(methods(), std::make_shared<LazyBehaviour>());
}

bool isLazy(const mv::Table& t) {
    return dynamic_cast<const LazyBehaviour*>(t.behaviour().get()) != nullptr;
}

std::size_t len(const mv::Table& lazy) {
    return behaviourOf(lazy).length();
}

bool next(const mv::Table& lazy, const Value& key, Value& nextKey, Value& nextValue) {
    return behaviourOf(lazy).next(key, nextKey, nextValue);
}

void pairs(const mv::Table& lazy, const std::function<void(const Value&, const Value&)>& f) {
    for (const Value& k : behaviourOf(lazy).keysValuesFirst()) {
        const Value v = lazy.get(k);
        if (!v.isNil()) f(k, v);
    }
}

void indexPairs(const mv::Table& lazy, const std::function<void(std::size_t, const Value&)>& f) {
    const std::size_t n = len(lazy);
    for (std::size_t i = 1; i <= n; ++i) {
        const Value v = lazy.get(static_cast<double>(i));
        if (v.isNil()) return;
        f(i, v);
    }
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVLazyTable", [](platform::Engine&) {
    return Value(std::make_shared<LazyTableModule>());
});
}  // namespace

}  // namespace mvlibrary::lazy
