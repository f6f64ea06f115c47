/*
 * Checks the dialogues that ask for a rating or a mail, the one that offers a choice of actions,
 * and the building of the feedback mail. A dialogue is opened with a table of texts and answered
 * by button number, counted from 1 with 0 for a dismissal; the result is read from the usage
 * events, the analytics events and the addresses the engine was asked to open. Tests with a case
 * table make a new rig or engine for each entry, so the records of one case do not show in the
 * next.
 */
#include "mvlibrary/engagement/EngagementRig.h"
#include "mvlibrary/engagement/MVFeedbackDialogue.h"
#include "mvlibrary/engagement/MVMail.h"
#include "mvlibrary/engagement/MVMailDialogue.h"
#include "mvlibrary/engagement/MVRate.h"
#include "mvlibrary/engagement/MVRateAction.h"
#include "mvlibrary/engagement/MVRateDialogue.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testing_support::EngagementRig;
using testing_support::kMoment;

namespace {

using Buttons = std::vector<std::string>;

// The order of the fields has no bearing on the order of the buttons: the dialogue shows cancel,
// later, rate. Without withCancel the cancel field is absent rather than empty, and rate moves
// from button 3 to button 2.
mv::TablePtr rateAlert(bool withCancel) {
    auto alert = mv::record({{"title", "Rate ZAVRU"},
                             {"message", "Please rate."},
                             {"rateButton", "Lets do it!"},
                             {"rateLaterButton", "Not now."}});
    if (withCancel) alert->set("rateCancelButton", "No, thanks.");
    return alert;
}

mv::TablePtr mailAlert(const mv::TablePtr& mail) {
    return mv::record({{"title", "Help us Improve!"},
                       {"message", "Feedback?"},
                       {"mailButton", "Sure!"},
                       {"mailLaterButton", "Not now."},
                       {"mailCancelButton", "No, thanks."},
                       {"mail", mail}});
}

struct DialogueRig : EngagementRig {
    DialogueRig() {
        // This name becomes the id in the store page address that a rating opens, so it is set
        // before any dialogue is used.
        engine.globals().table("configMV")->set("androidBundle", "net.zavru.chopper");
        usage = recordUsage({"displayedRateDialogue", "acceptedRating", "refusedRating",
                             "displayedMailDialogue", "acceptedMail", "refusedMail"});
    }
    bool openRate(const mv::TablePtr& alert) {
        return mvlibrary::MVRateDialogue::of(engine)->open(mv::record({{"rateAlert", alert}}));
    }
    std::shared_ptr<std::vector<std::string>> usage;
};

TEST(RateDialogue, TheButtonsAreCancelLaterRateAndTheCancelIsLeftOutWithoutItsText) {
    for (bool withCancel : {true, false}) {
        DialogueRig rig;
        EXPECT_TRUE(rig.openRate(rateAlert(withCancel)));
        ASSERT_TRUE(rig.shown());
        EXPECT_EQ(rig.shown()->title, "Rate ZAVRU");
        EXPECT_EQ(rig.shown()->message, "Please rate.");
        EXPECT_EQ(rig.shown()->buttons, withCancel ? (Buttons{"No, thanks.", "Not now.", "Lets do it!"})
                                                   : (Buttons{"Not now.", "Lets do it!"}));
        EXPECT_EQ(*rig.usage,
                  std::vector<std::string>{"displayedRateDialogue " + mv::Value(kMoment).toString()})
            << "posted as it opens, before any answer";
    }
}

TEST(RateDialogue, EachAnswerPostsItsUsageEventAndItsAnalyticsEvent) {
    // A null usage means that none of the recorded usage events may be posted. That holds for
    // "later" and for a dismissal, which counts as "later" and still leaves an analytics event.
    struct Case {
        int button;  // 0: dismissed
        const char* usage;
        const char* label;
        std::size_t pagesOpened;
    };
    const Case cases[] = {
        {3, "acceptedRating true", "Ok", 1},
        {2, nullptr, "Later", 0},
        {1, "refusedRating true", "Never", 0},
        {0, nullptr, "Later", 0},
    };
    for (const auto& c : cases) {
        DialogueRig rig;
        rig.openRate(rateAlert(true));
        // Drops the "displayed" entry made by opening, so that what is left comes from the answer.
        rig.usage->clear();
        rig.answer(c.button);
        EXPECT_EQ(*rig.usage, c.usage ? std::vector<std::string>{c.usage} : std::vector<std::string>{})
            << c.button;
        EXPECT_EQ(rig.events(),
                  std::vector<std::string>{std::string("MV-General|Rating|") + c.label + "|nil"});
        ASSERT_EQ(rig.engine.services().openedUrls().size(), c.pagesOpened);
        if (c.pagesOpened) {
            EXPECT_EQ(rig.engine.services().openedUrls()[0],
                      "https://play.google.com/store/apps/details?id=net.zavru.chopper");
        }
    }
}

TEST(RateDialogue, ButtonsWithOneLabelRunTheHandlerOfTheLastOfRateLaterCancel) {
    DialogueRig rig;
    auto alert = rateAlert(true);
    // With a shared label the handlers collide, and the last in the order rate, later, cancel
    // wins. Here the buttons are "No, thanks.", "Same", "Same", and answering 3, the rate button,
    // is logged as Later. Once all three are alike, answering 2 is logged as Never.
    alert->set("rateButton", "Same");
    alert->set("rateLaterButton", "Same");
    rig.openRate(alert);
    rig.answer(3);
    EXPECT_EQ(rig.events(), std::vector<std::string>{"MV-General|Rating|Later|nil"})
        << "rate runs later's handler";
    alert->set("rateCancelButton", "Same");
    rig.openRate(alert);
    rig.answer(2);
    EXPECT_EQ(rig.events().back(), "MV-General|Rating|Never|nil") << "later runs cancel's handler";
}

TEST(MailDialogue, TheMailButtonOpensTheComposerAndEachAnswerIsPostedWithTheAlertRecord) {
    struct Case {
        int button;
        const char* usage;
        const char* label;
    };
    const Case cases[] = {
        {3, "acceptedMail", "Ok"}, {2, nullptr, "Later"}, {1, "refusedMail", "Never"}, {0, nullptr, "Later"}};
    for (const auto& c : cases) {
        DialogueRig rig;
        // The body is marked as HTML but goes into the mail address as plain text: the line break
        // tag between a and b becomes %0A. The subject turns up twice, encoded in the address and
        // as it stands in the analytics event.
        const auto mail = mv::record({{"to", "feedback@example.org"},
                                      {"subject", "ZAVRU - Feedback Mail"},
                                      {"body", "a<br>b"},
                                      {"isBodyHtml", true}});
        const auto alert = mailAlert(mail);
        alert->set("mailCancelButton", "No, thanks.");
        mv::Value posted;
        // For answers without a usage event the listener is registered under "none", so posted
        // stays empty and is not checked. Unlike a rating, which posts true, a mail answer posts
        // the alert record.
        mvlibrary::MVInteractionManager::of(rig.engine)
            ->notificationCenter()
            ->registerListener(c.usage ? c.usage : "none", [&](mv::Args a) -> mv::Value {
                posted = mv::arg(a, 1);
                return {};
            });
        EXPECT_TRUE(mvlibrary::MVMailDialogue::of(rig.engine)->open(mv::record({{"mailAlert", alert}})));
        ASSERT_TRUE(rig.shown());
        EXPECT_EQ(rig.shown()->buttons, (Buttons{"No, thanks.", "Not now.", "Sure!"}));
        rig.answer(c.button);
        EXPECT_EQ(rig.events(),
                  std::vector<std::string>{std::string("MV-General|Mail ZAVRU - Feedback Mail|") + c.label +
                                           "|nil"});
        if (c.usage) {
            EXPECT_EQ(posted, mv::Value(alert)) << c.usage;
        }
        EXPECT_EQ(rig.usage->front(), "displayedMailDialogue " + mv::Value(kMoment).toString());
        EXPECT_EQ(rig.engine.services().openedUrls(),
                  c.button == 3
                      ? std::vector<std::string>{"mailto:feedback@example.org?subject=ZAVRU%20-%20Feedback%20"
                                                 "Mail&body=a%0Ab"}
                      : std::vector<std::string>{});
    }
}

TEST(Mail, InsertAttachmentKeepsOneAsItselfAndMoreAsAList) {
    const auto one = mv::record({{"filename", "a.png"}}), two = mv::record({{"filename", "b.png"}}),
               three = mv::record({{"filename", "c.png"}});
    const auto mail = mv::record({{"to", "x@y.z"}});
    mvlibrary::MVMail::insertAttachment(mail, one);
    EXPECT_EQ(mail->get("attachment"), mv::Value(one));
    // The second insert changes the form of the field: the single record becomes a list of the old
    // and the new one, and the third is appended to it. Code that reads the field must be ready
    // for both forms.
    mvlibrary::MVMail::insertAttachment(mail, two);
    mvlibrary::MVMail::insertAttachment(mail, three);
    const auto list = mail->table("attachment");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->length(), 3u);
    EXPECT_EQ(list->get(1), mv::Value(one));
    EXPECT_EQ(list->get(2), mv::Value(two));
    EXPECT_EQ(list->get(3), mv::Value(three));
}

