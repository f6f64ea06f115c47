/*
 * Turns a picture into one byte of coverage per pixel and fades a display object's pixels by it.
 * The factory loads the file and hands the surface to the constructor, which keeps only the
 * coverage. Drawing renders the object into a layer, carries each layer pixel's centre back into
 * mask pixels through the inverted transform and scales the pixel's alpha by the coverage found
 * there. The object must be drawn between opening and closing the layer, since the scaling works
 * on what the layer then holds.
 */
#include "platform/Mask.h"

#include "platform/DisplayFactory.h"
#include "platform/Engine.h"
#include "platform/Renderer.h"

#include <SDL_image.h>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {

Mask::Mask(const SDL_Surface* surface) {
    if (!surface) return;
    SDL_Surface* argb =
        SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(surface), SDL_PIXELFORMAT_ARGB8888, 0);
    // A failed conversion leaves the size at 0 × 0, which drawMasked treats as hiding everything.
    if (!argb) return;
    w_ = argb->w;
    h_ = argb->h;
    coverage_.resize(static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_));
    SDL_LockSurface(argb);
    for (int y = 0; y < h_; ++y) {
        // Pitch counts bytes and may include padding after the pixels, so the row is located in
        // bytes before the cast.
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(argb->pixels) + static_cast<std::ptrdiff_t>(y) * argb->pitch);
        for (int x = 0; x < w_; ++x) {
            const std::uint32_t p = row[x];
            const double lum = 0.299 * ((p >> 16) & 0xff) + 0.587 * ((p >> 8) & 0xff) + 0.114 * (p & 0xff);
            // White at alpha 128 gives 255 × 128 / 255 = 128.
            const double cov = lum * static_cast<double>(p >> 24) / 255.0;
            coverage_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) +
                      static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(std::clamp(std::lround(cov), 0L, 255L));
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
}

std::uint32_t Mask::at(double x, double y) const {
    // Negated so that NaN also yields 0 before the casts to int. The half-pixel margin lets edges
    // fade: at x = 0 on a row's centre, x0 = -1 and fx = 0.5, so a white first pixel gives 128.
    if (!(x > -0.5 && y > -0.5 && x < w_ + 0.5 && y < h_ + 0.5)) return 0;
    const double u = x - 0.5, v = y - 0.5;
    const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
    const double fx = u - x0, fy = v - y0;
    auto texel = [this](int tx, int ty) -> double {
        if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) return 0;
        return coverage_[static_cast<std::size_t>(ty) * static_cast<std::size_t>(w_) +
                         static_cast<std::size_t>(tx)];
    };
    const double top = texel(x0, y0) * (1 - fx) + texel(x0 + 1, y0) * fx;
    const double bottom = texel(x0, y0 + 1) * (1 - fx) + texel(x0 + 1, y0 + 1) * fx;
    return static_cast<std::uint32_t>(std::lround(top * (1 - fy) + bottom * fy));
}

Affine maskTransform(const DisplayObject& o) {
    return Affine::compose(o.maskX, o.maskY, o.maskRotation, o.maskScaleX, o.maskScaleY,
                           o.mask->width() / 2.0, o.mask->height() / 2.0);
}

void drawMasked(Renderer& r, const DisplayObject& object, const Affine& local, float opacity) {
    const Mask& mask = *object.mask;
    const Affine maskToPixels = local * maskTransform(object);
    if (!maskToPixels.invertible() || mask.width() == 0 || mask.height() == 0) return;  // hides everything

    // The layer covers the object where the mask can show it, within the target.
    Bounds b = object.boundsThrough(local);
    const Bounds mb = maskToPixels.mapBounds(Bounds::of(0, 0, mask.width(), mask.height()));
    const SDL_Point size = r.targetSize();
    // A little room for strokes and edge pixels beyond the object's box.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::max(b.xMin, mb.xMin))) - 2);
    const int y0 = std::max(0, static_cast<int>(std::floor(std::max(b.yMin, mb.yMin))) - 2);
    const int x1 = std::min(size.x, static_cast<int>(std::ceil(std::min(b.xMax, mb.xMax))) + 2);
    const int y1 = std::min(size.y, static_cast<int>(std::ceil(std::min(b.yMax, mb.yMax))) + 2);
    if (x1 <= x0 || y1 <= y0) return;
    if (!r.beginLayer({x0, y0, x1 - x0, y1 - y0})) return;

    // Layer pixel (0, 0) is target pixel (x0, y0); object and mask take the same shift, or they
    // would drift apart.
    const Affine shift = Affine::translate(-x0, -y0);
    object.draw(r, shift * local * object.boxTransform(), opacity);

    // Each layer pixel's centre, in mask pixels: start of the row, then a step per pixel.
    const Affine toMask = (shift * maskToPixels).inverse();
    r.endLayer(
        [&](std::uint32_t* px, int w, int h) {
            for (int y = 0; y < h; ++y) {
                // Starting afresh on each row keeps the rounding errors of the steps from building
                // up down the layer.
                Point p = toMask.apply({0.5, y + 0.5});
                for (int x = 0; x < w; ++x, p.x += toMask.a, p.y += toMask.b) {
                    std::uint32_t& c = px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                          static_cast<std::size_t>(x)];
                    const std::uint32_t cov = mask.at(p.x, p.y);
                    if (cov == 255) continue;
                    // Adding 127 rounds to nearest: alpha 200 with coverage 127 gives 25527 / 255
                    // = 100, where plain division gives 99.
                    const std::uint32_t a = ((c >> 24) * cov + 127) / 255;
                    c = (a << 24) | (c & 0xffffff);
                }
            }
        },
        object.blendMode);
}

// --------------------------------------------------------------------------------------- factory

std::shared_ptr<Mask> DisplayFactory::newMask(const std::string& path) {
    SDL_Surface* s = IMG_Load(engine_.resourcePath(path).c_str());
    if (!s) {
        std::fprintf(stderr, "WARNING : display : newMask - cannot read image \"%s\"\n", path.c_str());
        return nullptr;
    }
    // The mask holds its own coverage, so the surface can be freed at once.
    auto mask = std::make_shared<Mask>(s);
    SDL_FreeSurface(s);
    return mask;
}

}  // namespace platform
