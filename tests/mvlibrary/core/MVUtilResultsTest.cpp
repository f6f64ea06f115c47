// The utilities that pass every result through, the text splitter among the globals, and the seed
// that a chosen start-up seed overrides.
#include "mvlibrary/core/MVUtil.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/time/Clock.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace u = mvlibrary::util;
using mv::Results;
using mv::TablePtr;
using mv::Value;

namespace {

Value global(platform::Engine& engine, const std::string& name) {
    return engine.globals().get(name);
}

Results callAll(const Value& f, std::vector<Value> args) {
    return f.callAll(mv::Args(args.data(), args.size()));
}

// Answers 1, nil, "three".
Value threeResults() {
    return Value([](mv::Args) { return Results{1, Value(), "three"}; });
}

TEST(Results, IdentityAnswersEveryArgumentNilsIncluded) {
    platform::Engine engine;
    engine.require("mvlibrary.MVUtil");
    const Value identity = global(engine, "kfIdentity");
    EXPECT_EQ(callAll(identity, {1, Value(), 3}), (Results{1, Value(), 3}));
    EXPECT_EQ(callAll(identity, {Value(), Value()}), (Results{Value(), Value()}));
    EXPECT_TRUE(callAll(identity, {}).empty());
    EXPECT_EQ(identity(7, 8), Value(7));  // a caller of one result gets the first
    EXPECT_TRUE(callAll(global(engine, "kfEmpty"), {1, 2}).empty());
}

TEST(Results, SafeCallPassesEveryResultAndNoneAfterAnError) {
    platform::Engine engine;
    engine.require("mvlibrary.MVUtil");
    int errors = 0;
    engine.runtime().addEventListener("unhandledError", Value([&](mv::Args) { ++errors; }));
    const Value safe = global(engine, "safeCall");

    EXPECT_EQ(callAll(safe, {threeResults()}), (Results{1, Value(), "three"}));
    // The arguments after the function reach it, results through the identity come back whole.
    EXPECT_EQ(callAll(safe, {global(engine, "kfIdentity"), Value(), 2, Value()}),
              (Results{Value(), 2, Value()}));
    const Value thrower = [](mv::Args) -> Results { throw mv::Error("bad"); };
    EXPECT_TRUE(callAll(safe, {thrower, 1}).empty());
    EXPECT_EQ(errors, 1);

    // The C++ form of a function value answers the same.
    const Value identity = global(engine, "kfIdentity");
    const Value args[] = {5, 6};
    EXPECT_EQ(u::safeCall(engine, identity, mv::Args(args)), (Results{5, 6}));
    EXPECT_TRUE(u::safeCall(engine, thrower, mv::Args()).empty());
    EXPECT_EQ(errors, 2);
}

TEST(Results, BoundFunctionsAnswerEveryResult) {
    platform::Engine engine;
    engine.require("mvlibrary.MVUtil");
    EXPECT_EQ(callAll(u::bind(threeResults(), {}), {}), (Results{1, Value(), "three"}));
    // Bound 1 and nil, called with 3: the identity hands all three back in place.
    const Value bound = u::bind(global(engine, "kfIdentity"), {1, Value()});
    EXPECT_EQ(callAll(bound, {3}), (Results{1, Value(), 3}));
    EXPECT_EQ(callAll(bound, {}), (Results{1, Value()}));
    // Through the global, and bound twice over.
    const Value viaGlobal = global(engine, "bind")(global(engine, "kfIdentity"), "a");
    EXPECT_EQ(callAll(viaGlobal, {Value(), "c"}), (Results{"a", Value(), "c"}));
    EXPECT_EQ(callAll(u::bind(viaGlobal, {"b"}), {"c"}), (Results{"a", "b", "c"}));
    // Around a function of one result, exactly that one.
    const Value one = [](mv::Args) -> Value { return Value(); };
    EXPECT_EQ(callAll(u::bind(one, {}), {}), (Results{Value()}));
}

TEST(StringSplit, IsAmongTheTextFunctionsAndTheGlobals) {
    platform::Engine engine;
    engine.require("mvlibrary.MVUtil");
    const TablePtr strings = engine.globals().table("string");
    ASSERT_TRUE(strings);
    const Value split = strings->get("split");
    ASSERT_TRUE(split.isFunction());
    EXPECT_EQ(split, global(engine, "stringSplit"));

    struct Case {
        const char* text;
        const char* pattern;
        std::vector<Value> segments;
    };
    const Case cases[] = {
        {"a.b.c", "%.", {"a", "b", "c"}},
        {".a..b.", "%.", {"a", "", "b"}},  // no empty first or last segment, inner ones kept
        {"one, two,three", ",%s*", {"one", "two", "three"}},
        {"whole", ",", {"whole"}},
        {"", ",", {}},
    };
    for (const Case& c : cases) {
        const Value result = split(c.text, c.pattern);
        ASSERT_TRUE(result.isTable()) << c.text;
        EXPECT_EQ(result.table()->items(), c.segments) << c.text << " by " << c.pattern;
    }
    EXPECT_THROW(split(Value(), ","), mv::Error);
    EXPECT_THROW(split("a,b"), mv::Error);
}

TEST(StringSplit, KeepsWhatTheTextLibraryAndTheLoaderHold) {
    platform::Engine engine;
    const Value upper = [](mv::Args) -> Value { return "upper"; };
    const Value loaderSplit = [](mv::Args) -> Value { return "loader's"; };
    engine.globals().set("string", mv::record({{"upper", upper}}));
    engine.globals().set("stringSplit", loaderSplit);
    engine.require("mvlibrary.MVUtil");
    const TablePtr strings = engine.globals().table("string");
    EXPECT_EQ(strings->get("upper"), upper);
    EXPECT_EQ(strings->get("split"), loaderSplit);
}

// The first draw after the library's seeding.
double firstDraw(std::uint64_t seed, bool chosen, double wallClock) {
    platform::EngineOptions options;
    options.seed = seed;
    options.seedChosen = chosen;
    platform::Engine engine(options);
    engine.wallClock().pin(wallClock);
    engine.require("mvlibrary.MVUtil");
    return engine.random().next();
}

TEST(Random, AChosenSeedWinsOverTheClock) {
    // The same chosen seed draws the same at any time; another seed draws otherwise.
    EXPECT_EQ(firstDraw(42, true, 1234567.891), firstDraw(42, true, 7654321.123));
    EXPECT_NE(firstDraw(42, true, 1234567.891), firstDraw(43, true, 1234567.891));
    // Five draws are discarded after the chosen seed as after the clock's.
    platform::Random expected(42);
    for (int i = 0; i < 5; ++i)
        expected.next();
    EXPECT_EQ(firstDraw(42, true, 1), expected.next());
    // Without a chosen seed the clock seeds, whatever the engine's default seed.
    EXPECT_EQ(firstDraw(42, false, 1234567.891), firstDraw(7, false, 1234567.891));
    EXPECT_NE(firstDraw(42, false, 1234567.891), firstDraw(42, false, 7654321.123));
}

}  // namespace
