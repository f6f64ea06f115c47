// Pixel effects of images: the grayscale filter works on a grey copy of the shown part of the
// texture, made on first draw and kept with the image.

#include "platform/display/Image.h"

#include <cmath>

namespace platform {

namespace {
// A grey copy of `source` (null: all) of the surface; null when SDL refuses.
SDL_Surface* grayscaleCopy(SDL_Surface* from, const SDL_Rect* source) {
    const SDL_Rect all{0, 0, from->w, from->h};
    const SDL_Rect r = source ? *source : all;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, r.w, r.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    SDL_BlendMode saved = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(from, &saved);
    SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);  // copy alpha as it is
    SDL_Rect src = r;
    SDL_BlitSurface(from, &src, out, nullptr);
    SDL_SetSurfaceBlendMode(from, saved);
    SDL_LockSurface(out);
    for (int y = 0; y < out->h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(out->pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * out->pitch);
        for (int x = 0; x < out->w; ++x) {
            const std::uint32_t p = row[x];
            const auto g = static_cast<std::uint32_t>(
                std::lround(0.299 * ((p >> 16) & 0xff) + 0.587 * ((p >> 8) & 0xff) + 0.114 * (p & 0xff)));
            row[x] = (p & 0xff000000u) | (g << 16) | (g << 8) | g;
        }
    }
    SDL_UnlockSurface(out);
    return out;
}

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
}  // namespace

void Image::drawPixels(Renderer& r, const SDL_Rect* source, const Bounds& dest, const Affine& m,
                       float opacity) const {
    Color tint = fillColor;
    tint.a *= opacity;
    if (effect == ImageEffect::None || !texture_->surface()) {
        r.drawTexture(*texture_, source, dest, m, tint, blendMode, filter);
        return;
    }
    const SDL_Rect wanted = source ? *source : SDL_Rect{0, 0, texture_->width(), texture_->height()};
    if (!filtered_ || !sameRect(filteredSource_, wanted)) {
        SDL_Surface* grey = grayscaleCopy(texture_->surface(), &wanted);
        filtered_ = grey ? std::make_unique<Texture>(grey) : nullptr;
        filteredSource_ = wanted;
    }
    if (filtered_) r.drawTexture(*filtered_, nullptr, dest, m, tint, blendMode, filter);
}

}  // namespace platform
