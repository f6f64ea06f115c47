#pragma once
// Pictures that are not sheets: the run's background layers, the menu tile, the launch images, and
// the contact sheet for reviewing the art.

#include "tools/assetgen/Sheet.h"

#include <string>
#include <vector>

namespace assetgen {

struct NamedImage {
    std::string path;  // relative to the resource folder
    Canvas image;
};

// city0.png ... snow1.png: 640 x 640, seamless from the right end to the left; the front layers
// are transparent above their scenery.
std::vector<NamedImage> backgroundLayers();
// bg_menus.png, a 64 x 64 tile that repeats in both directions.
NamedImage menuTile();
// The library's close button of its ad overlays, 44 x 44.
NamedImage closeButton();
// The life bar's default masks: white where the fill shows, rounded at the ends.
std::vector<NamedImage> barMasks();
// Default*.png in every size the loading screen asks for.
std::vector<NamedImage> launchImages();
// Every frame of every sheet, enlarged, on a checkerboard, with its name.
// zoom 0: small frames twice their size, big ones as they are.
Canvas contactSheet(const std::vector<Sheet>& sheets, int zoom = 0);

}  // namespace assetgen
