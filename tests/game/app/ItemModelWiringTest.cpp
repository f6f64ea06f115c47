// The program's start-up builds the item model as parse(new()) of the two item modules' records.

#include "game/app/EntrySequence.h"
#include "platform/app/Engine.h"

#include <gtest/gtest.h>

namespace {

TEST(ItemModelWiring, TheModelIsWhatParseAnswersForTheNewCatalogue) {
    platform::Engine engine;
    const auto calls = game::programStartupCalls(engine);
    ASSERT_TRUE(calls.buildItemModel);
    const auto catalogue = mv::record({{"kVehicleRed", mv::record({{"type", "vehicle"}})}});
    int made = 0;
    const auto items = mv::record({{"new", [&](mv::Args) {
                                        ++made;
                                        return mv::Value(catalogue);
                                    }}});
    const auto parser =
        mv::record({{"parse", [&](mv::Args a) {
                         return mv::Value(mv::arg(a, 0) == mv::Value(catalogue) ? "model" : "wrong");
                     }}});
    EXPECT_EQ(calls.buildItemModel(items, parser), mv::Value("model"));
    EXPECT_EQ(made, 1);
    // a module without its function builds nothing
    EXPECT_TRUE(calls.buildItemModel(mv::table(), parser).isNil());
    EXPECT_TRUE(calls.buildItemModel(items, mv::Value(5)).isNil());
}

}  // namespace
