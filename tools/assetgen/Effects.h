#pragma once
// The effects' assets: the particle textures and the fire emitter definition of the gallery.

#include "tools/assetgen/Images.h"

#include <string>
#include <vector>

namespace assetgen {

// assets/Particles/fire.png and smoke.png: 32 x 32 soft round blobs, white so the emitter tints them.
std::vector<NamedImage> particleImages();
// assets/Particles/fire.json: an endless emitter that rises and fades, drawn additively.
std::string fireDefinition();

}  // namespace assetgen
