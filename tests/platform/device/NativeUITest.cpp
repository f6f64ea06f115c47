/*
 * Drives a NativeUI object through alerts, text boxes, mail, the rate popup and web panels, and
 * checks the event tables its listeners receive. The fixture replaces the browser: an address the
 * object wants opened lands in `opened`, while record() makes a listener that appends to `events`.
 * An alert's answer is accepted at once but reaches its listener in a later poll(), so the alert
 * tests look at the state before and after polling. Text box events arrive inside the call that
 * causes them, without a poll.
 */
#include "platform/device/NativeUI.h"

#include <gtest/gtest.h>

using platform::Alert;
using platform::NativeUI;
using platform::SystemServices;

namespace {

struct NativeUITest : ::testing::Test {
    std::vector<std::string> opened;
    // Returning true reports the address as opened. Members are initialised in the order they are
    // declared, so `services` must stay above `ui`, which is built from it.
    SystemServices services{[this](const std::string& url) {
        opened.push_back(url);
        return true;
    }};
    NativeUI ui{services};
    std::vector<mv::TablePtr> events;
    // The listener captures the fixture itself, so several alerts or boxes can share one event
    // list and a test can check the order across them.
    NativeUI::Listener record() {
        return [this](const mv::TablePtr& e) { events.push_back(e); };
    }
};

TEST_F(NativeUITest, AlertsShowOneAtATimeAndAnswerOnTheNextPoll) {
    // Two alerts are open from here on, but the second waits behind the first; currentAlert()
    // shows the one that answerAlert() acts on.
    const auto first = ui.showAlert("Store Alert", "Not available", {"OK"}, record());
    ui.showAlert("Rate us", "Please?", {"Never", "Later", "Rate"}, record());
    ASSERT_NE(ui.currentAlert(), nullptr);
    EXPECT_EQ(ui.currentAlert()->id, first);
    EXPECT_FALSE(ui.answerAlert(2)) << "the first alert has one button";
    // Buttons count from 1. The answer makes "Rate us" current immediately, although the event for
    // the first alert is still held back until poll().
    EXPECT_TRUE(ui.answerAlert(1));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(ui.currentAlert()->title, "Rate us");
    ui.poll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->string("name"), "completion");
    EXPECT_EQ(events[0]->string("action"), "clicked");
    EXPECT_EQ(events[0]->number("index"), 1);

    // Index 0 stands for closing the alert without a button. It is accepted like a button, but the
    // event says "cancelled" and carries no index, so a listener must not expect a number there.
    EXPECT_TRUE(ui.answerAlert(0));
    ui.poll();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]->string("action"), "cancelled");
    EXPECT_TRUE(events[1]->get("index").isNil());
    EXPECT_EQ(ui.currentAlert(), nullptr);
    // With no alert left to answer, the call reports false.
    EXPECT_FALSE(ui.answerAlert(1));
}

TEST_F(NativeUITest, ScriptedAnswererAndCancelOfAWaitingAlert) {
    // The answerer plays the user during poll(): a number presses that button, and nullopt leaves
    // the alert open. Returning buttons.size() presses the last button, so the two buttons of the
    // store alert give index 2.
    ui.setAlertAnswerer([](const Alert& a) -> std::optional<int> {
        if (a.title == "wait") return std::nullopt;
        return static_cast<int>(a.buttons.size());
    });
    const auto waiting = ui.showAlert("wait", "", {"A"}, record());
    const auto behind = ui.showAlert("MVDummyStore", "Confirm purchase", {"Buy", "Cancel"}, record());
    // The front alert gets nullopt, so it stays, and the store alert behind it is not offered to
    // the answerer out of turn.
    ui.poll();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(ui.currentAlert()->id, waiting);
    ui.cancelAlert(waiting);
    ui.poll();  // delivers the cancel; the answerer now sees the store alert
    ui.poll();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->string("action"), "cancelled");
    EXPECT_EQ(events[1]->number("index"), 2);
    EXPECT_EQ(ui.alertsOpen(), 0u);
    ui.cancelAlert(behind);  // already answered: nothing more happens
    ui.poll();
    EXPECT_EQ(events.size(), 2u);
}

// The listener runs inside poll() and calls showAlert() on the same object, so delivery has to
// cope with the alert queue growing while it is under way.
TEST_F(NativeUITest, AlertListenerMayOpenTheNextAlert) {
    ui.showAlert("one", "", {"OK"}, [&](const mv::TablePtr&) { ui.showAlert("two", "", {"OK"}, record()); });
    ui.answerAlert(1);
    ui.poll();
    ASSERT_NE(ui.currentAlert(), nullptr);
    EXPECT_EQ(ui.currentAlert()->title, "two");
}

