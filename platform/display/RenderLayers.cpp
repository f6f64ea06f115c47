// The renderer's primitives for fills and masks: coloured or textured triangles, clipped blits and
// offscreen layers. The software renderer has no custom blend modes, so a mask is applied on the
// CPU: the layer is read back, its alpha multiplied, uploaded and blended.

#include "platform/display/Renderer.h"
#include "platform/display/SdlConversions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {
// `opaque`: what else modulates the pixels (vertex colours) is fully opaque.
SDL_Texture* prepare(Renderer& r, Texture& texture, Color tint, BlendMode blend, TextureFilter filter,
                     bool opaque = true) {
    // The SDL texture keeps the modulation, blend and scale modes of its last use, so they are set
    // again here. The copy counts as opaque just when the tint's alpha, the vertex colours and the
    // texture's own pixels are.
    SDL_Texture* t = texture.texture(r);
    if (!t) return nullptr;
    SDL_SetTextureColorMod(t, byte(tint.r), byte(tint.g), byte(tint.b));
    SDL_SetTextureAlphaMod(t, byte(tint.a));
    SDL_SetTextureBlendMode(t, sdlBlend(blend, opaque && byte(tint.a) == 255 && texture.opaque()));
    SDL_SetTextureScaleMode(t, filter == TextureFilter::Nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    return t;
}
}  // namespace

void Renderer::drawTriangles(std::span<const SDL_Vertex> vertices, std::span<const int> indices,
                             Texture* texture, BlendMode blend, TextureFilter filter) {
    settle();
    // Opaque only when every corner is: a gradient towards transparent blends.
    const bool opaqueCorners =
        std::all_of(vertices.begin(), vertices.end(), [](const SDL_Vertex& v) { return v.color.a == 255; });
    SDL_Texture* t = nullptr;
    if (texture) {
        t = prepare(*this, *texture, {}, blend, filter, opaqueCorners);
        if (!t) return;
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(blend, opaqueCorners));
    }
    geometry(vertices, indices, t);
}

// Draws with `clip` cut to the clip already set, and puts the old clip back afterwards. drawArea_
// follows along, since skipping and counting are measured against it.
void Renderer::blitClipped(Texture& texture, std::span<const Blit> blits, const SDL_Rect& clip, Color tint,
                           BlendMode blend, TextureFilter filter) {
    settle();
    if (blits.empty() || clip.w <= 0 || clip.h <= 0) return;
    SDL_Texture* t = prepare(*this, texture, tint, blend, filter);
    if (!t) return;
    SDL_Rect saved{};
    const bool wasClipped = SDL_RenderIsClipEnabled(renderer_);
    if (wasClipped) SDL_RenderGetClipRect(renderer_, &saved);
    SDL_Rect c = clip;
    // Nothing has been changed yet, so leaving here needs no restoring. A clip of x 0 to 100
    // inside one of x 80 to 180 leaves x 80 to 100.
    if (wasClipped && !SDL_IntersectRect(&clip, &saved, &c)) return;
    SDL_RenderSetClipRect(renderer_, &c);
    const SDL_Rect area = drawArea_;
    drawArea_ = c;
    if (record_) {
        DrawCall call;
        call.kind = DrawCall::Kind::Clip;
        call.clipped = true;
        call.clip = c;
        recordCall(std::move(call));
    }
    for (const Blit& b : blits) {
        const Bounds px = Bounds::of(b.dest.x, b.dest.y, b.dest.x + b.dest.w, b.dest.y + b.dest.h);
        if (saving() && !touchesTarget(px)) {
            ++stats_.skipped;
            continue;
        }
        countCall(px, px.width() * px.height());
        if (record_) recordCopy(t, &b.source, b.dest, 0, SDL_FLIP_NONE, false);
        SDL_RenderCopyF(renderer_, t, &b.source, &b.dest);
    }
    drawArea_ = area;
    SDL_RenderSetClipRect(renderer_, wasClipped ? &saved : nullptr);
    if (record_) {
        DrawCall call;
        call.kind = DrawCall::Kind::Clip;
        call.clipped = wasClipped;
        call.clip = saved;
        recordCall(std::move(call));
    }
}

