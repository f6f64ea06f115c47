/*
 * Loads, saves, shrinks and compares pictures by reading their raw bytes, four to a pixel in RGBA
 * order. That layout comes from load, which converts what it reads, and from blank, which makes
 * the new surfaces; a surface in another format would be misread. compare counts differing pixels
 * outside the mask, and differencePicture applies the same pixel test to paint them. contactSheet
 * passes each picture through shrink and places the results in a labelled grid. Failures come back
 * as null or false.
 */
#include "tools/screens/Pictures.h"

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cstdlib>

namespace screens {

namespace {

Surface blank(int width, int height) {
    return Surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
}

// Steps by pitch, the bytes from one row to the next, because SDL may pad rows beyond width * 4.
Uint8* row(const SDL_Surface& s, int y) {
    return static_cast<Uint8*>(s.pixels) + y * s.pitch;
}

void fill(SDL_Surface& s, int x, int y, int w, int h, SDL_Color c) {
    const SDL_Rect r{x, y, w, h};
    SDL_FillRect(&s, &r, SDL_MapRGBA(s.format, c.r, c.g, c.b, c.a));
}

bool differ(const Uint8* a, const Uint8* b) {
    return a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || a[3] != b[3];
}

}  // namespace

// Boxes are half open: [380, 0, 100, 50] covers x 380 to 479 and y 0 to 49, so x 480 is compared
// again. A box of no width or height covers nothing.
bool Mask::ignored(int x, int y) const {
    for (const SDL_Rect& r : ignore)
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
    return false;
}

Surface load(const std::string& path) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return nullptr;
    // The conversion makes a second surface, so the raw one is freed whether or not it worked; a
    // failed conversion also gives null.
    Surface out(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0));
    SDL_FreeSurface(raw);
    return out;
}

bool save(const SDL_Surface& picture, const std::string& path, std::string& error) {
    if (IMG_SavePNG(const_cast<SDL_Surface*>(&picture), path.c_str()) == 0) return true;
    error = "cannot write " + path + ": " + SDL_GetError();
    return false;
}