TEST(Mail, TheFeedbackBodyDescribesTheDeviceAndWritesADashForWhatItDoesNotReport) {
    // The app name and version match the settings file written below. Its versionCode of 10203
    // does not appear: the Android text expects 1 as the App Version Code.
    const std::string prefix =
        "<html><head></head><body>Help us by sending your feedback.<br><br><br><br><br>"
        "System Info<br><br>App name: ZAVRU<br>App Version: 1.2.3<br>";
    struct Case {
        const char* profile;
        const char* rest;
    };
    const Case cases[] = {
        {"android-phone",
         "Device Model: Android Phone<br>Device Architecture: armeabi-v7a<br>Platform Name: "
         "Android<br>Platform Version: 4.4.2<br>App Version Code: 1<br>Display Density Name: "
         "xhdpi<br><br></body></html>"},
        {"iphone", nullptr},
    };
    for (const auto& c : cases) {
        testing_support::TempDir resources;
        std::filesystem::create_directories(resources.path() + "/assets");
        ASSERT_TRUE(
            platform::files::write(resources.path() + "/assets/MVBuildSettings.json",
                                   R"({"appName": "ZAVRU", "version": "1.2.3", "versionCode": 10203})")
                .ok());
        platform::Engine engine(platform::EngineOptions{
            .resourceDir = resources.path(), .device = *platform::DeviceProfile::named(c.profile)});
        capturePrints(engine);
        const std::string body = mvlibrary::MVMail::systemInfoBody(engine);
        // A starts-with check: searching backwards from position 0 can find the prefix just at the
        // very start. It also makes the substr below valid.
        ASSERT_EQ(body.rfind(prefix, 0), 0u) << body;
        if (c.rest) {
            EXPECT_EQ(body.substr(prefix.size()), c.rest);
        } else {
            // The two fields keep their lines, with a dash as the value, rather than being left
            // out. The lines before them are not compared for this device.
            EXPECT_NE(body.find("App Version Code: -<br>Display Density Name: -<br><br></body></html>"),
                      std::string::npos)
                << "not reported off Android: " << body;
        }
    }
}

