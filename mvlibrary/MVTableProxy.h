#pragma once
// Proxies of records: iterable wrappers over a record they do not copy, and read-only views whose
// nested records read as read-only views too. A proxy is itself an mv::Table holding its four
// iteration methods (`next`, `pairs`, `len`, `indexPairs`); its behaviour says where its entries live.

#include "platform/Value.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class Engine;
}

namespace mvlib::proxy {

using mv::TablePtr;
using mv::Value;

// The behaviour of every proxy: it knows the wrapped record. On its own it has no read or write
// rule (a plain proxy reads nothing and keeps what is written to it); callers derive their rules.
class ProxyBehaviour : public mv::TableBehaviour {
public:
    explicit ProxyBehaviour(TablePtr wrapped) : wrapped_(std::move(wrapped)) {}
    const TablePtr& wrapped() const { return wrapped_; }

private:
    TablePtr wrapped_;
};

// Reads answer the wrapped record's values, a nested record as a new read-only proxy at each read;
// writes are ignored, with a printed warning when `warnOnWrite` is set.
class ReadOnlyBehaviour final : public ProxyBehaviour {
public:
    ReadOnlyBehaviour(TablePtr wrapped, bool warnOnWrite) : ProxyBehaviour(std::move(wrapped)), warn_(warnOnWrite) {}
    Value missing(const mv::Table& self, const Value& key) const override;
    bool write(mv::Table& self, const Value& key, const Value& value) override;

private:
    bool warn_;
};

// An iterable proxy of `t`; `behaviour` (over the same record) adds the caller's own rules.
TablePtr newIterable(const TablePtr& t, std::shared_ptr<ProxyBehaviour> behaviour = nullptr);
// A read-only proxy of `t`.
TablePtr newReadOnly(const TablePtr& t, bool warnOnWrite);
// The write rule of read-only proxies: ignores the write; prints the warning when `warn` is set.
void readOnlyNewIndex(const Value& key, bool warn);
// The warning's text for a key.
std::string readOnlyWarning(const Value& key);

// The record a proxy wraps; null for a table that is no proxy.
TablePtr wrappedBy(const mv::Table& t);

// Iteration that follows a proxy's methods when the table is one, and the table's own entries
// otherwise. Through a proxy, keys come from the wrapped record and values are read through the
// proxy, so its read rule applies.
bool next(const mv::Table& t, const Value& key, Value& nextKey, Value& nextValue);
std::size_t len(const mv::Table& t);
void pairs(const mv::Table& t, const std::function<void(const Value& key, const Value& value)>& f);
// Positions 1 to the length taken at the start, with the value read under each.
void indexPairs(const mv::Table& t, const std::function<void(std::size_t index, const Value& value)>& f);

// The module's value: the debug choice (warnings on writes) is made once, when it loads.
class TableProxyModule final : public mv::Object {
public:
    explicit TableProxyModule(bool debug) : debug_(debug) {}
    std::string_view typeName() const override { return "MVTableProxy"; }
    TablePtr newIterable(const TablePtr& t) const { return proxy::newIterable(t); }
    TablePtr newReadOnly(const TablePtr& t) const { return proxy::newReadOnly(t, debug_); }
    void readOnlyNewIndex(const Value& key) const { proxy::readOnlyNewIndex(key, debug_); }
    bool debug() const { return debug_; }

private:
    bool debug_;
};

}  // namespace mvlib::proxy
