#pragma once
// A small pixel-art canvas over a cairo image surface. Shapes are filled without antialiasing, so
// every pixel is either empty or opaque; `outline()` then rings every silhouette with the one outline
// colour, which is what gives all the art its common look. Soft effects (glows) draw with alpha.

#include <cairo.h>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace assetgen {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// t = 0 gives a, t = 1 gives b.
Color mix(Color a, Color b, double t);
// Lighter (f > 1) or darker (f < 1), alpha kept.
Color shade(Color c, double f);

// The one palette of the game.
namespace pal {
inline constexpr Color outline{26, 20, 30};
inline constexpr Color white{250, 248, 240};
inline constexpr Color black{12, 10, 14};
inline constexpr Color grey{128, 124, 132};
inline constexpr Color lightGrey{190, 186, 194};
inline constexpr Color darkGrey{70, 66, 76};
inline constexpr Color steel{104, 114, 130};
inline constexpr Color boxFill{65, 59, 59};  // the menus' dark box colour
inline constexpr Color boxRim{150, 134, 124};
inline constexpr Color boxRimLight{206, 190, 170};
inline constexpr Color red{214, 48, 44};
inline constexpr Color darkRed{136, 24, 30};
inline constexpr Color orange{240, 130, 30};
inline constexpr Color yellow{255, 214, 40};
inline constexpr Color gold{232, 170, 24};
inline constexpr Color darkGold{160, 104, 18};
inline constexpr Color green{72, 184, 64};
inline constexpr Color darkGreen{34, 110, 44};
inline constexpr Color lime{156, 226, 70};
inline constexpr Color cyan{90, 210, 240};
inline constexpr Color blue{52, 110, 220};
inline constexpr Color darkBlue{30, 50, 120};
inline constexpr Color purple{140, 70, 200};
inline constexpr Color darkPurple{70, 36, 110};
inline constexpr Color pink{240, 110, 180};
inline constexpr Color brown{130, 84, 48};
inline constexpr Color sand{222, 190, 120};
inline constexpr Color glass{150, 220, 250};
inline constexpr Color skin{240, 190, 140};
}  // namespace pal

struct Pt {
    double x = 0, y = 0;
};

class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(Canvas&& other) noexcept;
    Canvas& operator=(Canvas&&) = delete;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }

    void clear();
    void fill(Color c) { rect(0, 0, width_, height_, c); }
    void rect(double x, double y, double w, double h, Color c);
    // A one-pixel frame just inside the rectangle.
    void frameRect(double x, double y, double w, double h, Color c);
    void ellipse(double cx, double cy, double rx, double ry, Color c);
    void circle(double cx, double cy, double r, Color c) { ellipse(cx, cy, r, r, c); }
    void poly(const std::vector<Pt>& points, Color c);
    void roundRect(double x, double y, double w, double h, double r, Color c);
    void pixel(int x, int y, Color c);
    // A one-pixel line between pixel centres.
    void line(int x0, int y0, int x1, int y1, Color c);
    void thickLine(double x0, double y0, double x1, double y1, double width, Color c);

    // Text in the built-in 5 x 7 pixel font (upper case, digits, a little punctuation), each font
    // pixel drawn as scale x scale. (x, y) is the top left corner.
    void text(std::string_view s, int x, int y, int scale, Color c);
    static int textWidth(std::string_view s, int scale);
    static int textHeight(int scale) { return 7 * scale; }
    // Every character the pixel font draws (letters in upper case; lower case draws the same).
    static std::string fontCharacters();
    // Centred in the rectangle, with a one-pixel dark shadow when shadow is set.
    void textCentered(std::string_view s, double x, double y, double w, double h, int scale, Color c,
                      bool shadow = true);

    // A soft radial glow (antialiased, translucent).
    void glow(double cx, double cy, double r, Color c, double alpha);

    // Every empty pixel with an opaque neighbour (4-neighbourhood) becomes the outline colour.
    void outline(Color c = pal::outline);
    // Pixels with alpha below one half become empty, all others opaque.
    void hardenAlpha();

    // Draws another canvas with its top left corner at (x, y), over what is there.
    void draw(const Canvas& src, double x, double y);
    // Copies pixels exactly (no blending), clipped to this canvas.
    void copy(const Canvas& src, int x, int y);
    void flipHorizontally();
    void flipVertically();

    // Straight (not premultiplied) colour of a pixel.
    Color at(int x, int y) const;
    bool anyOpaque() const;

    // Writes the canvas as PNG; throws std::runtime_error on failure.
    void writePng(const std::string& path) const;

private:
    void setColor(Color c);
    std::uint32_t* row(int y) const;

    int width_, height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

}  // namespace assetgen
