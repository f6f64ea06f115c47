#include "platform/display/Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace platform {

namespace fs = std::filesystem;

namespace {
// How far from its shown size a pixel font may be drawn to fall on its grid: a small share, so
// each size stays its own and a title keeps its size beside its neighbours.
constexpr double kGridSnap = 0.05;

void hint(TTF_Font* font, int pixelGrid) {
    // Off its grid the full hinter bends a pixel font's square outlines (a notch in a V, glyphs a
    // pixel narrower); light hinting keeps their shapes and only sets their rows on pixel rows.
    TTF_SetFontHinting(font, pixelGrid > 0 ? TTF_HINTING_LIGHT : TTF_HINTING_NORMAL);
}
}  // namespace

FontCache::FontCache(std::string resourceDir) : resourceDir_(std::move(resourceDir)) {
    initialised_ = TTF_Init() == 0;
    if (!initialised_) std::fprintf(stderr, "WARNING : display : fonts unavailable: %s\n", TTF_GetError());
}

FontCache::~FontCache() {
    for (auto& [key, font] : fonts_)
        TTF_CloseFont(font);
    if (initialised_) TTF_Quit();
}

std::string FontCache::resolve(const std::string& name) const {
    std::error_code ec;
    if (auto alias = aliases_.find(name); alias != aliases_.end()) {
        const fs::path p(alias->second);
        const fs::path file = p.is_absolute() ? p : fs::path(resourceDir_) / p;
        if (fs::is_regular_file(file, ec)) return file.string();
    }
    if (!name.empty()) {
        const fs::path p(name);
        const fs::path candidates[] = {p, fs::path(resourceDir_) / p,
                                       fs::path(resourceDir_) / (name + ".ttf")};
        for (const auto& c : candidates) {
            if (fs::is_regular_file(c, ec)) return c.string();
        }
    }
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.find("bold") != std::string::npos ? kSystemFontBold : kSystemFont;
}

void FontCache::setPixelGrid(const std::string& name, int designSize) {
    const std::string path = resolve(name);
    grids_[path] = std::max(designSize, 0);
    for (auto& [key, font] : fonts_)
        if (font && key.first == path) hint(font, grids_[path]);
}

int FontCache::pixelGrid(const std::string& path) const {
    const auto it = grids_.find(path);
    return it == grids_.end() ? 0 : it->second;
}

TTF_Font* FontCache::get(const std::string& path, int pixelSize) {
    if (!initialised_) return nullptr;
    pixelSize = std::max(pixelSize, 1);
    auto key = std::make_pair(path, pixelSize);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
    if (font)
        hint(font, pixelGrid(path));
    else
        std::fprintf(stderr, "WARNING : display : cannot open font %s: %s\n", path.c_str(), TTF_GetError());
    fonts_.emplace(key, font);
    return font;
}

namespace {
int lineWidth(TTF_Font* font, const std::string& s) {
    int w = 0, h = 0;
    if (!font || s.empty() || TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

// Greedy word wrap of one paragraph; a word wider than the box keeps a line of its own.
void wrap(TTF_Font* font, const std::string& paragraph, double width, std::vector<std::string>& out) {
    if (width <= 0) {
        out.push_back(paragraph);
        return;
    }
    std::string line;
    std::size_t i = 0;
    while (i <= paragraph.size()) {
        std::size_t j = paragraph.find(' ', i);
        if (j == std::string::npos) j = paragraph.size();
        const std::string word = paragraph.substr(i, j - i);
        const std::string candidate = line.empty() ? word : line + " " + word;
        if (!line.empty() && lineWidth(font, candidate) > width) {
            out.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        i = j + 1;
    }
    out.push_back(line);
}
}  // namespace

Text::Text(std::shared_ptr<FontCache> fonts, const TextOptions& o)
    : fonts_(std::move(fonts)), fontPath_(fonts_->resolve(o.font)), text_(o.text), fontSize_(o.fontSize),
      wrapWidth_(o.width), boxHeight_(o.height), align_(o.align) {
    x = o.x;
    y = o.y;
    layout();
}

void Text::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    layout();
}

void Text::setFontSize(double size) {
    fontSize_ = size;
    layout();
}

void Text::setAlign(TextAlign align) {
    align_ = align;
    pixels_.reset();
    ++version_;
}

void Text::layout() {
    TTF_Font* font = fonts_->get(fontPath_, static_cast<int>(std::lround(fontSize_)));
    lines_.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text_.find('\n', start);
        wrap(font, text_.substr(start, nl == std::string::npos ? std::string::npos : nl - start), wrapWidth_,
             lines_);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    double widest = 0;
    for (const auto& l : lines_)
        widest = std::max<double>(widest, lineWidth(font, l));
    const double skip = font ? TTF_FontLineSkip(font) : fontSize_;
    linesH_ = skip * static_cast<double>(lines_.size());
    boxW_ = wrapWidth_ > 0 ? wrapWidth_ : widest;
    boxH_ = boxHeight_ > 0 ? boxHeight_ : linesH_;
    pixels_.reset();
    ++version_;
}

void Text::renderPixels(int pixelSize, bool tight) const {
    pixelSize_ = pixelSize;
    tight_ = tight;
    pixels_.reset();
    TTF_Font* font = fonts_->get(fontPath_, pixelSize);
    if (!font) return;
    const double s = pixelSize / std::max(fontSize_, 1e-6);
    const int skip = TTF_FontLineSkip(font);
    // A font's glyphs do not scale exactly with its size: a line measured at the layout size can be
    // a few pixels wider at the shown size, so the picture is as wide as its widest line, never
    // cutting off the last glyphs.
    // Tight: as wide as the widest line and no wider, for a picture placed in the box by its alignment.
    int w = tight ? 1 : std::max(1, static_cast<int>(std::ceil(boxW_ * s)));
    for (const auto& l : lines_)
        w = std::max(w, lineWidth(font, l));
    const int h = std::max(1, skip * static_cast<int>(lines_.size()));
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return;
    SDL_FillRect(out, nullptr, 0);
    const SDL_Color white{255, 255, 255, 255};
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].empty()) continue;
        SDL_Surface* line = TTF_RenderUTF8_Blended(font, lines_[i].c_str(), white);
        if (!line) continue;
        SDL_SetSurfaceBlendMode(line, SDL_BLENDMODE_NONE);  // copy coverage as is, no dark fringe
        int lx = 0;
        if (align_ == TextAlign::Center) lx = (w - line->w) / 2;
        if (align_ == TextAlign::Right) lx = w - line->w;
        SDL_Rect dst{lx, static_cast<int>(i) * skip, line->w, line->h};
        SDL_BlitSurface(line, nullptr, out, &dst);
        SDL_FreeSurface(line);
    }
    pixels_ = std::make_unique<Texture>(out);
}