// On false nothing was pushed, so popClip() must be called just for a push that returned true.
bool Renderer::pushClip(const Bounds& pixels) {
    settle();
    if (pixels.empty()) return false;
    // Whole pixels that the rectangle touches; huge bounds are clamped before they become ints.
    const SDL_Point size = targetSize();
    // One step beyond the target on either side is enough: with a limit of 800, 1e12 becomes 801
    // and −1e12 becomes −1.
    auto edge = [](double v, int limit) {
        return static_cast<int>(std::clamp(v, -1.0, static_cast<double>(limit) + 1));
    };
    const int x0 = edge(std::floor(pixels.xMin), size.x), y0 = edge(std::floor(pixels.yMin), size.y);
    const int x1 = edge(std::ceil(pixels.xMax), size.x), y1 = edge(std::ceil(pixels.yMax), size.y);
    SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
    // Clip rectangles are in the pixels of their own target, so clips of other layer depths are
    // passed over. The innermost one of this depth was already cut to those around it, hence the
    // break.
    for (auto it = clips_.rbegin(); it != clips_.rend(); ++it) {
        if (it->depth != openLayers_) continue;
        SDL_Rect inner{};
        if (!SDL_IntersectRect(&r, &it->rect, &inner)) return false;
        r = inner;
        break;
    }
    if (r.w <= 0 || r.h <= 0) return false;
    clips_.push_back({openLayers_, r});
    applyClip();
    return true;
}

void Renderer::popClip() {
    if (clips_.empty()) return;
    clips_.pop_back();
    applyClip();
}

// Derives SDL's clip and drawArea_ from the innermost clip of the present depth. It has to run
// after a change of clips_, of openLayers_ or of the target size, or skipping would be judged
// against the wrong area.
void Renderer::applyClip() {
    const SDL_Point size = targetSize();
    drawArea_ = {0, 0, size.x, size.y};
    const SDL_Rect* rect = nullptr;
    for (auto it = clips_.rbegin(); it != clips_.rend(); ++it) {
        if (it->depth != openLayers_) continue;
        rect = &it->rect;
        SDL_Rect inner{0, 0, 0, 0};
        drawArea_ = SDL_IntersectRect(rect, &drawArea_, &inner) ? inner : SDL_Rect{0, 0, 0, 0};
        break;
    }
    SDL_RenderSetClipRect(renderer_, rect);
    // A layer's calls are recorded where the layer lies on the picture, so its clips are not.
    if (record_ && openLayers_ == 0) {
        DrawCall call;
        call.kind = DrawCall::Kind::Clip;
        call.clipped = rect != nullptr;
        if (rect) call.clip = *rect;
        recordCall(std::move(call));
    }
}

SDL_Point Renderer::targetSize() const {
    if (openLayers_ > 0) {
        const SDL_Rect& r = layers_[openLayers_ - 1].region;
        return {r.w, r.h};
    }
    return {metrics_.pixelWidth, metrics_.pixelHeight};
}

// Redirects drawing into a transparent texture for `region`, given in pixels of the present
// target. On false the depth is unchanged and no layer may be closed for it.
bool Renderer::beginLayer(const SDL_Rect& region) {
    settle();
    if (region.w <= 0 || region.h <= 0) return false;
    if (layers_.size() <= openLayers_) layers_.resize(openLayers_ + 1);
    Layer& l = layers_[openLayers_];
    // Textures are kept per depth and reused while large enough in both directions. After 100 ×
    // 50, a region of 50 × 80 makes new ones of exactly 50 × 80.
    if (l.w < region.w || l.h < region.h) {
        if (l.target) SDL_DestroyTexture(l.target);
        if (l.upload) SDL_DestroyTexture(l.upload);
        l = Layer{};
        const int w = region.w, h = region.h;
        l.target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        l.upload = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!l.target || !l.upload) {
            if (l.target) SDL_DestroyTexture(l.target);
            if (l.upload) SDL_DestroyTexture(l.upload);
            l = Layer{};
            return false;
        }
        l.w = w;
        l.h = h;
    }
    if (SDL_SetRenderTarget(renderer_, l.target) != 0) return false;
    // Both are set before applyClip(), which takes the new target's size from them; clips of the
    // outer depth then no longer apply.
    l.region = region;
    ++openLayers_;
    applyClip();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    return true;
}

// Copies the layer's pixels to layerPixels_ and returns to the outer target. The depth drops even
// when reading fails, so a layer is closed once either way.
bool Renderer::closeLayer() {
    if (openLayers_ == 0) return false;
    Layer& l = layers_[openLayers_ - 1];
    const int w = l.region.w, h = l.region.h;
    const SDL_Rect all{0, 0, w, h};
    layerPixels_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    const bool read =
        SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_ARGB8888, layerPixels_.data(), w * 4) == 0;
    --openLayers_;
    SDL_SetRenderTarget(renderer_, openLayers_ > 0 ? layers_[openLayers_ - 1].target : nullptr);
    applyClip();
    if (!read) return false;
    // Blending into a transparent layer leaves colour premultiplied by alpha: make it straight again.
    // Additive drawing adds colour without alpha; such light counts as opaque as its brightest channel.
    for (std::uint32_t& p : layerPixels_) {
        const std::uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        // An additive pixel with alpha 0 and red 200 gets alpha 200 and red 255. Since a is at
        // least as large as each channel, un() cannot exceed 255.
        const std::uint32_t a = std::max({p >> 24, r, g, b});
        // Alpha 0 would divide by zero, and at 255 the channels are already straight.
        if (a == 0 || a == 255) {
            p = a == 0 ? 0 : (0xffu << 24) | (p & 0xffffff);
            continue;
        }
        // Rounded division: red 64 under alpha 128 becomes (16320 + 64) / 128 = 128.
        auto un = [a](std::uint32_t c) { return (c * 255 + a / 2) / a; };
        p = (a << 24) | (un(r) << 16) | (un(g) << 8) | un(b);
    }
    return true;
}

