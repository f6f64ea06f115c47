#pragma once
// Paints: what fills a rectangle instead of its fill colour (Rect::paint; a rounded rect keeps its
// colour fill).
//
// - GradientPaint: two colours blended across the rectangle in a direction ("down": the first colour
//   at the top edge, the second at the bottom; "up", "right", "left" likewise).
// - ImagePaint: a picture. One copy covers scaleX × the rectangle's width by scaleY × its height;
//   copies are centred on the rectangle's centre and shifted by (x, y) copies (x = 1 moves the
//   picture one whole copy to the right). Along an axis that repeats, copies follow each other
//   without end; along one that clamps, the one copy's edge pixels stretch to the rectangle's edges.
//   Drawn as tiled blits clipped to the rectangle (textured quads when the rectangle is rotated).
//   Its numeric properties x, y, scaleX, scaleY are the rectangle's fillX, fillY, fillScaleX,
//   fillScaleY, so tweens can move the texture.

#include "platform/core/PropertyTarget.h"
#include "platform/display/Display.h"
#include "platform/display/Renderer.h"

#include <memory>
#include <string_view>

namespace platform {

enum class TextureWrap { ClampToEdge, Repeat };
enum class GradientDirection { Down, Up, Right, Left };

// "down", "up", "right", "left"; false for anything else.
bool gradientDirectionFrom(std::string_view text, GradientDirection& out);
// "repeat", "clampToEdge"; false for anything else.
bool textureWrapFrom(std::string_view text, TextureWrap& out);

class Paint : public PropertyTarget {
public:
    // Fills the box (box coordinates mapped to pixels by `toPixels`).
    virtual void fill(Renderer& renderer, const Bounds& box, const Affine& toPixels, float opacity,
                      BlendMode blend) const = 0;
    bool getProperty(std::string_view, double&) const override { return false; }
    bool setProperty(std::string_view, double) override { return false; }
};

class GradientPaint final : public Paint {
public:
    GradientPaint(Color from, Color to, GradientDirection direction = GradientDirection::Down)
        : from(from), to(to), direction(direction) {}
    Color from, to;
    GradientDirection direction;
    void fill(Renderer& renderer, const Bounds& box, const Affine& toPixels, float opacity,
              BlendMode blend) const override;
};

class ImagePaint final : public Paint {
public:
    ImagePaint(std::shared_ptr<Texture> texture, TextureWrap wrapX, TextureWrap wrapY,
               TextureFilter filter = TextureFilter::Nearest)
        : wrapX(wrapX), wrapY(wrapY), filter(filter), texture_(std::move(texture)) {}

    double x = 0, y = 0;            // offset in copies
    double scaleX = 1, scaleY = 1;  // one copy's size as a fraction of the rectangle's
    TextureWrap wrapX, wrapY;
    TextureFilter filter;

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    void fill(Renderer& renderer, const Bounds& box, const Affine& toPixels, float opacity,
              BlendMode blend) const override;
    bool getProperty(std::string_view name, double& out) const override;
    bool setProperty(std::string_view name, double value) override;

    // At most this many copies are drawn along an axis (a fill scale near 0 would need millions).
    static constexpr int kMaxCopies = 1024;

private:
    std::shared_ptr<Texture> texture_;
};

}  // namespace platform
