/*
 * Paints the standalone pictures in memory and returns them, most with the path they belong to.
 * The five scenery painters share one layer size, a seeded generator and a helper that repeats a
 * shape one layer width to each side, so the two ends meet. backgroundLayers runs each painter on
 * a fresh pair of canvases and then finishes the alpha and the front outline. Launch images are
 * painted at base size, then turned for phones and doubled for the 2x files. The contact sheet is
 * laid out completely before its canvas is created.
 */
#include "tools/assetgen/Images.h"

#include "tools/assetgen/Art.h"
#include "tools/assetgen/Models.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace assetgen {

namespace {

// A small deterministic generator, so every run places the scenery alike.
class Rng {
public:
    // The product wraps modulo 2^32 and spreads small seeds far apart. Adding 1 lets seed 0 start
    // at 1: the shifts in next would keep a state of 0 at 0 for ever.
    explicit Rng(std::uint32_t seed) : s_(seed * 2654435761u + 1) {}
    std::uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    // Includes a, excludes b. A remainder of 50000 for uniform(20, 34) gives 27. Each call
    // advances the state, so an added or removed draw shifts the random values of what follows in
    // that theme.
    double uniform(double a, double b) { return a + (b - a) * (next() % 100000) / 100000.0; }

private:
    std::uint32_t s_;
};

constexpr int kLayer = 640;

// Draws f at x and at x +- the layer width, so the picture continues across its left and right ends.
template <class F>
void wrapped(F f, double x) {
    // A 20-wide shape at 630 also lands at -10, where its right half shows at the left end. f runs
    // three times, so random values must be drawn before it, or the copies would differ.
    for (double dx : {-double(kLayer), 0.0, double(kLayer)})
        f(x + dx);
}

void skyBands(Canvas& c, Color top, Color bottom, int from, int to, int bands) {
    // Dividing by bands - 1 makes the last band exactly the bottom colour, so bands must be at
    // least 2.
    for (int i = 0; i < bands; ++i) {
        const double y0 = from + (to - from) * i / double(bands),
                     y1 = from + (to - from) * (i + 1) / double(bands);
        // Both edges are rounded alike, so neighbours share a border: 0 to 540 in 8 bands gives 0
        // to 68, then 68 to 135.
        c.rect(0, std::round(y0), kLayer, std::round(y1) - std::round(y0),
               mix(top, bottom, i / double(bands - 1)));
    }
}

// A ridge line through evenly spaced random heights that meets itself at the two ends.
void ridge(Canvas& c, Rng& rng, int baseY, double amp, int points, Color col, bool pointed) {
    std::vector<double> hs;
    for (int i = 0; i < points; ++i)
        hs.push_back(rng.uniform(0, amp));
    std::vector<Pt> poly;
    for (int i = 0; i <= points; ++i) {
        const double x = i * kLayer / double(points);
        const double h = hs[i % points];
        poly.push_back({x, baseY - h});
        // Between two heights a rounded ridge gets an extra point above their average: 20 and 40
        // with amp 40 give 30 + 6 = 36.
        if (!pointed && i < points)
            poly.push_back(
                {x + kLayer / double(points) / 2, baseY - (h + hs[(i + 1) % points]) / 2 - amp * 0.15});
    }
    // Closing along the bottom fills everything below the line, so ridges have to be painted from
    // far to near.
    poly.push_back({double(kLayer), double(kLayer)});
    poly.push_back({0, double(kLayer)});
    c.poly(poly, col);
}

void building(Canvas& c, Rng& rng, double x, double w, double h, Color body, Color window) {
    const double y = kLayer - h;
    wrapped(
        [&](double bx) {
            c.rect(bx, y, w, h, body);
            c.rect(bx, y, w, 2, shade(body, 1.25));
        },
        x);
    for (double wy = y + 6; wy < kLayer - 10; wy += 10)
        for (double wx = 4; wx < w - 5; wx += 8) {
            // Drawn once per window outside wrapped, so all three copies agree; about two in three
            // are lit.
            const bool lit = rng.next() % 3 != 0;
            wrapped([&](double bx) { c.rect(bx + wx, wy, 4, 5, lit ? window : shade(body, 0.8)); }, x);
        }
}

void city(Canvas& back, Canvas& front) {
    // Each theme has its own generator and seed, so a change to one leaves the others as they
    // were.
    Rng rng(1);
    skyBands(back, {40, 44, 100}, {230, 130, 90}, 0, 560, 8);
    back.circle(470, 420, 40, {255, 210, 140});
    for (int i = 0; i < 24; ++i) {  // far skyline
        const double x = i * kLayer / 24.0, w = rng.uniform(20, 34), h = rng.uniform(60, 160);
        wrapped([&](double bx) { back.rect(bx, 560 - h, w, h + 80, {70, 60, 110}); }, x);
    }
    back.rect(0, 560, kLayer, 80, {60, 52, 96});
    for (int i = 0; i < 9; ++i) {
        const double x = i * kLayer / 9.0 + rng.uniform(0, 20), w = rng.uniform(36, 56),
                     h = rng.uniform(70, 150);
        building(front, rng, x, w, h, {44, 40, 64}, {255, 220, 120});
    }
    front.rect(0, kLayer - 6, kLayer, 6, {30, 28, 40});
}

void desert(Canvas& back, Canvas& front) {
    Rng rng(2);
    skyBands(back, {90, 150, 230}, {250, 210, 150}, 0, 540, 8);
    back.circle(160, 380, 34, {255, 240, 180});
    ridge(back, rng, 540, 90, 5, {210, 150, 100}, true);
    ridge(back, rng, 580, 40, 8, {226, 178, 110}, false);
    // The sand goes in before the cacti: its line is never below 610, so trunks ending at 620
    // stand in it without a gap.
    ridge(front, rng, 610, 30, 6, pal::sand, false);
    for (int i = 0; i < 6; ++i) {  // cacti
        const double x = i * kLayer / 6.0 + rng.uniform(0, 50), h = rng.uniform(30, 54);
        wrapped(
            [&](double cx) {
                front.rect(cx, 600 - h, 8, h + 20, {60, 140, 70});
                front.rect(cx - 8, 600 - h * 0.6, 8, 5, {60, 140, 70});
                front.rect(cx - 8, 600 - h * 0.6 - 12, 5, 14, {60, 140, 70});
                front.rect(cx + 8, 600 - h * 0.8, 8, 5, {60, 140, 70});
                front.rect(cx + 11, 600 - h * 0.8 - 10, 5, 12, {60, 140, 70});
                front.rect(cx + 2, 600 - h, 2, h, {90, 180, 90});
            },
            x);
    }
}

void jungle(Canvas& back, Canvas& front) {
    Rng rng(3);
    skyBands(back, {90, 170, 210}, {200, 236, 210}, 0, 540, 8);
    ridge(back, rng, 520, 110, 6, {60, 120, 90}, false);
    ridge(back, rng, 570, 60, 9, {40, 100, 60}, false);
    for (int i = 0; i < 10; ++i) {  // palms and bushes
        const double x = i * kLayer / 10.0 + rng.uniform(0, 30), h = rng.uniform(60, 110);
        wrapped(
            [&](double tx) {
                front.rect(tx, kLayer - h, 6, h, {110, 74, 40});
                for (int k = -2; k <= 2; ++k)
                    front.poly({{tx + 3, kLayer - h},
                                {tx + 3 + k * 14, kLayer - h + 8 + std::abs(k) * 6},
                                {tx + 3 + k * 10, kLayer - h + 2}},
                               {40, 150, 60});
                front.circle(tx + 3, kLayer - h + 2, 6, {50, 170, 70});
            },
            x);
    }
    // Painted after the palms, so the undergrowth hides the feet of the trunks.
    ridge(front, rng, 620, 25, 10, {30, 90, 40}, false);
}

void ocean(Canvas& back, Canvas& front) {
    Rng rng(4);
    skyBands(back, {60, 120, 220}, {170, 210, 250}, 0, 520, 8);
    for (int i = 0; i < 5; ++i) {
        const double x = rng.uniform(0, kLayer), y = rng.uniform(330, 460);
        wrapped(
            [&](double cx) {
                back.circle(cx, y, 14, pal::white);
                back.circle(cx + 14, y - 6, 16, pal::white);
                back.circle(cx + 30, y, 12, pal::white);
            },
            x);
    }
    back.rect(0, 520, kLayer, 120, {40, 90, 170});
    for (int y = 530; y < kLayer; y += 12)
        for (int i = 0; i < 10; ++i) {
            const double x = rng.uniform(0, kLayer);
            wrapped([&](double wx) { back.rect(wx, y, 18, 2, {90, 150, 220}); }, x);
        }
    for (int i = 0; i < 16; ++i) {  // near waves
        const double x = i * kLayer / 16.0;
        wrapped(
            [&](double wx) {
                front.ellipse(wx + 20, 612, 24, 14, {30, 80, 160});
                front.ellipse(wx + 20, 610, 20, 6, {200, 230, 255});
                // This ellipse has the water's colour and sits 4 lower than the light one, so only
                // a crescent of foam is left on top.
                front.ellipse(wx + 20, 614, 20, 6, {30, 80, 160});
            },
            x);
    }
    front.rect(0, 616, kLayer, 24, {30, 80, 160});
}

void snow(Canvas& back, Canvas& front) {
    Rng rng(5);
    skyBands(back, {120, 150, 200}, {220, 230, 245}, 0, 540, 8);
    ridge(back, rng, 520, 180, 5, {150, 160, 190}, true);
    ridge(back, rng, 560, 70, 7, {200, 210, 230}, true);
    ridge(front, rng, 622, 16, 8, pal::white, false);
    for (int i = 0; i < 9; ++i) {  // pines
        const double x = i * kLayer / 9.0 + rng.uniform(0, 30), h = rng.uniform(50, 80);
        wrapped(
            [&](double tx) {
                front.rect(tx - 2, 610 - 10, 5, 14, {90, 60, 40});
                for (int k = 0; k < 3; ++k) {
                    // Each tier starts h / 3.5 below the last but is h / 2.6 tall, so they
                    // overlap: at h = 70 the tops are at 530, 550 and 570, each about 27 tall.
                    const double y = 600 - h + k * h / 3.5, r = 10 + k * 6;
                    front.poly({{tx, y}, {tx + r, y + h / 2.6}, {tx - r, y + h / 2.6}}, {40, 100, 80});
                    front.poly({{tx, y}, {tx + r * 0.5, y + h / 6}, {tx - r * 0.5, y + h / 6}}, pal::white);
                }
            },
            x);
    }
}

Canvas tile() {
    Canvas c(64, 64);
    const Color a{52, 46, 56}, b{60, 54, 64}, dot{76, 70, 82};
    c.fill(a);
    // x + y gives diagonal stripes 8 wide with a period of 16; 64 is a multiple of 16, so the
    // pattern continues across every edge of the tile.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (((x + y) / 8) % 2 == 0) c.pixel(x, y, b);
    for (int k = 0; k < 4; ++k) {
        c.rect(k * 16 + 7, k * 16 + 7, 2, 2, dot);
        c.rect((k * 16 + 39) % 64, k * 16 + 7, 2, 2, dot);
    }
    return c;
}

Canvas enlarge(const Canvas& src, int factor) {
    Canvas out(src.width() * factor, src.height() * factor);
    cairo_save(out.cr());
    cairo_scale(out.cr(), factor, factor);
    out.draw(src, 0, 0);
    cairo_restore(out.cr());
    return out;
}

Canvas launch(int w, int h) {
    Canvas c(w, h);
    c.fill({80, 112, 214});
    c.rect(0, h * 0.62, w, h * 0.38, {112, 162, 221});
    c.rect(0, h - 40, w, 40, {60, 120, 70});
    const std::string title = "ZAVRU";
    const int scale = w >= 400 ? 9 : 8;
    const int tw = Canvas::textWidth(title, scale);
    c.text(title, (w - tw) / 2 + 3, int(h * 0.28) + 3, scale, pal::darkRed);
    c.text(title, (w - tw) / 2, int(h * 0.28), scale, pal::yellow);
    // The icon gets a canvas of its own so that hardening and outlining work on its silhouette and
    // not on the finished background.
    Canvas chopper(84, 56);
    chopperIcon(0, 1, 0)(chopper);
    chopper.hardenAlpha();
    chopper.outline();
    c.draw(chopper, (w - 84) / 2.0, h * 0.48);
    return c;
}

// The picture turned a quarter clockwise: a landscape picture stored in a portrait frame, which the
// loading screen turns back by −90° when it shows it.
Canvas turnedClockwise(const Canvas& src) {
    Canvas out(src.height(), src.width());
    cairo_save(out.cr());
    // Cairo applies the later call first: the rotation sends (x, y) to (-y, x), and the shift by
    // the source height brings it back into view. From 480 x 320, the top left corner lands at
    // (320, 0).
    cairo_translate(out.cr(), src.height(), 0);
    cairo_rotate(out.cr(), std::numbers::pi / 2);
    out.draw(src, 0, 0);
    cairo_restore(out.cr());
    return out;
}

}  // namespace