TEST(FeedbackDialogue, EachButtonOpensTheActionAtItsPositionAndAMissingModuleOnlyWarns) {
    DialogueRig rig;
    std::vector<std::string> opened;
    for (const char* name : {"Test.First", "Test.Second"}) {
        // The name is captured by value because the module's function runs after the loop has
        // moved on; opened is shared, so it keeps the order of the runs across both modules.
        rig.engine.modules().define(name, [&opened, name](platform::Engine&) {
            return mv::Value(mvlibrary::actionRecord([&opened, name](const mv::Value& p) {
                opened.push_back(std::string(name) + " " + p.toString());
                return mv::Value();
            }));
        });
    }
    const auto params = mv::record(
        {{"title", "Feedback"},
         {"message", "Choose"},
         {"actions",
          mv::list({mv::record({{"buttonLabel", "One"}, {"config", "Test.First"}, {"params", "p1"}}),
                    mv::record({{"buttonLabel", "Two"}, {"config", "Test.Second"}, {"params", "p2"}}),
                    mv::record({{"buttonLabel", "Three"}, {"config", "Test.Missing"}})})}});
    mvlibrary::MVFeedbackDialogue dialogue(rig.engine);
    // One dialogue is opened four times. Button 2 runs the second action, 0 runs none, 3 names a
    // module that is not defined and warns, and 1 runs the first, which shows that the dialogue
    // still works after the failure. So opened holds Second, then First, and one warning is
    // printed.
    for (int button : {2, 0, 3, 1}) {
        EXPECT_TRUE(dialogue.open(params));
        EXPECT_EQ(rig.shown()->buttons, (Buttons{"One", "Two", "Three"}));
        rig.answer(button);
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"Test.Second p2", "Test.First p1"}));
    EXPECT_EQ(
        std::count_if(rig.printed->begin(), rig.printed->end(),
                      [](const std::string& l) { return l.rfind("MVFeedbackDialogue :: WARNING", 0) == 0; }),
        1);
}

TEST(RateAction, ItOnlyRates) {
    DialogueRig rig;
    // Run with nil and without a dialogue: the store page opens straight away, and none of the
    // usage events the rig records is posted.
    mvlibrary::MVRateAction(rig.engine).newAction(mv::Value());
    EXPECT_EQ(rig.engine.services().openedUrls(),
              std::vector<std::string>{"https://play.google.com/store/apps/details?id=net.zavru.chopper"});
    EXPECT_TRUE(rig.usage->empty());
}

}  // namespace
