/*
 * Runs the achievements manager on small JSON configurations and checks tracking, completion,
 * levels, percentages and saved progress. Tests post named events with a value, then read the
 * outcome from the "achievements" events the rig collects, the hits sent to the fake tracker, the
 * progress file, or the manager's own getters. Only achievements inside the buffer react to posts,
 * so tests call updateCurrentAchievements() before they expect a later one to take part. A second
 * launch is played by building another rig on the same documents folder.
 */
#include "mvlibrary/services/MVAchievementsManager.h"

#include "mvlibrary/services/ServicesRig.h"
#include "platform/core/Events.h"

#include <gtest/gtest.h>

namespace {

using mvlibrary::MVAchievementsManager;
using testing_support::ServicesRig;

// Joins the second and third arguments of each hit in call order, giving texts such as "Open
// Achievement:a1".
std::vector<std::string> eventHits(const platform::FakeNativeModule& tracker) {
    std::vector<std::string> out;
    for (const auto& call : tracker.calls("sendEventHit"))
        out.push_back(call.args.at(1).toString() + ":" + call.args.at(2).toString());
    return out;
}

// A rig that records the "achievements" events as "completed:a,b" and "levelup".
struct AchievementsRig : ServicesRig {
    // Listens from construction on, so events of a manager made later are all recorded. The
    // listener holds this, so a rig must stay where it was built.
    explicit AchievementsRig(std::string documents = {}) : ServicesRig(std::move(documents)) {
        engine.runtime().addEventListener("achievements", mv::Value([this](mv::Args a) {
                                              const mv::TablePtr e = mv::arg(a, 0).table();
                                              std::string line = e->string("phase");
                                              if (const mv::TablePtr list = e->table("achievements")) {
                                                  line += ":";
                                                  // A comma follows each id and the banner word ends
                                                  // the line, as in "completed:a1,banner". An event
                                                  // without a list stays the bare phase, such as
                                                  // "levelup".
                                                  for (const mv::Value& x : list->items())
                                                      line += x.table()->string("achievementID") + ",";
                                                  line +=
                                                      e->get("showBanner").truthy() ? "banner" : "nobanner";
                                              }
                                              events.push_back(line);
                                          }));
    }
    std::vector<std::string> events;
    std::shared_ptr<MVAchievementsManager> make(const std::string& json) {
        return MVAchievementsManager::make(engine, testing_support_params(json));
    }
    // Text that is not JSON and JSON that is not a table both give null instead of throwing.
    static mv::TablePtr testing_support_params(const std::string& json) {
        const auto v = mv::json::decode(json);
        return v ? v->tableOr(nullptr) : nullptr;
    }
    void post(MVAchievementsManager& m, const std::string& event, double value) {
        m.postEvent(event, mv::record({{"value", value}}));
    }
    // Reads from disk on each call, so it shows what was saved and not what the manager holds in
    // memory. Null means that there is no file or that its content is not a table.
    mv::TablePtr file() const {
        const auto text = platform::files::read(docs + "/MVAchievementsManagerFile.json");
        const auto v = text ? mv::json::decode(*text) : std::nullopt;
        return v ? v->tableOr(nullptr) : nullptr;
    }
};

// extra goes straight after the goal, inside the condition, so it must begin with a comma, as in
// ", \"cumulative\": true". The goal is written with six decimals, 10 as 10.000000, which JSON
// reads as the same number.
std::string simple(const std::string& id, const std::string& event, double goal,
                   const std::string& extra = "") {
    return R"({"achievementID": ")" + id + R"(", "conditions": {")" + event + R"(": {"value": )" +
           std::to_string(goal) + extra + "}}}";
}

TEST(AchievementsManager, OnlyTheBufferIsTrackedAndOpenedAndACompletionLetsTheNextIn) {
    AchievementsRig rig;
    std::string list;
    for (int i = 1; i <= 5; ++i)
        list += (i > 1 ? "," : "") + simple("a" + std::to_string(i), "e" + std::to_string(i), 1);
    auto m = rig.make(R"({"achievementsBufferSize": 2, "achievements": [)" + list + "]}");
    auto [tracked, lookup] = m->getCurrentAchievements();
    ASSERT_EQ(tracked.size(), 2u);
    EXPECT_EQ(tracked[1]->string("achievementID"), "a2");
    EXPECT_EQ(eventHits(*rig.tracker),
              (std::vector<std::string>{"Open Achievement:a1", "Open Achievement:a2"}));
    // The value would satisfy a3, but a3 is outside the buffer of two. The post is not kept for
    // later either: a3 is still unfinished when it enters the buffer below.
    rig.post(*m, "e3", 5);
    EXPECT_TRUE(rig.events.empty()) << "a3 is not tracked";
    rig.post(*m, "e1", 1);
    EXPECT_EQ(rig.events, std::vector<std::string>{"completed:a1,banner"});
    // Refills the buffer: a1 is complete and leaves, a2 moves to the front, and a3 takes the free
    // place and is reported as opened.
    m->updateCurrentAchievements();
    tracked = m->getCurrentAchievements().first;
    ASSERT_EQ(tracked.size(), 2u);
    EXPECT_EQ(tracked[0]->string("achievementID"), "a2");
    EXPECT_EQ(tracked[1]->string("achievementID"), "a3");
    EXPECT_EQ(eventHits(*rig.tracker).back(), "Open Achievement:a3");
    // The completion reached the file at once, keyed by position as a text.
    const mv::TablePtr file = rig.file();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->table("1")->get("completed").truthy());
    EXPECT_TRUE(file->table("2")->get("open").truthy());
    // Only a1 to a3 have been in the buffer so far, so the fourth entry was not opened.
    EXPECT_FALSE(file->table("4")->get("open").truthy());
}

