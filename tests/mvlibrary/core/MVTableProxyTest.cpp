/*
 * Exercises proxy tables that stand in front of another record. Read-only views pass reads
 * through, drop writes and wrap nested records at each read, so a write cannot reach an inner
 * record through its parent. Iterable proxies walk the wrapped record, while reads follow a rule
 * that the caller supplies. Walks and lengths are reached through free functions or through
 * methods that a proxy hands out as values, and the free functions also serve plain tables and
 * tables with a behaviour of their own.
 */
#include "mvlibrary/core/MVTableProxy.h"

#include "platform/app/Engine.h"
#include "support/Printed.h"

#include <gtest/gtest.h>

namespace p = mvlibrary::proxy;
using mv::TablePtr;
using mv::Value;

namespace {
// Collects the entries in the order of the walk, so that tests can compare them by position.
std::vector<std::pair<Value, Value>> walk(const TablePtr& proxy) {
    std::vector<std::pair<Value, Value>> out;
    p::pairs(*proxy, [&](const Value& k, const Value& v) { out.emplace_back(k, v); });
    return out;
}
}  // namespace

TEST(ReadOnlyProxy, ReadsTheRecordAndIgnoresWrites) {
    auto source = mv::record({{"a", 1}, {"s", "x"}});
    auto ro = p::newReadOnly(source);
    EXPECT_EQ(ro->get("a"), Value(1));
    ro->set("a", 2);
    ro->set("new", 3);
    EXPECT_EQ(source->get("a"), Value(1));
    EXPECT_TRUE(source->get("new").isNil());
    // Reading through the view again shows that the write was not kept in the proxy either, where
    // it would hide the value of the source.
    EXPECT_EQ(ro->get("a"), Value(1));
    EXPECT_TRUE(ro->get("new").isNil());
    // Changes through other references show at once.
    source->set("a", 5);
    EXPECT_EQ(ro->get("a"), Value(5));
    EXPECT_EQ(p::wrappedBy(*ro), source);
    EXPECT_EQ(p::wrappedBy(*source), nullptr);
}

TEST(ReadOnlyProxy, NestedRecordsAreNewReadOnlyProxiesAtEachRead) {
    auto inner = mv::record({{"x", 1}});
    auto ro = p::newReadOnly(mv::record({{"inner", inner}}));
    Value first = ro->get("inner"), second = ro->get("inner");
    ASSERT_TRUE(first.isTable());
    EXPECT_NE(first.table(), inner);
    // Two reads of one field differ by identity, so nested records have to be compared through
    // wrappedBy.
    EXPECT_FALSE(first == second);
    EXPECT_EQ(p::wrappedBy(*first.table()), inner);
    EXPECT_EQ(p::wrappedBy(*second.table()), inner);
    first.table()->set("x", 9);
    EXPECT_EQ(inner->number("x"), 1);
    EXPECT_EQ(first.table()->number("x"), 1);
}

TEST(ReadOnlyProxy, MethodNamesAnswerTheMethods) {
    // The stored "len" and "pairs" collide with method names on purpose: the methods win, and len
    // counts the two list entries, not the 100.
    auto ro = p::newReadOnly(mv::record({{1, "a"}, {2, "b"}, {"len", 100}, {"pairs", "stored"}}));
    const Value len = ro->get("len");
    ASSERT_TRUE(len.isFunction());
    EXPECT_EQ(len(ro).number(), 2);
    EXPECT_TRUE(ro->get("pairs").isFunction());
    EXPECT_TRUE(ro->get("next").isFunction());
    EXPECT_TRUE(ro->get("indexPairs").isFunction());
}

TEST(ReadOnlyProxy, WarnsOnWritesOnlyInDebugBuilds) {
    EXPECT_EQ(p::readOnlyWarning("k"),
              "WARNING : MVTableProxy : \ttrying to modify a read-only table at key\tk\t.");
    for (bool debug : {true, false}) {
        // Each round gets its own engine, so neither the module nor the printed lines carry over,
        // and configMV is set before the module is required.
        platform::Engine engine;
        const Printed printed = capturePrints(engine);
        engine.globals().set("configMV", mv::record({{"debug", debug}}));
        auto module = engine.require("mvlibrary.MVTableProxy").as<p::TableProxyModule>();
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->debug(), debug);
        auto ro = module->newReadOnly(mv::record({{"n", mv::table()}}));
        ro->set("k", 1);
        ro->table("n")->set(7, 1);  // nested views keep the choice
        // In a debug build each refused write gives one line, the nested view's key 7 after "k";
        // otherwise nothing is printed.
        const std::vector<std::string> expected =
            debug ? std::vector<std::string>{p::readOnlyWarning("k"), p::readOnlyWarning(7)}
                  : std::vector<std::string>{};
        EXPECT_EQ(*printed, expected);
    }
}

