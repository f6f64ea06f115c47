// The sheets of the menu screens, their popups and the general assets. Frame names, order and sizes
// are what the screens' layouts and style sheets rely on; the pictures are ours.

#include "tools/assetgen/Art.h"
#include "tools/assetgen/Models.h"
#include "tools/assetgen/Sheets.h"

#include <cmath>

namespace assetgen {

namespace {

// Takes `more` by value so the temporaries returned by helpers such as buttonPair can be moved
// through frame by frame. Frames land behind those already in `to`, in the same order, which
// matters because the order of a sheet's frames is part of what its users rely on.
void append(std::vector<Frame>& to, std::vector<Frame> more) {
    for (Frame& f : more)
        to.push_back(std::move(f));
}

// Base looks with a face colour and an empty label; the remaining fields keep their defaults. Used
// as they stand they give a plain face, and with() derives the ones that carry a glyph or a
// caption.
const ButtonLook kBlue{{60, 120, 220}, ""};
const ButtonLook kGreen{{70, 180, 60}, ""};
const ButtonLook kOrange{{236, 140, 30}, ""};
const ButtonLook kRed{{210, 54, 48}, ""};

// Works on its own copy of the look, so the shared constants stay unchanged however many buttons
// are derived from them. Leaving out `label` clears the caption rather than keeping the one in
// `look`.
ButtonLook with(ButtonLook look, Icon icon, std::string label = "") {
    look.icon = icon;
    look.label = std::move(label);
    return look;
}

// The one look shared by the coin and gem balance buttons of three sheets, so those differ by icon
// and frame size alone. The fields are set by position, so a change in the order of ButtonLook's
// members has to be followed here.
ButtonLook balance(Icon icon) {
    ButtonLook look{{44, 40, 48}, "", icon, true, 3};
    return look;
}

// A direction pad's button: a steel key with a light arrow; pressed, a gold key whose arrow sits one
// pixel lower. `turns` quarter turns clockwise from up.
Draw padArrow(int turns, bool pressed) {
    // Captures by value because the returned function runs after padArrow has ended and its
    // parameters are gone. The other drawing functions here do the same; a reference capture would
    // dangle.
    return [turns, pressed](Canvas& c) {
        const double w = c.width(), h = c.height();
        // Moves the highlight and the arrow together by one unit, while the key's outer shape
        // stays put, so pressing doesn't change the space the button covers.
        const double down = pressed ? 1 : 0;
        c.roundRect(1, 1, w - 2, h - 2, 4, pressed ? pal::gold : pal::steel);
        c.roundRect(3, 2 + down, w - 6, 3, 1, pressed ? pal::yellow : pal::lightGrey);
        const double cx = w / 2, cy = h / 2 + down;
        // The arrow is given around the origin, so it can be turned before it is moved to the
        // key's centre. y grows downwards, which puts the tip at -6.
        const Pt up[3] = {{0, -6}, {6, 4}, {-6, 4}};
        std::vector<Pt> arrow;
        for (const Pt& p : up) {
            Pt q = p;
            // Each pass is a quarter turn clockwise on a canvas whose y points down. The tip (0,
            // -6) goes to (6, 0) after one turn, (0, 6) after two and (-6, 0) after three: up,
            // right, down, left.
            for (int i = 0; i < turns; ++i)
                q = {-q.y, q.x};
            arrow.push_back({cx + q.x, cy + q.y});
        }
        c.poly(arrow, pressed ? pal::white : pal::lightGrey);
    };
}

Draw coinDraw() {
    return [](Canvas& c) {
        // Taking one off each half size leaves a unit free on every side. A canvas of 14 by 14 has
        // its centre at 7, 7 and gives 6 for both radii, so the coin spans 1 to 13.
        drawCoin(c, c.width() / 2.0, c.height() / 2.0, c.width() / 2.0 - 1, c.height() / 2.0 - 1);
    };
}
Draw gemDraw() {
    return [](Canvas& c) { drawGem(c, 1, 1, c.width() - 2, c.height() - 2); };
}
Draw starDraw() {
    return [](Canvas& c) {
        drawStar(c, c.width() / 2.0, c.height() / 2.0 + 0.5, c.width() / 2.0 - 1, pal::yellow);
    };
}
// The results folder's star in its two states: lit, and a dim grey outline of the same shape.
Draw bigStarDraw(bool on) {
    return [on](Canvas& c) {
        drawStar(c, c.width() / 2.0, c.height() / 2.0 + 0.5, c.width() / 2.0 - 1,
                 on ? pal::yellow : pal::darkGrey);
    };
}
Draw padlockDraw(bool open) {
    return [open](Canvas& c) {
        // The open lock starts one unit lower and is one unit less tall, so both states end at the
        // same bottom edge: 1 + (h - 2) and 2 + (h - 3) are both h - 1.
        drawPadlock(c, 1, open ? 2 : 1, c.width() - 2, c.height() - (open ? 3 : 2), open);
    };
}

// The experience bar: a plate for the level number on the left, the channel that the fill stretches
// over from 29 units left of the centre to the right end. With `inset`, the bar is drawn that much
// shorter at each end (the channel still holds the whole fill), so that it can lie across a frame
// narrower than its picture with its ends on the frame's edges.
Draw levelbarBg(int inset = 0) {
    // `x` and `right` are the bar's outer ends. At a width of 158 they are 1 and 157 without an
    // inset, and 4 and 154 with an inset of 3.
    return [inset](Canvas& c) {
        const double w = c.width(), h = c.height(), x = 1 + inset, right = w - 1 - inset;
        c.roundRect(x, 1, right - x, h - 2, 4, pal::darkGrey);
        // The width 45 - x cancels the shift of the left end, so the level plate stops at 46
        // whatever the inset. That keeps it clear of the channel, which starts at 50.
        c.roundRect(x + 1, 2, 45 - x, h - 4, 3, pal::steel);
        // The channel's left end is fixed at 50, which is 29 left of the centre of a 158-unit bar.
        // Its right end follows the inset and stays two units inside the bar: 155 without an
        // inset, 152 with an inset of 3.
        c.rect(50, 3, right - 52, h - 6, pal::black);
        c.rect(50, 3, right - 52, 1, shade(pal::black, 1.3));
    };
}
Draw levelbarFill() {
    return [](Canvas& c) {
        // Paints right up to the canvas edges and varies only from top to bottom. The picture can
        // therefore be stretched sideways to any length without a seam or a smeared end showing.
        c.rect(0, 0, c.width(), c.height(), pal::lime);
        c.rect(0, 1, c.width(), 2, shade(pal::lime, 1.4));
        c.rect(0, c.height() - 2, c.width(), 2, pal::green);
    };
}
Draw notification(double r) {
    return [r](Canvas& c) {
        const double cx = c.width() / 2.0, cy = c.height() / 2.0;
        c.circle(cx, cy, r, pal::darkRed);
        c.circle(cx, cy - 0.5, r - 1, pal::red);
        // A badge of radius 5 or less has no room for the exclamation mark and gets a small glint
        // instead. The sheets use 7 for the large badge and 5 for the dot, so the limit falls
        // between them.
        if (r > 5)
            c.textCentered("!", 0, 0, c.width(), c.height(), 1, pal::white, false);
        else
            c.rect(cx - 2, cy - 2, 2, 2, pal::pink);
    };
}
// One upgrade pip. The pips stand 7.5 units apart, each this 13-unit frame centred on its place, so
// the lit shape keeps to the middle 5 units: neighbours never overlap, and a row of N frames shows N
// separate slots. Drawn additively, faint when empty and bright when full, over the groove below.
constexpr int kPipLeft = 4, kPipWidth = 5, kPipTop = 12, kPipHeight = 14;
Draw upgradeBar() {
    return [](Canvas& c) {
        // The lit shape spans 4 to 9 across and 12 to 26 down, centred on 6.5 and 19, the middle
        // of a 13 by 38 frame. With places 7.5 apart, 2.5 units of groove remain visible between
        // neighbours.
        c.rect(kPipLeft, kPipTop, kPipWidth, kPipHeight, pal::lime);
        c.rect(kPipLeft, kPipTop, kPipWidth, 2, mix(pal::lime, pal::white, 0.6));
        c.rect(kPipLeft + 1, kPipTop + 2, 1, kPipHeight - 3, mix(pal::lime, pal::white, 0.4));
        // Drawn last because the glint above runs down to row 25 and would otherwise cut into this
        // dark foot, which starts at row 24.
        c.rect(kPipLeft, kPipTop + kPipHeight - 2, kPipWidth, 2, pal::green);
    };
}
// The plate under the pips: a black groove, centred as the pips' row is, long enough for five pips
// and just taller than one, so every pip, empty or full, reads as a slot in it.
Draw upgradeBg() {
    return [](Canvas& c) {
        const double w = c.width(), h = c.height();
        // At a width of 78, a slot three units narrower than the canvas runs from 1 to 76. Its
        // middle is then 38.5, the same centre the groove uses.
        slot(c, 1, 1, w - 3, h - 2, pal::darkGrey);
        // Five pips reach over 4 * 7.5 + 5 = 35 units, so a groove of 43 leaves 4 at each end, and
        // a height of 16 leaves one unit above and below the 14-unit pips. The groove runs from 17
        // to 60 and from 10 to 26. Change these together with the pip constants.
        const double grooveW = 43, grooveH = 16, gx = 38.5 - grooveW / 2, gy = 18 - grooveH / 2;
        c.rect(gx - 1, gy - 1, grooveW + 2, grooveH + 2, shade(pal::darkGrey, 0.6));
        c.rect(gx, gy, grooveW, grooveH, pal::black);
        c.rect(gx - 1, gy + grooveH, grooveW + 2, 1, shade(pal::darkGrey, 1.3));
    };
}
Draw tallSlot(Color base) {
    return [base](Canvas& c) {
        const double w = c.width(), h = c.height();
        c.roundRect(1, 1, w - 2, h - 2, 6, shade(base, 1.4));
        c.roundRect(2, 3, w - 4, h - 5, 5, base);
        // The recess takes a share of the height while its top stays at 8, so slots of different
        // heights keep the same look: about 92 units deep in a slot of 220 and about 97 in one of
        // 230.
        c.roundRect(6, 8, w - 12, h * 0.42, 4, shade(base, 0.65));
        c.rect(8, 10, w - 16, 1, shade(base, 0.5));
    };
}

// Pictures of the weapons and side weapons for the item icons, drawn at half size.
Draw weaponIcon(const std::string& kind) {
    // The kind is copied into the function, so the caller's string may go away. It is matched by
    // exact text, and an unmatched kind leaves the picture empty without an error, so a name added
    // to the Icons sheet needs a branch here too.
    return chunky(2, [kind](Canvas& c) {
        const double w = c.width(), h = c.height(), cy = h / 2;
        // Draws a gun around the barrel's axis `y`. The barrel starts at 18 and the muzzle ends at
        // 20 + len, and the branches place their effects by that: a length of 10 ends at 30 with
        // the flash at 31, and the laser's length of 4 ends at 24, where its beam begins.
        auto gun = [&](double y, double len, Color col) {
            c.rect(6, y - 3, 12, 7, pal::darkGrey);
            c.rect(7, y - 2, 10, 3, pal::steel);
            c.rect(18, y - 1.5, len, 3, col);
            c.rect(18 + len, y - 2, 2, 4, pal::darkGrey);
            c.rect(9, y + 3, 3, 5, pal::darkGrey);
        };
        if (kind == "mg1") {
            gun(cy, 10, pal::lightGrey);
            c.rect(31, cy - 1, 3, 2, pal::yellow);
        } else if (kind == "mg2") {
            gun(cy - 4, 9, pal::lightGrey);
            gun(cy + 4, 9, pal::lightGrey);
            // Three flashes, each one unit further right and five units lower than the last,
            // starting at cy - 6 and ending at cy + 4.
            for (int i = 0; i < 3; ++i)
                c.rect(31 + i, cy - 6 + i * 5, 2, 2, pal::yellow);
        } else if (kind == "supermg") {
            c.rect(4, cy - 6, 14, 12, pal::darkGrey);
            c.rect(5, cy - 5, 12, 5, pal::red);
            for (int i = 0; i < 3; ++i)
                c.rect(18, cy - 4 + i * 3, 13, 2, pal::lightGrey);
            c.rect(30, cy - 5, 3, 10, pal::darkGrey);
            c.rect(8, cy + 6, 3, 5, pal::darkGrey);
        } else if (kind == "missile") {
            c.poly({{26, cy - 4}, {34, cy}, {26, cy + 4}}, pal::red);
            c.rect(9, cy - 3, 17, 6, pal::lightGrey);
            c.rect(9, cy - 1, 17, 1, pal::steel);
            c.poly({{9, cy - 3}, {5, cy - 7}, {13, cy - 3}}, pal::steel);
            c.poly({{9, cy + 3}, {5, cy + 7}, {13, cy + 3}}, pal::steel);
            c.rect(2, cy - 2, 5, 4, pal::orange);
        } else if (kind == "laser") {
            gun(cy, 4, pal::steel);
            // The beam's length depends on the canvas, unlike the fixed shapes of the other
            // weapons: it starts at the muzzle and stops two units before the right edge. The
            // white core is drawn over it at half the thickness.
            c.rect(24, cy - 1, w - 26, 2, {200, 100, 255});
            c.rect(24, cy - 0.5, w - 26, 1, pal::white);
        } else if (kind == "flame") {
            c.rect(4, cy - 3, 10, 6, pal::darkGrey);
            c.rect(14, cy - 2, 5, 4, pal::steel);
            c.ellipse(26, cy, 8, 6, pal::red);
            c.ellipse(27, cy, 6, 4, pal::orange);
            c.ellipse(28, cy, 3, 2, pal::yellow);
        } else if (kind == "wave") {
            gun(cy, 3, pal::steel);
            // Each bar starts two units higher and is four units taller than the last, so all stay
            // centred on the gun's axis. The heights are 6, 10 and 14, which makes the wave widen
            // as it leaves the muzzle.
            for (int i = 0; i < 3; ++i) {
                const double x = 24 + i * 4;
                c.rect(x, cy - 3 - i * 2, 2, 6 + i * 4, pal::cyan);
            }
        }
    });
}

Draw droneIcon(int index) {
    // Copies the model, so the drawing function owns what it needs. The index isn't checked here
    // and must lie inside the list; the Icons sheet passes 0 to 6.
    const DroneModel m = droneModels()[index];
    return [m](Canvas& c) {
        Canvas small(m.width, m.height);
        droneDraw(m, 0)(small);
        // The clean-up and the outline are done at the model's own size, before the picture is
        // enlarged, so the outline grows by the same factor as the rest.
        small.hardenAlpha();
        small.outline();
        const double scale = 3;
        cairo_save(c.cr());
        // Translating before scaling keeps the offset in canvas units. A model 20 wide covers 60
        // of a 74-unit icon and gets 7 on each side; one wider than 24 gets a negative offset and
        // loses its edges on both sides.
        cairo_translate(c.cr(), (c.width() - m.width * scale) / 2, (c.height() - m.height * scale) / 2);
        cairo_scale(c.cr(), scale, scale);
        // The small canvas goes to 0, 0 because the transform set above already holds the position
        // and the size. The save and restore around it keep that transform away from later
        // drawing.
        c.draw(small, 0, 0);
        cairo_restore(c.cr());
    };
}

Draw monitor() {
    return [](Canvas& c) {
        const double w = c.width(), h = c.height();
        c.roundRect(1, 1, w - 2, h - 2, 6, pal::steel);
        c.roundRect(2, 2, w - 4, h - 5, 5, pal::lightGrey);
        // A dark name plate along the top: the screens write the item's name there, on the frame's
        // top edge, so the name reads on it rather than on the light bezel.
        c.roundRect(4, 3, w - 8, 12, 3, pal::darkGrey);
        // The screen starts at 16, one unit below the name plate, which ends at 15. It stops seven
        // units before the bottom, leaving a strip of bezel for the green lamp.
        c.roundRect(5, 16, w - 10, h - 23, 3, pal::outline);
        c.roundRect(6, 17, w - 12, h - 25, 3, {28, 44, 70});
        // Scan lines every three units, stopping before the inner screen's lower edge at h - 8. At
        // a height of 70 they run from 19 to 58, as the next would be at 61, which the condition
        // excludes.
        for (double y = 19; y < h - 9; y += 3)
            c.rect(7, y, w - 14, 1, {34, 54, 84});
        c.rect(w - 12, h - 5, 4, 2, pal::green);
    };
}

Draw hpHolder() {
    return [](Canvas& c) {
        slot(c, 1, 1, c.width() - 2, c.height() - 2, pal::darkGrey);
        drawIcon(c, Icon::Heart, 2, 2, 10, 10, pal::red);
    };
}

// Where the finger touches: rings around a dot while held, an empty ring once let go.
void touch(Canvas& c, double x, double y, bool held) {
    if (held) {
        // Each ring is a white disc with a smaller one of the sky's colour over it, leaving a rim
        // two units wide. The larger must come first, since its filled middle would cover the
        // smaller ring. The inner colour repeats the one tutorialPage uses for its sky, so change
        // both together.
        for (double r : {26.0, 18.0}) {
            c.circle(x, y, r, pal::white);
            c.circle(x, y, r - 2, {80, 112, 214});
        }
        c.circle(x, y, 9, pal::white);
        c.textCentered("HOLD", x - 30, y + 30, 60, 10, 1, pal::white);
    } else {
        c.circle(x, y, 10, pal::white);
        c.circle(x, y, 8, {80, 112, 214});
        c.textCentered("LET GO", x - 30, y + 30, 60, 10, 1, pal::white);
    }
}

// A tutorial page: a framed sky with a chopper and a hint.
Draw tutorialPage(int page) {
    return [page](Canvas& c) {
        const double w = c.width(), h = c.height();
        // Painted from back to front: rim, sky, lighter lower sky, grass and the dark strip of
        // soil. The lower parts overlap, so their order decides what shows. At a height of 220 the
        // grass starts at 180 and the strip at 208.
        c.roundRect(1, 1, w - 2, h - 2, 8, pal::boxRimLight);
        c.roundRect(3, 3, w - 6, h - 6, 7, {80, 112, 214});
        c.rect(4, h * 0.55, w - 8, h * 0.45 - 12, {112, 150, 221});
        c.rect(4, h - 40, w - 8, 30, {70, 130, 80});
        c.roundRect(3, h - 12, w - 6, 9, 4, {50, 100, 60});
        // The chopper gets a canvas of its own, so that hardening and outlining act on it alone
        // and not on the backdrop.
        Canvas chopper(84, 56);
        chopperIcon(0, 1, 0)(chopper);
        chopper.hardenAlpha();
        chopper.outline();
        // `y` is where the head meets the shaft; the head points 16 units one way and the shaft
        // runs 18 the other. Upwards from 100, the tip is at 84 and the shaft covers 100 to 118.
        // Downwards from 110, the tip is at 126 and the shaft covers 92 to 110.
        auto arrow = [&](double x, double y, bool up) {
            const double d = up ? -1 : 1;
            c.poly({{x - 12, y}, {x + 12, y}, {x, y + 16 * d}}, pal::yellow);
            c.rect(x - 5, y - 18 * d * (d > 0 ? 1 : 0), 10, 18, pal::yellow);
        };
        if (page == 0) {
            c.draw(chopper, 60, 80);
            arrow(170, 100, true);
            touch(c, 250, 110, true);
            c.textCentered("HOLD TO CLIMB", 0, 20, w, 20, 2, pal::white);
        } else if (page == 1) {
            c.draw(chopper, 60, 60);
            arrow(170, 110, false);
            touch(c, 250, 110, false);
            c.textCentered("RELEASE TO SINK", 0, 20, w, 20, 2, pal::white);
        } else {
            c.draw(chopper, 30, 80);
            // Coins 18 units apart, every second one 8 higher, so they zigzag between 110 and 102
            // on the way to the column.
            for (int i = 0; i < 4; ++i)
                drawCoin(c, 140 + i * 18, 110 - (i % 2) * 8, 6, 6);
            // Starting at 50 with a height of h - 90, the column ends at h - 40, exactly where the
            // grass begins. The cap drawn next is four units wider on each side.
            c.rect(250, 50, 30, h - 90, pal::steel);
            c.rect(246, 50, 38, 12, pal::orange);
            c.rect(254, 54, 22, 4, pal::outline);
            c.textCentered("GRAB COINS, DODGE", 0, 16, w, 20, 2, pal::white);
            c.textCentered("THE COLUMNS", 0, 36, w, 20, 2, pal::white);
        }
    };
}

Draw cloud() {
    return [](Canvas& c) {
        const double w = c.width(), h = c.height();
        const Color shadow{200, 214, 240}, body{246, 248, 255};
        // Centre and radius of each puff, measured for a cloud of 346 by 144. Only the centres are
        // scaled to the canvas; the radii and the flat base's offsets are fixed, so another size
        // needs its own numbers.
        const double puffs[][3] = {{70, 96, 44},   {130, 70, 56}, {200, 62, 58}, {262, 86, 46},
                                   {300, 104, 36}, {40, 112, 28}, {170, 100, 50}};
        // All shadows are painted before any body. In a single loop, the shadow of a later puff
        // would fall across the white of an earlier one. Each shadow is two units larger and three
        // lower than its body, so it peeks out mostly below.
        for (const auto& p : puffs)
            c.circle(p[0] * w / 346, p[1] * h / 144 + 3, p[2], shadow);
        c.rect(30, 104, w - 62, 36, shadow);
        for (const auto& p : puffs)
            c.circle(p[0] * w / 346, p[1] * h / 144, p[2] - 2, body);
        c.rect(32, 104, w - 66, 30, body);
        c.circle(120, 50, 14, pal::white);
        c.circle(196, 38, 16, pal::white);
    };
}

// A big blocky title letter from the pixel font, in a sunset gradient.
Draw titleLetter(char letter) {
    return [letter](Canvas& c) {
        const std::string s(1, letter);
        const double w = c.width() - 2, h = c.height() - 4;
        // The letter is first drawn at one unit per font pixel on a 5 by 7 canvas, which then
        // serves as a map: each pixel that isn't fully transparent becomes one block of the large
        // letter.
        Canvas small(5, 7);
        small.text(s, 0, 0, 1, pal::white);
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                if (small.at(col, row).a == 0) continue;
                // Both edges are rounded from the same formula, so one block ends where the next
                // begins and no gap opens when the size doesn't divide evenly. At a width of 36
                // the blocks share 34 units, and their edges fall at 0, 7, 14, 20, 27 and 34, plus
                // the margin of 1.
                const double x0 = 1 + std::round(col * w / 5), x1 = 1 + std::round((col + 1) * w / 5);
                const double y0 = 1 + std::round(row * h / 7), y1 = 1 + std::round((row + 1) * h / 7);
                const Color top = mix(pal::yellow, pal::orange, row / 6.0);
                // Rows are painted from the top down, so a filled block below covers this two-unit
                // side and it shows only under a block with nothing beneath it. The height was
                // reduced by 4 to leave room for it: at 42, the lowest side ends at 41.
                c.rect(x0, y0 + 2, x1 - x0, y1 - y0, pal::darkRed);  // the extruded side
                c.rect(x0, y0, x1 - x0, y1 - y0, top);
                c.rect(x0, y0, x1 - x0, 1, shade(top, 1.4));
            }
    };
}

Draw subtitle() {
    return [](Canvas& c) {
        const double w = c.width(), h = c.height();
        // The two notched tails come first because the ribbon's middle starts at 10 and overlaps
        // their inner four units, which makes them look tucked behind it.
        c.poly({{0, 4}, {14, 4}, {14, h - 2}, {0, h - 2}, {6, h / 2 + 1}}, pal::darkRed);
        c.poly({{w, 4}, {w - 14, 4}, {w - 14, h - 2}, {w, h - 2}, {w - 6, h / 2 + 1}}, pal::darkRed);
        c.rect(10, 1, w - 20, h - 4, pal::red);
        c.rect(10, 2, w - 20, 2, shade(pal::red, 1.3));
        c.textCentered("HELICOPTER SKY BATTLE", 10, 1, w - 20, h - 4, 2, pal::white);
    };
}

Draw giftBox() {
    return [](Canvas& c) {
        const double w = c.width(), h = c.height();
        c.rect(2, h * 0.4, w - 4, h * 0.6 - 1, pal::blue);
        c.rect(1, h * 0.25, w - 2, h * 0.2, shade(pal::blue, 1.3));
        c.rect(w / 2 - 2, h * 0.25, 4, h * 0.75 - 1, pal::yellow);
        c.ellipse(w / 2 - 4, h * 0.18, 4, 3, pal::yellow);
        c.ellipse(w / 2 + 4, h * 0.18, 4, 3, pal::yellow);
    };
}

Draw pile(bool gems, int count) {
    return [gems, count](Canvas& c) { gems ? drawGemPile(c, count) : drawCoinPile(c, count); };
}

Draw shopSlot() {
    return [](Canvas& c) { slot(c, 1, 1, c.width() - 2, c.height() - 2, shade(pal::boxFill, 1.35)); };
}

Draw rewardSlot(bool on, int kind) {
    return [on, kind](Canvas& c) {
        const double w = c.width(), h = c.height();
        const Color base = on ? Color{236, 170, 40} : pal::darkGrey;
        c.roundRect(1, 1, w - 2, h - 2, 5, shade(base, 1.35));
        c.roundRect(2, 3, w - 4, h - 5, 4, base);
        c.roundRect(4, 6, w - 8, h - 11, 3, shade(base, 0.7));
        if (kind == 1) c.textCentered("5", 0, 0, w, 14, 1, pal::white, true);
    };
}

Draw creditMissing(bool gems) {
    return [gems](Canvas& c) {
        const double w = c.width(), h = c.height();
        // The pile has a fixed size, as the picture stands for the currency and not for an amount.
        // The two strokes are drawn after it so that the cross lies on top.
        gems ? drawGemPile(c, 3) : drawCoinPile(c, 3);
        c.thickLine(w * 0.25, 3, w * 0.75, h - 3, 3, pal::red);
        c.thickLine(w * 0.75, 3, w * 0.25, h - 3, 3, pal::red);
    };
}

Draw banner(std::string text, Color base, bool gems, bool bird) {
    return [text, base, gems, bird](Canvas& c) {
        const double w = c.width(), h = c.height();
        c.roundRect(1, 1, w - 2, h - 2, 6, shade(base, 0.6));
        c.roundRect(2, 2, w - 4, h - 5, 5, base);
        // `tx` is the left edge of the space left for the text, which is centred between there and
        // four units before the right end. A picture on the left pushes it along.
        double tx = 4;
        if (bird) {
            Canvas b(30, 20);
            chopperIcon(4, 1, 0)(b);
            b.hardenAlpha();
            b.outline();
            c.draw(b, 4, (h - 20) / 2);
            // The bird picture ends at 4 + 30 = 34, and two more units keep the text off it.
            tx = 36;
        }
        if (gems) {
            // The last gem starts at 42 and ends at 54, so the text begins at 56. This block
            // overwrites the bird's `tx` and uses the same corner, so a banner should ask for one
            // picture or the other, as both callers do.
            for (int i = 0; i < 4; ++i)
                drawGem(c, 6 + i * 12, h / 2 - 8 + (i % 2) * 4, 12, 12);
            tx = 56;
        }
        // The text size follows the height: the gem banner, 44 high, gets double size, and the
        // bird banner, 32 high, single size.
        c.textCentered(text, tx, 0, w - tx - 4, h, h >= 40 ? 2 : 1, pal::white);
    };
}

Draw rewardCoins(int n) {
    return [n](Canvas& c) {
        // Days 1 to 3 show growing piles of 2, 3 and 4; from 4 on, the chest is drawn instead.
        if (n < 4) {
            drawCoinPile(c, n + 1);
            return;
        }
        const double w = c.width(), h = c.height();  // a chest full of coins
        c.rect(2, h * 0.45, w - 4, h * 0.55 - 1, pal::brown);
        c.rect(2, h * 0.45, w - 4, 2, pal::darkGold);
        // Drawn after the chest so that the coins overlap its rim, and alternately three units
        // higher so that they look heaped. The lock follows, on the front.
        for (int i = 0; i < 4; ++i)
            drawCoin(c, 6 + i * 5.5, h * 0.4 - (i % 2) * 3, 4, 3.5);
        c.rect(w / 2 - 2, h * 0.55, 4, 5, pal::yellow);
    };
}

Draw glowDraw(Color col) {
    return [col](Canvas& c) {
        // Half the shorter side is the largest radius that fits, so the glow isn't cut off at an
        // edge when the frame isn't square.
        c.glow(c.width() / 2.0, c.height() / 2.0, std::min(c.width(), c.height()) / 2.0, col, 0.75);
    };
}

Draw sunray() {
    return [](Canvas& c) {
        const double w = c.width(), h = c.height();
        cairo_t* cr = c.cr();
        cairo_save(cr);
        // Smoothing is turned on for the ray's slanted sides. It sits inside the save and restore,
        // so neither this setting nor the gradient source carries over to later drawing on the
        // canvas.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        // The gradient runs from the bottom, where stop 0 has an opacity of 0.8, to the top, where
        // stop 1 is fully transparent. The shape opens the same way, from 6 units wide at the foot
        // to the full width, so the ray fades as it spreads.
        cairo_pattern_t* p = cairo_pattern_create_linear(0, h, 0, 0);
        cairo_pattern_add_color_stop_rgba(p, 0, 1, 0.95, 0.6, 0.8);
        cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.95, 0.6, 0);
        cairo_set_source(cr, p);
        cairo_move_to(cr, w / 2 - 3, h);
        cairo_line_to(cr, w / 2 + 3, h);
        cairo_line_to(cr, w, 0);
        cairo_line_to(cr, 0, 0);
        cairo_close_path(cr);
        cairo_fill(cr);
        // Cairo keeps its own reference to a pattern set as source, so this gives up just the one
        // obtained on creation. Without it, each drawing would leak a pattern.
        cairo_pattern_destroy(p);
        cairo_restore(cr);
    };
}

