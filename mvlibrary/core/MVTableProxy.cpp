/*
 * Builds tables that hold only four iteration methods and leave their entries to a behaviour, then
 * walks such tables and ordinary ones through the same functions. Each walk asks iterableOf for
 * the behaviour: with one, keys or positions come from it and values are read through the table,
 * so a read rule applies; without one, the table's own entries are used. The methods stored in a
 * proxy call these same functions, so both routes agree. Read-only proxies add a read rule that
 * wraps nested records and a write rule that drops the value.
 */
#include "mvlibrary/core/MVTableProxy.h"

#include "mvlibrary/core/MVUtil.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"

namespace mvlibrary::proxy {

namespace {

// Null both for a table without behaviour and for one whose behaviour is of another kind; callers
// then treat it as an ordinary table.
const IterableBehaviour* iterableOf(const mv::Table& t) {
    return dynamic_cast<const IterableBehaviour*>(t.behaviour().get());
}

// The methods are plain function values that know no table, so the proxy must be passed as the
// first argument. The answer refers to that argument; a stepper that outlives the call copies it.
const TablePtr& selfOf(mv::Args args) {
    const Value& self = mv::arg(args, 0);
    mv::check(self.isTable(), "proxy method called without its proxy");
    return self.table();
}

// The four methods, one set of function values shared by every proxy.
const IterationMethods& methods() {
    // Immutable once made.
    static const IterationMethods m{
        .next = [](mv::Args a) -> Value {
            Value k, v;
            return proxy::next(*selfOf(a), mv::arg(a, 1), k, v) ? step(k, v) : Value();
        },
        .pairs = [](mv::Args a) -> Value {
            struct Walk {
                TablePtr self;
                Value key;
            };
            // The walk lives on the heap because the returned function needs state that survives
            // between calls; it also keeps the proxy alive. Copies of the function advance the
            // same walk.
            auto walk = std::make_shared<Walk>(Walk{selfOf(a), Value()});
            return Value([walk](mv::Args) -> Value {
                // Copied because walk->key is also the output of the call below, which could
                // otherwise overwrite the key it starts from.
                const Value previous = walk->key;
                Value v;
                if (!proxy::next(*walk->self, previous, walk->key, v)) return Value();
                return step(walk->key, v);
            });
        },
        .len = [](mv::Args a) -> Value { return static_cast<double>(proxy::len(*selfOf(a))); },
        .indexPairs = [](mv::Args a) -> Value {
            const TablePtr& self = selfOf(a);
            // The length is taken once here, and positions without a value still give a step
            // rather than ending the walk.
            return indexStepper(self, proxy::len(*self), false);
        },
    };
    return m;
}

}  // namespace

TablePtr makeIterable(const IterationMethods& methods, std::shared_ptr<IterableBehaviour> behaviour) {
    auto t = mv::table();
    t->rawset("next", methods.next);
    t->rawset("pairs", methods.pairs);
    t->rawset("len", methods.len);
    t->rawset("indexPairs", methods.indexPairs);
    // The methods go in as raw entries, not through the behaviour's write rule, which in a
    // read-only proxy would drop them.
    t->setBehaviour(std::move(behaviour));
    return t;
}

Value step(const Value& key, const Value& value) {
    return mv::list({key, value});
}

// With n = 3 and values only at 1 and 3, the stepper gives three steps, the second for a nil
// value; with stopAtNil it gives one step and then nil.
Value indexStepper(TablePtr t, std::size_t n, bool stopAtNil) {
    struct Walk {
        TablePtr self;
        std::size_t n, i;
    };
    auto walk = std::make_shared<Walk>(Walk{std::move(t), n, 0});
    return Value([walk, stopAtNil](mv::Args) -> Value {
        if (walk->i >= walk->n) return Value();
        const double i = static_cast<double>(++walk->i);
        Value v = walk->self->get(i);
        if (v.isNil() && stopAtNil) {
            walk->i = walk->n;  // ended for good, even if the position gets a value later
            return Value();
        }
        return step(i, std::move(v));
    });
}

Value ReadOnlyBehaviour::missing(const mv::Table&, const Value& key) const {
    // The four method names are the proxy's own fields, so they never reach this rule.
    Value v = wrapped()->get(key);
    // The sink is handed on, so writes at any depth of nested views are reported alike.
    if (v.isTable()) return newReadOnly(v.table(), warn_);
    return v;
}

bool ReadOnlyBehaviour::write(mv::Table&, const Value& key, const Value&) {
    readOnlyNewIndex(key, warn_);
    return true;
}

TablePtr newIterable(const TablePtr& t, std::shared_ptr<ProxyBehaviour> behaviour) {
    mv::check(t != nullptr, "MVTableProxy : new - no table given");
    if (!behaviour) behaviour = std::make_shared<ProxyBehaviour>(t);
    // Walks take their keys from the behaviour's record, so it must be the very record given here,
    // not an equal one.
    mv::check(behaviour->wrapped() == t, "MVTableProxy : new - behaviour wraps another table");
    return makeIterable(methods(), std::move(behaviour));
}

TablePtr newReadOnly(const TablePtr& t, WarningSink warn) {
    mv::check(t != nullptr, "MVTableProxy : newReadOnly - no table given");
    return makeIterable(methods(), std::make_shared<ReadOnlyBehaviour>(t, std::move(warn)));
}

std::string readOnlyWarning(const Value& key) {
    return "WARNING : MVTableProxy : \ttrying to modify a read-only table at key\t" + key.toString() + "\t.";
}

void readOnlyNewIndex(const Value& key, const WarningSink& warn) {
    // Calling an empty std::function throws, so a missing sink has to be tested for.
    if (warn) warn(readOnlyWarning(key));
}

TableProxyModule::TableProxyModule(platform::Engine& engine, bool debug) {
    // The sink stays empty without debug, and debug() reads the choice back from that. Each
    // proxy's copy of the sink holds the bare engine pointer.
    if (debug) warn_ = [e = &engine](const std::string& warning) { platform::print(*e, warning); };
}

// Answers the record itself, not a view, so writes to it take effect even when the proxy is
// read-only.
TablePtr wrappedBy(const mv::Table& t) {
    const auto* b = dynamic_cast<const ProxyBehaviour*>(t.behaviour().get());
    return b ? b->wrapped() : nullptr;
}

// The record's own value is discarded; next() reads it again through the proxy so that the read
// rule applies.
bool ProxyBehaviour::nextKey(const mv::Table&, const Value& key, Value& next) const {
    Value ignored;
    return wrapped_->next(key, next, ignored);
}

bool next(const mv::Table& t, const Value& key, Value& nextKey, Value& nextValue) {
    const IterableBehaviour* b = iterableOf(t);
    if (!b) return t.next(key, nextKey, nextValue);
    if (!b->nextKey(t, key, nextKey)) return false;
    nextValue = t.get(nextKey);
    return true;
}

std::size_t len(const mv::Table& t) {
    const IterableBehaviour* b = iterableOf(t);
    return b ? b->len(t) : t.length();
}

void pairs(const mv::Table& t, const std::function<void(const Value&, const Value&)>& f) {
    const IterableBehaviour* b = iterableOf(t);
    if (!b) {
        t.forEach(f);
        return;
    }
    // The keys are collected first but each value is read at its turn, so the callback sees
    // changes made to later entries during the walk.
    for (const Value& k : b->keys(t))
        f(k, t.get(k));
}

void indexPairs(const mv::Table& t, const std::function<void(std::size_t, const Value&)>& f) {
    const std::size_t n = len(t);
    for (std::size_t i = 1; i <= n; ++i)
        f(i, t.get(static_cast<double>(i)));
}

namespace {
// The debug setting is read when this factory runs, and the module object keeps the outcome.
const platform::RegisterModule registration("mvlibrary.MVTableProxy", [](platform::Engine& engine) {
    return Value(std::make_shared<TableProxyModule>(engine, util::debugBuild(engine)));
});
}  // namespace

}  // namespace mvlibrary::proxy
