// Opaque fills and images are copied without blending; the pixels must be those blending gives.
// Each case draws once through the renderer and once with SDL's blending asked for explicitly,
// over the same busy, partly transparent background, and the whole pictures are compared.

#include "platform/display/Renderer.h"
#include "platform/display/SdlConversions.h"

#include <SDL.h>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Size of every offscreen renderer here. The background's corners, the read buffer and the
// conversion from index to position all rely on it.
constexpr int kW = 320, kH = 240;

// w × h pixels of `format` in a pattern of colours; `alpha(x, y)` gives each pixel's alpha (only
// kept by formats that have it).
SDL_Surface* pattern(int w, int h, Uint32 format, const std::function<Uint8(int, int)>& alpha) {
    // The caller owns the surface. Pixels are written as four bytes each, so `format` must be a
    // 32-bit one.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The casts keep the low byte, so the colours wrap around: red at (8, 0) is 296 - 256
            // = 40. Rows are stepped by the pitch, which may be more than w × 4.
            const Uint32 p =
                SDL_MapRGBA(s->format, static_cast<Uint8>(x * 37 + y * 11),
                            static_cast<Uint8>(x * 5 + y * 53), static_cast<Uint8>(x * y * 7), alpha(x, y));
            *reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4) = p;
        }
    }
    return s;
}

// A gradient under a noisy, partly transparent picture: every pixel different, alpha varying.
void background(Renderer& r) {
    SDL_SetRenderDrawBlendMode(r.sdl(), SDL_BLENDMODE_NONE);
    // Starts from fully transparent black, so the alpha left in the target comes from the two
    // layers drawn next.
    SDL_SetRenderDrawColor(r.sdl(), 0, 0, 0, 0);
    SDL_RenderClear(r.sdl());
    const SDL_Vertex v[] = {{{0, 0}, {200, 30, 90, 120}, {0, 0}},
                            {{kW, 0}, {20, 180, 40, 255}, {0, 0}},
                            {{kW, kH}, {90, 60, 250, 60}, {0, 0}},
                            {{0, kH}, {250, 250, 10, 200}, {0, 0}}};
    // Two triangles that share the diagonal from corner 0 to corner 2. The same index order serves
    // the other four-cornered shapes here.
    const int idx[] = {0, 1, 2, 0, 2, 3};
    SDL_SetRenderDrawBlendMode(r.sdl(), SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(r.sdl(), nullptr, v, 4, idx, 6);
    // The 64 × 48 picture is stretched over the whole target, five times each way. Its alpha steps
    // through many values, so content blended by mistake, or copied by mistake, meets varied
    // pixels.
    SDL_Surface* noise = pattern(64, 48, SDL_PIXELFORMAT_ARGB8888,
                                 [](int x, int y) { return static_cast<Uint8>((x * 29 + y * 71) % 256); });
    SDL_Texture* t = SDL_CreateTextureFromSurface(r.sdl(), noise);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(r.sdl(), t, nullptr, nullptr);
    // The texture has its own copy of the pixels, so texture and surface are released separately.
    SDL_DestroyTexture(t);
    SDL_FreeSurface(noise);
}

std::vector<Uint32> picture(Renderer& r) {
    // One value per pixel in row order without padding, so index i is the pixel (i % kW, i / kW).
    // Alpha is part of the value, and a difference in alpha alone fails a comparison.
    std::vector<Uint32> px(static_cast<std::size_t>(kW) * kH);
    SDL_RenderReadPixels(r.sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), kW * 4);
    return px;
}

// SDL wants a corner and a size, in float, where Bounds holds two corners in double.
SDL_FRect frect(const Bounds& b) {
    return {static_cast<float>(b.xMin), static_cast<float>(b.yMin), static_cast<float>(b.width()),
            static_cast<float>(b.height())};
}