void Text::draw(Renderer& r, const Affine& m, float opacity) const {
    Color tint = fillColor;
    tint.a *= opacity;
    drawTinted(r, m, tint);
}

bool Text::fingerprint(Fingerprint& f) const {
    fingerprintCommon(f);
    f.add(version_);
    return true;
}

Bounds Text::drawnBounds(const Affine& m) const {
    Placement p;
    return place(m, p) ? p.toPixels.mapBounds(p.dest) : Bounds{};
}

void Text::drawTinted(Renderer& r, const Affine& m, Color tint) const {
    Placement p;
    if (place(m, p)) r.drawTexture(*p.pixels, nullptr, p.dest, p.toPixels, tint, blendMode, p.filter);
}

bool Text::place(const Affine& m, Placement& out) const {
    if (lines_.empty() || boxW_ <= 0) return false;
    // Rendered at the size it is shown, so it stays sharp under the window's scale.
    const double shownScale = std::sqrt(std::abs(m.determinant()));
    const double shownSize = fontSize_ * shownScale;
    const int grid = fonts_->pixelGrid(fontPath_);
    const int multiple = grid > 0 ? static_cast<int>(std::lround(shownSize / grid)) : 0;
    if (multiple >= 1 && shownScale > 0 && std::abs(multiple * grid - shownSize) <= kGridSnap * shownSize) {
        // A pixel font shown close to a whole multiple of its design size: drawn at that multiple,
        // one texel per pixel, so its glyphs are whole pixels. The lines keep their place in the box
        // by the middle of their height.
        const int pixelSize = std::min(multiple * grid, 512);
        if (!pixels_ || pixelSize != pixelSize_ || !tight_) renderPixels(pixelSize, true);
        if (!pixels_) return false;
        const double w = pixels_->width() / shownScale, h = pixels_->height() / shownScale;
        // In a wrap box the alignment places the lines; a text as wide as itself keeps its anchor
        // point (a counter anchored at its right end keeps that end whatever its digits).
        double left = anchorX * (boxW_ - w);
        if (wrapWidth_ > 0) {
            left = 0;
            if (align_ == TextAlign::Center) left = (boxW_ - w) / 2;
            if (align_ == TextAlign::Right) left = boxW_ - w;
        }
        const double top = (linesH_ - h) / 2;
        // Whole pixels: the block's corner is put on the pixel grid of the picture.
        const Point corner = m.apply({left, top});
        const Point snapped{std::round(corner.x), std::round(corner.y)};
        // Squeezed or turned, texels no longer fall on pixels one to one: blend them then.
        const bool square = std::abs(m.b) < 1e-9 && std::abs(m.c) < 1e-9 && std::abs(m.a - m.d) < 1e-6;
        out = {pixels_.get(), Bounds::of(left, top, left + w, top + h),
               Affine::translate(snapped.x - corner.x, snapped.y - corner.y) * m,
               square ? TextureFilter::Nearest : TextureFilter::Linear};
        return true;
    }
    // Any other size, in any font, is drawn at the size it is shown.
    const int pixelSize = std::clamp(static_cast<int>(std::lround(shownSize)), 1, 512);
    if (!pixels_ || pixelSize != pixelSize_ || tight_) renderPixels(pixelSize, false);
    if (!pixels_) return false;
    const double s = pixelSize / std::max(fontSize_, 1e-6);
    out = {pixels_.get(), Bounds::of(0, 0, pixels_->width() / s, pixels_->height() / s), m,
           TextureFilter::Linear};
    return true;
}

}  // namespace platform
