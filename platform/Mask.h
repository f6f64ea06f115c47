#pragma once
// Bitmap masks. A mask is a grey picture: white shows what it covers, black hides it, grey shows
// it partly; transparent pixels hide, and so does everything beyond the picture. One mask pixel is
// one content unit. On an object (DisplayObject::mask) the picture is centred on (maskX, maskY) of
// the object's local coordinates (its anchor point is the origin; a group's origin for a group),
// scaled by maskScaleX / maskScaleY and rotated by maskRotation degrees about that point; it moves,
// scales and turns with the object.
//
// Drawing: the object is drawn into a layer the size of its bounds (within the mask's), the layer's
// alpha is multiplied by the mask, and the layer is blended onto the picture with the object's blend
// mode. Touches are not clipped by the mask.

#include "platform/Display.h"

#include <SDL.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class Mask {
public:
    // Coverage = luminance × alpha of each pixel. Null surface: an empty mask that hides everything.
    explicit Mask(const SDL_Surface* surface);
    int width() const { return w_; }
    int height() const { return h_; }
    // Coverage 0..255 at (x, y) in mask pixels, blended between the four nearest pixel centres;
    // 0 beyond the picture.
    std::uint32_t at(double x, double y) const;

private:
    int w_ = 0, h_ = 0;
    std::vector<std::uint8_t> coverage_;
};

// Mask pixels to the object's local coordinates.
Affine maskTransform(const DisplayObject& object);

// Draws `object` through its mask; `local` maps the object's local coordinates to pixels of the
// present target. Called by groups for every masked child.
void drawMasked(Renderer& renderer, const DisplayObject& object, const Affine& local, float opacity);

}  // namespace platform
