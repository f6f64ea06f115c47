// Drawing images: the grayscale filter works on a grey copy of the shown part of the texture, made
// on first draw and kept with the image; what an image shows (its fingerprint), and whether it paints
// its place opaque.

#include "platform/display/Image.h"
#include "platform/display/ImageSheet.h"

#include <cmath>

namespace platform {

namespace {
// A grey copy of `source` (null: all) of the surface; null when SDL refuses.
SDL_Surface* grayscaleCopy(SDL_Surface* from, const SDL_Rect* source) {
    const SDL_Rect all{0, 0, from->w, from->h};
    const SDL_Rect r = source ? *source : all;
    // The fixed ARGB layout lets the loop below pick out channels by shifts, whatever format the
    // source has.
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, r.w, r.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    // The source surface is the texture's own, so its blend mode is put back after the copy.
    // Blending onto the empty target would darken half-transparent pixels.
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
            // The weights add up to 1, so g stays within 0..255 and cannot spill into the next
            // channel. Pure red gives 0.299 * 255 = 76.2, so 76 in all three channels; alpha is
            // kept.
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
    // Rebuilt only when the shown part changes or no copy exists. If the copy fails, filtered_ is
    // null, this draw shows nothing and the next one tries again.
    if (!filtered_ || !sameRect(filteredSource_, wanted)) {
        SDL_Surface* grey = grayscaleCopy(texture_->surface(), &wanted);
        filtered_ = grey ? std::make_unique<Texture>(grey) : nullptr;
        filteredSource_ = wanted;
    }
    // No source rectangle, because the copy holds just the wanted part.
    if (filtered_) r.drawTexture(*filtered_, nullptr, dest, m, tint, blendMode, filter);
}

namespace {
// Off-diagonal terms mean a turn or shear, where the mapped bounds can be larger than the painted
// shape. A box 0..100 scaled by 2 and moved by 10 spans 10..210, so it covers 20..200 but not
// 0..50.
bool axisAlignedOver(const Affine& m, const Bounds& drawn, const Bounds& area) {
    if (m.b != 0 || m.c != 0) return false;
    const Bounds px = m.mapBounds(drawn);
    return px.xMin <= area.xMin && px.yMin <= area.yMin && px.xMax >= area.xMax && px.yMax >= area.yMax;
}
}  // namespace

bool Image::fingerprint(Fingerprint& f) const {
    fingerprintCommon(f);
    f.add(static_cast<const void*>(texture_.get()));
    if (texture_) f.add(texture_->version());
    for (double v : {w_, h_})
        f.add(v);
    for (int v : {source.x, source.y, source.w, source.h, static_cast<int>(effect), static_cast<int>(filter)})
        f.add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(v)));
    return true;
}

bool Image::coversOpaquely(const Affine& m, const Bounds& area) const {
    if (!texture_ || fillColor.a < 1) return false;
    // A source rectangle without width or height stands for the whole texture.
    const bool part = source.w > 0 && source.h > 0;
    if (!(part ? texture_->opaqueIn(source) : texture_->opaque())) return false;
    return axisAlignedOver(m, localBox(), area);
}

bool SheetImage::fingerprint(Fingerprint& f) const {
    if (!Image::fingerprint(f)) return false;
    // The source rectangle does not tell where a trimmed frame sits in its box, so the frame
    // number goes in too.
    f.add(static_cast<std::uint64_t>(frameNumber_));
    return true;
}

bool SheetImage::coversOpaquely(const Affine& m, const Bounds& area) const {
    if (!texture_ || fillColor.a < 1 || !texture_->opaqueIn(source)) return false;
    const SheetFrame& f = frame();
    const double kx = w_ / ownWidth(), ky = h_ / ownHeight();
    // Only the frame's own pixels count, not the trimmed border. A 40 by 30 frame at offset (5,
    // 10) in an own size of 50 by 50, shown at 100 by 100, has factors of 2 and covers 10..90
    // across and 20..80 down.
    const double ox = untrimmed() ? f.sourceX : 0, oy = untrimmed() ? f.sourceY : 0;
    return axisAlignedOver(m, Bounds::of(ox * kx, oy * ky, (ox + f.width) * kx, (oy + f.height) * ky), area);
}

}  // namespace platform