std::vector<NamedImage> backgroundLayers() {
    std::vector<NamedImage> out;
    using Painter = void (*)(Canvas&, Canvas&);
    const std::pair<const char*, Painter> themes[] = {
        {"city", city}, {"desert", desert}, {"jungle", jungle}, {"ocean", ocean}, {"snow", snow}};
    for (const auto& [name, paint] : themes) {
        Canvas back(kLayer, kLayer), front(kLayer, kLayer);
        paint(back, front);
        // Hardening comes before the outline, and only the front layer gets one. Each theme starts
        // on fresh canvases, so nothing carries over.
        back.hardenAlpha();
        front.hardenAlpha();
        front.outline();
        out.push_back({std::string("assets/ScreenGame/") + name + "0.png", std::move(back)});
        out.push_back({std::string("assets/ScreenGame/") + name + "1.png", std::move(front)});
    }
    return out;
}

NamedImage menuTile() {
    return {"assets/General/bg_menus.png", tile()};
}

NamedImage closeButton() {
    Canvas c(44, 44);
    c.circle(22, 23, 20, pal::darkRed);
    c.circle(22, 22, 19, pal::red);
    c.circle(22, 20, 14, shade(pal::red, 1.15));
    drawIcon(c, Icon::Close, 8, 8, 28, 28, pal::white);
    c.hardenAlpha();
    c.outline();
    return {"mvlibrary/MVAssets/MVClose_button.png", std::move(c)};
}

