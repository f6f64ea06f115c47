/*
 * Wraps a cairo image surface and its drawing context, and holds the pixel font. Shapes and text
 * go through cairo, whose antialiasing is switched off at construction. Outlining, hardening,
 * copying and flipping work on the pixels directly through row(), where each pixel is a 32-bit
 * word with alpha on top and colours premultiplied by it. Such code must flush the surface first
 * and mark it dirty after writing, or cairo and the pixel memory may disagree.
 */
#include "tools/assetgen/Canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace assetgen {

Color mix(Color a, Color b, double t) {
    auto m = [t](std::uint8_t x, std::uint8_t y) {
        // The difference is taken as int, so it may be negative: from 200 to 100 with t = 0.25
        // gives 175. Keep t within 0 to 1, because the result is not clamped.
        return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
    };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

Color shade(Color c, double f) {
    auto s = [f](std::uint8_t x) {
        // Lightening moves each channel towards 255 by the share f - 1, so 55 with f = 1.5 becomes
        // 155 and f = 2 gives white. Darkening multiplies, so hue is kept and f = 0 gives black.
        const double v = f >= 1 ? x + (255 - x) * (f - 1) : x * f;
        return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    return {s(c.r), s(c.g), s(c.b), c.a};
}

namespace {

// Rows run from top to bottom and '#' marks a filled pixel. All rows of a glyph must have the same
// length, because the first one sets the width that text() uses to index the others.
struct Glyph {
    char c;
    std::array<const char*, 7> rows;
};

// Five columns wide; narrower glyphs leave their right columns blank and are spaced by their width.
constexpr Glyph kGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'J', {"..###", "...#.", "...#.", "...#.", "#..#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
    {'!', {"#", "#", "#", "#", "#", ".", "#"}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'.', {".", ".", ".", ".", ".", ".", "#"}},
    {',', {"..", "..", "..", "..", "..", ".#", "#."}},
    {':', {".", ".", "#", ".", ".", "#", "."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'-', {"....", "....", "....", "####", "....", "....", "...."}},
    {'/', {"....#", "...#.", "...#.", "..#..", ".#...", ".#...", "#...."}},
    {'\'', {"#", "#", ".", ".", ".", ".", "."}},
    {'%', {"##..#", "##.#.", "...#.", "..#..", ".#...", ".#.##", "#..##"}},
    {'_', {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
    {'(', {".#", "#.", "#.", "#.", "#.", "#.", ".#"}},
    {')', {"#.", ".#", ".#", ".#", ".#", ".#", "#."}},
    {' ', {"..", "..", "..", "..", "..", "..", ".."}},
};

// Returns null for a character the font lacks; textWidth() and text() both treat that as a blank 3
// pixels wide.
const Glyph* glyph(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const auto& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

int glyphWidth(const Glyph& g) {
    return static_cast<int>(std::strlen(g.rows[0]));
}

}  // namespace

Canvas::Canvas(int width, int height)
    : width_(width), height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), cr_(cairo_create(surface_)) {
    // On failure cairo returns a surface in an error state and not a null pointer, so the status
    // has to be asked for.
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot make a canvas of " + std::to_string(width) + " x " +
                                 std::to_string(height));
    // Gives hard pixel edges; glow() turns smoothing on for itself alone.
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    clear();
}

// Both pointers are null in a canvas that has been moved from, hence the checks.
Canvas::~Canvas() {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
}

// The context draws on this very surface, so the two move together. The source keeps its width and
// height but has no pixels left, so it is fit only for destruction.
Canvas::Canvas(Canvas&& other) noexcept
    : width_(other.width_), height_(other.height_), surface_(std::exchange(other.surface_, nullptr)),
      cr_(std::exchange(other.cr_, nullptr)) {}

void Canvas::clear() {
    cairo_surface_flush(surface_);
    for (int y = 0; y < height_; ++y)
        std::fill_n(row(y), width_, 0u);
    cairo_surface_mark_dirty(surface_);
}

// Takes straight colour; cairo does the premultiplying itself.
void Canvas::setColor(Color c) {
    cairo_set_source_rgba(cr_, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

void Canvas::rect(double x, double y, double w, double h, Color c) {
    setColor(c);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
}

void Canvas::frameRect(double x, double y, double w, double h, Color c) {
    rect(x, y, w, 1, c);
    rect(x, y + h - 1, w, 1, c);
    rect(x, y, 1, h, c);
    rect(x + w - 1, y, 1, h, c);
}

void Canvas::ellipse(double cx, double cy, double rx, double ry, Color c) {
    // A zero scale would put the cairo context into a lasting error state, and later drawing on
    // this canvas would be ignored.
    if (rx <= 0 || ry <= 0) return;
    setColor(c);
    cairo_save(cr_);
    cairo_translate(cr_, cx, cy);
    cairo_scale(cr_, rx, ry);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    // Restoring before the fill is fine: the path is not part of the saved state, so the ellipse
    // stays while the scaling goes.
    cairo_restore(cr_);
    cairo_fill(cr_);
}

void Canvas::poly(const std::vector<Pt>& points, Color c) {
    if (points.size() < 3) return;
    setColor(c);
    cairo_move_to(cr_, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(cr_, points[i].x, points[i].y);
    cairo_close_path(cr_);
    cairo_fill(cr_);
}

void Canvas::roundRect(double x, double y, double w, double h, double r, Color c) {
    // A larger radius would make the corner arcs overlap. With w = 10, h = 4 and r = 6 it becomes
    // 2, which gives fully round ends.
    r = std::min({r, w / 2, h / 2});
    setColor(c);
    // Starts afresh, so no line is drawn from an earlier point. The arcs run clockwise from the
    // top right, and cairo joins them with the straight sides.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr_, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr_, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr_, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr_);
    cairo_fill(cr_);
}

std::uint32_t* Canvas::row(int y) const {
    // The stride is in bytes and may be more than 4 times the width, so the offset is added before
    // the cast to 32-bit words.
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface_) +
                                            static_cast<std::ptrdiff_t>(y) *
                                                cairo_image_surface_get_stride(surface_));
}

// Goes through rect(), so a translucent colour blends with what is there, unlike a write through
// row().
void Canvas::pixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    rect(x, y, 1, 1, c);
}

void Canvas::line(int x0, int y0, int x1, int y1, Color c) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Bresenham's method with dy held negative, so that one error value serves both axes and every
    // slope. From (0, 0) to (3, 1) it starts at 2 and visits (0, 0), (1, 0), (2, 1) and (3, 1).
    // Both ends are drawn.
    int err = dx + dy;
    for (;;) {
        pixel(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        // Taken once, so both tests judge the same error; when both pass, the step is diagonal.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void Canvas::thickLine(double x0, double y0, double x1, double y1, double width, Color c) {
    setColor(c);
    cairo_set_line_width(cr_, width);
    // Round caps reach half the width beyond each end point, so leave room for them.
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr_, x0, y0);
    cairo_line_to(cr_, x1, y1);
    cairo_stroke(cr_);
}

// Keeps the order of the table and includes the space.
std::string Canvas::fontCharacters() {
    std::string out;
    for (const auto& g : kGlyphs)
        out += g.c;
    return out;
}

int Canvas::textWidth(std::string_view s, int scale) {
    int w = 0;
    for (char ch : s) {
        const Glyph* g = glyph(ch);
        // Each character counts its width plus one blank column, and the last blank is taken off
        // at the end. "AI" at scale 1 is 6 + 4 - 1 = 9; an empty string gives 0.
        w += ((g ? glyphWidth(*g) : 3) + 1) * scale;
    }
    return w > 0 ? w - scale : 0;
}

void Canvas::text(std::string_view s, int x, int y, int scale, Color c) {
    for (char ch : s) {
        const Glyph* g = glyph(ch);
        if (!g) {
            // Must match the width textWidth() counts for an unknown character, 3 + 1 columns, or
            // centred text would drift.
            x += 4 * scale;
            continue;
        }
        const int gw = glyphWidth(*g);
        for (int r = 0; r < 7; ++r)
            for (int col = 0; col < gw; ++col)
                if (g->rows[r][col] == '#') rect(x + col * scale, y + r * scale, scale, scale, c);
        x += (gw + 1) * scale;
    }
}

void Canvas::textCentered(std::string_view s, double x, double y, double w, double h, int scale, Color c,
                          bool shadow) {
    // floor() puts the text on whole pixels, also when it is wider than the box and starts left of
    // it. A width of 9 in a box of 20 gives 5.5, so it starts at 5.
    const int tx = static_cast<int>(std::floor(x + (w - textWidth(s, scale)) / 2));
    const int ty = static_cast<int>(std::floor(y + (h - textHeight(scale)) / 2));
    // Drawn first so that the text covers it. The offset is one pixel at any scale.
    if (shadow) text(s, tx + 1, ty + 1, scale, pal::outline);
    text(s, tx, ty, scale, c);
}

void Canvas::glow(double cx, double cy, double r, Color c, double alpha) {
    cairo_save(cr_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
    // A middle stop at 45% of the strength makes the glow fade quickly at first and then thin out
    // to nothing at the rim.
    cairo_pattern_add_color_stop_rgba(p, 0.6, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha * 0.45);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r / 255.0, c.g / 255.0, c.b / 255.0, 0);
    cairo_set_source(cr_, p);
    cairo_arc(cr_, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr_);
    // The context holds its own reference to the pattern, so ours can go before the restore.
    cairo_pattern_destroy(p);
    cairo_restore(cr_);
}

void Canvas::outline(Color c) {
    cairo_surface_flush(surface_);
    // The solid pixels are noted before anything is written. Testing the live pixels would take
    // new outline pixels for solid ones and spread the outline across the row.
    std::vector<std::uint8_t> solid(static_cast<std::size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            solid[y * width_ + x] = (row(y)[x] >> 24) >= 128;
    // The outline is always opaque: the alpha of c is ignored, and an opaque colour needs no
    // premultiplying.
    const std::uint32_t px = 0xFF000000u | (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            // Solid means alpha of at least 128, so a faint pixel beside a shape is overwritten. A
            // shape that touches the canvas edge gets no outline on that side.
            if (solid[y * width_ + x]) continue;
            const bool edge =
                (x > 0 && solid[y * width_ + x - 1]) || (x + 1 < width_ && solid[y * width_ + x + 1]) ||
                (y > 0 && solid[(y - 1) * width_ + x]) || (y + 1 < height_ && solid[(y + 1) * width_ + x]);
            if (edge) row(y)[x] = px;
        }
    cairo_surface_mark_dirty(surface_);
}

void Canvas::hardenAlpha() {
    cairo_surface_flush(surface_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            std::uint32_t& p = row(y)[x];
            const std::uint32_t a = p >> 24;
            if (a < 128) {
                p = 0;
            } else if (a < 255) {
                // Undoes the premultiplying with rounding, since the pixel becomes opaque and must
                // keep its colour: a stored 100 at alpha 200 becomes 128.
                auto un = [a](std::uint32_t v) {
                    return std::min<std::uint32_t>(255, (v * 255 + a / 2) / a);
                };
                p = 0xFF000000u | (un((p >> 16) & 255) << 16) | (un((p >> 8) & 255) << 8) | un(p & 255);
            }
        }
    cairo_surface_mark_dirty(surface_);
}

void Canvas::draw(const Canvas& src, double x, double y) {
    cairo_surface_flush(src.surface_);
    cairo_set_source_surface(cr_, src.surface_, x, y);
    // The filter belongs to the source, so it is set again after each new source. It keeps pixels
    // sharp when the context is scaled, as chunky() does.
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr_, x, y, src.width_, src.height_);
    cairo_fill(cr_);
}

void Canvas::copy(const Canvas& src, int x, int y) {
    cairo_surface_flush(src.surface_);
    cairo_surface_flush(surface_);
    for (int sy = 0; sy < src.height_; ++sy) {
        const int ty = y + sy;
        // Skips rows outside this canvas, so x and y may be negative. Transparent source pixels
        // are copied too and erase what was there.
        if (ty < 0 || ty >= height_) continue;
        for (int sx = 0; sx < src.width_; ++sx) {
            const int tx = x + sx;
            if (tx < 0 || tx >= width_) continue;
            row(ty)[tx] = src.row(sy)[sx];
        }
    }
    cairo_surface_mark_dirty(surface_);
}

void Canvas::flipHorizontally() {
    cairo_surface_flush(surface_);
    for (int y = 0; y < height_; ++y)
        std::reverse(row(y), row(y) + width_);
    cairo_surface_mark_dirty(surface_);
}

void Canvas::flipVertically() {
    cairo_surface_flush(surface_);
    // Half the rows are enough, as each swap settles two. With height 5, rows 0 and 4 then 1 and 3
    // change places, and the middle one stays.
    for (int y = 0; y < height_ / 2; ++y)
        std::swap_ranges(row(y), row(y) + width_, row(height_ - 1 - y));
    cairo_surface_mark_dirty(surface_);
}

// The position is not checked, so it must lie inside the canvas.
Color Canvas::at(int x, int y) const {
    cairo_surface_flush(surface_);
    const std::uint32_t p = row(y)[x];
    const std::uint32_t a = p >> 24;
    // Returns early because the colour is divided by alpha below.
    if (a == 0) return {0, 0, 0, 0};
    auto un = [a](std::uint32_t v) {
        // Rounds down, unlike hardenAlpha(): 100 at alpha 200 reads as 127.
        return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, v * 255 / a));
    };
    return {un((p >> 16) & 255), un((p >> 8) & 255), un(p & 255), static_cast<std::uint8_t>(a)};
}

// Any alpha above zero counts, so a faint glow is enough for true.
bool Canvas::anyOpaque() const {
    cairo_surface_flush(surface_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if ((row(y)[x] >> 24) != 0) return true;
    return false;
}

void Canvas::writePng(const std::string& path) const {
    cairo_surface_flush(surface_);
    if (cairo_surface_write_to_png(surface_, path.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace assetgen
