/*
 * Takes the rating prompt from counted events to its alert and checks what is returned, held in
 * memory and written to disk. RatingRig supplies the configuration before MVRating first loads. A
 * test then posts system events or calls logEvent(), and reads a returned event name as the
 * condition that prompted and nil as no prompt. An open prompt is left with later() or voted on
 * with vote(), after which answer() picks an alert button counted from 1. status() reads the live
 * record and savedStatus() the settings file.
 */
#include "mvlibrary/engagement/MVRating.h"

#include "mvlibrary/engagement/FeedbackRig.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "mvlibrary/ui/MVContentStack.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using mvlibrary::MVRating;
using testing_support::FeedbackRig;

namespace {

// Frames run before a tap or back press and again after it; at 60 frames a second, 40 are about
// 667 ms.
constexpr int kShown = 40;

// Rigs given the same documents path share one settings file, which is how a test plays a second
// launch.
struct RatingRig : FeedbackRig {
    explicit RatingRig(mv::TablePtr extra = nullptr, std::string documents = {})
        : FeedbackRig(std::move(documents)) {
        auto config = mv::record({{"title", "Rate ZAVRU"},
                                  {"message", "Please rate."},
                                  {"rateButton", "Lets do it!"},
                                  {"rateLaterButton", "Not now."},
                                  {"rateCancelButton", "No, thanks."},
                                  {"customEvents", mv::record({{"playCount", mv::list({3, 6, 10})}})}});
        // Keys in `extra` go over the defaults above, so a test passes just what it changes.
        if (extra) extra->forEach([&](const mv::Value& k, const mv::Value& v) { config->set(k, v); });
        // Must be defined before the first rating() call, since MVRating::of() gives null without
        // this module.
        engine.modules().define("MVConfig.MVRatingConfig",
                                [config](platform::Engine&) { return mv::Value(config); });
        engine.globals().table("configMV")->set("androidBundle", "net.zavru.chopper");
    }
    // Null when the module failed to load, so status() and prompts() may be used only after a
    // successful load.
    std::shared_ptr<MVRating> rating() { return MVRating::of(engine); }
    mv::TablePtr status() { return rating()->status(); }
    std::size_t prompts() { return rating()->contentStack()->count(); }
    // Votes in the prompt on screen; its alert then opens.
    void vote(int stars) {
        engine.runFrames(kShown);
        tap(starX(stars), kStarY);
        tap(kVoteX, kButtonsY);
        engine.runFrames(kShown);
        engine.nativeUI().poll();
    }
    // Leaves the prompt by the back key, which keeps the event's count; "Not now." in the rate
    // alert clears it instead.
    void later() {
        engine.runFrames(kShown);
        back();
        engine.runFrames(kShown);
    }
    // Reads the file afresh on each call. A missing file counts as an empty table, so the answer
    // is then nil.
    mv::Value savedStatus() {
        return onDisk("MVSettingsFile.json").tableOr(mv::table())->get(MVRating::kStatusKey);
    }
};

// A fixed time zone for one test, given back at its end.
class TimeZone {
public:
    // The old value is copied into a string because setenv() may invalidate the pointer from
    // getenv(). Local time conversions follow the new zone once tzset() has run.
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // A TZ that was unset is removed again, not set to an empty text, which would be a different
    // setting.
    ~TimeZone() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

TEST(Rating, WithoutItsConfigurationTheModuleDoesNotLoad) {
    testing_support::EngagementRig rig;
    EXPECT_EQ(MVRating::of(rig.engine), nullptr);
    EXPECT_TRUE(std::any_of(rig.printed->begin(), rig.printed->end(), [](const std::string& line) {
        return line.find("ERROR : MVRating - MVRatingConfig not found!") != std::string::npos;
    }));
}

TEST(Rating, StartsAndResumesAreCountedAndSavedWithTheSettingsButPromptNothing) {
    testing_support::TempDir documents;
    {
        // The inner scope ends the first launch before the second rig opens the same documents.
        RatingRig rig(nullptr, documents.path());
        ASSERT_TRUE(rig.rating());
        EXPECT_TRUE(rig.savedStatus().isTable()) << "an empty status is written at once";
        rig.postSystem("applicationStart");
        rig.postSystem("applicationSuspend");
    }
    RatingRig rig(nullptr, documents.path());
    rig.rating();
    rig.postSystem("applicationStart");
    rig.postSystem("applicationResume");
    rig.postSystem("applicationExit");
    ASSERT_TRUE(rig.savedStatus().isTable());
    // One start in the first launch, then a start and a resume in the second: 1 + 2 = 3. Suspend
    // and exit add nothing.
    EXPECT_EQ(rig.savedStatus().table()->get(MVRating::kEventUses), mv::Value(3));
    EXPECT_EQ(rig.status(), mvlibrary::MVSettingsFile::of(rig.engine)->get()->table(MVRating::kStatusKey))
        << "the settings' own record";
    EXPECT_EQ(rig.prompts(), 0u);
}

TEST(Rating, UsesPromptOnlyAtExactlyTheirNumber) {
    RatingRig rig(mv::record({{"usesToPrompt", 5}}));
    rig.rating();
    for (int i = 0; i < 4; ++i)
        rig.postSystem("applicationResume");
    EXPECT_TRUE(rig.rating()->checkConditionsAndDisplay().isNil()) << "4 uses";
    rig.postSystem("applicationResume");
    // Logging an unrelated event checks the uses condition too, and the answer names the condition
    // that was met, not the event logged.
    EXPECT_EQ(rig.rating()->logEvent("other"), mv::Value(MVRating::kEventUses));
    EXPECT_EQ(rig.prompts(), 1u);
    rig.later();
    rig.postSystem("applicationResume");
    EXPECT_TRUE(rig.rating()->logEvent("other").isNil()) << "the sixth use";
    EXPECT_EQ(rig.prompts(), 0u);
}

TEST(Rating, AUsesCountThatIsNoNumberIsAProgrammingError) {
    // The module still loads with this value; the error comes when the condition is checked.
    RatingRig rig(mv::record({{"usesToPrompt", "five"}}));
    EXPECT_THROW(rig.rating()->checkConditionsAndDisplay(), mv::Error);
}

TEST(Rating, ACustomEventPromptsAtItsListedCountsAndALoggedValueAtOnce) {
    RatingRig rig;
    EXPECT_TRUE(rig.rating()->logEvent("playCount").isNil());
    EXPECT_TRUE(rig.rating()->logEvent("playCount").isNil());
    EXPECT_EQ(rig.rating()->logEvent("playCount"), mv::Value("playCount")) << "the third call";
    rig.later();
    EXPECT_TRUE(rig.rating()->logEvent("playCount").isNil()) << "the fourth";
    // A given value replaces the count instead of adding to it: 4 becomes 10, which is in the list
    // 3, 6, 10.
    EXPECT_EQ(rig.rating()->logEvent("playCount", 10), mv::Value("playCount"));
    EXPECT_EQ(rig.status()->get("playCount"), mv::Value(10));
}

TEST(Rating, LaterInTheRateAlertClearsTheCountSoItStartsAgain) {
    RatingRig rig;
    for (int i = 0; i < 3; ++i)
        rig.rating()->logEvent("playCount");
    rig.vote(4);
    ASSERT_TRUE(rig.shown());
    EXPECT_EQ(rig.shown()->buttons, (std::vector<std::string>{"No, thanks.", "Not now.", "Lets do it!"}));
    // Button 2 is "Not now.", since the alert lists cancel, later, rate in that order.
    rig.answer(2);
    EXPECT_TRUE(rig.status()->get("playCount").isNil());
    EXPECT_EQ(rig.events().back(), "MV-General|Rating|Later|nil");
    rig.rating()->logEvent("playCount");
    EXPECT_EQ(rig.status()->get("playCount"), mv::Value(1));
}

TEST(Rating, RatingOrMailingSettlesItAndIsWrittenAtOnce) {
    struct Case {
        int stars, button;
        const char* flag;
        const char* event;
    };
    // Four or five stars open the rate alert, one to three the mail alert. "Later" settles the
    // matter in the mail alert alone, because the cancel flag is already set when that alert
    // shows.
    const Case cases[] = {
        {5, 3, MVRating::kApplicationRated, "MV-General|Rating|Ok|nil"},
        {4, 1, MVRating::kRatingCanceled, "MV-General|Rating|Never|nil"},
        {1, 3, MVRating::kApplicationRated, "MV-General|Mail|Ok|nil"},
        {2, 2, MVRating::kRatingCanceled, "MV-General|Mail|Later|nil"},
    };
    for (const auto& c : cases) {
        RatingRig rig;
        for (int i = 0; i < 3; ++i)
            rig.rating()->logEvent("playCount");
        rig.vote(c.stars);
        ASSERT_TRUE(rig.shown()) << c.stars;
        if (c.stars <= 3) {
            EXPECT_EQ(rig.shown()->title, "Help us Improve!");
            EXPECT_EQ(rig.shown()->buttons, (std::vector<std::string>{"No, thanks.", "Not now.", "Sure!"}));
            EXPECT_EQ(rig.savedStatus().table()->get(MVRating::kRatingCanceled), mv::Value(true))
                << "refused as soon as the mail alert shows";
        }
        rig.answer(c.button);
        EXPECT_EQ(rig.savedStatus().table()->get(c.flag), mv::Value(true)) << c.stars << "/" << c.button;
        EXPECT_EQ(rig.events().back(), c.event);
        // Counting on from 3, ten more events would pass the listed 6 and 10, yet none may prompt
        // once a flag is set.
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(rig.rating()->logEvent("playCount").isNil());
        rig.rating()->reset();
        EXPECT_FALSE(rig.rating()->didRate());
        EXPECT_TRUE(rig.status()->get("playCount").isNil());
    }
}

TEST(Rating, TheDateConditionRollsOverTheMonthsEndAndKeepsTheLocalTimeAcrossADstChange) {
    TimeZone zone("Europe/Berlin");
    RatingRig rig(mv::record({{"daysToPrompt", 5}}));
    // Pinned before rating() loads the module, because the due date is worked out from the clock
    // at that moment.
    rig.engine.wallClock().pin(1774688400);  // 2026-03-28 10:00 in Berlin, winter time
    ASSERT_TRUE(rig.rating());
    const auto days = rig.status()->table(MVRating::kEventDays);
    ASSERT_TRUE(days);
    EXPECT_EQ(days->get("month"), mv::Value(3));
    // 28 + 5 = 33 is stored as it is; read as a calendar date, 33 March is 2 April.
    EXPECT_EQ(days->get("day"), mv::Value(33)) << "the days are added to the day";
    EXPECT_EQ(days->get("hour"), mv::Value(10));
    rig.engine.wallClock().pin(1775116800 - 1);  // 2026-04-02 09:59:59 summer time
    EXPECT_TRUE(rig.rating()->checkConditionsAndDisplay().isNil());
    // The clocks go forward on 29 March, so five calendar days here last 428400 s, not 432000 s.
    // Adding seconds instead of days would prompt at 11:00.
    rig.engine.wallClock().pin(1775116800);  // 10:00 local, an hour before 5 × 86400 s have passed
    EXPECT_EQ(rig.rating()->checkConditionsAndDisplay(), mv::Value(MVRating::kEventDays));
    // The next due day counts from the prompt on 2 April: 2 + 5 = 7.
    EXPECT_EQ(rig.status()->table(MVRating::kEventDays)->get("day"), mv::Value(7))
        << "moved on by daysToPrompt from the prompt";
    EXPECT_EQ(rig.status()->table(MVRating::kEventDays)->get("month"), mv::Value(4));
}

TEST(Rating, ADaysCountThatIsNoNumberIsAProgrammingError) {
    RatingRig rig(mv::record({{"daysToPrompt", "soon"}}));
    // Unlike a bad usesToPrompt, this value is needed while the module loads, so the load itself
    // fails and the error is printed, not thrown to the caller.
    EXPECT_EQ(rig.rating(), nullptr);
    EXPECT_TRUE(std::any_of(rig.printed->begin(), rig.printed->end(), [](const std::string& line) {
        return line.find(
                   "ERROR : MVRating : resetDaysEvent - number expected on MVRatingConfig.daysToPrompt ( got "
                   "string)!") != std::string::npos;
    }));
}

}  // namespace
