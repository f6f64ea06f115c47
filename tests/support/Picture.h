#pragma once
// A PNG a program wrote (a screenshot or a frame), read back to look at its pixels.

#include <SDL.h>
#include <SDL_image.h>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace testing_support {

// A picture of one colour as the bytes of a PNG file, for a test's own server or folder to serve.
inline std::string pngOf(int w, int h, Uint32 argb = 0xFF2080C0) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, argb);
    SDL_RWops* out = SDL_RWFromFP(tmpfile(), SDL_TRUE);
    IMG_SavePNG_RW(s, out, 0);
    std::string bytes(static_cast<std::size_t>(SDL_RWtell(out)), '\0');
    SDL_RWseek(out, 0, RW_SEEK_SET);
    SDL_RWread(out, bytes.data(), 1, bytes.size());
    SDL_RWclose(out);
    SDL_FreeSurface(s);
    return bytes;
}

class Picture {
public:
    // `surface` is null when the file is missing or no picture; a test checks it before looking.
    explicit Picture(const std::string& path) : surface(IMG_Load(path.c_str())) {}
    ~Picture() {
        if (surface) SDL_FreeSurface(surface);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // The colour at (x, y). A point outside the picture fails the test rather than reading past it.
    SDL_Color at(int x, int y) const {
        SDL_Color c{};
        if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) {
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") is outside the " << surface->w << " x "
                          << surface->h << " picture";
            return c;
        }
        // Only the pixel's own bytes: a 3-byte pixel at the end of the last row has no fourth.
        Uint32 pixel = 0;
        std::memcpy(&pixel,
                    static_cast<const Uint8*>(surface->pixels) + y * surface->pitch +
                        x * surface->format->BytesPerPixel,
                    surface->format->BytesPerPixel);
        SDL_GetRGB(pixel, surface->format, &c.r, &c.g, &c.b);
        return c;
    }
    // How many pixels of the box x0 <= x < x1, y0 <= y < y1 satisfy `test(colour)`.
    template <class Test>
    int count(int x0, int y0, int x1, int y1, Test test) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += test(at(x, y)) ? 1 : 0;
        return n;
    }
    // How many pixels of the box differ in colour from the same pixels of `other`.
    int differences(const Picture& other, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const SDL_Color a = at(x, y), b = other.at(x, y);
                n += a.r != b.r || a.g != b.g || a.b != b.b;
            }
        return n;
    }
    bool same(const Picture& other, int x0, int y0, int x1, int y1) const {
        return differences(other, x0, y0, x1, y1) == 0;
    }

    SDL_Surface* surface;
};

}  // namespace testing_support
