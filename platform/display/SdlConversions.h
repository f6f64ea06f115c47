#pragma once
// The display tree's colours, blend modes and points as SDL takes them, for the files that draw.

#include "platform/core/Geometry.h"
#include "platform/display/Display.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>

namespace platform {

// A 0..1 channel as a byte; values out of range are clamped.
inline Uint8 byte(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}
inline SDL_Color sdlColor(Color c) {
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}
inline SDL_BlendMode sdlBlend(BlendMode b) {
    return b == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}
// Normal drawing of something fully opaque replaces what is below, so it is copied without blending:
// the same pixels, and several times faster in the software renderer.
inline SDL_BlendMode sdlBlend(BlendMode b, bool opaque) {
    return b == BlendMode::Normal && opaque ? SDL_BLENDMODE_NONE : sdlBlend(b);
}
inline SDL_FPoint fpoint(Point p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

}  // namespace platform
