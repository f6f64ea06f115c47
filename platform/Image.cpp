/*
 * Draws a texture, or the part of it that a source rectangle with area selects, tinted by the fill
 * colour with its alpha scaled by opacity.
 */
#include "platform/Image.h"

namespace platform {

Image::Image(std::shared_ptr<Texture> texture, double w, double h, TextureFilter filter)
    : filter(filter), texture_(std::move(texture)), w_(w), h_(h) {}

void Image::draw(Renderer& r, const Affine& m, float opacity) const {
    if (!texture_) return;
    Color tint = fillColor;
    tint.a *= opacity;
    const SDL_Rect* src = source.w > 0 && source.h > 0 ? &source : nullptr;
    r.drawTexture(*texture_, src, localBox(), m, tint, blendMode, filter);
}

}  // namespace platform