// The same picture as a texture of the renderer, blending.
SDL_Texture* blendingTexture(Renderer& r, SDL_Surface* s, SDL_ScaleMode scale, SDL_Color tint) {
    // Belongs to the renderer it is made for, as SDL textures do, and the caller has to destroy
    // it. The tint goes into the colour and alpha modulation, which SDL multiplies into each pixel
    // as it draws.
    SDL_Texture* t = SDL_CreateTextureFromSurface(r.sdl(), s);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, scale);
    SDL_SetTextureColorMod(t, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(t, tint.a);
    return t;
}

// The two functions must describe the same shape. They are called later, on two different
// renderers that start from equal backgrounds.
struct Case {
    std::string name;
    std::function<void(Renderer&)> ours;     // through the renderer
    std::function<void(Renderer&)> blended;  // the same with SDL blending
};

// Edges at fractions of a pixel, so that both ways of drawing also have to agree on which pixels
// along the border are covered.
const Bounds kFractional = Bounds::of(10.3, 20.6, 200.2, 150.7);
const Bounds kWhole = Bounds::of(0, 0, kW, kH);
// The rotation applies first and the shift second, so a shape centred on the origin turns about
// its own middle, which lands at (160, 120), the centre of the picture.
const Affine kTurned = Affine::translate(160, 120) * Affine::rotate(30);
const Point kQuad[] = {{-70, -40}, {70, -40}, {70, 40}, {-70, 40}};

