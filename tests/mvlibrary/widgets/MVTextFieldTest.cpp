/*
 * Exercises a text field that shows wrapped text and, once tapped, swaps it for a native text box
 * that takes the keyboard. The first tests call the module's helpers for splitting, cutting and
 * wrapping text directly; the others go through the engine's input, as a user would. Typed text
 * passes from the input to the native box, is cut to the maximum length and lands in the field's
 * text and its callback. Ending the edit drops the box and shows the text area again, so a box
 * exists only while the field is being edited.
 */
#include "mvlibrary/widgets/MVTextField.h"

#include "platform/app/Engine.h"
#include "platform/device/NativeUI.h"
#include "platform/device/TextBoxView.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Text.h"
#include "platform/input/Input.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using mvlibrary::MVTextField;

class TextFields : public ::testing::Test {
protected:
    // Options a test has set are kept and only missing places and sizes are filled in; the group
    // and the callback are set on every call, so a test can't supply its own.
    std::shared_ptr<mvlibrary::TextField> field(mv::TablePtr o = mv::table()) {
        group = engine.display().newGroup();
        o->set("group", mv::Value(group));
        if (!o->has("x")) o->set("x", 240);
        if (!o->has("y")) o->set("y", 100);
        if (!o->has("width")) o->set("width", 160);
        o->set("callback", mv::Value([this](mv::Args a) -> mv::Value {
                   called.push_back(mv::arg(a, 0).stringOr(""));
                   return {};
               }));
        return MVTextField::of(engine)->newField(o);
    }
    bool touch(const char* phase, double x, double y) { return engine.input().touch(phase, x, y, 1); }
    void tap(double x, double y) {
        touch("began", x, y);
        touch("ended", x, y);
    }
    // Picks out the text children in child order and skips the rest, such as the background
    // rectangle.
    static std::vector<std::string> lineTexts(const platform::Group& g) {
        std::vector<std::string> out;
        for (const auto& c : g.children())
            if (const auto t = std::dynamic_pointer_cast<platform::Text>(c)) out.push_back(t->text());
        return out;
    }

    // Declared first and therefore destroyed last, so the group handle is let go while the engine
    // still exists.
    platform::Engine engine;
    std::shared_ptr<platform::Group> group;
    std::vector<std::string> called;
};

