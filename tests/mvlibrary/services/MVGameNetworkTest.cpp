/*
 * Checks achievements, leaderboards and high-score lists, from the call in the game through the
 * saved settings to the fake network service. The desktop keeps its records locally and the iPhone
 * also sends them, so each path has its own rig. A score added to the high-score manager is
 * listed, saved and then posted through the network object of the same engine. Answers from the
 * service arrive on later frames, which is why the tests run some before they look at the outcome
 * of an unlock.
 */
#include "mvlibrary/services/MVGameNetwork.h"

#include "mvlibrary/services/MVHighScoresManager.h"
#include "mvlibrary/services/ServicesRig.h"
#include "mvlibrary/store/MVSettingsFile.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::MVGameNetwork;
using mvlibrary::MVHighScoresManager;

namespace {

// The outer names are the ones the game uses, and gamecenterID is what the service receives:
// "classic" is posted as "gc.classic".
mv::TablePtr networkConfig() {
    return mv::record({
        {"achievements", mv::record({{"first", mv::record({{"gamecenterID", "gc.first"}})}})},
        {"leaderboards", mv::record({{"classic", mv::record({{"gamecenterID", "gc.classic"}})}})},
    });
}

// The configuration module is defined in the constructor, ahead of the first call to network,
// which loads it.
struct NetworkRig : testing_support::ServicesRig {
    NetworkRig() : ServicesRig({}, false) {
        engine.modules().define("MVConfig.MVGameNetworkConfig",
                                [](platform::Engine&) { return mv::Value(networkConfig()); });
    }
    std::shared_ptr<MVGameNetwork> network() { return MVGameNetwork::of(engine); }
};

// An engine that believes it runs on an iPhone.
struct IphoneRig {
    // The member order counts: the engine is initialised with the paths of both directories and
    // the capture with the engine, so each must be declared after what it uses.
    testing_support::TempDir documents, resources;
    platform::Engine engine{platform::EngineOptions{.documentsDir = documents.path(),
                                                    .resourceDir = resources.path(),
                                                    .device = *platform::DeviceProfile::named("iphone")}};
    Printed printed = capturePrints(engine);
    IphoneRig() {
        engine.globals().set("configMV",
                             mv::record({{"libPath", "mvlibrary."}, {"libConfigPath", "MVConfig."}}));
        engine.globals().set("MVStore", mv::record({{"apple", true}}));
        engine.modules().define("MVConfig.MVGameNetworkConfig",
                                [](platform::Engine&) { return mv::Value(networkConfig()); });
        // This comes after the globals and the configuration, so that they are in place when
        // library modules are loaded.
        mvlibrary::MVRequire::of(engine);
    }
};

TEST(GameNetwork, TheDesktopKeepsLocalRecordsSendsNothingAndAssertsOnAnUnknownBoard) {
    NetworkRig rig;
    auto n = rig.network();
    ASSERT_NE(n, nullptr);
    EXPECT_FALSE(n->networkStarted());
    n->postHighScore("classic", 100);
    n->unlockAchievement("first");
    rig.engine.runFrames(2);
    // The unlock is remembered locally even though nothing reaches the service. An unknown
    // achievement is simply not unlocked, whereas an unknown board below raises an error.
    EXPECT_TRUE(n->isAchievUnlocked("first"));
    EXPECT_FALSE(n->isAchievUnlocked("unknown"));
    EXPECT_TRUE(n->service()->scores().empty());
    EXPECT_TRUE(n->service()->unlocks().empty());
    try {
        n->postHighScore("nowhere", 1);
        FAIL() << "an unconfigured board must stop";
    } catch (const mv::Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "ERROR : MVGameNetwork : postHighScore - No leaderboard was found with boardID nowhere");
    }
    // A nil score ends in a warning and does not throw.
    n->postHighScore("classic", mv::Value());
    EXPECT_TRUE(rig.saidExactly("WARNING : MVGameNetwork : trying to post nil score to Game Center"));
}

TEST(GameNetwork, OnAnIphoneAFailedUnlockStaysUnsentAndIsSentAgainAtTheNextLogin) {
    IphoneRig rig;
    auto n = MVGameNetwork::of(rig.engine);
    ASSERT_NE(n, nullptr);
    ASSERT_TRUE(n->networkStarted());
    // The fake service now answers unlocks with a failure, so the record has to stay marked as
    // unsent.
    n->service()->setUnlocksSucceed(false);
    int callbacks = 0;
    n->unlockAchievement("first", mv::Value([&](mv::Args) { ++callbacks; }), true);
    rig.engine.runFrames(3);  // the login answers: the unsent unlock goes out again
    // One send comes from the call itself and one from the login. The callback is not repeated for
    // the second.
    EXPECT_EQ(n->service()->unlocks().size(), 2u);
    EXPECT_EQ(callbacks, 1) << "the callback runs on a failed answer too";
    const auto records = mvlibrary::MVSettingsFile::of(rig.engine)->read(MVGameNetwork::kAchievementsKey);
    EXPECT_FALSE(records.table()->table("first")->boolean("sent"));

    n->service()->setUnlocksSucceed(true);
    // Loading goes through the stored records and sends the unsent one, the third send in total.
    // This time it succeeds and the flag turns true.
    n->loadAchievements();  // a later start with a logged-in player
    rig.engine.runFrames(3);
    EXPECT_EQ(n->service()->unlocks().size(), 3u);
    EXPECT_TRUE(mvlibrary::MVSettingsFile::of(rig.engine)
                    ->read(MVGameNetwork::kAchievementsKey)
                    .table()
                    ->table("first")
                    ->boolean("sent"));
    n->unlockAchievement("first");
    rig.engine.runFrames(2);
    EXPECT_EQ(n->service()->unlocks().size(), 3u) << "a sent achievement is not sent again";

    n->postHighScore("classic", 120);
    // A score goes out at once, without a frame in between.
    ASSERT_EQ(n->service()->scores().size(), 1u);
    EXPECT_EQ(n->service()->scores()[0].leaderboard, "gc.classic");
}

