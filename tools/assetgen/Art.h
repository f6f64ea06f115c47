#pragma once
// The pictures shared by several sheets: boxes, buttons, currency, icons, text labels.

#include "tools/assetgen/Sheet.h"

#include <string>
#include <vector>

namespace assetgen {

// The eight 40 x 40 pieces of the menus' bordered box, in the order of their names
// (box_border_bottom, _left, _right, _top, box_corner_botleft, _botright, _topleft, _topright).
std::vector<Frame> boxFrames();

enum class Icon {
    None,
    Home,
    Close,
    Gear,
    Heart,
    Play,
    Calendar,
    Question,
    Pause,
    Coin,
    Gem,
    Check,
    ArrowLeft,
    ArrowRight,
    Share
};

struct ButtonLook {
    Color base;
    std::string label;  // pixel-font text, may be empty
    Icon icon = Icon::None;
    bool plus = false;  // a small "+" at the right end (the balance buttons)
    double radius = 4;
};

// A push button picture; pressed looks sunk in by one pixel and darker.
Draw button(ButtonLook look, bool pressed);
// bt_<stem>_notpressed and bt_<stem>_pressed of the same size (trimmed to sw x sh when sw > 0).
std::vector<Frame> buttonPair(const std::string& stem, int w, int h, ButtonLook look, int sw = 0, int sh = 0);

// A square check box: off, on (ticked) or pressed.
Draw checkbox(int state);

void drawIcon(Canvas& c, Icon icon, double x, double y, double w, double h, Color color);
void drawCoin(Canvas& c, double cx, double cy, double rx, double ry);
void drawGem(Canvas& c, double x, double y, double w, double h, Color base = {60, 200, 240});
void drawStar(Canvas& c, double cx, double cy, double r, Color fill);
void drawPadlock(Canvas& c, double x, double y, double w, double h, bool open);
// A pile of coins or gems for the shop's packs; size grows with the count.
void drawCoinPile(Canvas& c, int count);
void drawGemPile(Canvas& c, int count);

// Outlined pixel-font text on a transparent canvas (labels such as "REPAIR!").
Draw label(std::string text, Color color, int scale = 1);
// Draws the picture at 1/factor of the canvas size and enlarges it, for chunky pixels on big art.
Draw chunky(int factor, Draw draw);
// A filled panel with a one-pixel lighter rim.
void panel(Canvas& c, double x, double y, double w, double h, double r, Color base);
// A dark rounded slot with a bevel (shop cells, holders).
void slot(Canvas& c, double x, double y, double w, double h, Color base);

}  // namespace assetgen
