#pragma once
// Bitmap-font texts: lines of glyph pictures laid out one after another, from a bitmap font (a glyph
// sheet and its description) or from the glyphs of a TrueType font drawn once into pictures.
//
// A bitmap font is the pair "<name>.fnt.json" and the picture it names, found under the resource
// folder; its double-size variant "<name>@2x.fnt.json" holds the same glyphs at twice the pixels. A
// text asked for at double size uses that variant (or the single-size glyphs drawn twice as large when
// there is none), so a text shown at half scale on a screen of twice the pixels keeps its size in
// units and its glyph pixels stay whole picture pixels. Any other font name is a TrueType font (as the
// font cache resolves it; empty: the bold system font), whose glyphs are drawn at kBitmapTrueTypeSize
// units (twice that at double size).
//
// The description: {"image": file beside it, "lineHeight", "charSpacing", "spaceWidth",
// "glyphs": {"A": [x, y, width, height], ...}}; one texture pixel is one unit.
//
// The text's origin is its centre; its lines are centred on one another; each line's glyphs stand
// with their tops on the line's top. Layout is in units and never depends on drawing.

#include "platform/display/Display.h"
#include "platform/display/Renderer.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class FontCache;
class TextureCache;

inline constexpr double kBitmapTrueTypeSize = 20;

struct BitmapGlyph {
    std::shared_ptr<Texture> texture;
    SDL_Rect source{0, 0, 0, 0};
    double width = 0, height = 0;  // units, at text scale 1
};

class BitmapFont {
public:
    // Glyph of a code point; null when the font has none (the text leaves a space's width).
    virtual const BitmapGlyph* glyph(char32_t codePoint) = 0;
    virtual ~BitmapFont() = default;
    double lineHeight = 0;
    double charSpacing = 1, spaceWidth = 3;
};

// Bitmap fonts by name and size, made on first use and kept for the cache's lifetime.
class BitmapFontCache {
public:
    BitmapFontCache(std::shared_ptr<FontCache> fonts, TextureCache& textures, std::string resourceDir)
        : fonts_(std::move(fonts)), textures_(textures), resourceDir_(std::move(resourceDir)) {}
    // Never null: a font that cannot be read is the bold system font's glyphs.
    std::shared_ptr<BitmapFont> get(const std::string& name, bool doubleSize);
    // The description file a name stands for, or empty when it names no bitmap font.
    std::string descriptionFile(const std::string& name, bool doubleSize) const;

private:
    std::shared_ptr<FontCache> fonts_;
    TextureCache& textures_;
    std::string resourceDir_;
    std::map<std::pair<std::string, bool>, std::shared_ptr<BitmapFont>> made_;
};

struct BitmapTextOptions {
    std::string font;  // bitmap font name or TrueType font; empty: the bold system font
    std::string text;
    double x = 0, y = 0;
    // Gap between glyphs and width of a space, in units at text scale 1: the font's own when absent.
    std::optional<double> charSpacing, spaceWidth;
    bool doubleSize = false;
    double textScale = 1;
    Group* parent = nullptr;  // null: the stage
};

class BitmapText : public DisplayObject {
public:
    BitmapText(std::shared_ptr<BitmapFont> font, const BitmapTextOptions& options);
    std::string_view typeName() const override { return "BitmapText"; }

    const std::string& text() const { return text_; }
    void setText(std::string text);
    // Scales the glyphs and the spacing (the layout), apart from xScale and yScale.
    double textScale() const { return textScale_; }
    void setTextScale(double scale);
    double charSpacing() const { return charSpacing_; }
    double spaceWidth() const { return spaceWidth_; }

    // Glyph places in box coordinates, for drawing and for tests.
    struct Placed {
        const BitmapGlyph* glyph;
        Bounds box;
    };
    const std::vector<Placed>& placed() const { return placed_; }

    Bounds localBox() const override { return Bounds::of(0, 0, boxW_, boxH_); }
    void draw(Renderer& renderer, const Affine& toPixels, float opacity) const override;
    bool fingerprint(Fingerprint& f) const override;

private:
    void layout();

    std::shared_ptr<BitmapFont> font_;
    std::string text_;
    double charSpacing_, spaceWidth_;
    double textScale_;
    std::vector<Placed> placed_;
    double boxW_ = 0, boxH_ = 0;
};

}  // namespace platform