Draw plate(std::string text, Color base, int scale) {
    return [text, base, scale](Canvas& c) {
        const double w = c.width(), h = c.height();
        c.roundRect(1, 1, w - 2, h - 2, 5, shade(base, 0.6));
        // The face is two units shorter than the dark shape beneath it, which leaves a lower edge
        // showing. The text is centred over h - 2 to match the raised face.
        c.roundRect(1, 1, w - 2, h - 4, 5, base);
        c.rect(5, 3, w - 10, 1, shade(base, 1.3));
        c.textCentered(text, 0, 0, w, h - 2, scale, pal::white);
    };
}

Draw levelbarFrame() {
    return [](Canvas& c) {
        const double w = c.width(), h = c.height();
        c.roundRect(1, 1, w - 2, h - 2, 8, pal::boxRim);
        c.roundRect(3, 3, w - 6, h - 6, 6, shade(pal::boxFill, 0.8));
        c.rect(8, h / 2 - 8, w - 16, 16, pal::black);  // where the bar sits
        cairo_save(c.cr());
        // Clearing makes pixels transparent whatever colour is passed, so the next rectangle cuts
        // a window into the plate. It is one unit smaller on each side than the black one before
        // it, which leaves a thin black border. Without the restore, later shapes would erase as
        // well.
        cairo_set_operator(c.cr(), CAIRO_OPERATOR_CLEAR);
        c.rect(9, h / 2 - 7, w - 18, 14, pal::black);
        cairo_restore(c.cr());
    };
}

}  // namespace