TEST_F(TextFields, WordsKeepTheirSpacers) {
    // Each word keeps the hyphen or spaces that follow it, so joining the words gives the text
    // back, less any spacers at its front.
    EXPECT_EQ(MVTextField::words("  well-known  words"),
              (std::vector<std::string>{"well-", "known  ", "words"}));
    EXPECT_EQ(MVTextField::words("- a"), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(MVTextField::words("").empty());
}

TEST_F(TextFields, CutsNeverFallInsideACharacter) {
    struct Case {
        std::string text;
        std::size_t max;
        std::string cut;
    };
    // The limit counts bytes of UTF-8. The euro sign takes three, so of two signs in six bytes a
    // limit of 5 keeps one whole sign and gives up the two bytes left over.
    const std::vector<Case> cases = {
        {"Zavru pilot", 5, "Zavru"},
        {"ab\xC3\xA9", 3, "ab"},  // "é" would be cut in half
        {"ab\xC3\xA9", 4, "ab\xC3\xA9"},
        {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},
        {"abc", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MVTextField::cutToBytes(c.text, c.max), c.cut) << c.text;
}

TEST_F(TextFields, WrappingPutsWideWordsOnTheirOwnLinesAndHyphensAtLineEnds) {
    const auto module = MVTextField::of(engine);
    auto g = module->autoWrappedText("aaaaaaaaaaaaaaaaaaaaaaaa b", "", 12, {255, 255, 255}, 40, "center",
                                     {0, 0, 0});
    // A word wider than the line is not split: it overflows a line of its own, with its trailing
    // space, and the next word starts a new one.
    EXPECT_EQ(lineTexts(*g), (std::vector<std::string>{"aaaaaaaaaaaaaaaaaaaaaaaa ", "b"}));
    auto hyphen = module->autoWrappedText("long-winded", "", 12, {255, 255, 255}, 50, "center", {0, 0, 0});
    EXPECT_EQ(lineTexts(*hyphen), (std::vector<std::string>{"long-", "winded"}));
    // Lines stand 1.3 × size apart from the origin down; the background is width × 2·size.
    ASSERT_EQ(hyphen->numChildren(), 3u);
    // Child 0 is the background and the lines follow it. At size 12 the second line is 1.3 × 12 =
    // 15.6 down and the background is 2 × 12 = 24 high.
    EXPECT_DOUBLE_EQ(hyphen->child(1)->y, 0);
    EXPECT_DOUBLE_EQ(hyphen->child(2)->y, 15.6);
    EXPECT_DOUBLE_EQ(hyphen->child(0)->width(), 50);
    EXPECT_DOUBLE_EQ(hyphen->child(0)->height(), 24);
    EXPECT_FLOAT_EQ(hyphen->child(0)->fillColor.a, 255);  // a missing fourth component is 255
    auto empty = module->autoWrappedText("", "", 12, {255, 255, 255}, 50, "center", {0, 0, 0, 0});
    EXPECT_EQ(empty->numChildren(), 1u);  // the background alone
}

TEST_F(TextFields, TypingIsCutToMaxLengthAndNewlineEndsWithoutStoring) {
    auto f = field(mv::record({{"maxLength", 5}, {"text", ""}}));
    tap(240, 100);
    ASSERT_TRUE(f->isEditing);
    ASSERT_TRUE(f->nativeTextField);
    EXPECT_EQ(engine.nativeUI().keyboardFocus(), f->nativeTextField);
    EXPECT_FALSE(f->textArea->isVisible);
    // The whole string arrives as one input, so the cut has to act on the joined text and not just
    // refuse further keys; the callback then gets the cut text once.
    engine.input().text("Zavru pilot");
    EXPECT_EQ(f->nativeTextField->text(), "Zavru");
    EXPECT_EQ(f->text, "Zavru");
    EXPECT_EQ(called, (std::vector<std::string>{"Zavru"}));
    engine.input().text("\n");
    EXPECT_FALSE(f->isEditing);
    EXPECT_FALSE(f->nativeTextField);
    EXPECT_EQ(f->text, "Zavru");
    // The newline closes the field without another callback, so the count stays at one.
    EXPECT_EQ(called.size(), 1u);
    EXPECT_TRUE(f->textArea->isVisible);
    EXPECT_EQ(lineTexts(*f->textArea), (std::vector<std::string>{"Zavru"}));
}

TEST_F(TextFields, MultibyteInputIsNeverCutInHalf) {
    auto f = field(mv::record({{"maxLength", 3}}));
    tap(240, 100);
    engine.input().text("a\xC3\xA9\xC3\xA9");
    // The limit of 3 is in bytes: "a" and one "é" fill it, and the second "é" goes as a whole.
    EXPECT_EQ(f->text, "a\xC3\xA9");
}

TEST_F(TextFields, SubmitEndsAndTheNextTouchOpensAgain) {
    auto f = field();
    tap(240, 100);
    engine.input().key("down", "return");
    EXPECT_FALSE(f->isEditing);
    tap(240, 100);
    EXPECT_TRUE(f->isEditing);
}

TEST_F(TextFields, WhileOpenATouchAnywhereClosesAndReachesNothingBelow) {
    int below = 0;
    auto under = engine.display().newRect(50, 250, 60, 60);
    // The comma counts the event first and then returns true, which marks it as handled.
    under->addEventListener("touch", mv::Value([&below](mv::Args) -> mv::Value { return ++below, true; }));
    auto f = field();
    tap(240, 100);
    ASSERT_TRUE(f->isEditing);
    // The touch that closes the field counts as handled, and its end is swallowed too, although
    // the field is no longer open by then.
    EXPECT_TRUE(touch("began", 50, 250));
    EXPECT_FALSE(f->isEditing);
    touch("ended", 50, 250);
    EXPECT_EQ(below, 0);
    tap(50, 250);
    // One tap is two events, began and ended, and both now reach the rectangle.
    EXPECT_EQ(below, 2);
}

TEST_F(TextFields, TheBoxIsDrawnWithItsTextAndACaretWhileItHasTheKeyboard) {
    auto f = field(mv::record({{"size", 16}}));
    tap(240, 100);
    engine.input().text("Hi");
    // The box is drawn during a frame, so one has to run before its parts can be looked up, and
    // another before they are gone.
    engine.runFrames(1);
    ASSERT_TRUE(engine.textBoxView());
    const auto* drawn = engine.textBoxView()->drawn(f->nativeTextField.get());
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->text->text(), "Hi");
    EXPECT_DOUBLE_EQ(drawn->text->fontSize(), 16);
    EXPECT_FALSE(drawn->background->isVisible);  // the field's box has no background
    EXPECT_TRUE(drawn->caret->isVisible);
    EXPECT_DOUBLE_EQ(drawn->group->x, 240);
    EXPECT_DOUBLE_EQ(drawn->group->y, 100);
    // Above the tree: the last child of the stage.
    EXPECT_EQ(engine.stage()->child(engine.stage()->numChildren() - 1), drawn->group);
    // The drawn box takes no touches itself, so it can lie above everything without blocking what
    // is under it.
    EXPECT_FALSE(drawn->group->isHitTestable);
    // Ending the edit clears the field's own pointer, so the address is kept here, purely as the
    // key for the lookup after the box has gone.
    const auto* box = f->nativeTextField.get();
    engine.input().key("down", "return");
    engine.runFrames(1);
    EXPECT_FALSE(engine.textBoxView()->drawn(box));
}

TEST_F(TextFields, RemoveTakesEverythingAway) {
    auto f = field();
    tap(240, 100);
    // Called in the middle of an edit, so the native box and the keyboard focus have to go along
    // with the field's display objects.
    f->remove();
    EXPECT_FALSE(f->nativeTextField);
    EXPECT_EQ(group->numChildren(), 0u);
    EXPECT_FALSE(engine.nativeUI().keyboardFocus());
}

}  // namespace