// The lambdas capture by value because they run after this function has returned and its arguments
// are gone.
Case rectCase(std::string name, Bounds box, Color c) {
    return {std::move(name), [=](Renderer& r) { r.fillRect(box, {}, c, BlendMode::Normal); },
            [=](Renderer& r) {
                const SDL_Color s = sdlColor(c);
                SDL_SetRenderDrawBlendMode(r.sdl(), SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(r.sdl(), s.r, s.g, s.b, s.a);
                const SDL_FRect f = frect(box);
                SDL_RenderFillRectF(r.sdl(), &f);
            }};
}

// The renderer gets the untransformed quad and the matrix.
Case quadCase(std::string name, Color c) {
    return {std::move(name), [=](Renderer& r) { r.fillPolygon(kQuad, kTurned, c, BlendMode::Normal); },
            [=](Renderer& r) {
                std::vector<SDL_Vertex> v;
                // SDL_RenderGeometry takes no matrix, so the reference moves the corners itself
                // before handing them over.
                for (const Point& p : kQuad)
                    v.push_back({fpoint(kTurned.apply(p)), sdlColor(c), {0, 0}});
                const int idx[] = {0, 1, 2, 0, 2, 3};
                SDL_SetRenderDrawBlendMode(r.sdl(), SDL_BLENDMODE_BLEND);
                SDL_RenderGeometry(r.sdl(), nullptr, v.data(), 4, idx, 6);
            }};
}

// Three corners have full alpha and the fourth has cornerAlpha. With 255 the whole shape is
// opaque; with 0 it fades towards one corner, and copying it would wipe out the background there.
Case gradientCase(std::string name, Uint8 cornerAlpha) {
    const std::vector<SDL_Vertex> v = {{{20, 10}, {255, 0, 0, 255}, {0, 0}},
                                       {{300, 30}, {0, 255, 0, cornerAlpha}, {0, 0}},
                                       {{280, 230}, {0, 0, 255, 255}, {0, 0}},
                                       {{10, 200}, {255, 255, 255, 255}, {0, 0}}};
    return {std::move(name),
            [=](Renderer& r) {
                const int idx[] = {0, 1, 2, 0, 2, 3};
                r.drawTriangles(v, idx, nullptr, BlendMode::Normal);
            },
            [=](Renderer& r) {
                const int idx[] = {0, 1, 2, 0, 2, 3};
                SDL_SetRenderDrawBlendMode(r.sdl(), SDL_BLENDMODE_BLEND);
                SDL_RenderGeometry(r.sdl(), nullptr, v.data(), 4, idx, 6);
            }};
}

// An image of `format` (with `alpha` per pixel) drawn axis-aligned onto `dest`.
Case imageCase(std::string name, Uint32 format, std::function<Uint8(int, int)> alpha, Bounds dest,
               TextureFilter filter, Color tint, bool withSource) {
    // Shared ownership lets the copyable std::function objects hold the surface, and
    // SDL_FreeSurface runs when the last copy goes. The Texture gets a duplicate, so the reference
    // can still build its own texture from the original.
    auto surface = std::shared_ptr<SDL_Surface>(pattern(37, 23, format, alpha), SDL_FreeSurface);
    auto texture = std::make_shared<Texture>(SDL_DuplicateSurface(surface.get()));
    // A part well inside the 37 × 23 picture, reaching to (23, 17), with a different shape from
    // the whole.
    const SDL_Rect source{3, 2, 20, 15};
    return {std::move(name),
            [=](Renderer& r) {
                // The address taken is that of the lambda's own copy of the rectangle, which lives
                // as long as the lambda. A null source means the whole picture.
                r.drawTexture(*texture, withSource ? &source : nullptr, dest, {}, tint, BlendMode::Normal,
                              filter);
            },
            [=](Renderer& r) {
                // Made at draw time, because the reference renderer does not exist when the case
                // is built. Filter and tint must match those given to the renderer, or the
                // pictures would differ for a reason that has nothing to do with blending.
                SDL_Texture* t = blendingTexture(r, surface.get(),
                                                 filter == TextureFilter::Nearest ? SDL_ScaleModeNearest
                                                                                  : SDL_ScaleModeLinear,
                                                 sdlColor(tint));
                const SDL_FRect f = frect(dest);
                SDL_RenderCopyF(r.sdl(), t, withSource ? &source : nullptr, &f);
                SDL_DestroyTexture(t);
            }};
}

// An image without alpha, turned: the renderer copies it with an angle.
Case turnedImageCase() {
    // RGB888 has no alpha, so the 255 returned for each pixel is not stored.
    auto surface = std::shared_ptr<SDL_Surface>(
        pattern(37, 23, SDL_PIXELFORMAT_RGB888, [](int, int) { return 255; }), SDL_FreeSurface);
    auto texture = std::make_shared<Texture>(SDL_DuplicateSurface(surface.get()));
    const Bounds dest = Bounds::of(-60, -35, 60, 35);
    return {
        "turned image without alpha",
        [=](Renderer& r) {
            r.drawTexture(*texture, nullptr, dest, kTurned, {}, BlendMode::Normal, TextureFilter::Nearest);
        },
        [=](Renderer& r) {
            SDL_Texture* t = blendingTexture(r, surface.get(), SDL_ScaleModeNearest, {255, 255, 255, 255});
            // The image of the origin is the middle of the drawn picture only because dest is
            // symmetric about the origin. A different dest would need its own centre here.
            const Point c = kTurned.apply({0, 0});
            // The lengths of the matrix columns are the scale factors, both 1 for a pure rotation,
            // which leaves the size at 120 × 70.
            const double sx = std::hypot(kTurned.a, kTurned.b), sy = std::hypot(kTurned.c, kTurned.d);
            const double w = dest.width() * sx, h = dest.height() * sy;
            const SDL_FRect f{static_cast<float>(c.x - w / 2), static_cast<float>(c.y - h / 2),
                              static_cast<float>(w), static_cast<float>(h)};
            // With a null centre SDL turns the picture about the middle of f. So f is the upright
            // box, (100, 85) with size 120 × 70, and the angle is taken back out of the matrix in
            // degrees: 30.
            SDL_RenderCopyExF(r.sdl(), t, nullptr, &f, std::atan2(kTurned.b, kTurned.a) * 180.0 / M_PI,
                              nullptr, SDL_FLIP_NONE);
            SDL_DestroyTexture(t);
        }};
}

Uint8 full(int, int) {
    return 255;
}
// Gives clear, half-transparent and opaque pixels mixed together. The first rule wins: (3, 2) has
// the sum 5 and is clear although x is divisible by 3, (3, 0) gets 128 and (1, 0) gets 255.
Uint8 holes(int x, int y) {
    return (x + y) % 5 == 0 ? 0 : (x % 3 == 0 ? 128 : 255);
}

std::vector<Case> cases() {
    // 200 × 142.75, so the 37 × 23 picture is enlarged by uneven factors and starts between
    // pixels.
    const Bounds stretched = Bounds::of(5.5, 7.25, 205.5, 150);
    // Changes the colours but has alpha 1, so an opaque picture stays opaque under it.
    const Color opaqueTint{0.5f, 0.8f, 1, 1};
    // Opaque shapes stand beside partly transparent ones of the same kind. The latter would come
    // out wrong if the renderer copied them too, so the list guards both sides of that choice.
    return {
        rectCase("opaque rect at fractional pixels", kFractional, {0.8f, 0.3f, 0.1f, 1}),
        rectCase("opaque rect over the whole picture", kWhole, {0.2f, 0.4f, 0.9f, 1}),
        rectCase("half-transparent rect", kFractional, {0.8f, 0.3f, 0.1f, 0.5f}),
        quadCase("turned opaque rect", {0.1f, 0.9f, 0.6f, 1}),
        quadCase("turned half-transparent rect", {0.1f, 0.9f, 0.6f, 0.4f}),
        gradientCase("opaque gradient", 255),
        gradientCase("gradient with a transparent corner", 0),
        imageCase("image without alpha, stretched", SDL_PIXELFORMAT_RGB888, full, stretched,
                  TextureFilter::Nearest, {}, false),
        imageCase("image without alpha, smoothed", SDL_PIXELFORMAT_RGB888, full, stretched,
                  TextureFilter::Linear, {}, false),
        imageCase("opaque image with alpha, tinted, part of it", SDL_PIXELFORMAT_ARGB8888, full, stretched,
                  TextureFilter::Nearest, opaqueTint, true),
        imageCase("opaque image with alpha, smoothed", SDL_PIXELFORMAT_ARGB8888, full, stretched,
                  TextureFilter::Linear, {}, false),
        imageCase("opaque image at its own size", SDL_PIXELFORMAT_ARGB8888, full, Bounds::of(40, 30, 77, 53),
                  TextureFilter::Nearest, {}, false),
        imageCase("image with holes", SDL_PIXELFORMAT_ARGB8888, holes, stretched, TextureFilter::Nearest, {},
                  false),
        imageCase("opaque image at half alpha", SDL_PIXELFORMAT_ARGB8888, full, stretched,
                  TextureFilter::Nearest, {1, 1, 1, 0.5f}, false),
        turnedImageCase(),
    };
}

TEST(OpaqueDrawing, CopyingGivesThePixelsThatBlendingGives) {
    for (const Case& c : cases()) {
        // A fresh pair for each case, so a draw mode or pixels left by one case cannot reach the
        // next.
        auto ours = Renderer::offscreen(kW, kH), reference = Renderer::offscreen(kW, kH);
        ASSERT_TRUE(ours && reference);
        background(*ours);
        background(*reference);
        // Without equal starting pictures a later difference would say nothing about the drawing,
        // so the test stops here.
        ASSERT_EQ(picture(*ours), picture(*reference)) << "the backgrounds must agree";
        const auto before = picture(*ours);
        c.ours(*ours);
        c.blended(*reference);
        const auto a = picture(*ours), b = picture(*reference);
        // Two untouched pictures would also be equal, so the case must be seen to change
        // something.
        EXPECT_NE(a, before) << c.name << ": drew nothing";
        // a.size() stands for no difference found; the loop lowers it to the first index that
        // differs.
        std::size_t differing = 0, first = a.size();
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] == b[i]) continue;
            ++differing;
            first = std::min(first, i);
        }
        // The index is turned back into a position for the message: 645 is 645 % 320 = 5 across
        // and 645 / 320 = 2 down.
        EXPECT_EQ(differing, 0u) << c.name << ": first at (" << first % kW << ", " << first / kW << ") "
                                 << std::hex << (first < a.size() ? a[first] : 0) << " instead of "
                                 << (first < a.size() ? b[first] : 0);
    }
}

