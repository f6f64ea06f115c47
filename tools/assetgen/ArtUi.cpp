/*
 * Paints interface art in code: box borders, buttons, check boxes, icons, coins, gems and
 * captions. Some functions paint at once onto the canvas they are given; others return a Draw, a
 * closure that paints later on the canvas it is called with. The closures capture their settings
 * by value, so they outlive the call that made them. Buttons, check boxes and captions take their
 * size from that canvas. Shapes are layered from back to front, so the order of calls inside a
 * function decides what stays visible.
 */
#include "tools/assetgen/Art.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

// The whole box as one 120 x 120 picture; the eight pieces are cut from it.
void wholeBox(Canvas& c) {
    // Each layer covers the middle of the one before and leaves a ring of it. From the left edge
    // inward that is 1 pixel of outline, 1 of light rim, 3 of rim, 1 of outline, then the fill.
    // The rim layer starts at y = 3, so the light rim is 2 pixels thick along the top.
    c.roundRect(0, 0, 120, 120, 11, pal::outline);
    c.roundRect(1, 1, 118, 118, 10, pal::boxRimLight);
    c.roundRect(2, 3, 116, 115, 9, pal::boxRim);
    c.roundRect(5, 6, 110, 109, 7, pal::outline);
    c.roundRect(6, 7, 108, 107, 6, pal::boxFill);
    // rivets in the corners
    for (double x : {7.0, 111.0})
        for (double y : {8.0, 110.0})
            c.rect(x, y, 2, 2, shade(pal::boxFill, 1.35));
}

// Paints the full box shifted so that cell (col, row) lands on the 40 x 40 frame, and the canvas
// edge cuts off the rest. For (2, 1) the shift is (-80, -40), so frame pixel (0, 0) shows box
// pixel (80, 40). Cutting from one picture makes neighbouring pieces meet without a seam.
Draw boxPiece(int col, int row) {
    return [col, row](Canvas& c) {
        Canvas whole(120, 120);
        wholeBox(whole);
        c.draw(whole, -40.0 * col, -40.0 * row);
    };
}

}  // namespace

// The middle cell (1, 1) has no frame: it lies wholly inside the plain fill.
std::vector<Frame> boxFrames() {
    return {
        frame("box_border_bottom", 40, 40, boxPiece(1, 2)),
        frame("box_border_left", 40, 40, boxPiece(0, 1)),
        frame("box_border_right", 40, 40, boxPiece(2, 1)),
        frame("box_border_top", 40, 40, boxPiece(1, 0)),
        frame("box_corner_botleft", 40, 40, boxPiece(0, 2)),
        frame("box_corner_botright", 40, 40, boxPiece(2, 2)),
        frame("box_corner_topleft", 40, 40, boxPiece(0, 0)),
        frame("box_corner_topright", 40, 40, boxPiece(2, 0)),
    };
}

// The lighter shape goes first and the base covers it from one pixel lower. Both end at y + h, so
// the highlight shows along the top.
void panel(Canvas& c, double x, double y, double w, double h, double r, Color base) {
    c.roundRect(x, y, w, h, r, shade(base, 1.35));
    c.roundRect(x, y + 1, w, h - 1, r, base);
}

// Looks sunken: the base leaves 2 dark pixels at the top and 1 on the other sides, and a light
// line near the bottom catches the light.
void slot(Canvas& c, double x, double y, double w, double h, Color base) {
    c.roundRect(x, y, w, h, 4, shade(base, 0.6));
    c.roundRect(x + 1, y + 2, w - 2, h - 3, 3, base);
    c.rect(x + 4, y + h - 3, w - 8, 1, shade(base, 1.25));
}

