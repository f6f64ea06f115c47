/*
 * Fills a rectangle with a two-colour gradient or with copies of a picture, and passes a
 * rectangle's fill properties on to its paint. A picture fill works out the spans of each axis
 * separately, then combines each vertical span with each horizontal one. Upright placements turn
 * these pairs into pixel-rounded blits that the renderer clips; others clip the spans first and
 * send textured quads in one call. The factory method at the end loads the texture and gives the
 * paint its wrap modes and filter.
 */
#include "platform/display/Fills.h"

#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/SdlConversions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// Matches exactly, case included; on false `out` keeps the value it had, so a caller can preset a
// default.
bool gradientDirectionFrom(std::string_view t, GradientDirection& out) {
    if (t == "down")
        out = GradientDirection::Down;
    else if (t == "up")
        out = GradientDirection::Up;
    else if (t == "right")
        out = GradientDirection::Right;
    else if (t == "left")
        out = GradientDirection::Left;
    else
        return false;
    return true;
}

bool textureWrapFrom(std::string_view t, TextureWrap& out) {
    if (t == "repeat")
        out = TextureWrap::Repeat;
    else if (t == "clampToEdge")
        out = TextureWrap::ClampToEdge;
    else
        return false;
    return true;
}

// ---------------------------------------------------------------------------------------- gradient

void GradientPaint::fill(Renderer& r, const Bounds& box, const Affine& m, float opacity,
                         BlendMode blend) const {
    // Opacity scales only the alpha of local copies, so the paint's own colours stay as set.
    if (box.empty()) return;
    Color a = from, b = to;
    a.a *= opacity;
    b.a *= opacity;
    // Corners clockwise from the top-left, and the colour of each.
    const Point corners[] = {
        {box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax}, {box.xMin, box.yMax}};
    Color c[4];
    switch (direction) {
    case GradientDirection::Down:
        // Corners 0 and 1 are the top edge, 2 and 3 the bottom one; the renderer blends between
        // them.
        c[0] = c[1] = a, c[2] = c[3] = b;
        break;
    case GradientDirection::Up:
        c[0] = c[1] = b, c[2] = c[3] = a;
        break;
    case GradientDirection::Right:
        // Corners 0 and 3 are the left edge, 1 and 2 the right one.
        c[0] = c[3] = a, c[1] = c[2] = b;
        break;
    case GradientDirection::Left:
        c[0] = c[3] = b, c[1] = c[2] = a;
        break;
    }
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = {fpoint(m.apply(corners[i])), sdlColor(c[i]), {0, 0}};
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const int idx[] = {0, 1, 2, 0, 2, 3};
    r.drawTriangles(v, idx, nullptr, blend);
}

// ------------------------------------------------------------------------------------------ image

namespace {
// A stretch of one axis: box coordinates [d0, d1] show texture pixels [s0, s1].
struct Span {
    double d0, d1, s0, s1;
};

// The spans that cover [0, size] on one axis, unclipped (the first and last may reach beyond).
void spansOf(double size, double copy, double origin, int texels, TextureWrap wrap, std::vector<Span>& out) {
    out.clear();
    if (wrap == TextureWrap::Repeat) {
        // Steps back or forward to the copy that holds coordinate 0. With origin 30 and copy 40,
        // floor(-0.75) is -1, so the copies start at -10, 30 and 70 for a size of 100.
        const double first = std::floor(-origin / copy);
        for (int k = 0; k < ImagePaint::kMaxCopies; ++k) {
            const double d0 = origin + (first + k) * copy;
            if (d0 >= size) break;
            out.push_back({d0, d0 + copy, 0, static_cast<double>(texels)});
        }
        return;
    }
    // Clamped: the gaps beside the copy show one edge texel, stretched. Size 100, copy 50, origin
    // 25 and 64 texels give [0, 25] from texel 0 to 1, [25, 75] from 0 to 64 and [75, 100] from 63
    // to 64.
    if (origin > 0) out.push_back({0, origin, 0, 1});
    out.push_back({origin, origin + copy, 0, static_cast<double>(texels)});
    if (origin + copy < size) out.push_back({origin + copy, size, texels - 1.0, static_cast<double>(texels)});
}

// Clips a span to [0, size], keeping the texture in step; false when nothing is left.
bool clip(Span& s, double size) {
    const double a = std::max(s.d0, 0.0), b = std::min(s.d1, size);
    // Leaving here also keeps the division below from meeting a span of zero length.
    if (b <= a) return false;
    // Texels per box unit. A span [-10, 30] showing [0, 80] has k = 2; clipped to a size of 100 it
    // becomes [0, 30] showing [20, 80].
    const double k = (s.s1 - s.s0) / (s.d1 - s.d0);
    s = {a, b, s.s0 + (a - s.d0) * k, s.s0 + (b - s.d0) * k};
    return true;
}

// Pixels far off the picture are all alike; the clamp keeps the conversion defined.
int px(double v) {
    return static_cast<int>(std::lround(std::clamp(v, -1e8, 1e8)));
}
}  // namespace