// Builds each sheet in a block of its own and moves it into the result once its frames are
// complete, so nothing may touch `s` after that push. Popups and some screens start from the
// frames of boxFrames and append their own. The sizes given here are the layouts' sizes, so change
// them only along with the layouts.
std::vector<Sheet> menuSheets() {
    std::vector<Sheet> sheets;

    {
        Sheet s{"ContentSettings", "ContentSettings", 156, 230, boxFrames()};
        // The names follow the index passed to checkbox: 0 is off, 1 is on and 2 is pressed.
        for (int i = 0; i < 3; ++i)
            s.frames.push_back(frame(i == 0   ? "bt_checkbox_off"
                                     : i == 1 ? "bt_checkbox_on"
                                              : "bt_checkbox_pressed",
                                     20, 20, checkbox(i)));
        append(s.frames, buttonPair("home", 54, 46, with(kBlue, Icon::Home)));
        append(s.frames, buttonPair("restore", 156, 30, kGreen));
        // The screens write "Share" or "Login" over it: a plain face, no glyph under the label.
        append(s.frames, buttonPair("share", 50, 20, kBlue));
        sheets.push_back(std::move(s));
    }
    {
        Sheet s{"ContentShop", "ContentShop", 252, 156, boxFrames()};
        append(s.frames, buttonPair("buy", 50, 20, kGreen));
        append(s.frames, buttonPair("close", 44, 36, with(kRed, Icon::Close)));
        // The screens write "Share" or "Login" over it: a plain face, no glyph under the label.
        append(s.frames, buttonPair("share", 50, 20, kBlue));
        // Row i is the size of pack i + 1, and the same number sets the size of the pile:
        // icon_coinpack3 is 34 by 22 with a pile of 3. The gem sizes below are read the same way
        // but differ in places.
        const int coinSizes[5][2] = {{24, 18}, {24, 22}, {34, 22}, {38, 20}, {34, 20}};
        for (int i = 0; i < 5; ++i)
            s.frames.push_back(frame("icon_coinpack" + std::to_string(i + 1), coinSizes[i][0],
                                     coinSizes[i][1], pile(false, i + 1)));
        s.frames.push_back(frame("icon_facebookgift", 24, 22, giftBox()));
        const int gemSizes[5][2] = {{26, 20}, {24, 24}, {34, 22}, {38, 20}, {34, 20}};
        for (int i = 0; i < 5; ++i)
            s.frames.push_back(frame("icon_gempack" + std::to_string(i + 1), gemSizes[i][0], gemSizes[i][1],
                                     pile(true, i + 1)));
        s.frames.push_back(frame("slot_shop", 210, 32, shopSlot()));
        sheets.push_back(std::move(s));
    }
    {
        Sheet s{"ContentTutorial", "ContentTutorial", 1000, 220, {}};
        // Pages are named 01 to 03 and drawn from index 0 to 2. Side by side they take 3 * 332 =
        // 996 of the sheet's 1000 units, so there is no room to widen them.
        for (int i = 0; i < 3; ++i)
            s.frames.push_back(frame("0" + std::to_string(i + 1), 332, 220, tutorialPage(i)));
        sheets.push_back(std::move(s));
    }
    {
        Sheet s{"General", "General", 346, 144, {}};
        s.frames.push_back(trimmed("cloud", 346, 144, 0, 0, 345, 143, cloud()));
        sheets.push_back(std::move(s));
    }
    {
        Sheet s{"General", "Icons", 510, 266, {}};
        // Sizes in the order of the loop below: four lines of four levels, then the extra chopper
        // at index 16. The loop's limit must match the number of rows.
        const int sizes[17][2] = {{42, 30}, {44, 28}, {54, 28}, {54, 30}, {42, 28}, {48, 26},
                                  {52, 26}, {54, 28}, {42, 28}, {48, 28}, {56, 28}, {62, 30},
                                  {40, 28}, {44, 28}, {50, 28}, {64, 30}, {40, 26}};
        for (int i = 0; i < 17; ++i) {
            const int line = i / 4, level = i % 4 + 1;
            const std::string stem =
                i == 16 ? "flappy" : std::string(1, static_cast<char>('a' + line)) + std::to_string(level);
            // The two pictures of a chopper, with suffixes _1 and _2, share one size, so swapping
            // one for the other doesn't shift it.
            for (int k = 0; k < 2; ++k)
                s.frames.push_back(frame(stem + "_" + std::to_string(k + 1), sizes[i][0], sizes[i][1],
                                         chopperIcon(i == 16 ? 4 : line, level, k)));
        }
        s.frames.push_back(frame("hp_holder", 46, 14, hpHolder()));
        // The weapons are split around the orbitoid icons so that the frames stay in alphabetical
        // order of name. Joining the two loops would change that order. The strings double as the
        // kinds weaponIcon matches.
        for (const char* w : {"flame", "laser", "mg1", "mg2", "missile"})
            s.frames.push_back(frame(std::string("icon_") + w, 74, 66, weaponIcon(w)));
        for (int i = 0; i < 7; ++i)
            s.frames.push_back(frame("icon_orbitoid" + std::to_string(i + 1), 74, 66, droneIcon(i)));
        for (const char* w : {"supermg", "wave"})
            s.frames.push_back(frame(std::string("icon_") + w, 74, 66, weaponIcon(w)));
        s.frames.push_back(frame("monitor", 78, 70, monitor()));
        sheets.push_back(std::move(s));
    }
    {
        Sheet s{"PopupDailyReward", "PopupDailyReward", 256, 238, boxFrames()};
        append(s.frames, buttonPair("green", 76, 30, kGreen, 75, 29));
        s.frames.push_back(trimmed("reward_1", 24, 18, 0, 0, 23, 18, rewardCoins(1)));
        s.frames.push_back(frame("reward_2", 24, 20, rewardCoins(2)));
        s.frames.push_back(trimmed("reward_3", 26, 24, 0, 0, 25, 24, rewardCoins(3)));
        s.frames.push_back(frame("reward_4", 28, 30, rewardCoins(4)));
        s.frames.push_back(
            trimmed("reward_flappy", 158, 32, 0, 0, 159, 31, banner("BIRDYCOPTER!", pal::blue, false, true)));
        s.frames.push_back(
            trimmed("reward_gems", 168, 44, 0, 0, 167, 44, banner("GEMS!", pal::purple, true, false)));
        s.frames.push_back(trimmed("reward_slot", 40, 48, 0, 0, 39, 48, rewardSlot(false, 0)));
        s.frames.push_back(trimmed("reward_slot_big", 172, 48, 0, 0, 171, 48, rewardSlot(false, 0)));
        s.frames.push_back(trimmed("reward_slot_big_on", 172, 48, 0, 0, 171, 48, rewardSlot(true, 0)));
        s.frames.push_back(trimmed("reward_slot_on", 40, 48, 0, 0, 39, 48, rewardSlot(true, 0)));
        s.frames.push_back(trimmed("star", 30, 30, 0, 0, 29, 30, starDraw()));
        sheets.push_back(std::move(s));
    }
    {
        Sheet s{"PopupMissingCredit", "PopupMissingCredit", 250, 114, boxFrames()};
        append(s.frames, buttonPair("close", 44, 36, with(kRed, Icon::Close)));
        append(s.frames, buttonPair("green", 76, 30, kGreen));
        s.frames.push_back(frame("nocoins", 62, 28, creditMissing(false)));
        s.frames.push_back(frame("nogems", 66, 32, creditMissing(true)));
        sheets.push_back(std::move(s));
    }
    {
        Sheet s{"ScreenHome", "ScreenHome", 510, 74, {}};
        append(s.frames, buttonPair("like", 32, 32, with(kBlue, Icon::Heart)));
        append(s.frames, buttonPair("moregames", 90, 38, with(kOrange, Icon::None, "MORE GAMES")));
        append(s.frames, buttonPair("noads", 88, 30, with(kRed, Icon::None, "NO ADS")));
        append(s.frames, buttonPair("options", 40, 40, with(kBlue, Icon::Gear)));
        // The title's letters are drawn in capitals, but the frame names use lower case: 'Z' gives
        // game_title_z. U is added separately because it is 36 wide instead of 32.
        for (char l : {'Z', 'A', 'V', 'R'})
            s.frames.push_back(
                frame(std::string("game_title_") + static_cast<char>(l - 'A' + 'a'), 32, 42, titleLetter(l)));
        s.frames.push_back(frame("game_title_u", 36, 42, titleLetter('U')));
        s.frames.push_back(frame("game_title_star", 16, 16, starDraw()));
        s.frames.push_back(frame("game_title_subtitle", 312, 28, subtitle()));
        sheets.push_back(std::move(s));
    }
    {
        Sheet s{"ScreenPreGame", "ScreenPreGame", 346, 256, boxFrames()};
        append(s.frames, buttonPair("change", 76, 16, kBlue, 75, 16));
        append(s.frames, buttonPair("daily", 54, 46, with(kOrange, Icon::Calendar), 54, 45));
        append(s.frames, buttonPair("getmorecoins", 78, 16, balance(Icon::Coin), 77, 15));
        append(s.frames, buttonPair("getmoregems", 56, 16, balance(Icon::Gem), 56, 15));
        append(s.frames, buttonPair("green", 76, 30, kGreen, 75, 29));
        append(s.frames, buttonPair("home", 54, 46, with(kBlue, Icon::Home), 54, 45));
        append(s.frames, buttonPair("play", 54, 60, with(kGreen, Icon::Play)));
        append(s.frames, buttonPair("tutorial", 54, 46, with(kBlue, Icon::Question), 54, 45));
        append(s.frames, buttonPair("upgrade", 76, 20, kOrange, 75, 19));
        s.frames.push_back(trimmed("levelbar_bg", 158, 16, 0, 0, 158, 15, levelbarBg()));
        // Held in a variable since it needs a fixed place. At x 342 its 4 units end at 346, the
        // sheet's right edge, and at y 14 it sits two units below the small notification dot,
        // which fills the corner from 334, 0 to 346, 12.
        Frame fill = trimmed("levelbar_fill", 4, 10, 0, 2, 4, 15, levelbarFill());
        fill.soft = true;  // fills edge to edge: no outline
        fill.x = 342;
        fill.y = 14;
        s.frames.push_back(fill);
        s.frames.push_back(frame("notification_01", 16, 16, notification(7)));
        Frame dot = trimmed("notification_02", 12, 12, 2, 2, 16, 16, notification(5));
        dot.x = 334;
        dot.y = 0;
        s.frames.push_back(dot);
        s.frames.push_back(frame("padlock", 32, 40, padlockDraw(false)));
        s.frames.push_back(
            trimmed("slot_upgrade", 92, 220, 0, 0, 92, 219, tallSlot(shade(pal::boxFill, 1.3))));
        s.frames.push_back(trimmed("star", 30, 30, 0, 0, 29, 30, starDraw()));
        // Marked soft like the bar's fill. The pip is added onto what lies beneath it, so its
        // picture should hold nothing but the light itself.
        s.frames.push_back(soft(trimmed("upgrade_bar", 14, 38, 0, 0, 13, 38, upgradeBar())));
        s.frames.push_back(trimmed("upgrade_bg", 78, 36, 0, 0, 77, 36, upgradeBg()));
        sheets.push_back(std::move(s));
    }
    {
        Sheet s{"ScreenSelectItem", "ScreenSelectItem", 238, 250, {}};
        s.frames.push_back(trimmed("arrow_left", 20, 36, 0, 0, 20, 35, [](Canvas& c) {
            drawIcon(c, Icon::ArrowLeft, 1, 1, c.width() - 2, c.height() - 2, pal::yellow);
        }));
        s.frames.push_back(trimmed("arrow_right", 20, 36, 0, 0, 20, 35, [](Canvas& c) {
            drawIcon(c, Icon::ArrowRight, 1, 1, c.width() - 2, c.height() - 2, pal::yellow);
        }));
        append(s.frames, buttonPair("getmorecoins", 78, 16, balance(Icon::Coin), 77, 15));
        append(s.frames, buttonPair("getmoregems", 56, 16, balance(Icon::Gem), 56, 15));
        append(s.frames, buttonPair("style01", 76, 30, kBlue, 75, 29));
        append(s.frames, buttonPair("style01b", 76, 30, kOrange, 75, 29));
        s.frames.push_back(trimmed("coin", 14, 14, 0, 0, 13, 13, coinDraw()));
        s.frames.push_back(trimmed("gem", 18, 14, 0, 0, 17, 14, gemDraw()));
        s.frames.push_back(trimmed("levelbar_bg", 158, 16, 0, 0, 158, 15, levelbarBg()));
        s.frames.push_back(soft(trimmed("levelbar_fill", 4, 10, 0, 2, 4, 15, levelbarFill())));
        s.frames.push_back(frame("notification_01", 16, 16, notification(7)));
        s.frames.push_back(trimmed("notification_02", 12, 12, 2, 2, 16, 16, notification(5)));
        s.frames.push_back(frame("padlock", 32, 40, padlockDraw(false)));
        s.frames.push_back(
            trimmed("slot_change", 136, 230, 0, 0, 135, 230, tallSlot(shade(pal::boxFill, 1.3))));
        s.frames.push_back(soft(trimmed("upgrade_bar", 14, 38, 0, 0, 13, 38, upgradeBar())));
        s.frames.push_back(trimmed("upgrade_bg", 78, 36, 0, 0, 77, 36, upgradeBg()));
        sheets.push_back(std::move(s));
    }
    {
        // Every place of this sheet is fixed.
        Sheet s{"ContentGameOverLevelWin", "ContentGameOverLevelWin", 470, 256, {}};
        // Sets a frame's place and adds it to this block's sheet, which it holds by reference, so
        // it can't be used once `s` has been moved away. It checks neither overlaps nor the
        // sheet's bounds; a new or resized frame has to be fitted in by hand.
        auto at = [&s](Frame f, int x, int y) {
            f.x = x;
            f.y = y;
            s.frames.push_back(std::move(f));
        };
        const std::vector<Frame> box = boxFrames();
        at(soft(trimmed("bg_glow", 230, 156, 0, 0, 229, 156, glowDraw(pal::yellow))), 0, 0);
        // Places for the box frames, matched by index, so this table depends on the order in which
        // boxFrames returns them and needs at least eight of them.
        const int boxAt[8][2] = {{294, 200}, {252, 208}, {344, 196}, {344, 154},
                                 {302, 158}, {312, 112}, {260, 158}, {210, 208}};
        for (int i = 0; i < 8; ++i)
            at(box[i], boxAt[i][0], boxAt[i][1]);
        // The two states of a button are placed apart, each wherever there is room: index 0 and
        // index 1 are the two frames of the pair.
        const auto coins = buttonPair("getmorecoins", 78, 16, balance(Icon::Coin), 77, 15);
        at(coins[0], 306, 94);
        at(coins[1], 232, 140);
        const auto gems = buttonPair("getmoregems", 56, 16, balance(Icon::Gem), 56, 15);
        at(gems[0], 310, 76);
        at(gems[1], 310, 58);
        const ButtonLook noads = with(kRed, Icon::None, "NO ADS");
        // Made by hand because the two states differ in size. The unpressed one is 72 wide and
        // ends at 304, just before the coin button at 306; at the full 88 it would run into it.
        at(trimmed("bt_noads_notpressed", 72, 30, 0, 0, 88, 30, button(noads, false)), 232, 90);
        at(frame("bt_noads_pressed", 88, 30, button(noads, true)), 0, 226);
        const auto style = buttonPair("style01", 76, 30, kBlue, 75, 29);
        at(style[0], 232, 58);
        at(style[1], 90, 226);
        at(trimmed("coin", 14, 14, 0, 0, 13, 13, coinDraw()), 294, 242);
        // A plain plate: the level-up overlay writes its title on it.
        at(trimmed("header", 78, 16, 0, 0, 78, 15, plate("", pal::purple, 1)), 232, 122);
        at(trimmed("icon_coinpack1", 24, 18, 0, 0, 23, 18, pile(false, 1)), 336, 238);
        at(frame("icon_gempack1", 26, 20, pile(true, 1)), 386, 230);
        // The inset of 3 makes the drawn bar 150 units long, from 4 to 154. That equals the plate
        // in levelbar_frame, which covers 1 to 151 of its 152 units, so the ends line up when the
        // bar lies across it.
        at(trimmed("levelbar_bg", 158, 16, 0, 0, 158, 15, levelbarBg(3)), 0, 208);
        at(soft(trimmed("levelbar_fill", 4, 10, 0, 2, 4, 15, levelbarFill())), 160, 208);
        at(trimmed("levelbar_frame", 152, 56, 0, 0, 152, 55, levelbarFrame()), 232, 0);
        at(frame("padlock_open", 10, 14, padlockDraw(true)), 310, 242);
        at(trimmed("reward_slot_on", 40, 48, 0, 0, 39, 48, rewardSlot(true, 0)), 168, 208);
        at(trimmed("star", 30, 30, 0, 0, 29, 30, starDraw()), 354, 112);
        at(soft(trimmed("sunray", 84, 228, 0, 0, 83, 227, sunray())), 386, 0);
        at(trimmed("title", 258, 48, 0, 0, 257, 47, plate("RESULTS", pal::red, 3)), 0, 158);
        // The star module's two states, in the corner the other frames leave free.
        at(frame("star_big_off", 28, 28, bigStarDraw(false)), 412, 228);
        // The pair fits tightly: the dim star covers 412 to 440, starting where icon_gempack1
        // ends, and this one 441 to 469 on a sheet 470 wide. Both start at 228, where the sunray
        // stops, and end at 256, the sheet's height.
        at(frame("star_big_on", 28, 28, bigStarDraw(true)), 441, 228);
        sheets.push_back(std::move(s));
    }
    {
        // The library's rating prompt; every place is fixed.
        Sheet s{"MVContentFeedback", "MVContentFeedback", 388, 180, {}};
        // Replaces the default root and prefix, as these pictures belong to the library's assets.
        // The two name the same place, once with slashes and once with dots, so they must be
        // changed together, here and in the direction pad's sheet.
        s.root = "mvlibrary/MVAssets";
        s.prefix = "mvlibrary.MVAssets";
        auto at = [&s](Frame f, int x, int y) {
            f.x = x;
            f.y = y;
            s.frames.push_back(std::move(f));
        };
        // The sheet is laid out with gaps of 4: the box ends at 256, the buttons run from 260 to
        // 346 in steps of 42, which is their height of 38 plus the gap, and the stars start at 350
        // and end at 384 of 388.
        at(frame("box_rating", 252, 172,
                 [](Canvas& c) {
                     const double w = c.width(), h = c.height();
                     c.roundRect(1, 1, w - 2, h - 2, 10, pal::lightGrey);
                     c.roundRect(3, 3, w - 6, h - 6, 8, pal::white);
                     c.roundRect(8, 8, w - 16, 22, 5, {255, 236, 150});
                 }),
           4, 4);
        const ButtonLook grey{{170, 166, 176}, ""}, yellow{{250, 200, 40}, ""};
        at(frame("bt_rategray_notpressed", 86, 38, button(grey, false)), 260, 130);
        at(frame("bt_rategray_pressed", 86, 38, button(grey, true)), 260, 88);
        at(frame("bt_rateyellow_notpressed", 86, 38, button(yellow, false)), 260, 46);
        at(frame("bt_rateyellow_pressed", 86, 38, button(yellow, true)), 260, 4);
        at(frame("ratingstar_off", 34, 32,
                 [](Canvas& c) { drawStar(c, c.width() / 2.0, c.height() / 2.0 + 1, 15, pal::lightGrey); }),
           350, 40);
        at(frame("ratingstar_on", 34, 32,
                 [](Canvas& c) { drawStar(c, c.width() / 2.0, c.height() / 2.0 + 1, 15, pal::yellow); }),
           350, 4);
        sheets.push_back(std::move(s));
    }
    {
        // The library's direction pad: four keys in two states around a centre plate.
        Sheet s{"MVDPad", "MVDPad", 104, 0, {}};
        s.root = "mvlibrary/MVAssets";
        s.prefix = "mvlibrary.MVAssets";
        // Listed clockwise from up, because the index is also the number of quarter turns given to
        // padArrow. A different order would put the wrong arrow under a name.
        const char* names[4] = {"up", "right", "down", "left"};
        for (int turns = 0; turns < 4; ++turns) {
            s.frames.push_back(frame(std::string("bt_dpad_") + names[turns] + "_notpressed", 24, 24,
                                     padArrow(turns, false)));
            s.frames.push_back(
                frame(std::string("bt_dpad_") + names[turns] + "_pressed", 24, 24, padArrow(turns, true)));
        }
        s.frames.push_back(frame("dpad_center", 24, 24, [](Canvas& c) {
            c.roundRect(1, 1, c.width() - 2, c.height() - 2, 3, pal::darkGrey);
            c.circle(c.width() / 2.0, c.height() / 2.0, 5, pal::grey);
        }));
        sheets.push_back(std::move(s));
    }
    return sheets;
}

}  // namespace assetgen
