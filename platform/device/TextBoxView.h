#pragma once
// Draws the native UI's text boxes: each box its text in its font, size, colour and alignment, over a
// white background unless it has none, with a caret after the text while it has the keyboard. The
// boxes lie above the display tree and below the alert panel, and take no touches of their own (the
// program's touch handlers decide what a touch on a box does).

#include "platform/display/Display.h"
#include "platform/display/Text.h"

#include <map>
#include <memory>
#include <string>

namespace platform {

class DisplayFactory;
class NativeUI;
class TextBox;

class TextBoxView {
public:
    TextBoxView(DisplayFactory& display, NativeUI& ui) : display_(display), ui_(ui) {}
    ~TextBoxView();
    TextBoxView(const TextBoxView&) = delete;
    TextBoxView& operator=(const TextBoxView&) = delete;

    // Once a frame, before the alert panel: brings every box's picture up to date and in front of
    // the tree; boxes that are gone lose theirs.
    void update();

    struct Drawn {
        std::shared_ptr<Group> group;
        std::shared_ptr<Rect> background;
        std::shared_ptr<Text> text;
        std::shared_ptr<Rect> caret;
        std::string font;  // what the text was made with
        double fontSize = 0;
    };
    // The picture of a box, while it is on screen.
    const Drawn* drawn(const TextBox* box) const;

private:
    DisplayFactory& display_;
    NativeUI& ui_;
    std::map<const TextBox*, std::pair<std::weak_ptr<TextBox>, Drawn>> drawn_;
};

}  // namespace platform