TEST_F(NativeUITest, TextBoxEditsSubmitsAndStopsAfterRemove) {
    auto box = ui.newTextBox(10, 20, 100, 24);
    // Setting text from code happens before the listener is attached, so "ab" is merely the
    // starting value that the first edit reports as `oldText`.
    box->setText("ab");
    box->setListener(record());
    EXPECT_FALSE(ui.textInput("x")) << "no box has the keyboard";
    ui.setKeyboardFocus(box);
    // The two bytes C3 A9 are one character in UTF-8. The input therefore adds two characters in
    // three bytes, and the backspace below must take both bytes off together, or it would leave a
    // broken sequence behind.
    EXPECT_TRUE(ui.textInput("c\xC3\xA9"));
    EXPECT_TRUE(ui.keyInput("backspace"));
    EXPECT_TRUE(ui.keyInput("return"));
    // An unhandled key returns false and adds no event. The four events are thus began, two of
    // editing, and submitted.
    EXPECT_FALSE(ui.keyInput("left"));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0]->string("phase"), "began");
    EXPECT_EQ(events[1]->string("phase"), "editing");
    EXPECT_EQ(events[1]->string("text"), "abc\xC3\xA9");
    EXPECT_EQ(events[1]->string("newCharacters"), "c\xC3\xA9");
    EXPECT_EQ(events[1]->string("oldText"), "ab");
    EXPECT_EQ(events[2]->string("text"), "abc") << "backspace removes one whole character";
    EXPECT_EQ(events[3]->string("phase"), "submitted");

    // Removal drops the keyboard focus as well, and does so silently: the count stays at 4, with
    // no "ended" event.
    box->remove();
    EXPECT_EQ(ui.keyboardFocus(), nullptr);
    EXPECT_FALSE(ui.textInput("z"));
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(NativeUITest, TextBoxListenerMayRemoveItsBox) {
    auto box = ui.newTextBox(0, 0, 10, 10);
    // The box is removed from within its own "editing" event, while textInput() is still working
    // on it. The code after the listener call must therefore tolerate a box that has just lost its
    // focus.
    box->setListener([&](const mv::TablePtr& e) {
        if (e->string("phase") == "editing") box->remove();
    });
    ui.setKeyboardFocus(box);
    ui.textInput("\n");
    EXPECT_TRUE(box->removed());
    EXPECT_EQ(ui.keyboardFocus(), nullptr);
}

TEST_F(NativeUITest, MoveKeyboardBetweenBoxesEndsTheFirst) {
    auto a = ui.newTextBox(0, 0, 10, 10), b = ui.newTextBox(0, 0, 10, 10);
    a->setListener(record());
    ui.setKeyboardFocus(a);
    // Giving `b` the focus first takes it from `a`, whose listener hears "ended" after its earlier
    // "began". `b` has no listener, so it adds nothing to the count.
    ui.setKeyboardFocus(b);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]->string("phase"), "ended");
    ui.textInput("q");
    EXPECT_EQ(b->text(), "q");
    EXPECT_EQ(a->text(), "");
}

TEST_F(NativeUITest, MailBecomesAnEncodedMailtoAddress) {
    // The body holds characters with a meaning of their own in an address. Unless & and = were
    // encoded as %26 and %3D, the mail would be cut at "x" and the rest read as another field. A
    // space becomes %20 and a newline %0A.
    const auto mail = mv::record({{"to", "support@example.org"},
                                  {"subject", "ZAVRU - Feedback Mail"},
                                  {"body", "<b>Device Model: x&y=z</b>\nline?#"},
                                  {"isBodyHtml", false}});
    EXPECT_EQ(NativeUI::mailtoUrl(mail), "mailto:support@example.org?subject=ZAVRU%20-%20Feedback%20Mail"
                                         "&body=%3Cb%3EDevice%20Model%3A%20x%26y%3Dz%3C%2Fb%3E%0Aline%3F%23");
    EXPECT_TRUE(ui.canMail());
    EXPECT_TRUE(ui.showMail(mail));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], NativeUI::mailtoUrl(mail));
    // The recipient is encoded too, apart from its @, so a "?cc=" inside it stays part of the
    // address and does not become a header field.
    EXPECT_EQ(NativeUI::mailtoUrl(mv::record({{"to", "a@b.c?cc=evil@x.y"}})), "mailto:a@b.c%3Fcc%3Devil@x.y");
}

TEST_F(NativeUITest, AnHtmlMailReachesTheMailProgramAsPlainText) {
    struct Case {
        const char* html;
        const char* text;
    };
    // A break becomes a newline in any letter case, with or without a slash, and other tags
    // vanish. "<brand>" must not be taken for "<br>" merely because it starts alike. A "<"
    // followed by a space, or one that is never closed, is ordinary text and stays.
    const Case cases[] = {
        {"<html><head></head><body>Hi.<br><br>App: <b>ZAVRU</b><br></body></html>", "Hi.\n\nApp: ZAVRU\n"},
        {"a<BR/>b<br />c", "a\nb\nc"},
        {"x < y and <brand>z", "x < y and z"},
        {"open <b", "open <b"},
        {"1 < 2", "1 < 2"},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NativeUI::htmlToPlainText(c.html), c.text) << c.html;
    const auto mail = mv::record({{"to", "a@b.c"}, {"body", "one<br>two"}, {"isBodyHtml", true}});
    EXPECT_EQ(NativeUI::mailtoUrl(mail), "mailto:a@b.c?body=one%0Atwo");
    // The same table is reused with only the flag changed, which shows that the flag, not the look
    // of the body, decides on the conversion.
    mail->set("isBodyHtml", false);
    EXPECT_EQ(NativeUI::mailtoUrl(mail), "mailto:a@b.c?body=one%3Cbr%3Etwo")
        << "a plain body is sent as it is";
}

