/*
 * Exercises the five-star rating content as a player would: it is pushed on a started stack, the
 * frames of its opening are run, and stars and buttons are tapped through the engine's input. The
 * outcome is read from the usage events, the analytics events and the number of contents left on
 * the stack. Picking a star enables the vote; a vote or a "later" closes the content, and after a
 * vote the chosen star's action runs.
 */
#include "mvlibrary/engagement/MVContentFeedback.h"

#include "mvlibrary/engagement/FeedbackRig.h"
#include "mvlibrary/engagement/MVAction.h"
#include "mvlibrary/ui/MVBackKeyListeners.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVStateButton.h"
#include "mvlibrary/ui/MVText.h"
#include "mvlibrary/ui/MVTouchLocker.h"
#include "support/Picture.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testing_support::FeedbackRig;
using testing_support::kMoment;

namespace {

// At 60 frames a second this is 667 ms, so the same wait after a vote also outlasts the 350 ms
// before the star's action runs.
constexpr int kGrown = 40;  // frames: the fade and the box's growth are over, the stack unlocked

std::size_t litStars(const mvlibrary::MVContentFeedback& content) {
    std::size_t n = 0;
    for (const auto& s : content.stars())
        n += s->lit();
    return n;
}

// A star action that records when it runs and how many contents its stack held then.
struct ActionProbe {
    std::vector<std::string> runs;
    // Has the shape of a star's action, with the action record itself as config where the default
    // stars name a module. The record refers to the probe and the rig, so both must still exist
    // when it runs. The stack count shows whether the feedback content had already been taken off.
    mv::TablePtr action(FeedbackRig& rig) {
        return mv::record({{"config", mv::Value(mvlibrary::actionRecord([this, &rig](const mv::Value& p) {
                                runs.push_back(p.toString() + " on a stack of " +
                                               std::to_string(rig.stack->count()));
                                return mv::Value();
                            }))},
                           {"params", "star"}});
    }
};

TEST(FeedbackContent, WhenStartedNoStarIsLitTheLabelIsEmptyAndVoteDoesNothing) {
    FeedbackRig rig;
    const auto usage = rig.recordUsage({"displayedFeedbackContent", "acceptedFeedback"});
    const auto content = rig.open();
    ASSERT_TRUE(content);
    EXPECT_EQ(*usage, std::vector<std::string>{"displayedFeedbackContent " + mv::Value(kMoment).toString()})
        << "posted at the start, whatever follows";
    rig.engine.runFrames(kGrown);
    EXPECT_EQ(litStars(*content), 0u);
    EXPECT_EQ(content->starText()->text(), "");
    EXPECT_EQ(content->confirmButton()->currentState, mv::Value(false));
    EXPECT_EQ(mvlibrary::MVTouchLocker::of(rig.engine)->touchLock(*rig.stack), nullptr)
        << "unlocked once grown";
    // The stack is unlocked by now, so it is the disabled vote button and not the touch lock that
    // makes this tap do nothing. The wait after it would bring out a delayed action.
    rig.tap(FeedbackRig::kVoteX, FeedbackRig::kButtonsY);
    rig.engine.runFrames(kGrown);
    EXPECT_EQ(rig.stack->count(), 1u);
    EXPECT_EQ(usage->size(), 1u);
    EXPECT_TRUE(rig.events().empty());
}

TEST(FeedbackContent, StarsThreeThenOneLeaveOneLitAndTheVoteSendsOne) {
    FeedbackRig rig;
    ActionProbe probe;
    auto stars = mv::table();
    for (int i = 0; i < 5; ++i)
        stars->append(mv::record({{"label", "L" + std::to_string(i + 1)}, {"action", probe.action(rig)}}));
    const auto usage = rig.recordUsage({"acceptedFeedback", "cancelFeedback"});
    const auto content = rig.open(mv::record({{"stars", stars}}));
    rig.engine.runFrames(kGrown);
    // The second choice replaces the first: star 3 lights three, star 1 then leaves one. The
    // analytics event carries the final choice as its last field, here 1.
    rig.tap(FeedbackRig::starX(3), FeedbackRig::kStarY);
    EXPECT_EQ(litStars(*content), 3u);
    EXPECT_EQ(content->starText()->text(), "L3");
    rig.tap(FeedbackRig::starX(1), FeedbackRig::kStarY);
    EXPECT_EQ(litStars(*content), 1u);
    EXPECT_TRUE(content->stars()[0]->lit());
    EXPECT_EQ(content->starText()->text(), "L1");
    EXPECT_EQ(content->confirmButton()->currentState, mv::Value(true));
    rig.tap(FeedbackRig::kVoteX, FeedbackRig::kButtonsY);
    EXPECT_EQ(*usage, std::vector<std::string>{"acceptedFeedback nil"});
    EXPECT_EQ(rig.events(), std::vector<std::string>{"MV-General|Feedback|Confirm|1"});
    // No frame runs between the vote and these two further answers, so the content is still on the
    // stack. They must add no event and no second run of the action.
    rig.tap(FeedbackRig::kVoteX, FeedbackRig::kButtonsY);
    rig.back();
    rig.engine.runFrames(kGrown);
    EXPECT_EQ(rig.events().size(), 1u) << "a second answer reaches nothing";
    EXPECT_EQ(probe.runs, std::vector<std::string>{"star on a stack of 0"});
}

TEST(FeedbackContent, TheBackKeyActsAsLaterAlsoWhileTheBoxIsGrowing) {
    FeedbackRig rig;
    ActionProbe probe;
    auto stars = mv::table();
    for (int i = 0; i < 5; ++i)
        stars->append(mv::record({{"label", "x"}, {"action", probe.action(rig)}}));
    const auto usage = rig.recordUsage({"acceptedFeedback", "cancelFeedback"});
    const auto content = rig.open(mv::record({{"stars", stars}}));
    rig.engine.runFrames(15);  // 250 ms: the box is still growing, the stack locked
    // Makes sure the box is still growing; otherwise the test would not show that the back key
    // gets through while the stack is locked for touches.
    ASSERT_NE(mvlibrary::MVTouchLocker::of(rig.engine)->touchLock(*rig.stack), nullptr);
    rig.back();
    EXPECT_EQ(*usage, std::vector<std::string>{"cancelFeedback nil"});
    EXPECT_EQ(rig.events(), std::vector<std::string>{"MV-General|Feedback|Later|nil"});
    rig.engine.runFrames(kGrown);
    EXPECT_EQ(rig.stack->count(), 0u);
    EXPECT_EQ(mvlibrary::MVTouchLocker::of(rig.engine)->touchLock(*rig.stack), nullptr);
    EXPECT_TRUE(probe.runs.empty());
    EXPECT_TRUE(mvlibrary::MVBackKeyListeners::of(rig.engine)->listeners().empty()) << "its listener is gone";
}

TEST(FeedbackContent, TheLaterButtonClosesAndTheStarsActionOpens350MsAfterTheVote) {
    FeedbackRig rig;
    ActionProbe probe;
    auto stars = mv::table();
    for (int i = 0; i < 5; ++i)
        stars->append(mv::record({{"label", "x"}, {"action", probe.action(rig)}}));
    rig.open(mv::record({{"stars", stars}}));
    rig.engine.runFrames(kGrown);
    rig.tap(FeedbackRig::kLaterX, FeedbackRig::kButtonsY);
    rig.engine.runFrames(kGrown);
    EXPECT_EQ(rig.stack->count(), 0u);
    EXPECT_EQ(rig.events(), std::vector<std::string>{"MV-General|Feedback|Later|nil"});

    rig.open(mv::record({{"stars", stars}}));
    rig.engine.runFrames(kGrown);
    rig.tap(FeedbackRig::starX(5), FeedbackRig::kStarY);
    rig.tap(FeedbackRig::kVoteX, FeedbackRig::kButtonsY);
    // The delay is bracketed: 20 frames are 333 ms, when the content is still on the stack and
    // nothing has run. Two more make 367 ms, past 350, when the content is gone and the action has
    // run once.
    rig.engine.runFrames(20);  // 333 ms
    EXPECT_TRUE(probe.runs.empty());
    EXPECT_EQ(rig.stack->count(), 1u);
    rig.engine.runFrames(2);  // 367 ms
    EXPECT_EQ(probe.runs, std::vector<std::string>{"star on a stack of 0"});
}

TEST(FeedbackContent, AShortStarListIsCompletedByTheDefaultStars) {
    FeedbackRig rig;
    // Set before the content is opened, as the default stars take the recipient of their feedback
    // mail from here.
    rig.engine.globals().table("configMV")->set("feedbackMailAddress", "feedback@example.org");
    const auto content = rig.open(mv::record({{"stars", mv::list({mv::record({{"label", "One"}})})}}));
    ASSERT_EQ(content->stars().size(), 5u);
    const auto stars = content->params()->table("stars");
    // The defaults fill in by field as well as by position: star 1 keeps the given label "One" and
    // takes its missing action from the default, while star 5 comes from the defaults entirely.
    // Tables count from 1, unlike content->stars().
    EXPECT_EQ(stars->table(1)->string("label"), "One");
    EXPECT_EQ(stars->table(1)->table("action")->string("config"), "mvlibrary.MVMailDialogue")
        << "the default star's action";
    EXPECT_EQ(stars->table(5)->string("label"), "\"Awesome!\"");
    EXPECT_EQ(stars->table(5)->table("action")->string("config"), "mvlibrary.MVRateDialogue");
    const auto mail = stars->table(2)->table("action")->table("params")->table("mailAlert");
    EXPECT_EQ(mail->string("message"), "Would you help us improve by sending some feedback?");
    EXPECT_EQ(mail->table("mail")->string("subject"), "Template 5 - Feedback Mail");
    EXPECT_EQ(mail->table("mail")->string("to"), "feedback@example.org");
    EXPECT_EQ(content->titleText()->text(), "Hi! How would you rate your experience in this game so far?");
}

TEST(FeedbackContent, AVoteOfFourStarsOpensTheRateDialogue) {
    FeedbackRig rig;
    rig.open();
    rig.engine.runFrames(kGrown);
    rig.tap(FeedbackRig::starX(4), FeedbackRig::kStarY);
    EXPECT_EQ(
        std::dynamic_pointer_cast<mvlibrary::MVContentFeedback>(rig.stack->peekContent())->starText()->text(),
        "\"Great!\"");
    rig.tap(FeedbackRig::kVoteX, FeedbackRig::kButtonsY);
    // The rate dialogue comes from the default action of star 4, which runs after the delay, so
    // frames must pass before it can be looked at.
    rig.engine.runFrames(kGrown);
    ASSERT_TRUE(rig.shown());
    EXPECT_EQ(rig.shown()->title, "Rate ZAVRU");
    EXPECT_EQ(rig.shown()->buttons, (std::vector<std::string>{"No, thanks.", "Not now.", "Lets do it!"}));
}

TEST(FeedbackContent, TheScreenIsDimmedAndTheChosenStarsAreLit) {
    FeedbackRig rig;
    rig.open();
    rig.engine.runFrames(kGrown);
    rig.tap(FeedbackRig::starX(2), FeedbackRig::kStarY);
    testing_support::TempDir out;
    const std::string path = out.path() + "/feedback.png";
    ASSERT_TRUE(rig.engine.screenshot(path));
    if (const char* keep = std::getenv("ZAVRU_KEEP_SCREENSHOT")) rig.engine.screenshot(keep);
    testing_support::Picture picture(path);
    ASSERT_TRUE(picture.surface);
    // The picture need not be 480 pixels wide, the width the content is laid out in, so sample
    // points are scaled.
    const double scale = picture.surface->w / 480.0;
    const auto at = [&](double x, double y) {
        return picture.at(static_cast<int>(x * scale), static_cast<int>(y * scale));
    };
    const SDL_Color dimmed = at(10, 10);
    // A black cover at 0.75 leaves a quarter of the white backdrop: 255 × 0.25 is about 64.
    EXPECT_NEAR(dimmed.r, 64, 12) << "white under black at 0.75";
    EXPECT_NEAR(dimmed.g, 64, 12);
    const SDL_Color box = at(122, 150);
    EXPECT_GT(box.r, 200) << "the box is light";
    EXPECT_GT(box.b, 180);
    for (int i = 1; i <= 5; ++i) {
        const SDL_Color star = at(FeedbackRig::starX(i), FeedbackRig::kStarY);
        // A lit star is told by much red and little blue. A dark one is close to grey, and as
        // either channel may be the larger, the absolute difference is compared.
        if (i <= 2) {
            EXPECT_GT(star.r, 200) << "star " << i << " lit";
            EXPECT_LT(star.b, 140) << "star " << i << " lit";
        } else {
            EXPECT_LT(std::abs(star.r - star.b), 40) << "star " << i << " dark";
        }
    }
}

}  // namespace
