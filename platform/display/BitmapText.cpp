/*
 * Turns strings into rows of textured glyph boxes and draws them, with glyphs cut from a picture
 * sheet described in JSON or rendered one at a time by SDL_ttf. BitmapFontCache chooses the source
 * by which description file exists and keeps the result under name and size. BitmapText walks its
 * string in layout(), asks the font for each glyph and stores the boxes; draw() merely replays
 * them. Those boxes point into the font's own glyph map, so a text shares ownership of its font,
 * and a change of string or scale must run layout() again.
 */
#include "platform/display/BitmapText.h"

#include "platform/core/Json.h"
#include "platform/display/Text.h"
#include "platform/io/Files.h"

#include <SDL_ttf.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace platform {

namespace fs = std::filesystem;

namespace {

// One code point from UTF-8 at i (advanced); a broken sequence counts its first byte.
char32_t nextCodePoint(const std::string& s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many continuation bytes follow. For C3 A9, extra is 1, the mask 0x3F
    // >> 1 leaves 3 of the lead byte, and 3 << 6 | 0x29 gives 0xE9.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // A sequence cut off by the end of the string is reduced to its first byte, which also keeps
    // the reads below within the string.
    if (i + static_cast<std::size_t>(extra) >= s.size()) extra = 0;
    for (int k = 1; k <= extra; ++k)
        if ((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80) extra = 0;
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    // Even a broken sequence consumes one byte, so loops over a string always move on.
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

// The reverse of nextCodePoint, because SDL_ttf is handed UTF-8 text here: 0xE9 becomes C3 A9.
std::string utf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Glyphs cut from one sheet; `unit` units per texture pixel (2 for single-size glyphs asked for at
// double size).
class SheetFont final : public BitmapFont {
public:
    const BitmapGlyph* glyph(char32_t cp) override {
        auto it = glyphs.find(cp);
        return it == glyphs.end() ? nullptr : &it->second;
    }
    std::map<char32_t, BitmapGlyph> glyphs;
};

// Glyphs of a TrueType font, each drawn into its own picture on first use.
class TrueTypeFont final : public BitmapFont {
public:
    // A null font is accepted: the line height is then 0, the space width keeps its default, and
    // glyph() returns null.
    explicit TrueTypeFont(TTF_Font* font) : font_(font) {
        lineHeight = font ? TTF_FontHeight(font) : 0;
        charSpacing = 0;
        int advance = 0;
        if (font && TTF_GlyphMetrics(font, ' ', nullptr, nullptr, nullptr, nullptr, &advance) == 0)
            spaceWidth = advance;
    }
    const BitmapGlyph* glyph(char32_t cp) override {
        auto it = glyphs_.find(cp);
        if (it != glyphs_.end()) return it->second ? &*it->second : nullptr;
        std::optional<BitmapGlyph> made;
        if (font_) {
            // Rendered in white so that the tint passed in draw() alone decides the colour.
            SDL_Surface* s = TTF_RenderUTF8_Blended(font_, utf8(cp).c_str(), SDL_Color{255, 255, 255, 255});
            if (s) {
                BitmapGlyph g;
                g.width = s->w;
                g.height = s->h;
                g.source = SDL_Rect{0, 0, s->w, s->h};
                g.texture = std::make_shared<Texture>(s);
                made = g;
            }
        }
        // A failed rendering is stored too, as an empty optional, so it is not tried again for the
        // same code point.
        auto& slot = glyphs_[cp];
        slot = made;
        return slot ? &*slot : nullptr;
    }

private:
    TTF_Font* font_;
    // Map nodes stay where they are as entries are added, which keeps the glyph pointers held by
    // laid-out texts valid.
    std::map<char32_t, std::optional<BitmapGlyph>> glyphs_;
};

// Returns null when the description or its picture cannot be read, and get() then falls back; a
// single malformed glyph entry is just skipped.
std::shared_ptr<BitmapFont> readSheetFont(const std::string& file, TextureCache& textures, double unit) {
    const auto text = files::read(file);
    if (!text) return nullptr;
    const auto value = mv::json::decode(*text);
    const mv::TablePtr d = value ? value->tableOr(nullptr) : nullptr;
    if (!d || !d->table("glyphs")) return nullptr;
    const auto texture = textures.load((fs::path(file).parent_path() / d->string("image")).string());
    if (!texture) return nullptr;
    auto font = std::make_shared<SheetFont>();
    font->lineHeight = d->number("lineHeight") * unit;
    font->charSpacing = d->number("charSpacing", 1) * unit;
    font->spaceWidth = d->number("spaceWidth", 3) * unit;
    const mv::TablePtr glyphs = d->table("glyphs");
    mv::Value key, entry;
    // `key` carries the position into next() and receives the following one, so it must not be
    // changed inside the loop.
    while (glyphs->next(key, key, entry)) {
        const mv::TablePtr r = entry.tableOr(nullptr);
        const std::string name = key.stringOr("");
        if (!r || r->length() < 4 || name.empty()) continue;
        std::size_t i = 0;
        // A longer key counts by its first code point alone.
        const char32_t cp = nextCodePoint(name, i);
        BitmapGlyph g;
        g.texture = texture;
        // The rectangle's numbers are indexed from 1 and stay in sheet pixels; just the width and
        // height below are scaled to units.
        g.source = SDL_Rect{static_cast<int>(r->number(1)), static_cast<int>(r->number(2)),
                            static_cast<int>(r->number(3)), static_cast<int>(r->number(4))};
        g.width = g.source.w * unit;
        g.height = g.source.h * unit;
        font->glyphs[cp] = g;
    }
    return font;
}

}  // namespace

std::string BitmapFontCache::descriptionFile(const std::string& name, bool doubleSize) const {
    if (name.empty()) return {};
    // The error code overload makes an unreachable path count as no file instead of throwing.
    std::error_code ec;
    const fs::path base = fs::path(name).is_absolute() ? fs::path(name) : fs::path(resourceDir_) / name;
    const fs::path file = base.string() + (doubleSize ? "@2x" : "") + ".fnt.json";
    return fs::is_regular_file(file, ec) ? file.string() : std::string();
}

std::shared_ptr<BitmapFont> BitmapFontCache::get(const std::string& name, bool doubleSize) {
    const auto key = std::make_pair(name, doubleSize);
    if (auto it = made_.find(key); it != made_.end()) return it->second;
    std::shared_ptr<BitmapFont> font;
    if (const std::string twice = doubleSize ? descriptionFile(name, true) : ""; !twice.empty()) {
        // This sheet already has twice the pixels, so a glyph 12 pixels wide is 12 units. From the
        // single-size sheet the same glyph has 6 pixels and needs unit 2 to reach 12.
        font = readSheetFont(twice, textures_, 1);
    } else if (const std::string once = descriptionFile(name, false); !once.empty()) {
        font = readSheetFont(once, textures_, doubleSize ? 2 : 1);
    } else {
        const std::string path = fonts_->resolve(name.empty() ? "bold" : name);
        font = std::make_shared<TrueTypeFont>(
            fonts_->get(path, static_cast<int>(kBitmapTrueTypeSize * (doubleSize ? 2 : 1))));
    }
    // Reached when a description exists but could not be read. The substitute is cached under the
    // requested name, so the warning appears once per name and size.
    if (!font) {
        std::fprintf(stderr, "WARNING : display : cannot read bitmap font \"%s\"\n", name.c_str());
        font = std::make_shared<TrueTypeFont>(
            fonts_->get(kSystemFontBold, static_cast<int>(kBitmapTrueTypeSize * (doubleSize ? 2 : 1))));
    }
    made_[key] = font;
    return font;
}

// The font must not be null: its spacing is read here for options left out. That read relies on
// font_ being declared before the spacing members.
BitmapText::BitmapText(std::shared_ptr<BitmapFont> font, const BitmapTextOptions& o)
    : font_(std::move(font)), text_(o.text), charSpacing_(o.charSpacing.value_or(font_->charSpacing)),
      spaceWidth_(o.spaceWidth.value_or(font_->spaceWidth)), textScale_(o.textScale) {
    x = o.x;
    y = o.y;
    layout();
}

void BitmapText::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    layout();
}

void BitmapText::setTextScale(double scale) {
    textScale_ = scale;
    layout();
}

// Works in two passes, because a line can be centred only once the widest one is known. The first
// places glyphs from x = 0 on their own line, the second shifts and scales them.
void BitmapText::layout() {
    struct Line {
        std::vector<Placed> glyphs;
        double width = 0;
    };
    std::vector<Line> lines(1);
    double lineHeight = font_->lineHeight;
    for (std::size_t i = 0; i < text_.size();) {
        const char32_t cp = nextCodePoint(text_, i);
        Line& line = lines.back();
        if (cp == '\n') {
            lines.emplace_back();
            continue;
        }
        // The gap goes before each item but the line's first. With gap 1, space 3 and glyphs 5
        // wide, "A B" puts A at 0 to 5, the space ends at 9, and B runs from 10 to 15.
        if (!line.glyphs.empty() || line.width > 0) line.width += charSpacing_;
        const BitmapGlyph* g = cp == ' ' ? nullptr : font_->glyph(cp);
        // A missing glyph takes the same path as a space, so the text keeps its rhythm but leaves
        // no box.
        if (!g) {
            line.width += spaceWidth_;
            continue;
        }
        line.glyphs.push_back({g, Bounds::of(line.width, 0, line.width + g->width, g->height)});
        line.width += g->width;
        // One tall glyph raises the height of all lines, which keeps the line step even.
        lineHeight = std::max(lineHeight, g->height);
    }
    double widest = 0;
    for (const Line& l : lines)
        widest = std::max(widest, l.width);
    placed_.clear();
    const double s = textScale_;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const double left = (widest - lines[n].width) / 2;
        const double top = lineHeight * static_cast<double>(n);
        for (const Placed& p : lines[n].glyphs)
            placed_.push_back({p.glyph, Bounds::of((left + p.box.xMin) * s, (top + p.box.yMin) * s,
                                                   (left + p.box.xMax) * s, (top + p.box.yMax) * s)});
    }
    boxW_ = widest * s;
    // Empty text still has one line, so its box is zero wide but one line high.
    boxH_ = lineHeight * static_cast<double>(lines.size()) * s;
}

void BitmapText::draw(Renderer& renderer, const Affine& toPixels, float opacity) const {
    Color tint = fillColor;
    tint.a *= opacity;
    for (const Placed& p : placed_)
        renderer.drawTexture(*p.glyph->texture, &p.glyph->source, p.box, toPixels, tint, blendMode,
                             TextureFilter::Nearest);
}

bool BitmapText::fingerprint(Fingerprint& f) const {
    fingerprintCommon(f);
    // The font's address stands for its glyphs; the boxes follow from the values added here and
    // need not be added.
    f.add(static_cast<const void*>(font_.get()));
    f.add(std::string_view(text_));
    for (double v : {textScale_, charSpacing_, spaceWidth_})
        f.add(v);
    return true;
}

}  // namespace platform