void drawCoin(Canvas& c, double cx, double cy, double rx, double ry) {
    // A coin seen nearly edge-on has no room for rings, so it becomes a bar 2 pixels wide and of
    // full height.
    if (rx < 1.2) {
        c.rect(std::round(cx - 1), cy - ry, 2, 2 * ry, pal::darkGold);
        return;
    }
    c.ellipse(cx, cy, rx, ry, pal::darkGold);
    // The face shifts left and up, which leaves the dark rim thicker at the lower right. The shift
    // is capped at a quarter of rx, so a coin with rx = 2 moves by 0.5 and not by a whole pixel.
    c.ellipse(cx - std::min(1.0, rx / 4), cy - 0.5, rx - 1, ry - 1, pal::gold);
    // The radii stop at zero, and ellipse() skips a zero radius, so small coins simply have no
    // yellow centre.
    c.ellipse(cx - std::min(1.0, rx / 4), cy - 0.5, std::max(0.0, rx - 2.5), std::max(0.0, ry - 2.5),
              pal::yellow);
    if (rx > 3) c.rect(std::round(cx - 1), cy - ry / 2, 1, ry, pal::darkGold);
    if (rx > 2) c.rect(std::round(cx - rx / 2), std::round(cy - ry / 2), 1, 1, pal::white);
}

void drawGem(Canvas& c, double x, double y, double w, double h, Color base) {
    // Height of the widest line, where the crown meets the point; for h = 20 it is 7 pixels below
    // y.
    const double t = y + h * 0.35;
    c.poly({{x + w * 0.25, y}, {x + w * 0.75, y}, {x + w, t}, {x + w / 2, y + h}, {x, t}}, shade(base, 0.7));
    c.poly({{x + w * 0.25, y + 1},
            {x + w * 0.75, y + 1},
            {x + w - 1.5, t},
            {x + w / 2, y + h - 2},
            {x + 1.5, t}},
           base);
    // The bright facet covers the upper left of the crown, so the light comes from the same side
    // as on the coins.
    c.poly({{x + w * 0.3, y + 1}, {x + w * 0.55, y + 1}, {x + w * 0.45, t}, {x + 2, t}}, shade(base, 1.5));
    c.rect(x + w * 0.3, t, w * 0.4, 1, shade(base, 1.25));
}

void drawStar(Canvas& c, double cx, double cy, double r, Color fill) {
    auto points = [&](double rr) {
        std::vector<Pt> p;
        for (int i = 0; i < 10; ++i) {
            // Starts at -90 degrees, which is straight up because y grows downwards, and goes on
            // in steps of 36 degrees.
            const double a = -M_PI / 2 + i * M_PI / 5;
            // Even points are tips and odd ones notches: with rr = 10 they lie 10 and 4.5 from the
            // centre.
            const double d = i % 2 ? rr * 0.45 : rr;
            p.push_back({cx + d * std::cos(a), cy + d * std::sin(a)});
        }
        return p;
    };
    c.poly(points(r), shade(fill, 0.75));
    c.poly(points(r - 1.5), fill);
    c.rect(cx - r * 0.3, cy - r * 0.3, std::max(1.0, r * 0.2), std::max(1.0, r * 0.2), pal::white);
}

void drawPadlock(Canvas& c, double x, double y, double w, double h, bool open) {
    const double bodyTop = y + h * 0.45;
    const double sw = std::max(2.0, w * 0.14);
    const double shackleX = x + w * 0.2, shackleW = w * 0.6;
    // An open shackle rises above y by 12% of h, so the caller needs room there. Its lower end is
    // then at 0.58 h, still below the body's top at 0.45 h, so the body hides it.
    const double lift = open ? h * 0.12 : 0;
    c.roundRect(shackleX, y - lift, shackleW, h * 0.7, shackleW / 2, pal::lightGrey);
    // cut the inside of the shackle back to empty
    cairo_save(c.cr());
    // CLEAR erases whatever is on the canvas inside the shape, including a background painted
    // earlier. The save and restore around it bring back normal drawing for the body.
    cairo_set_operator(c.cr(), CAIRO_OPERATOR_CLEAR);
    // The cut has the same height as the shackle but starts sw lower, so it breaks through the
    // bottom and leaves two legs.
    c.roundRect(shackleX + sw, y + sw - lift, shackleW - 2 * sw, h * 0.7, (shackleW - 2 * sw) / 2,
                pal::black);
    cairo_restore(c.cr());
    if (open) {
        cairo_save(c.cr());
        cairo_set_operator(c.cr(), CAIRO_OPERATOR_CLEAR);
        // Removes the right leg just above the body, so that the shackle hangs by its left leg.
        c.rect(shackleX + shackleW - sw, bodyTop - h * 0.2, sw, h * 0.2, pal::black);
        cairo_restore(c.cr());
    }
    c.roundRect(x, bodyTop, w, h - (bodyTop - y), 2, pal::darkGold);
    c.roundRect(x + 1, bodyTop + 1, w - 2, h - (bodyTop - y) - 3, 2, pal::gold);
    c.rect(x + 2, bodyTop + 2, w - 4, 1, pal::yellow);
    const double kx = x + w / 2, ky = bodyTop + (h - (bodyTop - y)) * 0.45;
    c.circle(kx, ky, std::max(1.0, w * 0.09), pal::outline);
    c.rect(kx - 0.5, ky, 1, std::max(2.0, h * 0.15), pal::outline);
}