TEST(AchievementsManager, WithoutABufferSizeNothingIsTracked) {
    AchievementsRig rig;
    // The configuration here is a bare list, which has no place for a buffer size.
    auto m = rig.make("[" + simple("a", "e", 1) + "]");
    EXPECT_TRUE(m->getCurrentAchievements().first.empty());
    rig.post(*m, "e", 1);
    EXPECT_TRUE(rig.events.empty());
}

TEST(AchievementsManager, ConditionScenarios) {
    // posts and completedAfter run in parallel and need the same length, because the loop reads
    // both with one index.
    struct Case {
        const char* name;
        std::string achievement;
        std::vector<std::pair<std::string, double>> posts;
        std::vector<std::string> completedAfter;  // "" or "done" after each post
    };
    // Cumulative values add up: 4, 7, then 10 reaches the goal. Without that flag one value must
    // reach it alone, so 4 fails and 12 passes. With evalEqual, a at 3 is met and a at 2 undoes
    // it, so b alone does not complete the achievement until a is 3 again. One jump can finish two
    // successive steps, but a run posted before the jump does not count for the later step.
    // evalLower is strict: 5 is not below 5, 4 is.
    const std::vector<Case> cases = {
        {"cumulative 4 + 3 + 3 of 10",
         simple("x", "coin", 10, R"(, "cumulative": true)"),
         {{"coin", 4}, {"coin", 3}, {"coin", 3}},
         {"", "", "done"}},
        {"non-cumulative needs one value",
         simple("x", "coin", 10),
         {{"coin", 4}, {"coin", 12}},
         {"", "done"}},
        {"evalEqual undone by a later value",
         R"({"achievementID": "x", "conditions": {"a": {"value": 3, "evalFunc": "evalEqual"}, "b": {"value": 1}}})",
         {{"a", 3}, {"a", 2}, {"b", 1}, {"a", 3}},
         {"", "", "", "done"}},
        {"two steps by one event",
         R"({"achievementID": "x", "sequentialConditions": [{"jump": {"value": 1}}, {"jump": {"value": 1}}]})",
         {{"jump", 1}},
         {"done"}},
        {"a later step needs its own event",
         R"({"achievementID": "x", "sequentialConditions": [{"jump": {"value": 1}}, {"run": {"value": 1}}]})",
         {{"run", 1}, {"jump", 1}, {"run", 1}},
         {"", "", "done"}},
        {"evalLower",
         simple("x", "t", 5, R"(, "evalFunc": "evalLower")"),
         {{"t", 5}, {"t", 4}},
         {"", "done"}},
    };
    for (const auto& c : cases) {
        // A new rig for each case starts with an empty event list, so a completion in one case
        // cannot pass for one in the next.
        AchievementsRig rig;
        auto m = rig.make(R"({"achievementsBufferSize": 1, "achievements": [)" + c.achievement + "]}");
        for (std::size_t i = 0; i < c.posts.size(); ++i) {
            rig.post(*m, c.posts[i].first, c.posts[i].second);
            EXPECT_EQ(rig.events.empty() ? "" : "done", c.completedAfter[i]) << c.name << " after post " << i;
        }
        // The loop only tells no event from some events; this also rules out a completion reported
        // twice.
        EXPECT_EQ(rig.events.size(), 1u) << c.name;
    }
}

