/*
 * Checks tables whose entries may be thunks, functions that are evaluated at the first read and
 * replaced by their result. Reads, walks and the tracked length go through the table's own
 * methods, and evaluating a thunk can change both its entry and the length. Counted supplies
 * thunks that record how often they ran, which shows that each is evaluated at most once. The last
 * tests turn to the general helpers, which must treat plain tables, lazy tables and read-only
 * views alike and copy them into plain tables.
 */
#include "mvlibrary/core/MVLazyTable.h"

#include "mvlibrary/core/MVNonStandardTableUtil.h"
#include "mvlibrary/core/MVTableProxy.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace lazy = mvlibrary::lazy;
namespace nonstandard = mvlibrary::nonstandard;
using mv::Value;

namespace {

// A thunk that counts its evaluations and answers `result`.
struct Counted {
    int calls = 0;
    // The function captures this to count, so the Counted must outlive every read that may still
    // evaluate the thunk.
    Value thunk(Value result) {
        return lazy::thunk(Value([this, result](mv::Args) -> Value {
            ++calls;
            return result;
        }));
    }
};

std::vector<std::string> walk(const mv::TablePtr& t) {
    std::vector<std::string> seen;
    Value k, v;
    // k starts as nil, which asks for the first entry. It is then both the key to continue from
    // and the place for the next one.
    while (lazy::next(*t, k, k, v))
        seen.push_back(k.toString() + "=" + v.toString());
    return seen;
}

TEST(LazyTable, AThunkIsForcedOnceAtItsFirstReadAndStoredInItsPlace) {
    Counted f;
    auto t = lazy::newTable();
    t->set(1, 1);
    t->set(2, f.thunk(20));
    t->set(3, 3);
    EXPECT_EQ(lazy::len(*t), 3u);
    EXPECT_EQ(f.calls, 0) << "storing does not evaluate";
    EXPECT_EQ(t->get(2), Value(20));
    EXPECT_EQ(t->get(2), Value(20));
    EXPECT_EQ(f.calls, 1);
    // A raw read bypasses the lazy lookup and finds nothing, so the entries have to be reached
    // through get or the table's methods.
    EXPECT_EQ(t->rawget(2), Value()) << "no visible fields of its own";
}

TEST(LazyTable, AThunkAnsweringAThunkIsEvaluatedThroughAndTheFinalValueKept) {
    Counted inner, outer;
    auto t = lazy::newTable();
    // The outer thunk answers the inner one, and one read goes through both. The second read below
    // finds the final text, so the total stays at 2 evaluations.
    t->set("facet", outer.thunk(inner.thunk("parsed")));
    EXPECT_EQ(t->get("facet"), Value("parsed"));
    t->get("facet");
    EXPECT_EQ(inner.calls + outer.calls, 2);
}

TEST(LazyTable, TheTrackedLengthKeepsHolesAndShrinksOnlyFromTheTop) {
    struct Case {
        const char* name;
        std::vector<int> removed;
        std::size_t len;
        std::vector<double> indexPairs;
    } cases[] = {
        {"remove the last", {3}, 2, {1, 2}},
        {"remove a middle one", {2}, 3, {1}},
        {"remove the middle, then the last", {2, 3}, 1, {1}},
        {"remove everything from the top", {3, 2, 1}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = lazy::newTable();
        for (int i = 1; i <= 3; ++i)
            t->set(i, i);
        for (int i : c.removed)
            t->set(i, Value());
        EXPECT_EQ(lazy::len(*t), c.len);
        std::vector<double> seen;
        lazy::indexPairs(*t, [&](std::size_t, const Value& v) { seen.push_back(v.number()); });
        EXPECT_EQ(seen, c.indexPairs);
    }
    auto sparse = lazy::newTable();
    sparse->set(5, "five");
    EXPECT_EQ(lazy::len(*sparse), 5u) << "a write above the length raises it";
}

TEST(LazyTable, AThunkAnsweringNothingRemovesItsKeyAndShrinksTheLength) {
    Counted f;
    auto t = lazy::newTable();
    t->set(1, "a");
    // Storing nil does not raise the length; it leaves a hole that the shrinking below has to
    // skip.
    t->set(2, Value());
    t->set(3, f.thunk(Value()));
    // The thunk counts as an entry until it is evaluated, since nobody knows yet that it will
    // answer nil.
    EXPECT_EQ(lazy::len(*t), 3u);
    EXPECT_TRUE(t->get(3).isNil());
    EXPECT_EQ(lazy::len(*t), 1u) << "down to the highest index below that holds something";
    t->get(3);
    EXPECT_EQ(f.calls, 1) << "removed, not evaluated again";
}

TEST(LazyTable, PlainValuesPassThroughThunkAndTheMethodNamesAreReserved) {
    EXPECT_EQ(lazy::thunk(5), Value(5));
    auto t = lazy::newTable();
    t->set("x", lazy::thunk(5));
    EXPECT_EQ(t->get("x"), Value(5));
    for (const char* name : {"next", "pairs", "len", "indexPairs"}) {
        const Value method = t->get(name);
        // The write to a method name has no effect: the following read still gives the method and
        // not "stored".
        t->set(name, "stored");
        EXPECT_EQ(t->get(name), method) << name;
        EXPECT_TRUE(method.isFunction()) << name;
    }
}

TEST(LazyTable, PairsVisitsValueKeysThenThunkKeysOnceEachAndNotKeysAddedMeanwhile) {
    Counted f;
    auto t = lazy::newTable();
    t->set("late", f.thunk("forced"));
    t->set("early", "plain");
    std::vector<std::string> seen;
    // The plain key comes first although it was stored second. The callback adds a key during the
    // walk, and that key must not be visited.
    lazy::pairs(*t, [&](const Value& k, const Value& v) {
        seen.push_back(k.string() + "=" + v.string());
        t->set("added", 1);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"early=plain", "late=forced"}));
    EXPECT_EQ(f.calls, 1);
}

TEST(LazyTable, NextVisitsEveryKeyOnceWhileForcingMovesThunksAndThunksReadEachOther) {
    // Running sums as thunks that read the entry before them, as a probability table does.
    auto t = lazy::newTable();
    t->set(1, 1);
    for (int i = 2; i <= 4; ++i) {
        // Each thunk reads the entry before it, so evaluating one can evaluate others in the
        // middle of the walk: 1, 1 + 2 = 3, 3 + 3 = 6, 6 + 4 = 10. No key may be skipped or
        // repeated because of that.
        t->set(i, lazy::thunk(Value([t, i](mv::Args) -> Value { return t->get(i - 1).number() + i; })));
    }
    t->set("name", "row");
    auto seen = walk(t);
    // The order of the walk is not part of what is checked, so the entries are sorted first.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"1=1", "2=3", "3=6", "4=10", "name=row"}));
}

TEST(LazyTable, ThroughTheMethodValuesLikeAReadOnlyView) {
    auto t = lazy::newTable();
    t->set(1, "a");
    t->set(2, lazy::thunk(Value([](mv::Args) -> Value { return "b"; })));
    const Value self(t);
    const Value stepper = t->get("indexPairs")(self);
    std::vector<std::string> seen;
    // Each step answers a table with the index at 1 and the value at 2, and anything but a table
    // ends the walk.
    for (Value step = stepper(); step.isTable(); step = stepper())
        seen.push_back(step.table()->get(2).string());
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    const Value first = t->get("next")(self, Value());
    EXPECT_EQ(first.table()->get(1), Value(1));
}

TEST(LazyTable, TheIndexStepperEndsForGoodAtTheFirstHole) {
    auto t = lazy::newTable();
    t->set(1, "a");
    t->set(3, "c");  // the length is 3, position 2 is a hole
    const Value stepper = t->get("indexPairs")(Value(t));
    EXPECT_EQ(stepper().table()->get(2), Value("a"));
    EXPECT_TRUE(stepper().isNil());
    t->set(2, "b");  // filled after the walk ended: it stays ended
    EXPECT_TRUE(stepper().isNil());
}

TEST(LazyTable, TheLibrarysOwnWalksFollowItAsTheyFollowReadOnlyViews) {
    auto t = lazy::newTable();
    t->set(1, "a");
    t->set(3, lazy::thunk(Value([](mv::Args) -> Value { return "c"; })));
    // The length includes the hole at 2, while the walk below skips it and evaluates the thunk at
    // 3.
    EXPECT_EQ(mvlibrary::proxy::len(*t), 3u);
    std::vector<std::string> seen;
    mvlibrary::proxy::pairs(
        *t, [&](const Value& k, const Value& v) { seen.push_back(k.toString() + "=" + v.toString()); });
    EXPECT_EQ(seen, (std::vector<std::string>{"1=a", "3=c"}));
}

TEST(NonStandardTableUtil, LengthAndIterationFollowTheTablesOwnMethodsWhenItHasThem) {
    auto plain = mv::list({1, 2, 3});
    auto lazyList = lazy::newTable();
    lazyList->set(1, 1);
    lazyList->set(3, 3);
    auto view = mvlibrary::proxy::newReadOnly(mv::list({"x", "y"}));
    EXPECT_EQ(nonstandard::generalLen(Value(plain)), 3u);
    EXPECT_EQ(nonstandard::generalLen(Value(lazyList)), 3u) << "the tracked length, hole included";
    EXPECT_EQ(nonstandard::generalLen(Value(view)), 2u);
    // A value that is not a table has length 0 and raises no error.
    EXPECT_EQ(nonstandard::generalLen(Value(5)), 0u);

    std::vector<std::string> keys;
    nonstandard::generalPairs(Value(view),
                              [&](const Value& k, const Value& v) { keys.push_back(v.string()); });
    EXPECT_EQ(keys, (std::vector<std::string>{"x", "y"})) << "the view's entries, not its method fields";

    std::size_t visited = 0;
    // The tracked length is 3, but position 2 is empty, so only the first entry is visited.
    nonstandard::generalIndexPairs(Value(lazyList), [&](std::size_t, const Value&) { ++visited; });
    EXPECT_EQ(visited, 1u) << "stops at the hole";

    Value k, v;
    ASSERT_TRUE(nonstandard::generalNext(Value(lazyList), Value(), k, v));
    EXPECT_EQ(v, Value(1));
}

// The copy must share nothing with its source that would stop a write or delay an evaluation, at
// any depth.
TEST(NonStandardTableUtil, ACopyIsPlainAndWritableWithThunksForcedAtEveryLevel) {
    Counted f;
    auto inner = lazy::newTable();
    inner->set("speed", f.thunk(4));
    auto item = lazy::newTable();
    item->set("upgradable", inner);
    item->set("stats",
              mvlibrary::proxy::newReadOnly(mv::record({{"hp", 10}, {"deep", mv::record({{"x", 1}})}})));
    item->set("name", "kVehicleRed");

    const Value copy = nonstandard::generalCopy(Value(item));
    ASSERT_TRUE(copy.isTable());
    const mv::TablePtr c = copy.table();
    EXPECT_FALSE(lazy::isLazy(*c));
    // A raw read finds the value, which a lazy table would not give, so the nested table became a
    // plain one too.
    EXPECT_EQ(c->table("upgradable")->rawget("speed"), Value(4)) << "forced and held plainly";
    EXPECT_EQ(f.calls, 1) << "the lazy table's thunk was forced in it too";
    EXPECT_EQ(inner->get("speed"), Value(4));
    EXPECT_EQ(f.calls, 1);
    EXPECT_EQ(c->table("stats")->table("deep")->get("x"), Value(1));
    // The source is a read-only view, so a successful write shows that the copy does not carry the
    // view's protection along.
    c->table("stats")->set("hp", 11);
    EXPECT_EQ(c->table("stats")->get("hp"), Value(11)) << "a read-only view is copied into a writable record";
    EXPECT_EQ(c->string("name"), "kVehicleRed");
    EXPECT_FALSE(c->has("pairs")) << "no method fields come along";
}

TEST(NonStandardTableUtil, ACycleIsCopiedAsACycle) {
    auto a = mv::table();
    a->set("self", a);
    const Value copy = nonstandard::generalTableCopy(Value(a));
    EXPECT_NE(copy, Value(a));
    // The inner reference has to lead to the copy and not back to the source. This also shows that
    // copying a table that contains itself comes to an end.
    EXPECT_EQ(copy.table()->get("self"), copy);
    a->set("self", Value());  // cycles of tables are never freed: break them
    copy.table()->set("self", Value());
}

}  // namespace