TEST_F(NativeUITest, TheRatePopupCanShowWhereAWebAddressCanBeOpened) {
    EXPECT_TRUE(ui.canShowRatePopup());
}

TEST_F(NativeUITest, RatePopupOpensTheStorePage) {
    struct Case {
        mv::TablePtr options;
        const char* url;
    };
    // Each store has its own address form and reads its own identifier. An apple record without
    // `appleId` yields an empty address, and "a&b" is encoded so that it stays a single parameter.
    const Case cases[] = {
        {mv::record({{"store", "google"}, {"androidPackage", "com.example.zavru"}}),
         "https://play.google.com/store/apps/details?id=com.example.zavru"},
        {mv::record({{"store", "amazon"}, {"androidPackage", "com.example.zavru"}}),
         "https://www.amazon.com/gp/mas/dl/android?p=com.example.zavru"},
        {mv::record({{"store", "apple"}, {"appleId", "123456"}}), "https://apps.apple.com/app/id123456"},
        {mv::record({{"store", "apple"}}), ""},
        {mv::record({{"store", "google"}, {"androidPackage", "a&b"}}),
         "https://play.google.com/store/apps/details?id=a%26b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NativeUI::storePageUrl(c.options), c.url);
        opened.clear();
        // The std::string makes this a comparison of text; two char pointers would be compared by
        // address. An empty store address must return false and open nothing.
        EXPECT_EQ(ui.showRatePopup(c.options), std::string(c.url) != "");
        EXPECT_EQ(opened.size(), std::string(c.url) != "" ? 1u : 0u);
    }
}

TEST_F(NativeUITest, WebPanelLinksAreDecidedByItsListener) {
    std::vector<std::string> seen;
    const auto id =
        ui.openWebPanel("webview.html?123", "TemporaryDirectory", nullptr, [&](const mv::TablePtr& e) {
            seen.push_back(e->string("type") + " " + e->string("url"));
            return e->string("url").rfind("file://", 0) == 0;
        });
    EXPECT_TRUE(opened.empty()) << "a local page is not handed to the browser";
    ui.followLink(id, "file:///tmp/next.html");
    ui.followLink(id, "https://example.org/ad");
    ui.poll();
    EXPECT_EQ(seen, (std::vector<std::string>{"loaded webview.html?123", "link file:///tmp/next.html",
                                              "link https://example.org/ad"}));
    // Both links were reported, but the web link was refused, so the panel stays on the file page.
    EXPECT_EQ(ui.webPanelUrl(id), "file:///tmp/next.html");
    // The failure is raised while the panel is open but the panel closes before the next poll(),
    // so `seen` stays at 3 entries. The link after closing uses an id that is no longer open and
    // is ignored too.
    ui.failWebLoad(id, -1, "offline");
    ui.closeWebPanel(id);
    ui.followLink(id, "file:///x");
    ui.poll();
    EXPECT_EQ(seen.size(), 3u) << "a closed panel reports nothing";
    EXPECT_FALSE(ui.isWebPanelOpen(id));

    // A web address goes straight to the browser, even with no listener, yet the call still
    // returns an id to close.
    const auto remote = ui.openWebPanel("https://example.org/more-games", "", nullptr, nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/more-games"});
    ui.closeWebPanel(remote);
}

TEST_F(NativeUITest, ActivityIndicator) {
    EXPECT_FALSE(ui.activityIndicator());
    ui.setActivityIndicator(true);
    EXPECT_TRUE(ui.activityIndicator());
}

}  // namespace

namespace {

TEST_F(NativeUITest, AnAlertListenerThatThrowsLosesNoOtherAnswer) {
    ui.showAlert("First", "", {"OK"}, [](const mv::TablePtr&) { throw mv::Error("listener failed"); });
    ui.showAlert("Second", "", {"OK"}, record());
    EXPECT_TRUE(ui.answerAlert(1));
    // The first answer moves "Second" to the front, so this call answers that one. Both answers
    // are now waiting when the first listener throws.
    EXPECT_TRUE(ui.answerAlert(1));
    // The error leaves poll() and reaches the caller. The answer not yet delivered must survive
    // this, and the failed one must not be delivered again, or the next poll() would throw as
    // well.
    EXPECT_THROW(ui.poll(), mv::Error);
    ui.poll();
    ASSERT_EQ(events.size(), 1u) << "the second alert's answer still arrives";
    EXPECT_EQ(events[0]->string("action"), "clicked");
}

}  // namespace