// `process` gets w × h tightly packed ARGB8888 pixels with straight alpha and changes them in
// place before they are blended onto the outer target.
void Renderer::endLayer(const std::function<void(std::uint32_t*, int, int)>& process, BlendMode blend) {
    if (openLayers_ == 0) return;
    Layer& l = layers_[openLayers_ - 1];
    const int w = l.region.w, h = l.region.h;
    const SDL_Rect all{0, 0, w, h};
    if (!closeLayer()) return;
    if (process) process(layerPixels_.data(), w, h);
    SDL_UpdateTexture(l.upload, &all, layerPixels_.data(), w * 4);
    SDL_SetTextureColorMod(l.upload, 255, 255, 255);
    SDL_SetTextureAlphaMod(l.upload, 255);
    SDL_SetTextureBlendMode(l.upload, sdlBlend(blend));
    const Bounds px = Bounds::of(l.region.x, l.region.y, l.region.x + l.region.w, l.region.y + l.region.h);
    countCall(px, px.width() * px.height());
    SDL_RenderCopy(renderer_, l.upload, &all, &l.region);
}

// Like endLayer(), but the pixels become a texture of their own, which the caller owns. The open
// layer is closed even when a failed read or surface makes the result null.
std::unique_ptr<Texture> Renderer::endCapture(const std::function<void(std::uint32_t*, int, int)>& process) {
    if (openLayers_ == 0) return nullptr;
    const int w = layers_[openLayers_ - 1].region.w, h = layers_[openLayers_ - 1].region.h;
    if (!closeLayer()) return nullptr;
    if (process) process(layerPixels_.data(), w, h);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch,
                    layerPixels_.data() + static_cast<std::ptrdiff_t>(y) * w,
                    static_cast<std::size_t>(w) * 4);
    return std::make_unique<Texture>(s);
}

// Draws from a kept picture when the fingerprint matches and otherwise through `draw`, which may
// run into a layer to make a new picture.
void KeptPicture::draw(Renderer& r, Fingerprint shows, const Affine& m, float opacity, const Bounds& drawn,
                       const std::function<void(const Affine&)>& draw) {
    constexpr int kLargestPicture = 2048;
    // Just the fractions of tx and ty go in: a move by whole pixels looks the same and reuses the
    // picture at its new place.
    for (double v :
         {m.a, m.b, m.c, m.d, m.tx - std::floor(m.tx), m.ty - std::floor(m.ty), static_cast<double>(opacity)})
        shows.add(v);
    // One spare pixel on each side: bounds from 10.3 to 20.2 start at 9 and are 13 wide.
    const int x0 = static_cast<int>(std::floor(drawn.xMin)) - 1,
              y0 = static_cast<int>(std::floor(drawn.yMin)) - 1;
    const int w = static_cast<int>(std::ceil(drawn.xMax)) + 1 - x0,
              h = static_cast<int>(std::ceil(drawn.yMax)) + 1 - y0;
    shows.add(static_cast<std::uint64_t>(w) << 32 | static_cast<std::uint32_t>(h));
    const std::uint64_t key = shows.value();
    if (!ready(key)) {
        // The order matters: the layer is opened last, so none is left open when the size or
        // wanted() refuses.
        if (w > kLargestPicture || h > kLargestPicture || !wanted(key) || !r.beginLayer({x0, y0, w, h})) {
            draw(m);
            return;
        }
        // Shifted so that (x0, y0) falls on the layer's corner.
        draw(Affine::translate(-x0, -y0) * m);
        keep(key, r.endCapture(nullptr));
        if (!ready(key)) {
            draw(m);
            return;
        }
    }
    show(r, x0, y0, BlendMode::Normal);
}

void KeptPicture::show(Renderer& r, int x, int y, BlendMode blend) const {
    if (!picture_) return;
    r.drawTexture(*picture_, nullptr, Bounds::of(0, 0, picture_->width(), picture_->height()),
                  Affine::translate(x, y), {}, blend, TextureFilter::Nearest);
}

}  // namespace platform
