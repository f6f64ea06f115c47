/*
 * Pins the coarse steps to which raw scores and play counts are reduced. Scores go through
 * normalize, which rounds up on a ladder multiplied by the scale. Play counts go through
 * normalizePlayCount, which rounds down and takes no notice of the scale. The last test gets its
 * normalizer from an engine, where a global record set beforehand supplies the scale.
 */
#include "mvlibrary/services/MVScoreNormalizer.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using mvlibrary::MVScoreNormalizer;

TEST(ScoreNormalizer, ScoresRoundUpOnTheLadderInUnitsOfTheScale) {
    struct Case {
        double scale, score, expected;
    };
    // With scale 10 a score of 205 is 20.5 units, which rounds up to step 25 and gives 250. Zero
    // still gives one whole unit, and 5000 is held at the top step of 1000 units.
    const std::vector<Case> cases = {
        {1, 0, 1},       {1, 1, 1},       {1, 20, 20}, {1, 21, 25},    {1, 101, 120},      {1, 201, 300},
        {1, 1000, 1000}, {1, 5000, 1000}, {10, 0, 10}, {10, 205, 250}, {10, 99999, 10000},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(MVScoreNormalizer(c.scale).normalize(c.score), c.expected)
            << c.scale << " " << c.score;
}

TEST(ScoreNormalizer, PlayCountsRoundDownAndReadAsTextsWithAPlusFromTwenty) {
    struct Case {
        double count;
        mv::Value expected;
    };
    // Under 20 the answer is a number without its fraction; from 20 on it is a text, so 49 falls
    // to "45+" and 99 to "50+".
    const std::vector<Case> cases = {
        {0, mv::Value(0)},      {0.5, mv::Value(0)},      {1, mv::Value(1)},        {19, mv::Value(19)},
        {19.5, mv::Value(19)},  {20, mv::Value("20+")},   {24, mv::Value("20+")},   {49, mv::Value("45+")},
        {99, mv::Value("50+")}, {100, mv::Value("100+")}, {250, mv::Value("100+")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MVScoreNormalizer().normalizePlayCount(c.count), c.expected) << c.count;
}

TEST(ScoreNormalizer, TheScaleComesFromTheGlobalRecordOrIsOne) {
    for (const bool configured : {false, true}) {
        testing_support::TempDir documents;
        platform::Engine engine(platform::EngineOptions{.documentsDir = documents.path()});
        engine.globals().set("configMV", mv::record({{"libPath", "mvlibrary."}}));
        if (configured) engine.globals().set("configMVScore", mv::record({{"scale", 100}}));
        mvlibrary::MVRequire::of(engine);
        const auto normalizer = MVScoreNormalizer::of(engine);
        ASSERT_NE(normalizer, nullptr);
        // At scale 100 the score is 20.5 units and becomes 25 units, or 2500; at scale 1 it lies
        // past the top step and is held at 1000.
        EXPECT_DOUBLE_EQ(normalizer->normalize(2050), configured ? 2500 : 1000);
        // Play counts are never scaled.
        EXPECT_EQ(normalizer->normalizePlayCount(30), mv::Value("30+"));
    }
}

}  // namespace