std::vector<NamedImage> barMasks() {
    std::vector<NamedImage> out;
    auto mask = [](int w, int h) {
        Canvas c(w, h);
        // Pure white: a mask shows its picture by the luminance, and the palette's white is warm.
        c.roundRect(0, 0, w, h, h / 2.0, Color{255, 255, 255, 255});
        return c;
    };
    out.push_back({"assets/General/mask_life_bar.png", mask(140, 12)});
    out.push_back({"assets/General/mask_loading_bar.png", mask(160, 12)});
    return out;
}

std::vector<NamedImage> launchImages() {
    // The game is landscape. The phone-class images (Android, iPhone) keep the portrait frame the
    // stores ask for, with the landscape picture turned inside it; the iPad portrait ones stay
    // upright, and the iPad landscape ones are landscape frames.
    const auto phone = [] { return turnedClockwise(launch(480, 320)); };
    std::vector<NamedImage> out;
    out.push_back({"Default.png", phone()});
    out.push_back({"Default~iphone.png", phone()});
    // The 2x files enlarge the finished picture, so they show the same drawing larger, with no
    // finer detail: 480 x 320 turns into 320 x 480, then 640 x 960.
    out.push_back({"Default@2x~iphone.png", enlarge(phone(), 2)});
    out.push_back({"Default-568h@2x.png", enlarge(turnedClockwise(launch(568, 320)), 2)});
    out.push_back({"Default-Portrait~ipad.png", launch(360, 480)});
    out.push_back({"Default~ipad.png", launch(360, 480)});
    out.push_back({"Default-Portrait@2x~ipad.png", enlarge(launch(360, 480), 2)});
    out.push_back({"Default@2x~ipad.png", enlarge(launch(360, 480), 2)});
    out.push_back({"Default-Landscape~ipad.png", launch(480, 360)});
    out.push_back({"Default-Landscape@2x~ipad.png", enlarge(launch(480, 360), 2)});
    return out;
}

