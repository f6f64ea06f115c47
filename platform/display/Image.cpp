/*
 * Draws a texture, or a chosen part of it, onto the image's box.
 */
#include "platform/display/Image.h"

namespace platform {

Image::Image(std::shared_ptr<Texture> texture, double w, double h, TextureFilter filter)
    : filter(filter), texture_(std::move(texture)), w_(w), h_(h) {}

void Image::draw(Renderer& r, const Affine& m, float opacity) const {
    if (!texture_) return;
    // Without a positive size `source` is ignored, and null selects the whole texture.
    drawPixels(r, source.w > 0 && source.h > 0 ? &source : nullptr, localBox(), m, opacity);
}

}  // namespace platform