// Most icons are measured from the centre by the shorter side s, so they keep their proportions in
// an oblong box. The two arrows stretch with w and h instead. Coin and Gem ignore col and use
// their own colours.
void drawIcon(Canvas& c, Icon icon, double x, double y, double w, double h, Color col) {
    const double cx = x + w / 2, cy = y + h / 2, s = std::min(w, h);
    switch (icon) {
    case Icon::None:
        break;
    case Icon::Home:
        c.poly({{cx, cy - s * 0.45}, {cx + s * 0.48, cy}, {cx - s * 0.48, cy}}, col);
        c.rect(cx - s * 0.32, cy - 1, s * 0.64, s * 0.45, col);
        c.rect(cx - s * 0.09, cy + s * 0.1, s * 0.18, s * 0.34, shade(col, 0.45));
        break;
    case Icon::Close:
        c.thickLine(cx - s * 0.3, cy - s * 0.3, cx + s * 0.3, cy + s * 0.3, std::max(2.0, s * 0.18), col);
        c.thickLine(cx + s * 0.3, cy - s * 0.3, cx - s * 0.3, cy + s * 0.3, std::max(2.0, s * 0.18), col);
        break;
    case Icon::Gear:
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            c.thickLine(cx, cy, cx + s * 0.44 * std::cos(a), cy + s * 0.44 * std::sin(a), s * 0.18, col);
        }
        // The hub reaches 0.32 s and the spokes 0.44 s, so just the spoke ends stand out as teeth.
        c.circle(cx, cy, s * 0.32, col);
        c.circle(cx, cy, s * 0.13, shade(col, 0.45));
        break;
    case Icon::Heart:
        c.circle(cx - s * 0.2, cy - s * 0.1, s * 0.24, col);
        c.circle(cx + s * 0.2, cy - s * 0.1, s * 0.24, col);
        c.poly({{cx - s * 0.43, cy - s * 0.02}, {cx + s * 0.43, cy - s * 0.02}, {cx, cy + s * 0.42}}, col);
        c.rect(cx - s * 0.26, cy - s * 0.2, 2, 2, pal::white);
        break;
    case Icon::Play:
        c.poly({{cx - s * 0.3, cy - s * 0.4}, {cx + s * 0.42, cy}, {cx - s * 0.3, cy + s * 0.4}}, col);
        break;
    case Icon::Calendar:
        c.rect(cx - s * 0.4, cy - s * 0.34, s * 0.8, s * 0.74, col);
        c.rect(cx - s * 0.4, cy - s * 0.34, s * 0.8, s * 0.2, pal::red);
        c.rect(cx - s * 0.26, cy - s * 0.46, 2, s * 0.2, pal::darkGrey);
        c.rect(cx + s * 0.2, cy - s * 0.46, 2, s * 0.2, pal::darkGrey);
        drawStar(c, cx, cy + s * 0.12, s * 0.22, pal::yellow);
        break;
    case Icon::Question: {
        // The text is 7 pixels high per scale step, so dividing by 9 leaves a margin: s = 20 gives
        // scale 2 and 14 pixels. The lower limit of 1 keeps the mark visible in tiny boxes.
        const int scale = std::max(1, static_cast<int>(s / 9));
        c.textCentered("?", x, y, w, h, scale, col, false);
        break;
    }
    case Icon::Pause:
        c.rect(cx - s * 0.3, cy - s * 0.35, s * 0.22, s * 0.7, col);
        c.rect(cx + s * 0.08, cy - s * 0.35, s * 0.22, s * 0.7, col);
        break;
    case Icon::Coin:
        drawCoin(c, cx, cy, s * 0.45, s * 0.45);
        break;
    case Icon::Gem:
        // Centred across the box but aligned to its top, which shows when the box is taller than
        // wide.
        drawGem(c, x + (w - s) / 2, y, s, s);
        break;
    case Icon::Check:
        c.thickLine(cx - s * 0.3, cy, cx - s * 0.05, cy + s * 0.28, std::max(2.0, s * 0.16), col);
        c.thickLine(cx - s * 0.05, cy + s * 0.28, cx + s * 0.35, cy - s * 0.32, std::max(2.0, s * 0.16), col);
        break;
    case Icon::ArrowLeft:
        c.poly({{x + w * 0.8, y + h * 0.1}, {x + w * 0.8, y + h * 0.9}, {x + w * 0.15, y + h / 2}}, col);
        break;
    case Icon::Share:
        c.thickLine(cx - s * 0.28, cy, cx + s * 0.28, cy - s * 0.28, std::max(1.0, s * 0.1), col);
        c.thickLine(cx - s * 0.28, cy, cx + s * 0.28, cy + s * 0.28, std::max(1.0, s * 0.1), col);
        c.circle(cx - s * 0.28, cy, s * 0.16, col);
        c.circle(cx + s * 0.28, cy - s * 0.28, s * 0.16, col);
        c.circle(cx + s * 0.28, cy + s * 0.28, s * 0.16, col);
        break;
    case Icon::ArrowRight:
        c.poly({{x + w * 0.2, y + h * 0.1}, {x + w * 0.2, y + h * 0.9}, {x + w * 0.85, y + h / 2}}, col);
        break;
    }
}

