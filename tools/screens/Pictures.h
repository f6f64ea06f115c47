#pragma once
// The catalogue's picture work over plain SDL surfaces: comparing a screen with its reference pixel
// for pixel, the difference picture, and the contact sheet of every screen.

#include <SDL.h>
#include <memory>
#include <string>
#include <vector>

namespace screens {

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
// Always 32-bit RGBA, so pixels are read the same way whatever the file held.
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The picture of a PNG file as RGBA; null when the file is missing or no picture.
Surface load(const std::string& path);
// False (with `error` set) when the file could not be written.
bool save(const SDL_Surface& picture, const std::string& path, std::string& error);

// `picture` shrunk to width x height by averaging each whole block of pixels, so the same picture
// always shrinks to the same pixels. Null when the sizes are not whole multiples.
Surface shrink(const SDL_Surface& picture, int width, int height);

// Boxes left out of a comparison: what shows the machine rather than the game (a memory readout).
// A run draws the same pixels every time, so everything else must match exactly.
struct Mask {
    std::vector<SDL_Rect> ignore;
    bool ignored(int x, int y) const;
};

struct Comparison {
    bool sameSize = false;
    long differing = 0;  // pixels of another colour or alpha, outside the mask
    long pixels = 0;     // the pixels compared
    bool same() const { return sameSize && differing == 0; }
};

Comparison compare(const SDL_Surface& picture, const SDL_Surface& reference, const Mask& mask);
// The reference on the left; on the right the new picture, dimmed, with its differing pixels red.
Surface differencePicture(const SDL_Surface& picture, const SDL_Surface& reference, const Mask& mask);

struct Thumbnail {
    std::string label;
    const SDL_Surface* picture = nullptr;  // null: a grey box marked missing
};
// Every picture shrunk to thumbWidth x thumbHeight in rows of `columns`, each labelled below in
// the plain font at `fontPath`. Null with `error` when the font cannot be opened.
Surface contactSheet(const std::vector<Thumbnail>& thumbnails, int columns, int thumbWidth, int thumbHeight,
                     const std::string& fontPath, std::string& error);

}  // namespace screens