TEST(AchievementsManager, AStepTurningIncompleteRestartsTheLaterSteps) {
    AchievementsRig rig;
    auto m = rig.make(R"({"achievementsBufferSize": 1, "achievements": [{"achievementID": "x",
        "sequentialConditions": [{"a": {"value": 3, "evalFunc": "evalEqual"}},
                                 {"b": {"value": 10, "cumulative": true}}, {"c": {"value": 1}}]}]})");
    // The first step is met only while a equals 3. That opens the second step, which then collects
    // 6 of its 10.
    rig.post(*m, "a", 3);
    rig.post(*m, "b", 6);
    const mv::TablePtr progress = m->progressOf(m->achievements()[0]);
    const mv::TablePtr steps = progress->table("sequentialConditions");
    // Steps are numbered from 1, so 2 is the step that waits for b.
    EXPECT_DOUBLE_EQ(steps->get(2).table()->table("b")->number("accumulatedValue"), 6);
    // The first step no longer holds, so the 6 collected after it goes back to 0. The same steps
    // table is read before and after, so the restart has to change that record in place.
    rig.post(*m, "a", 2);
    EXPECT_DOUBLE_EQ(steps->get(2).table()->table("b")->number("accumulatedValue"), 0);
    EXPECT_TRUE(rig.events.empty());
}

TEST(AchievementsManager, ANewManagerKeepsOnlyPersistingProgressAndCompletions) {
    ServicesRig keeper;  // the documents folder of both launches
    const std::string config = R"({"achievementsBufferSize": 3, "achievements": [
        {"achievementID": "kept", "conditions": {"c": {"value": 10, "cumulative": true, "persists": true}}},
        {"achievementID": "lost", "conditions": {"c": {"value": 10, "cumulative": true}}},
        {"achievementID": "done", "conditions": {"d": {"value": 1}}}]})";
    {
        // The inner block ends the first launch: its manager and engine are gone before the second
        // rig opens the same folder, so only saved data can carry over.
        AchievementsRig rig(keeper.docs);
        auto m = rig.make(config);
        rig.post(*m, "c", 4);
        rig.post(*m, "d", 1);
        // Sends the exit event by hand while the first manager still exists, as the end of a real
        // launch would.
        rig.engine.runtime().dispatchEvent(mv::record({{"name", "system"}, {"type", "applicationExit"}}));
    }
    AchievementsRig rig(keeper.docs);
    auto m = rig.make(config);
    const auto& a = m->achievements();
    // The 4 of 10 posted before the restart is read back as 40 percent for the condition that
    // persists, while its twin without that flag starts again at 0.
    EXPECT_DOUBLE_EQ(m->getAchievementCompletePercent(a[0]), 40);
    EXPECT_DOUBLE_EQ(m->getAchievementCompletePercent(a[1]), 0);
    EXPECT_TRUE(m->progressOf(a[2])->get("completed").truthy());
    EXPECT_EQ(m->getCurrentAchievements().first.size(), 2u) << "the completed one is not tracked again";
    // 4 saved and 6 new make 10, which completes "kept". "lost" has only the 6, so a single event
    // is expected.
    rig.post(*m, "c", 6);
    EXPECT_EQ(rig.events, std::vector<std::string>{"completed:kept,banner"});
}