Draw button(ButtonLook look, bool pressed) {
    return [look, pressed](Canvas& c) {
        const double w = c.width(), h = c.height();
        const double drop = h >= 24 ? 3 : 2;  // the visible side of the key
        const Color base = pressed ? shade(look.base, 0.78) : look.base;
        // The face keeps its height and moves down when pressed. With h = 30, drop is 3 and faceH
        // is 25: the face covers 1 to 26 when up and 3 to 28 when down, over a side that ends at
        // 29. So 3 pixels of side show when up and 1 when pressed.
        const double top = pressed ? 1 + drop - 1 : 1;
        if (!pressed)
            c.roundRect(1, 1 + drop, w - 2, h - 2 - drop, look.radius, shade(look.base, 0.55));
        else
            c.roundRect(1, 1 + drop, w - 2, h - 2 - drop, look.radius, shade(look.base, 0.45));
        const double faceH = h - 2 - drop;
        c.roundRect(1, top, w - 2, faceH, look.radius, base);
        c.roundRect(2, top + 1, w - 4, std::max(1.0, faceH * 0.4), std::max(1.0, look.radius - 1),
                    shade(base, 1.18));
        // Repaints the lower part in the base colour, which also trims the rounded lower edge of
        // the highlight on faces under 20 pixels high.
        c.roundRect(2, top + faceH * 0.45, w - 4, faceH * 0.55 - 1, std::max(1.0, look.radius - 1), base);
        double tx = 1, tw = w - 2;
        // Coins and gems stand at the left and push the label aside. With w = 60 and a tall face,
        // s is 12, so the label gets tx = 15 and tw = 44. Other icons sit in the middle and leave
        // tx and tw alone.
        if (look.icon == Icon::Coin || look.icon == Icon::Gem) {
            const double s = std::min(faceH - 2, 12.0);
            drawIcon(c, look.icon, 3, top + (faceH - s) / 2, s, s, pal::white);
            tx = 3 + s;
            tw = w - tx - 1;
        } else if (look.icon != Icon::None) {
            const double s = std::min(faceH, w) * 0.7;
            drawIcon(c, look.icon, (w - s) / 2, top + (faceH - s) / 2, s, s, pal::white);
        }
        if (look.plus) {
            const double px = w - 9, py = top + faceH / 2;
            c.rect(px - 3, py - 3, 8, 7, pal::darkGreen);
            c.rect(px - 2, py - 2, 6, 5, pal::green);
            c.rect(px, py - 2, 2, 5, pal::white);
            c.rect(px - 2, py - 0.5, 6, 2, pal::white);
            // Keeps the label clear of the badge, whose left edge is at w - 12.
            tw -= 10;
        }
        if (!look.label.empty()) {
            // Double size needs a face of 24 pixels and 4 pixels to spare in the width; otherwise
            // the label falls back to single size, even if that overhangs.
            const int scale = faceH >= 24 && Canvas::textWidth(look.label, 2) <= tw - 4 ? 2 : 1;
            c.textCentered(look.label, tx, top, tw, faceH, scale, pal::white);
        }
    };
}

