// The run's sheet: HUD, effects, pickups, obstacle columns and the frames of every model.

#include "tools/assetgen/Art.h"
#include "tools/assetgen/Models.h"
#include "tools/assetgen/Sheets.h"

#include <cmath>

namespace assetgen {

namespace {

// Pads to two digits for frame names: 7 gives "07", 12 gives "12".
std::string two(int i) {
    return (i < 10 ? "0" : "") + std::to_string(i);
}

// Like the other painters here, this returns a function that draws later and reads the size from
// its canvas, so the frame sizes given in gameSheet decide the proportions.
Draw hpbarBg() {
    // The fill stretches from 62 units left of the centre over 137 units; the heart sits left of it.
    return [](Canvas& c) {
        const double w = c.width(), h = c.height();
        c.roundRect(0, 1, w, h - 2, 4, pal::darkGrey);
        // In the 154-wide frame the slot runs from 77 - 62 = 15 to 152, which leaves the heart its
        // columns 1 to 13. Its height, 16 - 6 = 10, is that of hpbar_fill.
        c.rect(w / 2 - 62, 3, 137, h - 6, pal::black);
        drawIcon(c, Icon::Heart, 1, 2, 12, 12, pal::red);
    };
}

Draw hpbarFill() {
    return [](Canvas& c) {
        // Nothing varies across the width, so the 4-wide piece can be stretched sideways without
        // distortion; on 10 rows, pink takes rows 1 and 2 and dark red the last two.
        c.rect(0, 0, c.width(), c.height(), pal::red);
        c.rect(0, 1, c.width(), 2, pal::pink);
        c.rect(0, c.height() - 2, c.width(), 2, pal::darkRed);
    };
}

Draw holder(bool coin) {
    return [coin](Canvas& c) {
        const double w = c.width(), h = c.height();
        c.roundRect(1, 1, w - 2, h - 2, 6, {20, 18, 26, 255});
        c.roundRect(2, 2, w - 4, h - 5, 5, pal::darkGrey);
        if (coin)
            drawCoin(c, 10, h / 2 - 0.5, 6, 6);
        else
            drawStar(c, 10, h / 2 - 0.5, 7, pal::yellow);
    };
}

// A ring of sparks that widens and thins out.
Draw sparkle(int step, int steps, Color col) {
    // Captured by value because the painter runs after sparkle has returned.
    return [step, steps, col](Canvas& c) {
        const double cx = c.width() / 2.0, cy = c.height() / 2.0, rmax = c.width() / 2.0 - 1;
        // t runs from 1 / steps to 1, so the last step reaches rmax. With 4 steps on 26 units rmax
        // is 12: step 0 gives t = 0.25 and r = 6.15, step 3 gives r = 12.
        const double t = (step + 1.0) / steps, r = rmax * (0.35 + 0.65 * t);
        for (int i = 0; i < 8; ++i) {
            // Eight sparks 45 degrees apart; the extra 0.2 radians per step turns the ring as it
            // widens.
            const double a = i * M_PI / 4 + step * 0.2;
            const double len = std::max(1.0, 3.5 * (1 - t) + 1);
            const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
            c.rect(std::round(x - len / 2), std::round(y - len / 2), len, len, i % 2 ? pal::white : col);
        }
        if (step == 0) c.circle(cx, cy, rmax * 0.35, pal::white);
    };
}

Draw hit(int i) {
    return [i](Canvas& c) {
        const double cx = c.width() / 2.0, cy = c.height() / 2.0;
        const double r = i == 0 ? 4 : 6;
        c.poly({{cx - r - 1, cy}, {cx, cy - 1.5}, {cx + r + 1, cy}, {cx, cy + 1.5}}, pal::yellow);
        c.poly({{cx, cy - r - 1}, {cx + 1.5, cy}, {cx, cy + r + 1}, {cx - 1.5, cy}}, pal::yellow);
        c.circle(cx, cy, i == 0 ? 2.5 : 1.5, pal::white);
    };
}

// Six frames: a flash, a fireball that grows and breaks up, then smoke.
Draw explosion(int i) {
    return [i](Canvas& c) {
        const double cx = c.width() / 2.0, cy = c.height() / 2.0;
        const Color smoke{110, 104, 112}, darkSmoke{70, 66, 74};
        // Within a frame the discs go from large to small where they share a centre, since later
        // ones cover earlier ones. Index 5 and anything unlisted take the default branch.
        switch (i) {
        case 0:
            c.circle(cx, cy, 8, pal::yellow);
            c.circle(cx, cy, 5, pal::white);
            break;
        case 1:
            c.circle(cx, cy, 14, pal::orange);
            c.circle(cx - 1, cy - 1, 10, pal::yellow);
            c.circle(cx - 2, cy - 2, 5, pal::white);
            break;
        case 2:
            c.circle(cx, cy, 19, pal::red);
            // 1.05 radians is close to a sixth of a turn, so the six lobes close the circle; they
            // reach 14 + 6 = 20 of the 24 units available.
            for (int k = 0; k < 6; ++k)
                c.circle(cx + 14 * std::cos(k * 1.05), cy + 14 * std::sin(k * 1.05), 6, pal::red);
            c.circle(cx - 1, cy - 1, 14, pal::orange);
            c.circle(cx - 2, cy - 2, 8, pal::yellow);
            break;
        case 3:
            for (int k = 0; k < 7; ++k)
                c.circle(cx + 13 * std::cos(k * 0.9 + 0.3), cy + 13 * std::sin(k * 0.9 + 0.3), 8,
                         pal::darkRed);
            c.circle(cx, cy, 15, pal::red);
            c.circle(cx + 2, cy - 2, 10, pal::orange);
            c.circle(cx + 3, cy - 3, 4, pal::yellow);
            break;
        case 4:
            for (int k = 0; k < 7; ++k)
                c.circle(cx + 14 * std::cos(k * 0.9 + 0.6), cy + 14 * std::sin(k * 0.9 + 0.6), 7, darkSmoke);
            c.circle(cx, cy, 12, smoke);
            c.circle(cx + 4, cy + 3, 4, pal::orange);
            c.circle(cx - 6, cy - 5, 2, pal::yellow);
            break;
        default:
            for (int k = 0; k < 5; ++k)
                c.circle(cx + 16 * std::cos(k * 1.25 + 0.9), cy + 16 * std::sin(k * 1.25 + 0.9), 4.5, smoke);
            c.circle(cx, cy - 3, 5, darkSmoke);
            break;
        }
    };
}

Draw spinningCoin(int i) {
    return [i](Canvas& c) {
        // Five frames cover half a turn in steps of 36 degrees: k is 1, 0.81, 0.31, -0.31, -0.81.
        // A sixth step would show the full width again, so the frames can loop.
        const double k = std::cos(i * M_PI / 5);
        const double rx = 6 * std::max(std::abs(k), 0.18);
        drawCoin(c, c.width() / 2.0, c.height() / 2.0, rx, 6);
        if (k < 0) c.flipHorizontally();  // the highlight moves to the other side as it turns
    };
}

Draw bubble(Icon icon, std::string text, Color ring) {
    return [icon, text, ring](Canvas& c) {
        const double cx = c.width() / 2.0, cy = c.height() / 2.0, r = c.width() / 2.0 - 1;
        c.circle(cx, cy, r, ring);
        c.circle(cx, cy, r - 2, {236, 246, 255});
        c.rect(std::round(cx - r * 0.55), std::round(cy - r * 0.6), 2, 2, pal::white);
        // The icon box keeps 4 units from the disc's edge: at 22 units r is 10 and the box is 12 x
        // 12 at (5, 5). Icon and text are tested separately, so both can be drawn.
        if (icon != Icon::None) drawIcon(c, icon, cx - r + 4, cy - r + 4, 2 * r - 8, 2 * r - 8, ring);
        if (!text.empty()) c.textCentered(text, 0, 0, c.width(), c.height(), 1, ring, false);
    };
}

Draw magnetIcon() {
    return [](Canvas& c) {
        const double cx = c.width() / 2.0, cy = c.height() / 2.0, r = c.width() / 2.0 - 1;
        c.circle(cx, cy, r, pal::blue);
        c.circle(cx, cy, r - 2, {236, 246, 255});
        // a horseshoe magnet
        c.roundRect(cx - 6, cy - 6, 12, 12, 6, pal::red);
        // The source operator replaces the red rather than blending over it, and the colour is the
        // disc's own, so the cut reads as a gap between the legs. The restore brings back the
        // previous operator for the legs below.
        cairo_save(c.cr());
        cairo_set_operator(c.cr(), CAIRO_OPERATOR_SOURCE);
        c.roundRect(cx - 3, cy - 3, 6, 6, 3, {236, 246, 255});
        c.rect(cx - 3, cy, 6, 7, {236, 246, 255});
        cairo_restore(c.cr());
        // A 12 x 12 square with radius 6 is a disc that curves in below; these blocks make the
        // legs straight down to the grey tips.
        c.rect(cx - 6, cy, 3, 3, pal::red);
        c.rect(cx + 3, cy, 3, 3, pal::red);
        c.rect(cx - 6, cy + 3, 3, 3, pal::lightGrey);
        c.rect(cx + 3, cy + 3, 3, 3, pal::lightGrey);
    };
}

Draw repairIcon() {
    return [](Canvas& c) {
        const double cx = c.width() / 2.0, cy = c.height() / 2.0, r = c.width() / 2.0 - 1;
        c.circle(cx, cy, r, pal::green);
        c.circle(cx, cy, r - 2, {236, 255, 236});
        c.rect(cx - 2, cy - 6, 4, 12, pal::red);
        c.rect(cx - 6, cy - 2, 12, 4, pal::red);
    };
}

Draw magnetGlow() {
    return [](Canvas& c) {
        const double cx = c.width() / 2.0, cy = c.height() / 2.0, r = c.width() / 2.0;
        c.glow(cx, cy, r, {110, 170, 255}, 0.35);
        cairo_t* cr = c.cr();
        cairo_save(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        cairo_set_source_rgba(cr, 0.6, 0.8, 1.0, 0.55);
        cairo_set_line_width(cr, 2);
        // The 2-wide stroke is centred on r - 2, so at 70 units it covers radii 32 to 34 and is
        // not cut off at the edge.
        cairo_arc(cr, cx, cy, r - 2, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_restore(cr);
    };
}

// Columns of riveted steel with a hazard-striped cap.
Draw obstacleCap(bool top) {
    return [top](Canvas& c) {
        const double w = c.width(), h = c.height();
        c.rect(1, 1, w - 2, h - 2, pal::darkGrey);
        c.rect(2, 2, w - 4, h - 5, pal::steel);
        // Stripes 4 wide repeat every 8 and lean right by h - 9. Starting at -h fills the lower
        // left corner: at h = 22 the stripe from -14 covers -1 to 3 at the bottom.
        for (double x = -h; x < w; x += 8)
            c.poly({{x, 4}, {x + 4, 4}, {x + 4 + (h - 9), h - 5}, {x + (h - 9), h - 5}}, pal::yellow);
        c.rect(2, 4, 2, h - 9, pal::steel);
        c.rect(w - 4, 4, 2, h - 9, pal::steel);
        c.rect(2, 2, w - 4, 2, shade(pal::steel, 1.3));
        for (double x : {4.0, w - 6})
            c.rect(x, h - 4, 2, 2, pal::lightGrey);
        if (!top) c.flipVertically();  // the hanging column's cap is the same cap upside down
    };
}

Draw obstacleMiddle() {
    return [](Canvas& c) {
        const double w = c.width(), h = c.height();
        // The body fills the full height without a top or bottom edge, so stacked copies join into
        // one column.
        c.rect(1, 0, w - 2, h, pal::darkGrey);
        c.rect(2, 0, w - 4, h, pal::steel);
        c.rect(3, 0, 2, h, shade(pal::steel, 1.3));
        c.rect(w - 5, 0, 2, h, shade(pal::steel, 0.75));
        c.thickLine(6, 2, w - 6, h - 2, 2, shade(pal::steel, 0.7));
        c.thickLine(w - 6, 2, 6, h - 2, 2, shade(pal::steel, 0.7));
        c.rect(6, h / 2 - 1, 2, 2, pal::lightGrey);
        c.rect(w - 8, h / 2 - 1, 2, 2, pal::lightGrey);
    };
}

Draw pauseButton(bool pressed) {
    ButtonLook look{{60, 120, 220}, "", Icon::Pause};
    return button(look, pressed);
}

}  // namespace

Sheet gameSheet() {
    Sheet s{"ScreenGame", "ScreenGame", 512, 0, boxFrames()};
    auto add = [&s](Frame f) { s.frames.push_back(std::move(f)); };
    for (Frame& f : buttonPair("green", 76, 30, {{70, 180, 60}, ""}))
        add(std::move(f));
    for (Frame& f : buttonPair("red", 76, 30, {{210, 54, 48}, ""}))
        add(std::move(f));
    add(frame("gem", 18, 14, [](Canvas& c) { drawGem(c, 1, 1, c.width() - 2, c.height() - 2); }));
    add(frame("bt_pause_notpressed", 32, 32, pauseButton(false)));
    add(frame("bt_pause_pressed", 32, 32, pauseButton(true)));
    add(frame("hpbar_bg", 154, 16, hpbarBg()));
    add(soft(frame("hpbar_fill", 4, 10, hpbarFill())));
    add(frame("holder_score", 90, 20, holder(false)));
    add(frame("holder_coins", 64, 20, holder(true)));
    const auto labelFrame = [](const std::string& name, const std::string& text, Color col) {
        // The width follows the text, with 6 units to spare, so a changed caption resizes its
        // frame.
        return frame(name, Canvas::textWidth(text, 1) + 6, 13, label(text, col));
    };
    add(labelFrame("label_repair", "REPAIR!", pal::lime));
    add(labelFrame("label_magnet", "MAGNET!", pal::cyan));
    add(labelFrame("label_2x", "2X SCORE!", pal::yellow));
    // Names count from 1 while the painters count from 0: pickup_04 is step 3, the widest ring.
    for (int i = 1; i <= 4; ++i)
        add(soft(frame("pickup_" + two(i), 26, 26, sparkle(i - 1, 4, pal::cyan))));
    for (int i = 1; i <= 5; ++i)
        add(soft(frame("coin_pickup_" + two(i), 20, 20, sparkle(i - 1, 5, pal::yellow))));
    add(soft(frame("hit1", 14, 14, hit(0))));
    add(soft(frame("hit2", 14, 14, hit(1))));
    for (int i = 1; i <= 6; ++i)
        add(frame("explosion" + two(i), 48, 48, explosion(i - 1)));
    for (int i = 1; i <= 5; ++i)
        add(frame("coin_" + two(i), 14, 14, spinningCoin(i - 1)));
    add(frame("gem_pickup", 16, 14, [](Canvas& c) { drawGem(c, 1, 1, c.width() - 2, c.height() - 2); }));
    add(frame("repair", 22, 22, repairIcon()));
    add(frame("magnet", 22, 22, magnetIcon()));
    add(frame("2x", 22, 22, bubble(Icon::None, "2X", pal::orange)));
    add(frame("effect_2x", 26, 15, label("2X", pal::yellow, 1)));
    add(soft(frame("effect_magnet", 70, 70, magnetGlow())));
    add(frame("obstacle_top", 46, 22, obstacleCap(true)));
    // 8 units narrower than the caps, so on a centred column they overhang by 4 on each side.
    add(frame("obstacle_middle", 38, 30, obstacleMiddle()));
    add(frame("obstacle_bottom", 46, 22, obstacleCap(false)));
    // Model frames are numbered from 1 without padding, as in prefix_1, unlike the two-digit
    // effects above.
    for (const VehicleModel& m : vehicleModels())
        for (int i = 0; i < m.frames; ++i)
            add(frame(m.prefix + "_" + std::to_string(i + 1), m.width, m.pictureHeight(), vehicleDraw(m, i)));
    for (const DroneModel& m : droneModels())
        for (int i = 0; i < m.frames; ++i)
            add(frame(m.prefix + "_" + std::to_string(i + 1), m.width, m.height, droneDraw(m, i)));
    for (const BulletModel& m : bulletModels()) {
        Frame f = frame(m.frame, m.width, m.height, bulletDraw(m));
        // The flag depends on the model's key, not on the frame name, and the search is
        // case-sensitive, so renaming a key can change it.
        f.soft = m.key.find("Glowing") != std::string::npos;
        add(std::move(f));
    }
    return s;
}

}  // namespace assetgen