TEST(AchievementsManager, UpdateLevelRaisesOnlyACompleteLevelThatHasAchievements) {
    AchievementsRig rig;
    auto m = rig.make(R"({"achievementsBufferSize": 2, "achievements": [
        {"achievementID": "a", "conditions": {"e": {"value": 1}}},
        {"achievementID": "b", "level": 1, "conditions": {"f": {"value": 1}}}]})");
    // An achievement without a level belongs to level 0. The result is the highest level in use,
    // 1, not the number of levels.
    EXPECT_EQ(m->totalLevels(), 1);
    // Nothing is complete yet, so this call must leave the level at 0.
    m->updateLevel();
    EXPECT_EQ(m->getCurrentLevel(), 0);
    rig.post(*m, "e", 1);
    // Switched off after a was completed, so the event of a still says banner and only that of b
    // says nobanner.
    m->setShowBanner(false);
    m->updateLevel();
    EXPECT_EQ(m->getCurrentLevel(), 1);
    EXPECT_EQ(rig.savedSetting("MVAchievementsManagerCurrentLevel"), mv::Value(1));
    EXPECT_EQ(rig.events, (std::vector<std::string>{"completed:a,banner", "levelup"}));
    // Brings b into the buffer once its level is current; the post for f then completes it.
    m->updateCurrentAchievements();
    rig.post(*m, "f", 1);
    EXPECT_EQ(rig.events.back(), "completed:b,nobanner");
    // The first call moves from level 1 to 2. The second finds no achievements on level 2 and
    // stays there.
    m->updateLevel();
    m->updateLevel();
    EXPECT_EQ(m->getCurrentLevel(), 2) << "level 2 has no achievements: it never counts as complete";
    // Clears both the level and the progress: a was complete and reads 0 percent afterwards.
    m->reset();
    EXPECT_EQ(m->getCurrentLevel(), 0);
    EXPECT_DOUBLE_EQ(m->getAchievementCompletePercent(m->achievements()[0]), 0);
}

TEST(AchievementsManager, Percentages) {
    AchievementsRig rig;
    auto m = rig.make(R"({"achievementsBufferSize": 3, "achievements": [
        {"achievementID": "p", "conditions": {"a": {"value": 4, "cumulative": true, "persists": true},
                                              "b": {"value": 2, "cumulative": true}},
         "sequentialConditions": [{"s": {"value": 2, "cumulative": true, "persists": true}}, {"t": {"value": 1}}]},
        {"achievementID": "none"},
        {"achievementID": "over", "conditions": {"z": {"value": 0}}}]})");
    // The posts leave a at 1 of 4, b at 1 of 2, s at 1 of 2 and t at 0. The full figure comes to
    // 31.25. The persisting one is 25, because b drops out of its mean.
    rig.post(*m, "a", 1);
    rig.post(*m, "b", 1);
    rig.post(*m, "s", 1);
    const auto& a = m->achievements();
    // plain: (25 + 50) / 2; steps: (50 + 0) / 2; achievement: mean of both.
    EXPECT_DOUBLE_EQ(m->getAchievementCompletePercent(a[0]), (37.5 + 25) / 2);
    // persisting: plain 25 (only a); steps (50 + 0) / 2.
    EXPECT_DOUBLE_EQ(m->getPersistAchievementCompletePercent(a[0]), (25 + 25) / 2.0);
    // An achievement without conditions has nothing left to fulfil and reads 100, whereas a null
    // condition, asked for directly, reads 0.
    EXPECT_DOUBLE_EQ(m->getAchievementCompletePercent(a[1]), 100);
    EXPECT_DOUBLE_EQ(m->getConditionCompletePercent(nullptr, nullptr), 0);
    EXPECT_DOUBLE_EQ(m->getAchievementCompletePercent(a[2]), 0) << "a goal of 0 reads 0 until complete";
}

TEST(AchievementsManager, AProgressEntryOfTheWrongShapeReadsAsEmpty) {
    AchievementsRig rig;
    // Written before the manager is made, so that it starts from this content. The first entry is
    // a number instead of a record; the second has a text where its conditions belong, but a
    // usable completed mark.
    platform::files::writeAtomically(rig.docs + "/MVAchievementsManagerFile.json",
                                     R"({"1": 7, "2": {"conditions": "x", "completed": true}})");
    auto m = rig.make(R"({"achievementsBufferSize": 2, "achievements": [)" + simple("a", "e", 1) + "," +
                      simple("b", "e", 1) + "]}");
    // The completed mark of b still counts, so b is not tracked and only a fills the buffer of
    // two.
    EXPECT_EQ(m->getCurrentAchievements().first.size(), 1u);
    // Both achievements wait for e, but only a can complete: its unusable entry was read as no
    // progress, not as an error.
    rig.post(*m, "e", 1);
    EXPECT_EQ(rig.events, std::vector<std::string>{"completed:a,banner"});
}

}  // namespace
