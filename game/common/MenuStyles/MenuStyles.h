#pragma once
// The one look of the menus as style records: the framed box (eight border frames inset 39 around a
// dark filling), texts in "minecraftia" over a black shadow of the same font and size, and buttons of
// an idle and a pressed frame. Each screen's stylesheet builds its records from these.

#include "platform/core/Value.h"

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

}  // namespace game::menuStyles