// Returns the unpressed frame first, then the pressed one. A positive sw selects the trimmed form;
// sh is ignored otherwise.
std::vector<Frame> buttonPair(const std::string& stem, int w, int h, ButtonLook look, int sw, int sh) {
    std::vector<Frame> out;
    for (bool pressed : {false, true}) {
        const std::string name = "bt_" + stem + (pressed ? "_pressed" : "_notpressed");
        if (sw > 0)
            out.push_back(trimmed(name, w, h, 0, 0, sw, sh, button(look, pressed)));
        else
            out.push_back(frame(name, w, h, button(look, pressed)));
    }
    return out;
}

// State 0 is empty, 1 is ticked, and 2 is ticked with a greyed box; the tick stays green in both.
Draw checkbox(int state) {
    return [state](Canvas& c) {
        const double w = c.width(), h = c.height();
        c.roundRect(1, 1, w - 2, h - 2, 3, state == 2 ? pal::darkGrey : pal::lightGrey);
        c.roundRect(3, 3, w - 6, h - 6, 2, state == 2 ? pal::grey : pal::white);
        if (state >= 1) drawIcon(c, Icon::Check, 2, 1, w - 4, h - 4, pal::green);
    };
}

void drawCoinPile(Canvas& c, int count) {
    const double w = c.width(), h = c.height();
    const double r = std::min(h * 0.32, 6.5);
    for (int i = 0; i < count; ++i) {
        // A single coin sits in the middle, which also avoids dividing by zero. For w = 40, h = 20
        // and three coins, r is 6.4 and the centres are at 7.4, 20 and 32.6.
        const double fx = count == 1 ? 0.5 : static_cast<double>(i) / (count - 1);
        const double x = r + 1 + fx * (w - 2 * r - 2);
        // Every second coin is raised, and each later coin overlaps the one before, so the row
        // reads as a heap.
        const double y = h - r - 1 - ((i % 2) ? r * 0.9 : 0);
        drawCoin(c, x, y, r, r * 0.8);
    }
}

void drawGemPile(Canvas& c, int count) {
    const double w = c.width(), h = c.height();
    const double s = std::min(h - 2, 14.0);
    const Color colors[] = {{60, 200, 240}, {230, 60, 120}, {90, 220, 90}, {160, 100, 240}, {250, 200, 50}};
    for (int i = 0; i < count; ++i) {
        const double fx = count == 1 ? 0.5 : static_cast<double>(i) / (count - 1);
        const double x = 1 + fx * (w - s - 2);
        const double y = h - s - 1 - ((i % 2) ? s * 0.35 : 0);
        // The colours repeat after five gems, so the sixth has the first colour again.
        drawGem(c, x, y, s, s * 0.9, colors[i % 5]);
    }
}

Draw chunky(int factor, Draw draw) {
    return [factor, draw](Canvas& c) {
        // Rounds up so that the enlarged picture covers the whole canvas: width 41 with factor 2
        // gives 21, which scales to 42, and the spare column is clipped. The factor must be at
        // least 1.
        Canvas small((c.width() + factor - 1) / factor, (c.height() + factor - 1) / factor);
        draw(small);
        // Hardening comes before enlarging, or a half-transparent pixel would grow into a
        // half-transparent block.
        small.hardenAlpha();
        cairo_save(c.cr());
        cairo_scale(c.cr(), factor, factor);
        c.draw(small, 0, 0);
        cairo_restore(c.cr());
    };
}

Draw label(std::string text, Color color, int scale) {
    return [text, color, scale](Canvas& c) {
        c.textCentered(text, 0, 0, c.width(), c.height(), scale, color, false);
        c.outline();  // a thick rim: one now, one from the sheet
    };
}

}  // namespace assetgen