TEST(OpaqueDrawing, OnlyPicturesWithoutTransparencyCountAsOpaque) {
    struct Shape {
        std::string name;
        SDL_Surface* surface;
        bool opaque;
    };
    SDL_Surface* keyed = pattern(8, 8, SDL_PIXELFORMAT_RGB888, full);
    // A colour key makes SDL leave out the pixels of that colour, so a format without alpha can
    // still have holes.
    SDL_SetColorKey(keyed, SDL_TRUE, SDL_MapRGB(keyed->format, 0, 0, 0));
    // The entries of a new SDL palette are opaque white, so this one counts as opaque without
    // being filled in.
    SDL_Surface* paletted = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* palettedClear = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Color seeThrough{10, 20, 30, 0};
    // Replaces entry 1 alone. The surface's pixels are all index 0 and do not use it, so one
    // transparent entry in the palette is enough to make the picture count as not opaque.
    SDL_SetPaletteColors(palettedClear->format->palette, &seeThrough, 1, 1);
    // The one weak pixel is the last, at (7, 7), and just one step below full, so a check that
    // stops early or allows a tolerance would miss it.
    SDL_Surface* oneHole = pattern(8, 8, SDL_PIXELFORMAT_ARGB8888,
                                   [](int x, int y) -> Uint8 { return x == 7 && y == 7 ? 254 : 255; });
    // Four bits of alpha: 255 is stored as 15, the highest value, and must count as full. The 100
    // used for the second surface is stored as 6.
    SDL_Surface* argb4444 = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 16, SDL_PIXELFORMAT_ARGB4444);
    SDL_FillRect(argb4444, nullptr, SDL_MapRGBA(argb4444->format, 10, 20, 30, 255));
    SDL_Surface* argb4444Clear = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 16, SDL_PIXELFORMAT_ARGB4444);
    SDL_FillRect(argb4444Clear, nullptr, SDL_MapRGBA(argb4444Clear->format, 10, 20, 30, 100));
    const Shape shapes[] = {
        {"no alpha channel", pattern(8, 8, SDL_PIXELFORMAT_RGB888, full), true},
        {"alpha channel, full everywhere", pattern(8, 8, SDL_PIXELFORMAT_ARGB8888, full), true},
        {"alpha channel, one pixel short of full", oneHole, false},
        {"no alpha channel but a colour key", keyed, false},
        {"palette, all opaque", paletted, true},
        {"palette with a transparent entry", palettedClear, false},
        {"16-bit alpha, full", argb4444, true},
        {"16-bit alpha, part", argb4444Clear, false},
    };
    for (const Shape& s : shapes) {
        // No renderer is involved, so the answer has to come from the surface's format and pixels.
        Texture t(s.surface);
        EXPECT_EQ(t.opaque(), s.opaque) << s.name;
    }
    Texture replaced(pattern(4, 4, SDL_PIXELFORMAT_RGB888, full));
    EXPECT_TRUE(replaced.opaque());
    // The first picture was opaque and this one has clear pixels, (0, 0) among them. An answer
    // kept from the old picture would let the new one be copied without blending.
    replaced.replace(pattern(4, 4, SDL_PIXELFORMAT_ARGB8888, holes));
    EXPECT_FALSE(replaced.opaque()) << "new pixels are looked at again";
}

}  // namespace
