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
// mode; the masked picture is kept and copied again while the object, its mask and its place stay the
// same (a Fingerprint of the object). Touches reach the object only where the mask shows it.

#include "platform/core/Geometry.h"
#include "platform/display/Display.h"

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
    // Multiplies the alpha of `n` ARGB8888 pixels by the coverage where their centres fall: the first at
    // `start` in mask pixels, each next one `step` further. Coverage is blended between the four nearest
    // mask pixel centres (fixed point, for speed) and is 0 beyond the picture.
    void multiplyRow(std::uint32_t* pixels, int n, Point start, Point step) const;
    // The coverage 0..255 at a point in mask pixels, as multiplyRow applies it.
    std::uint32_t coverage(Point p) const {
        std::uint32_t px = 0xff000000u;
        multiplyRow(&px, 1, p, {});
        return px >> 24;
    }

private:
    int w_ = 0, h_ = 0;
    std::vector<std::uint8_t> coverage_;  // with a border of one transparent pixel all round
};

// Mask pixels to the object's local coordinates.
Affine maskTransform(const DisplayObject& object);

// Whether a content point falls where the object's mask shows anything; `local` maps the object's
// local coordinates to content. Touches pass a masked object (and its children) only there.
bool maskShows(const DisplayObject& object, const Affine& local, Point content);

// Draws `object` through its mask; `local` maps the object's local coordinates to pixels of the
// present target. Called by groups for every masked child.
void drawMasked(Renderer& renderer, const DisplayObject& object, const Affine& local, float opacity);

}  // namespace platform
