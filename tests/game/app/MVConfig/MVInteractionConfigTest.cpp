/*
 * Plays the game's configured interactions through MVInteractionManager and checks when they may
 * show, what they open and what they record. "upgrade" notifications feed the counts, perform()
 * answers whether an interaction shows now, and a vote, an answer or a way back closes what it
 * opened. The tests then read the outcome from the usage data, which the interactions consult
 * again at the next ask. Showings of one interaction need a day between them, so the tests move
 * the wall clock before they ask again.
 */
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/engagement/FeedbackRig.h"
#include "mvlibrary/engagement/MVInteraction.h"
#include "mvlibrary/engagement/MVInteractionManager.h"
#include "mvlibrary/engagement/MVInteractionUsageData.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using testing_support::FeedbackRig;
using testing_support::kMoment;

namespace {

constexpr int kShown = 40;  // frames for the five-star content to grow or to leave, and its action to open
constexpr const char* kUsageFile = "MVInteractionsUsageDataFileName.json";

// The game's own interactions over one usage document.
struct Flow : FeedbackRig {
    // The bundle name goes into configMV before a test can call manager(), so the configuration is
    // complete when the interactions are first asked for.
    explicit Flow(std::string documents = {}) : FeedbackRig(std::move(documents)) {
        engine.globals().table("configMV")->set("androidBundle", "net.zavru.chopper");
    }
    std::shared_ptr<mvlibrary::MVInteractionManager> manager() {
        return mvlibrary::MVInteractionManager::of(engine);
    }
    // Sends n separate notifications, since the thresholds count notifications: four leave
    // feedback() refused and one more lets it through.
    void upgrades(int n) {
        for (int i = 0; i < n; ++i)
            manager()->notificationCenter()->notify("upgrade");
    }
    // What the results screen asks after a run that raised the level.
    bool feedback() {
        // The content is put on the rig's own stack, which is why the first test finds one entry
        // there after a showing.
        return manager()->perform("feedbackInteraction", mv::record({{"contentStack", mv::Value(stack)}}));
    }
    bool rate() { return manager()->perform("rateInteraction"); }
    bool rateOnUpdate() { return manager()->perform("rateOnUpdateInteraction"); }
    mv::TablePtr data(const char* id) { return manager()->interaction(id)->usageData()->table("data"); }
    // Lists the thresholds already spent, in the order of the table's keys; the tests compare that
    // order too. An interaction without an "upgradeUsed" table gives an empty list.
    std::vector<std::string> used(const char* id) {
        std::vector<std::string> out;
        if (const auto u = data(id)->table("upgradeUsed"))
            for (const auto& k : u->keys())
                out.push_back(k.toString());
        return out;
    }
    void nextDay() { engine.wallClock().advance(86400); }
    // Votes in the content on screen with `stars` stars; the action opens once it has left.
    void vote(int stars) {
        // The content must have grown before it takes taps, and the star must be chosen before the
        // vote button is tapped. The poll comes last, after the frames in which the content
        // leaves.
        engine.runFrames(kShown);
        tap(starX(stars), kStarY);
        tap(kVoteX, kButtonsY);
        engine.runFrames(kShown);
        engine.nativeUI().poll();
    }
    // Leaves the content without a vote, so that no dialogue follows and the next showing depends
    // on thresholds and time alone.
    void later() {
        engine.runFrames(kShown);
        back();
        engine.runFrames(kShown);
    }
};

TEST(GameInteractions, TheUpgradeThresholdsAreSpentOnePerShowingAndNeverTwiceADay) {
    Flow rig;
    rig.upgrades(4);
    EXPECT_FALSE(rig.feedback()) << "4 upgrades";
    EXPECT_FALSE(rig.rate());
    rig.upgrades(1);
    EXPECT_TRUE(rig.feedback()) << "the 5th";
    EXPECT_EQ(rig.stack->count(), 1u);
    EXPECT_EQ(rig.used("feedbackInteraction"), std::vector<std::string>{"5"});
    EXPECT_TRUE(rig.used("rateInteraction").empty()) << "each interaction spends its own";
    rig.later();
    // Now 10 and 20 are both reached, yet one showing spends one of them: 10 on the next allowed
    // day, 20 on the day after. The third ask fails because 23 is below 30.
    rig.upgrades(18);  // 23 in all
    EXPECT_FALSE(rig.feedback()) << "within a day";
    rig.engine.wallClock().advance(86399);
    EXPECT_FALSE(rig.feedback());
    rig.engine.wallClock().advance(1);
    EXPECT_TRUE(rig.feedback()) << "86400 s after the last showing";
    EXPECT_EQ(rig.used("feedbackInteraction"), (std::vector<std::string>{"5", "10"}));
    rig.later();
    rig.nextDay();
    EXPECT_TRUE(rig.feedback());
    rig.later();
    rig.nextDay();
    EXPECT_FALSE(rig.feedback()) << "30 not reached: 5, 10 and 20 are spent";
    EXPECT_EQ(rig.used("feedbackInteraction"), (std::vector<std::string>{"5", "10", "20"}));
}

// Thresholds passed in one jump are not lost or merged: with 5, 10 and 20 all reached, the lowest
// goes first.
TEST(GameInteractions, TwentyThreeUpgradesSpendFiveThenTenADayLater) {
    Flow rig;
    rig.upgrades(23);
    EXPECT_TRUE(rig.feedback());
    EXPECT_EQ(rig.used("feedbackInteraction"), std::vector<std::string>{"5"});
    rig.later();
    rig.nextDay();
    EXPECT_TRUE(rig.feedback());
    EXPECT_EQ(rig.used("feedbackInteraction"), (std::vector<std::string>{"5", "10"}));
}

TEST(GameInteractions, OneToThreeStarsOpenTheMailDialogueAndFourOrFiveTheRateDialogue) {
    struct Case {
        int stars;
        const char* title;
        std::vector<std::string> buttons;
        const char* displayed;
    };
    const std::vector<Case> cases = {
        {1, "Help us Improve!", {"No, thanks.", "Not now.", "Sure!"}, "displayedMailDialogue"},
        {3, "Help us Improve!", {"No, thanks.", "Not now.", "Sure!"}, "displayedMailDialogue"},
        {4, "Rate ZAVRU", {"No, thanks.", "Not now.", "Lets do it!"}, "displayedRateDialogue"},
        {5, "Rate ZAVRU", {"No, thanks.", "Not now.", "Lets do it!"}, "displayedRateDialogue"},
    };
    for (const auto& c : cases) {
        // A fresh rig for each case, because the threshold of 5 would be spent and the day's wait
        // running after the first showing.
        Flow rig;
        rig.upgrades(5);
        ASSERT_TRUE(rig.feedback());
        rig.vote(c.stars);
        ASSERT_TRUE(rig.shown()) << c.stars;
        EXPECT_EQ(rig.shown()->title, c.title);
        EXPECT_EQ(rig.shown()->buttons, c.buttons);
        if (c.stars <= 3) {
            EXPECT_EQ(rig.shown()->message, "Would you help us to improve by sending some feedback?");
        } else {
            EXPECT_EQ(rig.shown()->message,
                      "If you enjoy playing ZAVRU please support us by taking a minute to rate it. Thanks!");
        }
        // Every interaction that bears the display event stores its time: only "rateInteraction"
        // bears the mail dialogue's.
        const std::vector<const char*> bearers =
            c.stars <= 3 ? std::vector<const char*>{"rateInteraction"}
                         : std::vector<const char*>{"feedbackInteraction", "rateInteraction",
                                                    "rateOnUpdateInteraction"};
        for (const char* id : bearers)
            EXPECT_EQ(rig.data(id)->get(c.displayed), mv::Value(kMoment)) << id << " " << c.stars;
        // Holds after the mail dialogue as after the rate dialogue: the vote itself sets it,
        // whatever the stars.
        EXPECT_EQ(rig.data("rateInteraction")->get("acceptedFeedback"), mv::Value(true));
    }
}

TEST(GameInteractions, AfterTheMailDialogueNotNowBringsTheContentBackButCancelDoesNot) {
    // Buttons are numbered from 1 in the order shown, so 2 is "Not now." and 1 is "No, thanks.".
    for (int button : {2, 1}) {
        Flow rig;
        // Ten upgrades leave threshold 10 unspent after the first showing takes 5. With only five,
        // feedback() would be refused the next day whichever button was pressed.
        rig.upgrades(10);
        ASSERT_TRUE(rig.feedback());
        rig.vote(2);
        rig.answer(button);
        rig.nextDay();
        EXPECT_FALSE(rig.rate()) << "a mail dialogue was shown";
        EXPECT_EQ(rig.feedback(), button == 2) << (button == 2 ? "Not now." : "No, thanks.");
        if (button == 1) {
            EXPECT_TRUE(rig.data("feedbackInteraction")->get("refusedMail").isTable()) << "the alert record";
        }
    }
}

TEST(GameInteractions, AVoterNeverAskedByMailIsAskedToRateAtTheNextThreshold) {
    Flow rig;
    rig.upgrades(5);
    ASSERT_TRUE(rig.feedback());
    rig.vote(5);
    rig.answer(2);  // "Not now."
    EXPECT_FALSE(rig.rate()) << "the rate dialogue was shown less than a day ago";
    rig.nextDay();
    EXPECT_FALSE(rig.feedback()) << "a rate dialogue was shown: never again";
    EXPECT_TRUE(rig.rate()) << "threshold 5 of its own count";
    EXPECT_EQ(rig.used("rateInteraction"), std::vector<std::string>{"5"});
    ASSERT_TRUE(rig.shown());
    rig.answer(3);  // "Lets do it!"
    EXPECT_EQ(rig.engine.services().openedUrls().size(), 1u) << "the store page";
    // Ten upgrades and another day satisfy both the next threshold and the wait, so the refusal
    // below comes from the accepted rating.
    rig.upgrades(5);
    rig.nextDay();
    EXPECT_FALSE(rig.rate()) << "rating accepted";
}

TEST(GameInteractions, RateOnUpdateAsksOnlyAPlayerWhoRatedAnOlderVersion) {
    // Declared outside the block so that the directory outlives the first rig and the second one
    // reads the same usage document.
    testing_support::TempDir documents;
    {
        Flow rig(documents.path());
        EXPECT_FALSE(rig.rateOnUpdate()) << "never accepted rating";
        rig.upgrades(5);
        ASSERT_TRUE(rig.feedback());
        rig.vote(4);
        rig.answer(3);
        // Acceptance is kept per version, under the version code as text, so a later version can
        // tell that the rating was given to an older one.
        const auto versions = rig.data("rateOnUpdateInteraction")->table("acceptedRating");
        ASSERT_TRUE(versions);
        EXPECT_EQ(versions->get("100"), mv::Value(true));
        rig.nextDay();
        EXPECT_FALSE(rig.rateOnUpdate()) << "accepted in this version";
        EXPECT_TRUE(rig.onDisk(kUsageFile).isNil()) << "nothing written before a suspend";
        // The suspend must come before the block ends, or the second rig would find no record of
        // the accepted rating.
        rig.postSystem("applicationSuspend");
        EXPECT_TRUE(rig.onDisk(kUsageFile).isTable());
    }
    testing_support::EngagementRig updated(documents.path(), 200);
    // The saved record carries the time of the first run's dialogue; moving the clock on keeps the
    // day's wait from hiding what the version code decides.
    updated.engine.wallClock().advance(2 * 86400);
    const auto manager = mvlibrary::MVInteractionManager::of(updated.engine);
    EXPECT_TRUE(manager->perform("rateOnUpdateInteraction")) << "a greater version code";
    ASSERT_TRUE(updated.shown());
    EXPECT_EQ(updated.shown()->title, "Rate ZAVRU!");
    EXPECT_EQ(updated.shown()->buttons, (std::vector<std::string>{"No, Thanks.", "Not now.", "Lets do it!"}));
}

}  // namespace
