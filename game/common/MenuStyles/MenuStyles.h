#pragma once
// The one look of the menus as style records: the framed box (eight border frames inset 39 around a
// dark filling), texts in "minecraftia" over a black shadow of the same font and size, and buttons of
// an idle and a pressed frame. Each screen's stylesheet builds its records from these.

#include "platform/core/Value.h"

namespace platform {
class DisplayObject;
}

#include <string>

namespace game::menuStyles {

struct Sheet {
    std::string image;  // "assets/ScreenPreGame/ScreenPreGame-sheet.png"
    std::string info;   // "assets.ScreenPreGame.ScreenPreGame-sheet"
};

// The border `bgBox` of a sheet's eight box frames.
mv::TablePtr boxBorder(const Sheet& sheet);
// The box `bg`: colour (0.2549, 0.2314, 0.2314, 1), that border, insets 39.
mv::TablePtr box(const Sheet& sheet);
// A text in "minecraftia" of `size` and colour {r, g, b, a}, with its shadow offset by (dx, dy).
mv::TablePtr text(double size, const mv::TablePtr& colour, double dx = 1, double dy = 1);
mv::TablePtr white();
// A button of two frames; with a label font size, the label is white, 1 right and 1 up.
mv::TablePtr button(const Sheet& sheet, const std::string& idle, const std::string& pressed,
                    double labelSize = 0);

// Holds a shadowed text's letters to its anchor. The pixel font draws at the whole multiple of its
// design size nearest to the text's size, so the letters may run wider than the text's box; the texts
// inside then spread from their middle. Anchored like the text, they start at its left edge (anchor 0)
// or end at its right edge (anchor 1), so texts of several sizes keep one column. Call after setting
// anchorX; other display objects are left as they are.
void holdLettersToAnchor(platform::DisplayObject& text);

}  // namespace game::menuStyles
