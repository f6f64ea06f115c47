#pragma once
// Images: a texture (shared through the engine's texture cache, one per file) drawn onto the
// image's box. A source rectangle picks a part of the texture (for frames of a packed sheet).

#include "platform/display/Display.h"
#include "platform/display/Renderer.h"

#include <memory>

namespace platform {

// A filter on an image's pixels.
enum class ImageEffect { None, Grayscale };

class Image : public DisplayObject {
public:
    // Shown at w × h content units; the whole texture unless `source` is set later.
    Image(std::shared_ptr<Texture> texture, double w, double h, TextureFilter filter);
    std::string_view typeName() const override { return "Image"; }

    double width() const override { return w_; }
    double height() const override { return h_; }
    void setWidth(double w) override { w_ = w; }
    void setHeight(double h) override { h_ = h; }
    Bounds localBox() const override { return Bounds::of(0, 0, w_, h_); }
    void draw(Renderer& renderer, const Affine& toPixels, float opacity) const override;
    bool fingerprint(Fingerprint& f) const override;
    bool coversOpaquely(const Affine& toPixels, const Bounds& area) const override;

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    TextureFilter filter;
    // Texture pixels to show; w or h 0: the whole texture.
    SDL_Rect source{0, 0, 0, 0};
    // Grayscale draws a grey copy of the shown pixels, made on first draw (platform/Effects.cpp).
    ImageEffect effect = ImageEffect::None;

protected:
    // Draws `source` of the texture (null: all) onto `dest`, tinted, through the effect.
    void drawPixels(Renderer& renderer, const SDL_Rect* source, const Bounds& dest, const Affine& toPixels,
                    float opacity) const;

    std::shared_ptr<Texture> texture_;
    double w_, h_;

private:
    mutable std::unique_ptr<Texture> filtered_;  // the effect's copy of filteredSource_
    mutable SDL_Rect filteredSource_{0, 0, 0, 0};
};

}  // namespace platform