TEST(GameNetwork, WithoutTheServiceEveryOperationDoesNothing) {
    testing_support::ServicesRig rig({}, false);
    // Built directly with a null service instead of through of. The unknown board must not throw
    // here, because the call ends before the board is looked up.
    auto n = std::make_shared<MVGameNetwork>(rig.engine, networkConfig(), nullptr);
    n->loadAchievements();
    n->unlockAchievement("first");
    n->postHighScore("nowhere", 1);
    EXPECT_FALSE(n->isAchievUnlocked("first"));
    EXPECT_TRUE(rig.savedSetting(MVGameNetwork::kAchievementsKey).isNil()) << "nothing is written";
}

std::vector<double> numbers(const mv::TablePtr& list) {
    std::vector<double> out;
    for (const mv::Value& v : list->items())
        out.push_back(v.number());
    return out;
}

TEST(HighScores, ElevenRunsKeepTheTenNewestAndTheTenBestAndPostEach) {
    IphoneRig rig;
    // The category names its leaderboard, which links the score list to the network configuration
    // of the iPhone rig.
    MVHighScoresManager m(
        rig.engine,
        mv::record({{"categories", mv::record({{"c", mv::record({{"leaderboard", "classic"}})}})}}));
    for (int s = 1; s <= 11; ++s)
        m.addScoreToCategory("c", s);
    // With the default size of 10 the eleventh run drops the score 1 from both lists. They look
    // alike because the scores rise: the newest is also the best.
    EXPECT_EQ(numbers(m.getScoresForCategory("c")), (std::vector<double>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    EXPECT_EQ(numbers(m.getHighScoresForCategory("c")),
              (std::vector<double>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    m.addScoreToCategory("c", 0);
    EXPECT_EQ(numbers(m.getHighScoresForCategory("c")).back(), 2) << "a low score leaves the best list";
    EXPECT_EQ(numbers(m.getScoresForCategory("c")).front(), 0) << "but enters the recent one";
    // Eleven runs and the zero make twelve, so a score is posted even when it misses the best
    // list.
    EXPECT_EQ(MVGameNetwork::of(rig.engine)->service()->scores().size(), 12u) << "every score is posted";
    const mv::Value saved = mvlibrary::MVSettingsFile::of(rig.engine)->read("kHighScoresSettingsKey");
    ASSERT_TRUE(saved.isTable());
    EXPECT_EQ(saved.table()->table("c")->table("scores")->length(), 10u);
}

TEST(HighScores, InitialScoresAscendingOrderAndAnUnnamedCategory) {
    testing_support::ServicesRig rig({}, false);
    // Initial scores keep their given order in the recent list and are sorted for the best list:
    // 5, 50, 20 becomes 50, 20, 5.
    MVHighScoresManager m(
        rig.engine,
        mv::record(
            {{"settingsKey", "own"},
             {"categories", mv::record({{"d", mv::record({{"initialScores", mv::list({5, 50, 20})}})},
                                        {"a", mv::record({{"sort", "kSortAscending"}, {"size", 2}})}})}}));
    EXPECT_EQ(numbers(m.getScoresForCategory("d")), (std::vector<double>{5, 50, 20}));
    EXPECT_EQ(numbers(m.getHighScoresForCategory("d")), (std::vector<double>{50, 20, 5}));
    for (int s : {7, 3, 9})
        m.addScoreToCategory("a", s);
    // Ascending order takes the lowest as best, and with size 2 the 9 falls out.
    EXPECT_EQ(numbers(m.getHighScoresForCategory("a")), (std::vector<double>{3, 7}));
    // A category that is not configured comes into being with its first score, using size 10 and
    // descending order. The configuration passed in is left unchanged, as checked below.
    m.addScoreToCategory("unnamed", 4);
    m.addScoreToCategory("unnamed", 8);
    EXPECT_EQ(numbers(m.getHighScoresForCategory("unnamed")), (std::vector<double>{8, 4}));
    EXPECT_EQ(m.getConfigForCategory("unnamed")->number("size"), 10);
    EXPECT_FALSE(m.config()->table("categories")->has("unnamed"));
    EXPECT_TRUE(rig.savedSetting("own").isTable());
    EXPECT_TRUE(rig.savedSetting("kHighScoresSettingsKey").isNil()) << "each manager keeps to its own key";
}

TEST(HighScores, ASortThatIsNeitherANameNorAFunctionStops) {
    testing_support::ServicesRig rig({}, false);
    MVHighScoresManager m(rig.engine,
                          mv::record({{"categories", mv::record({{"x", mv::record({{"sort", 3}})}})}}));
    try {
        // The constructor accepts the number 3 as a sort; the error comes when the first score has
        // to be sorted.
        m.addScoreToCategory("x", 1);
        FAIL();
    } catch (const mv::Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "ERROR : MVHighScoreManager : sortScore - function expected got number instead");
    }
}

}  // namespace