Canvas contactSheet(const std::vector<Sheet>& sheets, int fixedZoom) {
    constexpr int kWidth = 1280, kPad = 6;
    struct Cell {
        const Frame* f;
        int zoom, x, y, w, h;
    };
    // Lay out first to learn the height.
    std::vector<std::pair<const Sheet*, std::vector<Cell>>> layout;
    int y = kPad;
    std::vector<int> headerY;
    for (const Sheet& s : sheets) {
        headerY.push_back(y);
        y += 22;
        int x = kPad, rowH = 0;
        std::vector<Cell> cells;
        for (const Frame& f : s.frames) {
            // A positive fixedZoom wins; otherwise the longer side decides, so 80 units are
            // doubled and 81 are not.
            const int zoom = fixedZoom > 0 ? fixedZoom : std::max(f.width, f.height) <= 80 ? 2 : 1;
            const int w = std::max(f.width * zoom, Canvas::textWidth(f.name, 1)) + kPad;
            const int h = f.height * zoom + 12 + kPad;
            // At the start of a row rowH is 0, so a cell too wide for the sheet adds no empty row
            // and simply runs past the right edge.
            if (x + w > kWidth) {
                x = kPad;
                y += rowH;
                rowH = 0;
            }
            cells.push_back({&f, zoom, x, y, w, h});
            x += w;
            rowH = std::max(rowH, h);
        }
        // The last row is added here, because the loop adds a row only when it wraps; a sheet
        // without frames takes 22 + 12 = 34 units.
        y += rowH + kPad * 2;
        layout.push_back({&s, std::move(cells)});
    }
    Canvas out(kWidth, y);
    out.fill({34, 32, 40});
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const Sheet& s = *layout[i].first;
        out.text(s.module() + "  (" + std::to_string(s.width) + " X " + std::to_string(s.height) + ")", kPad,
                 headerY[i] + 4, 2, pal::yellow);
        for (const Cell& cell : layout[i].second) {
            const Frame& f = *cell.f;
            const int fw = f.width * cell.zoom, fh = f.height * cell.zoom;
            // The board goes down first so that transparent parts show it; min trims the squares
            // at the right and bottom, as 28 units end in a square of 4.
            for (int cy = 0; cy < fh; cy += 8)
                for (int cx = 0; cx < fw; cx += 8)
                    out.rect(cell.x + cx, cell.y + cy, std::min(8, fw - cx), std::min(8, fh - cy),
                             ((cx + cy) / 8) % 2 ? Color{96, 96, 104} : Color{120, 120, 128});
            Canvas pic = renderFrame(f);
            cairo_save(out.cr());
            // The shift comes before the scale, or the cell's position would be multiplied by the
            // zoom too. The restore lets the name be written at normal size.
            cairo_translate(out.cr(), cell.x, cell.y);
            cairo_scale(out.cr(), cell.zoom, cell.zoom);
            out.draw(pic, 0, 0);
            cairo_restore(out.cr());
            out.text(f.name, cell.x, cell.y + fh + 3, 1, pal::white);
        }
    }
    return out;
}

}  // namespace assetgen
