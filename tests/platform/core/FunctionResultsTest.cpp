// Function values that answer no result, one, or several.
#include "platform/core/Value.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using mv::Results;
using mv::Value;

TEST(FunctionResults, EachKindOfFunctionAnswersItsOwnCount) {
    const Value none = [](mv::Args) {};
    const Value one = [](mv::Args) -> Value { return Value(); };
    const Value several = [](mv::Args a) { return Results(a.begin(), a.end()); };
    const Value args[] = {1, Value(), "x"};

    EXPECT_TRUE(none.callAll(args).empty());
    EXPECT_EQ(one.callAll(args), (Results{Value()}));  // one nil result is still a result
    EXPECT_EQ(several.callAll(args), (Results{1, Value(), "x"}));
    EXPECT_TRUE(several.callAll({}).empty());
    // A caller of one result gets the first, or nil when there is none.
    EXPECT_EQ(several(7, 8), Value(7));
    EXPECT_TRUE(several().isNil());
    EXPECT_TRUE(none(1).isNil());
    EXPECT_THROW(Value(3).callAll({}), mv::Error);
}

TEST(FunctionResults, BothFormsOfACallShareTheCallablesState) {
    int calls = 0;
    const Value counter = [n = 0, &calls](mv::Args) mutable {
        ++calls;
        return Results{++n};
    };
    EXPECT_EQ(counter(), Value(1));
    EXPECT_EQ(counter.callAll({}), (Results{2}));
    EXPECT_EQ(counter(), Value(3));
    EXPECT_EQ(calls, 3);

    std::vector<int> seen;
    const Value recorder = [n = 0, &seen](mv::Args) mutable { seen.push_back(++n); };
    recorder();
    recorder.callAll({});
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

}  // namespace