TEST(Proxy, IterationReadsThroughTheProxy) {
    auto inner = mv::table();
    auto source = mv::table();
    source->set(1, "a");
    source->set(2, "b");
    source->set("inner", inner);
    auto ro = p::newReadOnly(source);
    auto entries = walk(ro);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (std::pair<Value, Value>{1, "a"}));
    EXPECT_EQ(entries[2].first, Value("inner"));
    ASSERT_TRUE(entries[2].second.isTable());
    // Values met during a walk go through the same read rule as get, so iteration offers no way
    // round the view.
    EXPECT_EQ(p::wrappedBy(*entries[2].second.table()), inner);  // a view, not the record

    // The same walk through the methods as values.
    Value step = ro->get("pairs")(ro);
    std::vector<Value> keys;
    for (Value kv = step(); !kv.isNil(); kv = step())
        keys.push_back(kv.table()->get(1));
    EXPECT_EQ(keys, (std::vector<Value>{1, 2, "inner"}));
    // next is given a key and answers the entry after it, so the last key, "inner", gives nil.
    Value after = ro->get("next")(ro, 2);
    EXPECT_EQ(after.table()->get(1), Value("inner"));
    EXPECT_TRUE(ro->get("next")(ro, "inner").isNil());
}

TEST(Proxy, ListIterationStopsAtTheLengthTakenAtItsStart) {
    auto source = mv::list({"a", "b"});
    auto proxy = p::newIterable(source);
    std::vector<std::size_t> seen;
    p::indexPairs(*proxy, [&](std::size_t i, const Value&) {
        seen.push_back(i);
        // The source grows at each step, so a walk that read the length anew each time would never
        // end. Here it starts at 2, visits 2 entries and leaves 4.
        source->append("more");
    });
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(p::len(*proxy), 4u);

    // The length is fixed when the step function is made: 4 entries count, and the one appended
    // next is a fifth.
    Value step = proxy->get("indexPairs")(proxy);
    source->append("later");  // after the start: not visited
    int n = 0;
    while (!step().isNil())
        ++n;
    EXPECT_EQ(n, 4);
}

TEST(Proxy, IterableProxyHasNoRulesOfItsOwn) {
    auto source = mv::record({{"a", 1}});
    auto proxy = p::newIterable(source);
    EXPECT_TRUE(proxy->get("a").isNil());  // no read rule: callers add theirs
    EXPECT_EQ(walk(proxy).size(), 1u);     // but the walk covers the wrapped record
    // len covers the list part only, and the source has just the key "a".
    EXPECT_EQ(p::len(*proxy), 0u);

    // A caller's own read rule applies to the values of the walk.
    struct Doubling : p::ProxyBehaviour {
        using ProxyBehaviour::ProxyBehaviour;
        // Called for a key the proxy table does not hold itself. The proxy stays empty, so the
        // walk over "a" comes through here and doubles the stored 1 to 2.
        Value missing(const mv::Table&, const Value& key) const override {
            return wrapped()->number(key) * 2;
        }
    };
    auto doubled = p::newIterable(source, std::make_shared<Doubling>(source));
    EXPECT_EQ(walk(doubled)[0].second, Value(2));
}

TEST(Proxy, PlainTablesIterateThemselves) {
    auto plain = mv::list({1, 2, 3});
    EXPECT_EQ(p::len(*plain), 3u);
    EXPECT_EQ(walk(plain).size(), 3u);
}

TEST(Proxy, AnyIterableBehaviourIsWalkedThroughItsMethods) {
    // A table that computes its entries: the keys 1..3 with their squares.
    struct Squares : p::IterableBehaviour {
        Value missing(const mv::Table&, const Value& key) const override {
            // A key that is not a number counts as 0, which lies outside 1 to 3 and so reads as
            // nil.
            const double n = key.numberOr(0);
            return n >= 1 && n <= 3 ? Value(n * n) : Value();
        }
        bool nextKey(const mv::Table&, const Value& key, Value& next) const override {
            // Nil asks for the first key. After 3 the answer is false and next is left as it was.
            const double n = key.isNil() ? 1 : key.number() + 1;
            if (n > 3) return false;
            next = n;
            return true;
        }
        std::vector<Value> keys(const mv::Table&) const override { return {1, 2, 3}; }
        std::size_t len(const mv::Table&) const override { return 3; }
    };
    // The table stores nothing, so its length, keys and values come from the behaviour alone.
    auto squares = mv::table();
    squares->setBehaviour(std::make_shared<Squares>());
    EXPECT_EQ(p::len(*squares), 3u);
    auto entries = walk(squares);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2], (std::pair<Value, Value>{3, 9}));
    Value k, v;
    // The step goes from key 1 to key 2, whose value is then read through missing as 2 x 2 = 4.
    ASSERT_TRUE(p::next(*squares, 1, k, v));
    EXPECT_EQ(v, Value(4));
    EXPECT_FALSE(p::next(*squares, 3, k, v));
    EXPECT_EQ(p::wrappedBy(*squares), nullptr);  // no proxy
}
