#include "platform/display/Mask.h"

#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Renderer.h"

#include <SDL_image.h>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {

Mask::Mask(const SDL_Surface* surface) {
    if (!surface) return;
    SDL_Surface* argb =
        SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(surface), SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return;
    w_ = argb->w;
    h_ = argb->h;
    const std::size_t stride = static_cast<std::size_t>(w_) + 2;
    coverage_.assign(stride * (static_cast<std::size_t>(h_) + 2), 0);
    SDL_LockSurface(argb);
    for (int y = 0; y < h_; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(argb->pixels) + static_cast<std::ptrdiff_t>(y) * argb->pitch);
        std::uint8_t* out = &coverage_[(static_cast<std::size_t>(y) + 1) * stride + 1];
        for (int x = 0; x < w_; ++x) {
            const std::uint32_t p = row[x];
            const double lum = 0.299 * ((p >> 16) & 0xff) + 0.587 * ((p >> 8) & 0xff) + 0.114 * (p & 0xff);
            out[x] = static_cast<std::uint8_t>(std::clamp(std::lround(lum * (p >> 24) / 255.0), 0L, 255L));
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
}

void Mask::multiplyRow(std::uint32_t* px, int n, Point start, Point step) const {
    // 16.16 fixed point, shifted by half a pixel: the whole part is then the index, in the bordered
    // array, of the texel left of (above) the point's centre and the fraction the weight of the next.
    constexpr double kOne = 65536.0;
    auto fixed = [](double v) { return static_cast<std::int64_t>(std::llround(v * kOne)); };
    std::int64_t u = fixed(start.x + 0.5), v = fixed(start.y + 0.5);
    const std::int64_t du = fixed(step.x), dv = fixed(step.y);
    const std::int64_t stride = w_ + 2;
    for (int i = 0; i < n; ++i, u += du, v += dv) {
        std::uint32_t& c = px[i];
        const std::uint32_t a = c >> 24;
        if (a == 0) continue;
        const std::int64_t x0 = u >> 16, y0 = v >> 16;
        std::uint32_t cov = 0;
        if (x0 >= 0 && y0 >= 0 && x0 <= w_ && y0 <= h_) {
            const auto fx = static_cast<std::uint32_t>((u >> 8) & 0xff),
                       fy = static_cast<std::uint32_t>((v >> 8) & 0xff);
            const std::uint8_t* t = &coverage_[static_cast<std::size_t>(y0 * stride + x0)];
            const std::uint32_t top = t[0] * (256 - fx) + t[1] * fx;
            const std::uint32_t bottom = t[stride] * (256 - fx) + t[stride + 1] * fx;
            cov = (top * (256 - fy) + bottom * fy) >> 16;
        }
        if (cov >= 255) continue;
        c = (((a * cov + 127) / 255) << 24) | (c & 0xffffff);
    }
}

namespace {
// A placement that can be inverted and holds no infinite or undefined number.
bool usable(const Affine& m) {
    for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty}) {
        if (!std::isfinite(v)) return false;
    }
    return m.invertible();
}
}  // namespace

Affine maskTransform(const DisplayObject& o) {
    return Affine::compose(o.maskX, o.maskY, o.maskRotation, o.maskScaleX, o.maskScaleY,
                           o.mask->width() / 2.0, o.mask->height() / 2.0);
}

bool maskShows(const DisplayObject& object, const Affine& local, Point content) {
    const Affine m = local * maskTransform(object);
    return usable(m) && object.mask->coverage(m.inverse().apply(content)) > 0;
}

void drawMasked(Renderer& r, const DisplayObject& object, const Affine& local, float opacity) {
    if (r.plain()) {
        // The recorded frame holds the object's own images where they are.
        object.draw(r, local * object.boxTransform(), opacity);
        return;
    }
    const Mask& mask = *object.mask;
    const Affine maskToPixels = local * maskTransform(object);
    if (!usable(maskToPixels) || mask.width() == 0 || mask.height() == 0) return;  // hides everything

    // The layer covers the object where the mask can show it, within the target.
    Bounds b = object.boundsThrough(local);
    const Bounds mb = maskToPixels.mapBounds(Bounds::of(0, 0, mask.width(), mask.height()));
    const SDL_Point size = r.targetSize();
    // A little room for strokes and edge pixels beyond the object's box; clamped to the target first,
    // so that huge or infinite bounds convert safely.
    auto edge = [](double v, int limit) {
        return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit)));
    };
    const int x0 = edge(std::floor(std::max(b.xMin, mb.xMin)) - 2, size.x);
    const int y0 = edge(std::floor(std::max(b.yMin, mb.yMin)) - 2, size.y);
    const int x1 = edge(std::ceil(std::min(b.xMax, mb.xMax)) + 2, size.x);
    const int y1 = edge(std::ceil(std::min(b.yMax, mb.yMax)) + 2, size.y);
    if (x1 <= x0 || y1 <= y0) return;

    // The masked picture is kept while the object, its mask and its place stay the same, so that an
    // unchanged frame does no surface work.
    Fingerprint f;
    const bool known = r.saving() && object.fingerprint(f);
    for (double v : {local.a, local.b, local.c, local.d, local.tx, local.ty, static_cast<double>(opacity)})
        f.add(v);
    f.add(static_cast<std::uint64_t>(x0) << 32 | static_cast<std::uint32_t>(y0));
    f.add(static_cast<std::uint64_t>(x1) << 32 | static_cast<std::uint32_t>(y1));
    const std::uint64_t key = f.value();
    KeptPicture* kept = known ? &r.maskPicture(object) : nullptr;
    if (kept && kept->ready(key)) {
        kept->show(r, x0, y0, object.blendMode);
        return;
    }
    if (!r.beginLayer({x0, y0, x1 - x0, y1 - y0})) return;

    const Affine shift = Affine::translate(-x0, -y0);
    object.draw(r, shift * local * object.boxTransform(), opacity);

    // Each layer pixel's centre, in mask pixels: start of the row, then a step per pixel.
    const Affine toMask = (shift * maskToPixels).inverse();
    const auto apply = [&](std::uint32_t* px, int w, int h) {
        for (int y = 0; y < h; ++y) {
            mask.multiplyRow(px + static_cast<std::ptrdiff_t>(y) * w, w, toMask.apply({0.5, y + 0.5}),
                             {toMask.a, toMask.b});
        }
    };
    if (kept && kept->wanted(key)) {
        kept->keep(key, r.endCapture(apply));
        if (kept->ready(key)) kept->show(r, x0, y0, object.blendMode);
        return;
    }
    r.endLayer(apply, object.blendMode);
}

// --------------------------------------------------------------------------------------- factory

std::shared_ptr<Mask> DisplayFactory::newMask(const std::string& path) {
    SDL_Surface* s = IMG_Load(engine_.resourcePath(path).c_str());
    if (!s) {
        std::fprintf(stderr, "WARNING : display : newMask - cannot read image \"%s\"\n", path.c_str());
        return nullptr;
    }
    auto mask = std::make_shared<Mask>(s);
    SDL_FreeSurface(s);
    return mask;
}

}  // namespace platform