Surface shrink(const SDL_Surface& picture, int width, int height) {
    // The sizes are tested for zero or less first, since the remainders after them would divide by
    // zero.
    if (width <= 0 || height <= 0 || picture.w % width != 0 || picture.h % height != 0) return nullptr;
    const int fx = picture.w / width, fy = picture.h / height, n = fx * fy;
    Surface out = blank(width, height);
    if (!out) return nullptr;
    for (int y = 0; y < height; ++y) {
        Uint8* to = row(*out, y);
        for (int x = 0; x < width; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < fy; ++dy) {
                const Uint8* from = row(picture, y * fy + dy) + x * fx * 4;
                for (int dx = 0; dx < fx; ++dx)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += from[dx * 4 + c];
            }
            // Adding n / 2 rounds to the nearest value instead of down: with 4 x 4 blocks n is 16,
            // so a sum of 40 (2.5 on average) gives 48 / 16 = 3, and 39 gives 2.
            for (int c = 0; c < 4; ++c)
                to[x * 4 + c] = static_cast<Uint8>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

Comparison compare(const SDL_Surface& picture, const SDL_Surface& reference, const Mask& mask) {
    Comparison out;
    out.sameSize = picture.w == reference.w && picture.h == reference.h;
    // Both counts stay 0 here; same() is still false because it asks for sameSize too.
    if (!out.sameSize) return out;
    for (int y = 0; y < picture.h; ++y) {
        const Uint8 *a = row(picture, y), *b = row(reference, y);
        for (int x = 0; x < picture.w; ++x) {
            if (mask.ignored(x, y)) continue;
            ++out.pixels;
            out.differing += differ(a + x * 4, b + x * 4);
        }
    }
    return out;
}

Surface differencePicture(const SDL_Surface& picture, const SDL_Surface& reference, const Mask& mask) {
    // Each half is as wide and high as the larger of the two pictures, so neither is cut; what a
    // smaller one leaves free stays black.
    const int w = std::max(picture.w, reference.w), h = std::max(picture.h, reference.h);
    Surface out = blank(2 * w, h);
    if (!out) return nullptr;
    fill(*out, 0, 0, 2 * w, h, {0, 0, 0, 255});
    SDL_Surface& ref = const_cast<SDL_Surface&>(reference);
    // Without blending the blit copies the reference's alpha as it is, instead of mixing
    // translucent pixels with the black below.
    SDL_SetSurfaceBlendMode(&ref, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(&ref, nullptr, out.get(), nullptr);
    const bool sameSize = picture.w == reference.w && picture.h == reference.h;
    for (int y = 0; y < picture.h; ++y) {
        const Uint8* a = row(picture, y);
        // With different sizes there is no matching pixel to read, so b is null and every pixel
        // outside the mask turns red.
        const Uint8* b = sameSize ? row(reference, y) : nullptr;
        Uint8* to = row(*out, y) + w * 4;
        for (int x = 0; x < picture.w; ++x) {
            const bool differs = !mask.ignored(x, y) && (!b || differ(a + x * 4, b + x * 4));
            for (int c = 0; c < 3; ++c)
                to[x * 4 + c] = differs ? (c == 0 ? 255 : 0) : a[x * 4 + c] / 3;
            // Opaque even where the picture is not, so that a difference in alpha alone still
            // shows as red.
            to[x * 4 + 3] = 255;
        }
    }
    return out;
}

Surface contactSheet(const std::vector<Thumbnail>& thumbnails, int columns, int thumbWidth, int thumbHeight,
                     const std::string& fontPath, std::string& error) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        error = std::string("cannot start the font library: ") + TTF_GetError();
        return nullptr;
    }
    // From here on every way out has to close the font.
    TTF_Font* font = TTF_OpenFont(fontPath.c_str(), 13);
    if (!font) {
        error = "cannot open the label font " + fontPath + ": " + TTF_GetError();
        return nullptr;
    }
    constexpr int kGap = 8, kLabel = 20;
    const int count = static_cast<int>(thumbnails.size());
    // Rounds up so that a last, partly filled row gets its space: 14 thumbnails in 6 columns give
    // 19 / 6 = 3 rows.
    const int rows = (count + columns - 1) / columns;
    Surface sheet = blank(kGap + columns * (thumbWidth + kGap), kGap + rows * (thumbHeight + kLabel + kGap));
    if (!sheet) {
        TTF_CloseFont(font);
        error = std::string("cannot make the contact sheet: ") + SDL_GetError();
        return nullptr;
    }
    fill(*sheet, 0, 0, sheet->w, sheet->h, {40, 40, 46, 255});
    for (int i = 0; i < count; ++i) {
        // With thumbnails of 240 x 160, number 7 is in column 1 of row 1: x = 8 + 248 = 256, y = 8
        // + 188 = 196.
        const int x = kGap + (i % columns) * (thumbWidth + kGap);
        const int y = kGap + (i / columns) * (thumbHeight + kLabel + kGap);
        const Thumbnail& t = thumbnails[i];
        // A picture whose size is no whole multiple of the thumbnail's gives null as well, and is
        // then marked missing like an absent one.
        Surface small = t.picture ? shrink(*t.picture, thumbWidth, thumbHeight) : nullptr;
        if (small) {
            SDL_Rect to{x, y, thumbWidth, thumbHeight};
            SDL_SetSurfaceBlendMode(small.get(), SDL_BLENDMODE_NONE);
            SDL_BlitSurface(small.get(), nullptr, sheet.get(), &to);
        } else {
            fill(*sheet, x, y, thumbWidth, thumbHeight, {90, 20, 20, 255});
        }
        const std::string label = small ? t.label : t.label + " (missing)";
        if (SDL_Surface* text = TTF_RenderUTF8_Blended(font, label.c_str(), {235, 235, 235, 255})) {
            // The label starts 2 pixels in, so it may be thumbWidth - 2 wide at most; a longer one
            // is cut there and cannot run into the next column.
            SDL_Rect to{x + 2, y + thumbHeight + 2, std::min(text->w, thumbWidth - 2), text->h};
            SDL_Rect from{0, 0, to.w, text->h};
            SDL_BlitSurface(text, &from, sheet.get(), &to);
            SDL_FreeSurface(text);
        }
    }
    TTF_CloseFont(font);
    return sheet;
}

}  // namespace screens
