/*
 * Checks the proxies of mvlib::proxy over small in-memory records: read-only views that drop
 * writes, iterable proxies that leave reads to the caller, and the walking and length functions,
 * which also accept plain tables. The tests keep hold of the source record where they must tell a
 * change in the view from a change underneath it. Iteration is tried both through the free
 * functions and through the same operations fetched as values with get. The warning test alone
 * loads the module through an engine, because its output depends on the configMV global.
 */
#include "mvlibrary/MVTableProxy.h"

#include "platform/Engine.h"

#include <gtest/gtest.h>

namespace p = mvlib::proxy;
using mv::TablePtr;
using mv::Value;

namespace {
// Collects the pairs in the order visited, with the values as the proxy answers them, so a test
// can index the result.
std::vector<std::pair<Value, Value>> walk(const TablePtr& proxy) {
    std::vector<std::pair<Value, Value>> out;
    p::pairs(*proxy, [&](const Value& k, const Value& v) { out.emplace_back(k, v); });
    return out;
}
}  // namespace

TEST(ReadOnlyProxy, ReadsTheRecordAndIgnoresWrites) {
    auto source = mv::record({{"a", 1}, {"s", "x"}});
    auto ro = p::newReadOnly(source, false);
    EXPECT_EQ(ro->get("a"), Value(1));
    ro->set("a", 2);
    ro->set("new", 3);
    // Both sides are read back: the source shows that the write did not pass through, and the
    // proxy shows that it kept no value of its own that would hide the source.
    EXPECT_EQ(source->get("a"), Value(1));
    EXPECT_TRUE(source->get("new").isNil());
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
    auto ro = p::newReadOnly(mv::record({{"inner", inner}}), false);
    Value first = ro->get("inner"), second = ro->get("inner");
    ASSERT_TRUE(first.isTable());
    EXPECT_NE(first.table(), inner);
    // Two reads of one key give two distinct proxies, so equality cannot recognise a nested
    // record; comparing what wrappedBy returns can.
    EXPECT_FALSE(first == second);
    EXPECT_EQ(p::wrappedBy(*first.table()), inner);
    EXPECT_EQ(p::wrappedBy(*second.table()), inner);
    first.table()->set("x", 9);
    EXPECT_EQ(inner->number("x"), 1);
    EXPECT_EQ(first.table()->number("x"), 1);
}

TEST(ReadOnlyProxy, MethodNamesAnswerTheMethods) {
    // The record stores its own "len" and "pairs", and the methods take precedence: the stored 100
    // stays hidden, and len(ro) gives 2 for the entries at 1 and 2.
    auto ro = p::newReadOnly(mv::record({{1, "a"}, {2, "b"}, {"len", 100}, {"pairs", "stored"}}), false);
    const Value len = ro->get("len");
    ASSERT_TRUE(len.isFunction());
    EXPECT_EQ(len(ro).number(), 2);
    EXPECT_TRUE(ro->get("pairs").isFunction());
    EXPECT_TRUE(ro->get("next").isFunction());
    EXPECT_TRUE(ro->get("indexPairs").isFunction());
}

TEST(ReadOnlyProxy, WarnsOnWritesOnlyInDebugBuilds) {
    EXPECT_EQ(p::readOnlyWarning("k"), "WARNING : MVTableProxy : \ttrying to modify a read-only table at key\tk\t.");
    struct Case {
        bool debug;
        std::string printed;
    };
    for (const Case& c : {Case{true, p::readOnlyWarning("k") + "\n"}, Case{false, ""}}) {
        platform::Engine engine;
        // The flag is set before the module is required, and each case has its own engine, so one
        // case's setting cannot reach the other.
        engine.globals().set("configMV", mv::record({{"debug", c.debug}}));
        auto module = engine.require("mvlibrary.MVTableProxy").as<p::TableProxyModule>();
        ASSERT_NE(module, nullptr);
        auto ro = module->newReadOnly(mv::record({{"n", mv::table()}}));
        // Capturing starts after the module is loaded and the proxy made, so only the output of
        // the write is compared. The exact match also rejects a warning printed twice.
        testing::internal::CaptureStdout();
        ro->set("k", 1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, c.printed);
        // Nested views keep the choice.
        testing::internal::CaptureStdout();
        ro->table("n")->set("k", 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    }
}

TEST(Proxy, IterationReadsThroughTheProxy) {
    auto inner = mv::table();
    auto source = mv::table();
    source->set(1, "a");
    source->set(2, "b");
    source->set("inner", inner);
    auto ro = p::newReadOnly(source, false);
    auto entries = walk(ro);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (std::pair<Value, Value>{1, "a"}));
    EXPECT_EQ(entries[2].first, Value("inner"));
    ASSERT_TRUE(entries[2].second.isTable());
    EXPECT_EQ(p::wrappedBy(*entries[2].second.table()), inner);  // a view, not the record

    // The same walk through the methods as values.
    Value step = ro->get("pairs")(ro);
    std::vector<Value> keys;
    // Each step answers a table with the key at 1, and nil ends the walk.
    for (Value kv = step(); !kv.isNil(); kv = step()) keys.push_back(kv.table()->get(1));
    EXPECT_EQ(keys, (std::vector<Value>{1, 2, "inner"}));
    Value after = ro->get("next")(ro, 2);
    EXPECT_EQ(after.table()->get(1), Value("inner"));
    EXPECT_TRUE(ro->get("next")(ro, "inner").isNil());
}

TEST(Proxy, ListIterationStopsAtTheLengthTakenAtItsStart) {
    auto source = mv::list({"a", "b"});
    auto proxy = p::newIterable(source);
    std::vector<std::size_t> seen;
    // The callback appends on each visit. The length was 2 at the start, so two visits happen and
    // the source ends with 4 entries; a length read afresh each time would never be reached.
    p::indexPairs(*proxy, [&](std::size_t i, const Value&) {
        seen.push_back(i);
        source->append("more");
    });
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(p::len(*proxy), 4u);

    // The step function fixes its length at 4 here, so the append that follows makes a fifth entry
    // which the count leaves out.
    Value step = proxy->get("indexPairs")(proxy);
    source->append("later");  // after the start: not visited
    int n = 0;
    while (!step().isNil()) ++n;
    EXPECT_EQ(n, 4);
}

TEST(Proxy, IterableProxyHasNoRulesOfItsOwn) {
    auto source = mv::record({{"a", 1}});
    auto proxy = p::newIterable(source);
    EXPECT_TRUE(proxy->get("a").isNil());  // no read rule: callers add theirs
    EXPECT_EQ(walk(proxy).size(), 1u);     // but the walk covers the wrapped record
    EXPECT_EQ(p::len(*proxy), 0u);

    // A caller's own read rule applies to the values of the walk.
    struct Doubling : p::ProxyBehaviour {
        using ProxyBehaviour::ProxyBehaviour;
        // The walk takes its keys from the wrapped record but its values from this rule: "a" holds
        // 1 there and comes out as 2.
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
