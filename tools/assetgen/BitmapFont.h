#pragma once
// The bitmap font of the pixel font: a glyph sheet and its description, at single and double size.

#include "tools/assetgen/Canvas.h"

#include <string>
#include <vector>

namespace assetgen {

struct BitmapFontFile {
    std::string imagePath, descriptionPath;  // relative to the resource folder
    Canvas image;
    std::string description;
};

// assets/Fonts/ZavruPixel.fnt.json and .png, and the @2x pair with every pixel doubled.
std::vector<BitmapFontFile> bitmapFonts();

}  // namespace assetgen
