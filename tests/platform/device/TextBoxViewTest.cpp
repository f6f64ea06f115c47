/*
 * Checks how native text boxes appear on the stage. A test makes a box through ui, changes its
 * text, look or focus, runs a frame, and then reads the drawn group, background, text and caret
 * from the engine's text box view. The frame in between matters, because the expected values are
 * those the view shows after it has caught up with the box.
 */
#include "platform/device/TextBoxView.h"

#include "platform/app/Engine.h"
#include "platform/device/NativeUI.h"
#include "platform/display/DisplayFactory.h"

#include <gtest/gtest.h>

namespace {

class TextBoxes : public ::testing::Test {
protected:
    platform::Engine engine;
    platform::NativeUI& ui = engine.nativeUI();
};

TEST_F(TextBoxes, ABoxIsDrawnAboveTheTreeWithItsLook) {
    engine.display().newRect(240, 160, 100, 100);
    auto box = ui.newTextBox(200, 100, 120, 30);
    box->setText("abc");
    box->look.fontSize = 12;
    box->look.color = {1, 0, 0, 1};
    // The group sits at the centre of the 120 wide box, so the right edge is at 60 and the text is
    // expected to end at 60 - 4 = 56.
    box->look.align = platform::TextBoxAlign::Right;
    engine.runFrames(1);
    ASSERT_TRUE(engine.textBoxView());
    const auto* d = engine.textBoxView()->drawn(box.get());
    ASSERT_TRUE(d);
    EXPECT_EQ(engine.stage()->child(engine.stage()->numChildren() - 1), d->group);
    EXPECT_DOUBLE_EQ(d->group->x, 200);
    EXPECT_DOUBLE_EQ(d->group->y, 100);
    EXPECT_TRUE(d->background->isVisible);
    EXPECT_DOUBLE_EQ(d->background->width(), 120);
    EXPECT_EQ(d->text->text(), "abc");
    EXPECT_EQ(d->text->fillColor, (platform::Color{1, 0, 0, 1}));
    // Right-aligned: the text ends 4 units inside the box's right edge.
    EXPECT_DOUBLE_EQ(d->text->x + d->text->width(), 56);
    EXPECT_FALSE(d->caret->isVisible);
    ui.setKeyboardFocus(box);
    ui.textInput("d");
    engine.runFrames(1);
    EXPECT_EQ(d->text->text(), "abcd");
    EXPECT_TRUE(d->caret->isVisible);
    EXPECT_DOUBLE_EQ(d->caret->x, d->text->x + d->text->width() + 1);
    box->look.hasBackground = false;
    box->look.fontSize = 20;  // a new size makes the text again
    engine.runFrames(1);
    // Looked up again, so that the checks do not rest on an entry read before the text was remade.
    d = engine.textBoxView()->drawn(box.get());
    EXPECT_FALSE(d->background->isVisible);
    EXPECT_DOUBLE_EQ(d->text->fontSize(), 20);
}

TEST_F(TextBoxes, AlertsLieAboveBoxesAndRemovedBoxesLeave) {
    auto box = ui.newTextBox(240, 160, 100, 30);
    ui.showAlert("Title", "Message", {"OK"}, nullptr);
    engine.runFrames(1);
    const auto* d = engine.textBoxView()->drawn(box.get());
    ASSERT_TRUE(d);
    // A copy of the group's pointer, needed because drawn() gives null once the box is removed.
    const auto boxGroup = d->group;
    EXPECT_LT(engine.stage()->indexOf(boxGroup.get()),
              static_cast<std::ptrdiff_t>(engine.stage()->numChildren() - 1));
    // A touch on the box is not the box's: it goes on to the alert's layer, which takes it.
    EXPECT_FALSE(boxGroup->hasEventListener("touch"));
    box->remove();
    engine.runFrames(1);
    EXPECT_FALSE(engine.textBoxView()->drawn(box.get()));
    EXPECT_TRUE(boxGroup->removed());
}

}  // namespace
