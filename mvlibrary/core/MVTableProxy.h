#pragma once
// Proxies of records: iterable wrappers over a record they do not copy, and read-only views whose
// nested records read as read-only views too. A proxy is itself an mv::Table holding its four
// iteration methods (`next`, `pairs`, `len`, `indexPairs`); its behaviour says where its entries live.
// Those four are the proxy's only raw entries, so count(), forEach() and the list part of the proxy
// itself say nothing about the wrapped record: walk it with len(), pairs() and indexPairs() below.

#include "platform/core/Value.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary::proxy {

using mv::TablePtr;
using mv::Value;

// The behaviour of a table whose entries live outside its own fields: proxies, and any other table
// with the four iteration methods (lazy tables hook in the same way). The walks below ask it for the
// keys and read each value through the table itself, so its read rule applies.
class IterableBehaviour : public mv::TableBehaviour {
public:
    // The key after `key` (nil: the first); false after the last.
    virtual bool nextKey(const mv::Table& self, const Value& key, Value& next) const = 0;
    // The keys as they are now, in walk order.
    virtual std::vector<Value> keys(const mv::Table& self) const = 0;
    // The length of the list part.
    virtual std::size_t len(const mv::Table& self) const = 0;
};

// The behaviour of every proxy: it knows the wrapped record. On its own it has no read or write
// rule (a plain proxy reads nothing and keeps what is written to it); callers derive their rules.
class ProxyBehaviour : public IterableBehaviour {
public:
    explicit ProxyBehaviour(TablePtr wrapped) : wrapped_(std::move(wrapped)) {}
    const TablePtr& wrapped() const { return wrapped_; }

    bool nextKey(const mv::Table& self, const Value& key, Value& next) const override;
    std::vector<Value> keys(const mv::Table& self) const override { return wrapped_->keys(); }
    std::size_t len(const mv::Table& self) const override { return wrapped_->length(); }

private:
    TablePtr wrapped_;
};

// The four iteration methods a proxy-like table holds as its own fields, each taking the table
// first. A step answers {key, value} (see step()) or nil at the end; `pairs` and `indexPairs` answer
// a function that gives one step per call.
struct IterationMethods {
    Value next, pairs, len, indexPairs;
};
// A table whose only raw entries are the four methods, its entries kept by `behaviour`.
TablePtr makeIterable(const IterationMethods& methods, std::shared_ptr<IterableBehaviour> behaviour);
// One step's two results as one value: the list {key, value}.
Value step(const Value& key, const Value& value);
// A stepper over positions 1 to `n` of `t`, each value read through `t`; with `stopAtNil` it ends
// before the first position without a value.
Value indexStepper(TablePtr t, std::size_t n, bool stopAtNil);

// Where the warnings about writes to read-only proxies go; none: writes are ignored silently.
using WarningSink = std::function<void(const std::string& warning)>;

// Reads answer the wrapped record's values, a nested record as a new read-only proxy at each read;
// writes are ignored, with a warning to `warn` when there is one.
class ReadOnlyBehaviour final : public ProxyBehaviour {
public:
    ReadOnlyBehaviour(TablePtr wrapped, WarningSink warn)
        : ProxyBehaviour(std::move(wrapped)), warn_(std::move(warn)) {}
    Value missing(const mv::Table& self, const Value& key) const override;
    bool write(mv::Table& self, const Value& key, const Value& value) override;

private:
    WarningSink warn_;
};

// An iterable proxy of `t`; `behaviour` (over the same record) adds the caller's own rules.
TablePtr newIterable(const TablePtr& t, std::shared_ptr<ProxyBehaviour> behaviour = nullptr);
// A read-only proxy of `t`; its nested views warn to the same sink.
TablePtr newReadOnly(const TablePtr& t, WarningSink warn = nullptr);
// The write rule of read-only proxies: ignores the write, with the warning to `warn` when there is one.
void readOnlyNewIndex(const Value& key, const WarningSink& warn);
// The warning's text for a key.
std::string readOnlyWarning(const Value& key);

// The record a proxy wraps; null for a table that is no proxy.
TablePtr wrappedBy(const mv::Table& t);

// Walks that follow a table's iteration methods when its behaviour has them (proxies), and the
// table's own entries otherwise. Through a proxy, keys come from the wrapped record and values are
// read through the proxy, so its read rule applies. pairs() visits the keys present at its start.
bool next(const mv::Table& t, const Value& key, Value& nextKey, Value& nextValue);
std::size_t len(const mv::Table& t);
void pairs(const mv::Table& t, const std::function<void(const Value& key, const Value& value)>& f);
// Positions 1 to the length taken at the start, with the value read under each.
void indexPairs(const mv::Table& t, const std::function<void(std::size_t index, const Value& value)>& f);

// The module's value: the debug choice (warnings on writes, printed through the engine) is made once,
// when it loads. Its proxies are used within the engine's life, as every module object is.
class TableProxyModule final : public mv::Object {
public:
    TableProxyModule(platform::Engine& engine, bool debug);
    std::string_view typeName() const override { return "MVTableProxy"; }
    TablePtr newIterable(const TablePtr& t) const { return proxy::newIterable(t); }
    TablePtr newReadOnly(const TablePtr& t) const { return proxy::newReadOnly(t, warn_); }
    void readOnlyNewIndex(const Value& key) const { proxy::readOnlyNewIndex(key, warn_); }
    bool debug() const { return warn_ != nullptr; }

private:
    WarningSink warn_;
};

}  // namespace mvlibrary::proxy