void ImagePaint::fill(Renderer& r, const Bounds& box, const Affine& m, float opacity, BlendMode blend) const {
    if (!texture_ || box.empty() || texture_->width() <= 0 || texture_->height() <= 0) return;
    const double w = box.width(), h = box.height();
    // The sign of a scale is dropped, so a negative one gives the same size and no mirroring. With
    // w = 100 and scaleX = 0.5 a copy is 50 wide and begins at 25; x = 1 moves it to 75.
    const double cw = std::abs(scaleX) * w, ch = std::abs(scaleY) * h;
    // Where the centred copy begins; nonsense numbers (infinite, not a number) draw nothing.
    const double ox = (w - cw) / 2 + x * cw, oy = (h - ch) / 2 + y * ch;
    // Written as !(cw > 0) so that not-a-number is caught along with zero; spansOf divides by the
    // copy size.
    if (!(cw > 0) || !(ch > 0) || !std::isfinite(cw) || !std::isfinite(ch) || !std::isfinite(ox) ||
        !std::isfinite(oy))
        return;
    std::vector<Span> xs, ys;
    spansOf(w, cw, ox, texture_->width(), wrapX, xs);
    spansOf(h, ch, oy, texture_->height(), wrapY, ys);
    // White leaves the picture's colours as they are; only the opacity takes effect.
    const Color tint{1, 1, 1, opacity};
    const Affine toBox = m * Affine::translate(box.xMin, box.yMin);

    // No rotation or skew and no mirroring: box edges stay parallel to the pixel grid and keep
    // their order.
    if (m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0) {
        // Whole copies blitted and clipped to the rectangle; edges rounded to pixels so copies abut.
        const Bounds pb = toBox.mapBounds(Bounds::of(0, 0, w, h));
        const SDL_Rect clipRect{px(pb.xMin), px(pb.yMin), px(pb.xMax) - px(pb.xMin),
                                px(pb.yMax) - px(pb.yMin)};
        std::vector<Renderer::Blit> blits;
        for (const Span& sy : ys) {
            // Both edges are rounded, never the size, so a shared edge lands on one pixel. Copies
            // 10.4 pixels wide from 0 have edges at 0, 10, 21 and 31, with widths 10, 11 and 10
            // and no gap.
            const int y0 = px(toBox.ty + sy.d0 * toBox.d), y1 = px(toBox.ty + sy.d1 * toBox.d);
            for (const Span& sx : xs) {
                const int x0 = px(toBox.tx + sx.d0 * toBox.a), x1 = px(toBox.tx + sx.d1 * toBox.a);
                // A copy much smaller than a pixel can round to nothing.
                if (x1 <= x0 || y1 <= y0) continue;
                const SDL_Rect src{px(sx.s0), px(sy.s0), px(sx.s1) - px(sx.s0), px(sy.s1) - px(sy.s0)};
                blits.push_back({src, SDL_FRect{static_cast<float>(x0), static_cast<float>(y0),
                                                static_cast<float>(x1 - x0), static_cast<float>(y1 - y0)}});
            }
        }
        // The spans may reach past the box, so the clip rectangle does the cutting here.
        r.blitClipped(*texture_, blits, clipRect, tint, blend, filter);
        return;
    }
    // Rotated, mirrored or skewed: each visible part of a copy is one textured quad.
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    const SDL_Color c = sdlColor(tint);
    const float tw = static_cast<float>(texture_->width()), th = static_cast<float>(texture_->height());
    // Spans are taken by value because clip changes them, and each row needs the horizontal ones
    // unclipped again.
    for (Span sy : ys) {
        if (!clip(sy, h)) continue;
        for (Span sx : xs) {
            if (!clip(sx, w)) continue;
            // Index of this quad's first vertex, taken before its four are added.
            const int base = static_cast<int>(v.size());
            // Texture coordinates run from 0 to 1 over the whole texture, hence the division by
            // its size.
            const float u0 = static_cast<float>(sx.s0) / tw, u1 = static_cast<float>(sx.s1) / tw;
            const float v0 = static_cast<float>(sy.s0) / th, v1 = static_cast<float>(sy.s1) / th;
            v.push_back({fpoint(toBox.apply({sx.d0, sy.d0})), c, {u0, v0}});
            v.push_back({fpoint(toBox.apply({sx.d1, sy.d0})), c, {u1, v0}});
            v.push_back({fpoint(toBox.apply({sx.d1, sy.d1})), c, {u1, v1}});
            v.push_back({fpoint(toBox.apply({sx.d0, sy.d1})), c, {u0, v1}});
            idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }
    r.drawTriangles(v, idx, texture_.get(), blend, filter);
}

namespace {
constexpr FieldProperty<ImagePaint> kPaintProperties[] = {{"x", &ImagePaint::x},
                                                          {"y", &ImagePaint::y},
                                                          {"scaleX", &ImagePaint::scaleX},
                                                          {"scaleY", &ImagePaint::scaleY}};
}  // namespace

bool ImagePaint::getProperty(std::string_view name, double& out) const {
    const auto field = fieldNamed(kPaintProperties, name);
    // The lookup gives a pointer to a member, null for an unknown name; `out` is then left alone.
    if (field) out = this->*field;
    return field != nullptr;
}

bool ImagePaint::setProperty(std::string_view name, double value) {
    const auto field = fieldNamed(kPaintProperties, name);
    if (field) this->*field = value;
    return field != nullptr;
}

// ----------------------------------------------------------------------------- rect properties

namespace {
// "fillScaleX" → "scaleX"; empty when the name is not a fill property.
std::string paintName(std::string_view name) {
    // The name must go on after "fill": "fill" alone gives an empty result, "fillX" gives "x".
    if (name.size() <= 4 || name.substr(0, 4) != "fill") return {};
    std::string rest(name.substr(4));
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    rest[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0])));
    return rest;
}
}  // namespace

bool Rect::getProperty(std::string_view name, double& out) const {
    // The object's own properties come first; the paint is asked only about names they don't know.
    if (DisplayObject::getProperty(name, out)) return true;
    const std::string p = paintName(name);
    return paint && !p.empty() && paint->getProperty(p, out);
}

bool Rect::setProperty(std::string_view name, double value) {
    if (DisplayObject::setProperty(name, value)) return true;
    const std::string p = paintName(name);
    // False without a paint, and for a gradient, which has no numeric properties.
    return paint && !p.empty() && paint->setProperty(p, value);
}

// --------------------------------------------------------------------------------------- factory

std::shared_ptr<ImagePaint> DisplayFactory::newImagePaint(const std::string& path) {
    auto texture = engine_.textures().load(engine_.resourcePath(path));
    if (!texture) {
        std::fprintf(stderr, "WARNING : display : image fill - cannot read image \"%s\"\n", path.c_str());
        return nullptr;
    }
    // The wrap modes and filter are the factory's settings at this moment, so they must be set
    // before the call.
    return std::make_shared<ImagePaint>(std::move(texture), textureWrapX, textureWrapY, textureFilter);
}

}  // namespace platform
