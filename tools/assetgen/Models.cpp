/*
 * Holds the size tables for choppers, escort drones and bullets, and paints their pictures. The
 * table functions give each model a key, a frame prefix and a size; the draw functions wrap a
 * model in a closure that paints when it is handed a canvas; the shape and offset functions give
 * matching geometry around the picture's centre. Choppers share one 42 x 28 design grid, and the
 * special bird is laid out by fractions of its size. Outline and gun points are written out
 * separately from the drawing code, so moving a drawn part means moving its numbers here too.
 */
#include "tools/assetgen/Models.h"

#include "tools/assetgen/Art.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace assetgen {

namespace {

// One colour scheme for drawChopper: body and dark shade the hull and boom, accent marks the fin,
// stripes and spikes, canopy the glass.
struct Family {
    Color body, dark, accent, canopy;
};

// The player lines A-D (red, gold, green, dark) and the special bird.
Family playerFamily(int line, int level) {
    // Level 1 gives 1.0 and level 4 gives 0.79. Accent and canopy are not scaled, so they stay the
    // same through a line's levels.
    const double mean = 1.0 - 0.07 * (level - 1);  // later models are darker and harder
    switch (line) {
    case 0:
        return {shade(pal::red, mean), shade(pal::darkRed, mean), pal::white, pal::glass};
    case 1:
        return {shade(pal::gold, mean), shade(pal::darkGold, mean), pal::outline, pal::glass};
    case 2:
        return {shade(pal::green, mean), shade(pal::darkGreen, mean), pal::sand, pal::glass};
    case 3:
        return {shade({84, 78, 104}, mean), shade({46, 40, 60}, mean), pal::cyan, {200, 120, 250}};
    default:
        return {pal::yellow, pal::orange, pal::white, pal::glass};
    }
}

// Enemy lines A-E: grey, olive, sand, black and violet, all with red canopies.
Family enemyFamily(int line) {
    switch (line) {
    case 0:
        return {{128, 136, 146}, {80, 86, 96}, pal::orange, {250, 70, 50}};
    case 1:
        return {{112, 122, 64}, {66, 74, 36}, pal::yellow, {250, 70, 50}};
    case 2:
        return {{196, 164, 110}, {130, 100, 60}, pal::darkRed, {250, 70, 50}};
    case 3:
        return {{54, 52, 58}, {28, 26, 32}, pal::red, {255, 60, 40}};
    default:
        return {{150, 80, 190}, {86, 40, 120}, pal::lime, {120, 255, 120}};
    }
}

// Chopper drawn in the units of a 42 x 28 model around its centre, stretched to the canvas less its
// margin rows above and below.
class ChopperPen {
public:
    // The margin is taken off both ends before scaling, so a 42 x 30 canvas with margin 1 still
    // has a vertical scale of (30 - 2) / 28 = 1.
    explicit ChopperPen(Canvas& c, int margin = 0)
        : c_(c), sx_(c.width() / 42.0), sy_((c.height() - 2 * margin) / 28.0) {}
    // Design units start at the centre with y growing downwards. On a 42 x 30 canvas with margin
    // 1, (5, 3.5) lands on pixel position (26, 18.5).
    Pt p(double x, double y) const { return {c_.width() / 2.0 + x * sx_, c_.height() / 2.0 + y * sy_}; }
    // The points are taken by value because they are overwritten with their canvas positions.
    void poly(std::vector<Pt> pts, Color col) {
        for (Pt& q : pts)
            q = p(q.x, q.y);
        c_.poly(pts, col);
    }
    void rect(double x, double y, double w, double h, Color col) {
        const Pt a = p(x, y);
        // Corner and size are rounded separately to whole pixels, with at least one pixel each
        // way, so thin parts such as a 1.2 unit stripe don't vanish on a small icon.
        c_.rect(std::round(a.x), std::round(a.y), std::max(1.0, std::round(w * sx_)),
                std::max(1.0, std::round(h * sy_)), col);
    }
    void ellipse(double x, double y, double rx, double ry, Color col) {
        const Pt a = p(x, y);
        c_.ellipse(a.x, a.y, rx * sx_, ry * sy_, col);
    }
    // For parts drawn in plain pixels instead of design units, such as the tail rotor.
    Canvas& canvas() { return c_; }
    double sy() const { return sy_; }

private:
    // Held by reference: the canvas must outlive the pen.
    Canvas& c_;
    double sx_, sy_;
};

// `lift`: how much higher the blades turn, so that they reach over the outline's top.
void drawRotor(ChopperPen& pen, int frame, Color blade, double lift) {
    // Half the blade's length in each frame; the shrinking length reads as a rotor turning, seen
    // from the side.
    static constexpr double kHalf[] = {19.5, 12, 4};
    const double half = kHalf[frame % 3];
    // Spans -1 - half to 1 + half, so frame 0 runs from -20.5 to 20.5 and stays inside the 42 unit
    // width.
    pen.rect(-1 - half, -13 - lift, 2 * half + 2, 2, blade);
    // The hub grows by the same lift it is raised by, which keeps its foot at -10.5.
    pen.rect(-2, -13.5 - lift, 4, 3 + lift, pal::darkGrey);  // hub
}

// The outline of the chopper reaches 14.5 units below its centre and 13.5 above; the physics adds
// a skin of 0.3 content units (a quarter unit before the game's scale) around it.
constexpr double kOutlineBottom = 14.5, kSkin = 0.25;

// Only the centre is scaled. The blade is a few pixels long at any canvas size, turning from
// upright through diagonal to level.
void drawTailRotor(ChopperPen& pen, int frame) {
    const Pt c = pen.p(-17.5, -6);
    Canvas& cv = pen.canvas();
    const int x = static_cast<int>(std::round(c.x)), y = static_cast<int>(std::round(c.y));
    switch (frame % 3) {
    case 0:
        cv.line(x, y - 3, x, y + 3, pal::lightGrey);
        break;
    case 1:
        cv.line(x - 2, y - 2, x + 2, y + 2, pal::lightGrey);
        break;
    default:
        cv.line(x - 3, y, x + 3, y, pal::lightGrey);
        break;
    }
    cv.rect(x - 0.5, y - 0.5, 2, 2, pal::darkGrey);
}

// With a margin (the player's choppers), the skids, the fin and the rotor reach into it, past the
// outline and its skin.
void drawChopper(Canvas& c, const Family& f, int level, int frame, bool enemy, int margin = 0) {
    // Parts are painted back to front, so the order of the calls decides what covers what: boom
    // and fin first, the main rotor last.
    ChopperPen pen(c, margin);
    const double lift = margin > 0 ? 1 : 0;
    // tail boom and fin, behind the body
    pen.poly({{-19, -7.5}, {-4, -2}, {-4, 3.5}, {-18, -3.5}}, f.dark);
    pen.poly({{-19, -7.5}, {-4, -2}, {-4, -0.5}, {-18.5, -5.5}}, f.body);
    // With a margin the fin's top rises from -12 to -14, above the outline's highest point at
    // -13.5.
    pen.poly({{-21, -12 - 2 * lift}, {-17, -12 - 2 * lift}, {-14.5, -2.5}, {-20.5, -2.5}}, f.dark);
    pen.poly({{-20.5, -11 - 2 * lift}, {-18.5, -11 - 2 * lift}, {-17, -4}, {-20, -4}}, f.accent);
    if (level >= 3) pen.poly({{-14, -4}, {-9, -9}, {-7, -9}, {-9, -3}}, f.dark);  // dorsal fin
    // skids
    pen.rect(-1, 10, 1.5, 3.5, pal::darkGrey);
    pen.rect(10, 10, 1.5, 3.5, pal::darkGrey);
    if (margin > 0) {
        // The bar's underside on the outline's lowest edge and its skin, to the next whole pixel.
        const Pt a = pen.p(-5, 12.5);
        // For a 42 x 30 canvas with margin 1 this is ceil(15 + 14.75) = 30, the canvas's lower
        // edge. Rounding down would leave part of the skin below the drawn skid.
        const double bottom = std::ceil(c.height() / 2.0 + (kOutlineBottom + kSkin) * pen.sy());
        // Drawn on the canvas directly because bottom is already in pixels; both ends are rounded
        // and the width taken from them, so the bar meets whole pixels on each side.
        c.rect(std::round(a.x), std::round(a.y), std::round(pen.p(15, 0).x) - std::round(a.x),
               bottom - std::round(a.y), pal::steel);
    } else {
        pen.rect(-5, 12.5, 20, 1.6, pal::steel);
    }
    pen.rect(14, 11.5, 2, 1.6, pal::steel);
    // body
    pen.ellipse(5, 4.5, 14.5, 8.5, f.dark);
    // Both ellipses reach up to -4, but the dark one ends at 13 and this one at 11, which leaves a
    // shaded belly of up to 2 units.
    pen.ellipse(5, 3.5, 14, 7.5, f.body);
    pen.poly({{11, -1}, {21, 6.5}, {19.5, 10.5}, {9, 11}}, f.body);
    pen.poly({{9, 8}, {19.8, 9}, {19.5, 10.5}, {9, 12.5}}, f.dark);
    // canopy
    pen.poly({{8, -3.5}, {13.5, -2.5}, {19.5, 5}, {9, 5}}, enemy ? f.canopy : shade(f.canopy, 0.8));
    // The inner pane must come out brighter than the glass around it: players darken the outer
    // glass to 0.8, enemies lighten the pane to 1.4.
    pen.poly({{9, -2.5}, {12, -2}, {15, 1.5}, {10, 1.5}}, enemy ? shade(f.canopy, 1.4) : f.canopy);
    pen.rect(10, -1.5, 1.2, 1.2, pal::white);
    // stripe along the flank
    if (level >= 2) pen.rect(-8, 6, 16, 1.6, f.accent);
    if (level >= 3) pen.rect(-8, 8.5, 12, 1.2, f.accent);
    // mast and rotor
    pen.rect(3, -10.5, 2.2, 4, pal::darkGrey);
    // guns: a cannon from level 2, rockets from level 3, spikes at level 4
    if (level >= 2) {
        // The barrel's middle is at y = 9.5 and its muzzle ring spans x 20 to 21.5.
        // vehicleWeaponOffset returns (21, 9.5) for it, so change both together.
        pen.rect(14, 8.5, 8, 2, pal::steel);
        pen.rect(20, 8.2, 1.5, 2.6, pal::darkGrey);
    }
    if (level >= 3) {
        pen.rect(-2, 9, 10, 2.2, pal::darkGrey);
        pen.rect(6, 9.1, 2.5, 2, pal::red);
    }
    if (level >= 4) {
        pen.poly({{-2, -3}, {0, -7.5}, {2, -3}}, f.accent);
        pen.poly({{-8, -1}, {-6.5, -5.5}, {-4.5, -1}}, f.accent);
        pen.rect(-12, 0, 4, 1.5, f.accent);
    }
    drawTailRotor(pen, frame);
    drawRotor(pen, frame, enemy ? pal::grey : pal::lightGrey, lift);
}

// The special model: a round bird in a propeller cap, flapping.
void drawBird(Canvas& c, int frame) {
    // On the run's 40 x 26 canvas this gives a centre of (19.2, 15.6) and a radius of 9.36.
    // birdFrame and vehicleShape repeat the fractions 0.48, 0.6 and 0.36.
    const double w = c.width(), h = c.height();
    const double cx = w * 0.48, cy = h * 0.6, r = h * 0.36;
    c.ellipse(cx, cy, r * 1.15, r, pal::orange);
    c.ellipse(cx - 1, cy - 1, r * 1.1 - 1, r - 1.5, pal::yellow);
    c.ellipse(cx - 2, cy + r * 0.45, r * 0.7, r * 0.35, {255, 240, 170});
    // beak
    c.poly({{cx + r * 0.9, cy - 1}, {cx + r * 1.75, cy + 1}, {cx + r * 0.9, cy + 4}}, pal::orange);
    c.rect(cx + r * 0.95, cy + 1, r * 0.7, 1, pal::darkRed);
    // eye
    c.circle(cx + r * 0.45, cy - r * 0.35, r * 0.32, pal::white);
    c.rect(std::round(cx + r * 0.55), std::round(cy - r * 0.4), 2, 2, pal::outline);
    // wing: up, level, down
    const double wy = frame == 0 ? -r * 0.7 : frame == 1 ? 0 : r * 0.45;
    c.poly({{cx - r * 0.6, cy},
            {cx - r * 1.35, cy + wy - 2},
            {cx - r * 1.2, cy + wy + 3},
            {cx - r * 0.1, cy + 3}},
           {255, 250, 230});
    // propeller cap
    c.rect(cx - 1, cy - r - 3, 2, 3, pal::darkGrey);
    // The propeller's half length. Frame 0 is the widest at 1.1 r, and the cap piece in
    // vehicleShape is cut to that width.
    const double half = frame == 0 ? r * 1.1 : frame == 1 ? r * 0.6 : r * 0.2;
    c.rect(std::round(cx - half), std::round(cy - r - 5), std::round(2 * half) + 1, 2, pal::red);
    c.ellipse(cx, cy - r + 0.5, r * 0.55, 2.5, pal::blue);
}

// Turns "BigRoundRed" into "big_round_red". Each capital after the first character starts a new
// word, so neighbouring capitals are split too, and other characters pass unchanged.
std::string snake(std::string_view camel) {
    std::string out;
    for (char ch : camel) {
        if (ch >= 'A' && ch <= 'Z') {
            if (!out.empty()) out += '_';
            out += static_cast<char>(ch - 'A' + 'a');
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace

// Names count from 1 while the draw functions count frames from 0. Zero frames give an empty list.
std::vector<std::string> frameNames(const std::string& prefix, int frames) {
    std::vector<std::string> out;
    for (int i = 1; i <= frames; ++i)
        out.push_back(prefix + "_" + std::to_string(i));
    return out;
}

// Lists the 16 player choppers by line and level, then the special, then the 10 enemies by line
// and size.
std::vector<VehicleModel> vehicleModels() {
    std::vector<VehicleModel> out;
    // widths grow with the level: later models are bigger; heights stay within 26 to 28
    static constexpr int kWidths[4][4] = {
        {42, 44, 48, 52}, {42, 46, 50, 53}, {42, 46, 50, 53}, {42, 46, 50, 53}};
    static constexpr int kHeights[4][4] = {
        {28, 28, 28, 28}, {26, 26, 27, 28}, {27, 28, 28, 28}, {26, 27, 28, 28}};
    const char lines[] = {'A', 'B', 'C', 'D'};
    for (int line = 0; line < 4; ++line)
        for (int level = 1; level <= 4; ++level) {
            VehicleModel m;
            m.key = std::string("kPlayer") + lines[line] + std::to_string(level);
            m.prefix =
                std::string("player_") + static_cast<char>(lines[line] - 'A' + 'a') + std::to_string(level);
            m.width = kWidths[line][level - 1];
            m.height = kHeights[line][level - 1];
            m.line = line;
            m.level = level;
            // One extra row above and below: a model 28 high gets a picture 30 high, while its
            // outline is still scaled from 28.
            m.margin = 1;
            out.push_back(m);
        }
    out.push_back({"kPlayerSpecial", "player_special", 40, 26, 3, false, 4, 1});
    // Indexed by line, then level - 1, then width and height.
    static constexpr int kEnemySizes[5][2][2] = {{{40, 26}, {44, 28}},
                                                 {{44, 28}, {48, 30}},
                                                 {{48, 30}, {54, 32}},
                                                 {{50, 30}, {56, 32}},
                                                 {{58, 32}, {64, 36}}};
    for (int line = 0; line < 5; ++line)
        for (int level = 1; level <= 2; ++level) {
            VehicleModel m;
            m.key = std::string("kEnemy") + static_cast<char>('A' + line) + std::to_string(level);
            m.prefix = std::string("enemy_") + static_cast<char>('a' + line) + std::to_string(level);
            m.width = kEnemySizes[line][level - 1][0];
            m.height = kEnemySizes[line][level - 1][1];
            m.enemy = true;
            m.line = line;
            m.level = level == 1 ? 1 + line / 2 : 2 + (line + 1) / 2;
            out.push_back(m);
        }
    return out;
}

// droneDraw and droneWeaponOffset compare these keys literally, so a renamed key must change there
// as well; droneDraw paints an unmatched key as the alien saucer. The two hover drones have 2
// frames because their blades switch between two lengths.
std::vector<DroneModel> droneModels() {
    return {
        {"kSideWeaponOrbitoid", "drone_orbitoid", 16, 16, 3},
        {"kSideWeaponTwinHovers", "drone_twinhovers", 20, 14, 2},
        {"kSideWeaponTwinOrbits", "drone_twinorbits", 16, 16, 3},
        {"kSideWeaponPlanetary", "drone_planetary", 20, 16, 3},
        {"kSideWeaponChargeShot", "drone_chargeshot", 18, 18, 3},
        {"kSideWeaponHoverArray", "drone_hoverarray", 18, 12, 2},
        {"kSideWeaponAlien", "drone_alien", 22, 14, 3},
    };
}

std::vector<BulletModel> bulletModels() {
    // bulletDraw reads shape and colour from the words inside these keys, so a key is more than a
    // label: a new one needs a shape word and a colour word that bulletDraw looks for.
    const std::pair<const char*, std::pair<int, int>> sizes[] = {
        {"kBulletBigRoundRed", {12, 12}},    {"kBulletMediumRoundRed", {9, 9}},
        {"kBulletSmallRoundRed", {7, 7}},    {"kBulletSmallRoundYellow", {7, 7}},
        {"kBulletSmallRoundGreen", {7, 7}},  {"kBulletSmallRoundBlue", {7, 7}},
        {"kBulletSmallOvalRed", {10, 6}},    {"kBulletSmallArrowRed", {10, 6}},
        {"kBulletSmallArrowGreen", {10, 6}}, {"kBulletLaserPurple", {24, 5}},
        {"kBulletBigRoundBlue", {12, 12}},   {"kBulletMediumArrowPurple", {13, 8}},
        {"kBulletMediumOvalGreen", {12, 8}}, {"kBulletFlame", {16, 12}},
        {"kBulletLaserRed", {24, 5}},        {"kBulletRectangularYellow", {11, 5}},
        {"kBulletRectangularRed", {11, 5}},  {"kBulletMissile", {17, 7}},
        {"kBulletGlowingGreen", {12, 12}},   {"kBulletGlowingBlue", {12, 12}},
    };
    std::vector<BulletModel> out;
    for (const auto& [key, size] : sizes) {
        const std::string k = key;
        // Dropping the 7 characters of "kBullet" turns kBulletBigRoundRed into
        // bullet_big_round_red. A key shorter than 7 characters would make substr throw.
        out.push_back({k, "bullet_" + snake(std::string_view(k).substr(7)), size.first, size.second});
    }
    return out;
}

Draw chopperIcon(int line, int level, int i, int margin) {
    // Everything is captured by value, since the closure may run long after the arguments are
    // gone.
    return [line, level, i, margin](Canvas& c) {
        if (line == 4)
            drawBird(c, i % 3);
        else
            drawChopper(c, playerFamily(line, level), level, i, false, margin);
    };
}

Draw vehicleDraw(const VehicleModel& m, int i) {
    // Copies the model, so the closure doesn't depend on the list it came from.
    return [m, i](Canvas& c) {
        if (!m.enemy) {
            chopperIcon(m.line, m.level, i, m.margin)(c);
            return;
        }
        const Family f = enemyFamily(m.line);
        drawChopper(c, f, m.level, i, true);
        if (m.line == 4) {  // the violet line carries a glowing orb cannon
            // Margin 0, as in the drawChopper call above, so that the orb is placed on the same
            // grid as the hull.
            ChopperPen pen(c);
            pen.ellipse(16, 11, 3, 2.5, f.dark);
            pen.ellipse(16, 11, 1.8, 1.5, f.accent);
        }
        // Enemies are painted facing right and mirrored as a whole. This must stay the last step:
        // anything painted after it would sit on the tail side.
        c.flipHorizontally();
    };
}

Draw droneDraw(const DroneModel& m, int i) {
    return [m, i](Canvas& c) {
        const double w = c.width(), h = c.height(), cx = w / 2, cy = h / 2;
        const std::string& k = m.key;
        if (k == "kSideWeaponOrbitoid" || k == "kSideWeaponTwinOrbits") {
            const Color core = k == "kSideWeaponOrbitoid" ? pal::blue : pal::red;
            c.circle(cx, cy, 6, shade(core, 0.6));
            c.circle(cx - 0.5, cy - 0.5, 5, core);
            c.circle(cx - 2, cy - 2, 1.5, pal::white);
            // Each frame moves the satellite by 120 degrees, so three frames close the circle. On
            // a 16 x 16 canvas frame 1 puts its 3 x 3 square at (4, 12).
            const double a = i * 2 * M_PI / 3;
            c.rect(std::round(cx + 6 * std::cos(a)) - 1, std::round(cy + 6 * std::sin(a)) - 1, 3, 3,
                   pal::yellow);
        } else if (k == "kSideWeaponPlanetary") {
            c.circle(cx, cy, 5.5, pal::brown);
            c.circle(cx - 0.5, cy - 0.5, 4.5, pal::orange);
            // Gives -1, 0 and 1 for frames 0 to 2. One end of the ring sinks as the other rises,
            // so it rocks around the planet.
            const double tilt = (i - 1) * 1.0;
            c.poly({{1, cy + tilt}, {w - 1, cy - tilt}, {w - 1, cy - tilt + 2}, {1, cy + tilt + 2}},
                   pal::sand);
            c.circle(cx - 2, cy - 2, 1.2, pal::white);
        } else if (k == "kSideWeaponChargeShot") {
            c.roundRect(2, 3, w - 4, h - 5, 4, pal::steel);
            c.roundRect(3, 4, w - 6, h - 8, 3, pal::lightGrey);
            // The charge grows with the frame: radius 1.5, 2.8, then 4.1, with the white core at
            // 0.8, 1.4 and 2.
            c.circle(cx, cy, 1.5 + i * 1.3, pal::cyan);
            c.circle(cx, cy, 0.8 + i * 0.6, pal::white);
            c.rect(cx - 1, 0, 2, 3, pal::darkGrey);
        } else if (k == "kSideWeaponTwinHovers" || k == "kSideWeaponHoverArray") {
            const bool quad = k == "kSideWeaponHoverArray";
            c.roundRect(3, h * 0.4, w - 6, h * 0.5, 3, quad ? pal::purple : pal::darkGreen);
            c.rect(5, h * 0.45, w - 10, 2, quad ? shade(pal::purple, 1.4) : pal::green);
            c.rect(cx - 2, h * 0.55, 4, 3, pal::glass);
            // Half the blade for the single rotor, but the whole blade for each of the two rotors
            // of the hover array. At their widest that is 18 pixels on the 20 wide drone and 8 on
            // each side of the 18 wide one.
            const double half = i == 0 ? w * 0.45 : w * 0.2;
            if (quad) {
                c.rect(std::round(w * 0.25 - half / 2), 1, std::round(half), 2, pal::lightGrey);
                c.rect(std::round(w * 0.75 - half / 2), 1, std::round(half), 2, pal::lightGrey);
                c.rect(w * 0.25 - 1, 2, 2, h * 0.4, pal::darkGrey);
                c.rect(w * 0.75 - 1, 2, 2, h * 0.4, pal::darkGrey);
            } else {
                c.rect(std::round(cx - half), 1, std::round(2 * half), 2, pal::lightGrey);
                c.rect(cx - 1, 2, 2, h * 0.4, pal::darkGrey);
            }
        } else {  // alien saucer
            // Taken by each key not matched above.
            c.ellipse(cx, cy - 2, 5, 4, pal::glass);
            c.circle(cx - 1, cy - 3, 1.5, {120, 255, 120});
            c.ellipse(cx, cy + 2, w / 2 - 1, 3.5, pal::darkGreen);
            c.ellipse(cx, cy + 1.5, w / 2 - 2, 2.5, pal::lime);
            // Three lamps 6 pixels apart; the one whose number equals the frame is lit, so the
            // light runs to the right.
            for (int k2 = 0; k2 < 3; ++k2)
                c.rect(std::round(cx - 7 + k2 * 6), cy + 2, 2, 2, k2 == i ? pal::yellow : pal::darkGreen);
        }
    };
}

Draw bulletDraw(const BulletModel& m) {
    return [m](Canvas& c) {
        const double w = c.width(), h = c.height(), cx = w / 2, cy = h / 2;
        const std::string& k = m.key;
        // The first colour word found decides. The flame and the missile have none and get orange,
        // but their branches below choose their own colours.
        auto colorOf = [&k]() -> Color {
            if (k.find("Red") != std::string::npos) return pal::red;
            if (k.find("Yellow") != std::string::npos) return pal::yellow;
            if (k.find("Green") != std::string::npos) return pal::lime;
            if (k.find("Blue") != std::string::npos) return pal::cyan;
            if (k.find("Purple") != std::string::npos) return {200, 100, 255};
            return pal::orange;
        };
        const Color col = colorOf();
        // Shape words are tested in turn and the first match paints the bullet. Pictures with a
        // direction point to the right.
        if (k.find("Round") != std::string::npos || k.find("Oval") != std::string::npos) {
            c.ellipse(cx, cy, w / 2 - 1, h / 2 - 1, shade(col, 0.7));
            c.ellipse(cx - 0.5, cy - 0.5, w / 2 - 2, h / 2 - 2, col);
            // The highlight keeps a radius of at least 1: on a 10 x 6 oval, 6 * 0.15 = 0.9 is
            // raised to 1.
            c.ellipse(cx - w * 0.12, cy - h * 0.12, std::max(1.0, w * 0.15), std::max(1.0, h * 0.15),
                      pal::white);
        } else if (k.find("Arrow") != std::string::npos) {
            // The last point, at 0.3 of the width, cuts the notch into the arrow's back.
            c.poly({{1, 1}, {w - 1, cy}, {1, h - 1}, {w * 0.3, cy}}, col);
            c.rect(w * 0.45, cy - 0.5, w * 0.35, 1, pal::white);
        } else if (k.find("Laser") != std::string::npos) {
            c.roundRect(1, 1, w - 2, h - 2, 1.5, col);
            c.rect(2, cy - 0.5, w - 4, 1, pal::white);
        } else if (k == "kBulletFlame") {
            // Each inner layer is smaller and moved a pixel further right, which puts the yellow
            // core towards the front; the red tail is painted over the left half at the end.
            c.ellipse(cx + 1, cy, w / 2 - 2, h / 2 - 1, pal::red);
            c.ellipse(cx + 2, cy, w / 2 - 4, h / 2 - 3, pal::orange);
            c.ellipse(cx + 3, cy, w / 2 - 6, h / 2 - 4.5, pal::yellow);
            c.poly({{1, cy}, {cx, 1}, {cx, h - 1}}, pal::red);
        } else if (k.find("Rectangular") != std::string::npos) {
            c.rect(1, 1, w - 2, h - 2, col);
            c.rect(w - 4, 1, 3, h - 2, pal::white);
        } else if (k == "kBulletMissile") {
            c.poly({{w - 6, 1}, {w - 1, cy}, {w - 6, h - 1}}, pal::red);
            // Starts at 4 and ends at w - 6 for any width, exactly where the nose begins.
            c.rect(4, 1.5, w - 10, h - 3, pal::lightGrey);
            c.rect(4, cy - 0.5, w - 10, 1, pal::steel);
            c.poly({{4, 0}, {7, cy}, {4, h}}, pal::steel);
            c.rect(0, cy - 1, 4, 2, pal::orange);
        } else {  // glowing
            // Reached by keys with none of the shape words above, which in bulletModels are the
            // two Glowing ones.
            c.glow(cx, cy, w / 2, col, 0.9);
            c.circle(cx, cy, w / 4, pal::white);
        }
    };
}

// Scales by the model's height, not its picture height, so margin rows stay outside the outline.
// The pieces share corners and must keep the same winding, and one outline serves all the frames
// of a model.
std::vector<std::vector<Pt>> vehicleShape(const VehicleModel& m) {
    // The outline of the first player model, stretched to each model's size and mirrored for enemies.
    static const std::vector<std::vector<Pt>> kBase = {
        {{-6, 1.5}, {8, -9.5}, {21, 8.5}, {13, 14.5}, {-4, 14.5}},
        {{-21, -13.5}, {8, -9.5}, {-6, 1.5}, {-17, -0.5}},
        {{13, 14.5}, {21, 8.5}, {21, 11.5}},
        {{8, -9.5}, {-21, -13.5}, {17, -12.5}},
    };
    if (m.line == 4 && !m.enemy) {  // the bird: a round body, the beak, the cap
        // For the 40 x 26 special this is a centre of (-0.8, 2.6) and a radius of 9.36.
        // Subtracting 0.5 moves the origin from the picture's corner to its centre.
        const double r = m.height * 0.36, cx = m.width * (0.48 - 0.5), cy = m.height * (0.6 - 0.5);
        std::vector<Pt> body;
        // Eight corners are the most that a piece may have. They lie on the ellipse, so the flat
        // sides between them run slightly inside the drawn body.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            body.push_back({cx + r * 1.15 * std::cos(a), cy + r * std::sin(a)});
        }
        return {body,
                {{cx + r * 0.9, cy - 1}, {cx + r * 1.75, cy + 1}, {cx + r * 0.9, cy + 4}},
                {{cx - r * 1.1, cy - r - 5},
                 {cx + r * 1.1, cy - r - 5},
                 {cx + r * 0.6, cy - r + 2},
                 {cx - r * 0.6, cy - r + 2}}};
    }
    // The negative factor mirrors enemies: on a 40 wide enemy the nose at x = 21 goes to -20.
    const double sx = m.width / 42.0 * (m.enemy ? -1 : 1), sy = m.height / 28.0;
    std::vector<std::vector<Pt>> out;
    for (const auto& piece : kBase) {
        std::vector<Pt> p;
        for (const Pt& q : piece)
            p.push_back({q.x * sx, q.y * sy});
        if (m.enemy) std::reverse(p.begin(), p.end());  // mirroring turns the winding around
        out.push_back(p);
    }
    return out;
}

namespace {

// A point of the 42 x 28 chopper drawing on a model of its own size (mirrored for enemies).
Pt onModel(const VehicleModel& m, double x, double y) {
    // Uses the same scaling as vehicleShape, so offsets and outline stay aligned. The margin
    // doesn't enter because it is equal above and below the centre.
    return {x * m.width / 42.0 * (m.enemy ? -1 : 1), y * m.height / 28.0};
}

// The bird's body centre and radius, as drawBird places them, around the picture's centre.
struct BirdFrame {
    double cx, cy, r;
};
BirdFrame birdFrame(const VehicleModel& m) {
    return {m.width * (0.48 - 0.5), m.height * (0.6 - 0.5), m.height * 0.36};
}

}  // namespace

Pt vehicleWeaponOffset(const VehicleModel& m) {
    if (m.line == 4 && !m.enemy) {  // the bird fires from its beak
        const BirdFrame b = birdFrame(m);
        return {b.cx + b.r * 1.75, b.cy + 1};
    }
    // Must come before the level test: the violet models have levels 3 and 4 and would otherwise
    // get the cannon's muzzle. The point is the orb's front edge, 16 + 3 = 19.
    if (m.enemy && m.line == 4) return onModel(m, 19, 11);  // the violet line's orb cannon
    // the nose from level 1, the cannon's muzzle once it is drawn
    return m.level >= 2 ? onModel(m, 21, 9.5) : onModel(m, 20.5, 8.5);
}

Pt vehicleCenterOffset(const VehicleModel& m) {
    if (m.line == 4 && !m.enemy) {
        const BirdFrame b = birdFrame(m);
        return {b.cx, b.cy};
    }
    // The centre of the body ellipse in drawChopper. On a 44 x 28 enemy it becomes about (-5.24,
    // 3.5).
    return onModel(m, 5, 3.5);  // the fuselage, below the rotor and ahead of the tail
}

Pt droneWeaponOffset(const DroneModel& m) {
    // Drones fire to the right, from 2 pixels inside the picture's edge: 6 for a drone 16 wide.
    const double front = m.width / 2.0 - 2;
    // The hull spans 0.4 to 0.9 of the height, so its middle at 0.65 is 0.15 of the height below
    // the centre.
    if (m.key == "kSideWeaponTwinHovers" || m.key == "kSideWeaponHoverArray")
        return {front - 1, m.height * 0.15};             // the hull below the rotors
    if (m.key == "kSideWeaponAlien") return {front, 2};  // the saucer's rim
    if (m.key == "kSideWeaponChargeShot") return {front - 1, 0};
    return {front, 0};
}

// A 24 x 5 laser gets 7.25, between 2.5 and 12; a 12 x 12 round bullet gets 6.
double bulletHitboxRadius(const BulletModel& m) {
    // Between the half of the short side and the half of the long one: a thin laser still hits
    // what its picture touches, a round bullet gets its own radius.
    return (m.width + m.height) / 4.0;
}

}  // namespace assetgen
