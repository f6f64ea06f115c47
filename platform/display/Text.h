#pragma once
// Texts with SDL_ttf. Layout is measured at the font size in content units, so sizes do not depend
// on the window; the pixels are rendered at the size the text is shown, and again when that changes.

#include "platform/display/Display.h"
#include "platform/display/Renderer.h"

#include <SDL_ttf.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

inline constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kSystemFontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Open fonts by file and pixel size, for the lifetime of the cache (SDL_ttf stays initialised).
class FontCache {
public:
    // Font names that are not files are looked up relative to `resourceDir`, then with ".ttf";
    // anything else is the system font (its bold face when the name says "bold").
    explicit FontCache(std::string resourceDir);
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    std::string resolve(const std::string& name) const;
    // Null when the file cannot be opened.
    TTF_Font* get(const std::string& path, int pixelSize);
    // From now on `name` means the font file `path` (relative paths are in the resource folder).
    void alias(const std::string& name, const std::string& path) { aliases_[name] = path; }
    // A pixel font drawn on a grid: its glyphs are whole pixels at `designSize` and its multiples
    // only, so a text shown within a few per cent of such a size is drawn at it, crisp; at any
    // other size it is drawn at its size, like an outline font (0: an outline font).
    // `name` is a font name or file, as texts give it.
    void setPixelGrid(const std::string& name, int designSize);
    int pixelGrid(const std::string& path) const;

private:
    std::string resourceDir_;
    std::map<std::string, std::string, std::less<>> aliases_;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    std::map<std::string, int, std::less<>> grids_;  // resolved path -> design size
    bool initialised_ = false;
};

enum class TextAlign { Left, Center, Right };

struct TextOptions {
    std::string text;
    double x = 0, y = 0;
    double width = 0;   // wrap width; 0: one line per "\n"-separated line, as wide as it is
    double height = 0;  // box height; 0: the lines' height
    std::string font;   // file or name; empty: the system font
    double fontSize = 14;
    TextAlign align = TextAlign::Left;
    Group* parent = nullptr;  // null: the stage
};

class Text : public DisplayObject {
public:
    Text(std::shared_ptr<FontCache> fonts, const TextOptions& options);
    std::string_view typeName() const override { return "Text"; }

    const std::string& text() const { return text_; }
    void setText(std::string text);
    double fontSize() const { return fontSize_; }
    void setFontSize(double size);
    TextAlign align() const { return align_; }
    void setAlign(TextAlign align);
    const std::vector<std::string>& lines() const { return lines_; }

    Bounds localBox() const override { return Bounds::of(0, 0, boxW_, boxH_); }
    void draw(Renderer& renderer, const Affine& toPixels, float opacity) const override;
    bool fingerprint(Fingerprint& f) const override;
    // Counts the changes of the letters, size, wrap or alignment: the text's pixels change with it.
    std::uint64_t version() const { return version_; }
    // The pixels drawing the text through `toPixels` covers (empty when it draws nothing).
    virtual Bounds drawnBounds(const Affine& toPixels) const;

protected:
    // Draws the text's pixels with `tint` (alpha already multiplied by the opacity).
    void drawTinted(Renderer& renderer, const Affine& toPixels, Color tint) const;

private:
    // Where the text's pixels go under a placement, rendered now if need be.
    struct Placement {
        Texture* pixels = nullptr;
        Bounds dest;
        Affine toPixels;
        TextureFilter filter = TextureFilter::Linear;
    };
    bool place(const Affine& toPixels, Placement& out) const;
    void layout();
    void renderPixels(int pixelSize, bool tight) const;

    std::shared_ptr<FontCache> fonts_;
    std::string fontPath_;
    std::string text_;
    double fontSize_;
    double wrapWidth_, boxHeight_;
    TextAlign align_;
    std::vector<std::string> lines_;
    double boxW_ = 0, boxH_ = 0, linesH_ = 0;
    // Rendered pixels, made on first draw and at each change of the shown size.
    mutable std::unique_ptr<Texture> pixels_;
    mutable int pixelSize_ = 0;
    mutable bool tight_ = false;
    std::uint64_t version_ = 0;
};

}  // namespace platform
