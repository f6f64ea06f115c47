#pragma once
// Sprite sheets as the generator sees them: named frames in a fixed order, each with its packed
// size, its untrimmed rectangle when trimmed, a picture and, once packed, its place in the sheet.

#include "tools/assetgen/Canvas.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace assetgen {

using Draw = std::function<void(Canvas&)>;

struct Frame {
    std::string name;
    int width = 0, height = 0;  // the packed picture
    bool trimmed = false;
    int sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    Draw draw;           // paints the picture on a canvas of width x height
    bool soft = false;   // glows: kept translucent and not outlined
    int x = -1, y = -1;  // place in the sheet; set beforehand for frames whose place is fixed
};

struct Sheet {
    std::string folder;  // under the root folder, also the module folder under the module prefix
    std::string name;  // the image is <name>-sheet.png, the description module <prefix>.<folder>.<name>-sheet
    int width = 0;
    int height = 0;  // 0: as tall as the packing needs
    std::vector<Frame> frames;
    std::string root = "assets";  // the game's sheets; the library's lie under mvlibrary/MVAssets
    std::string prefix = "assets";

    std::string stem() const { return root + "/" + folder + "/" + name + "-sheet"; }
    std::string imagePath() const { return stem() + ".png"; }
    std::string module() const { return prefix + "." + folder + "." + name + "-sheet"; }
};

// An untrimmed frame.
Frame frame(std::string name, int w, int h, Draw draw);
// A trimmed frame: packed w x h, untrimmed sw x sh with the packed picture at (sx, sy) inside it.
Frame trimmed(std::string name, int w, int h, int sx, int sy, int sw, int sh, Draw draw);
Frame soft(Frame f);

// Places every frame without a fixed place inside the sheet (2 units apart where there is room),
// and sets the sheet's height when it is 0. Throws std::runtime_error when the frames do not fit.
void pack(Sheet& sheet);

// Paints every frame and composes the sheet image.
Canvas render(const Sheet& sheet);
// One frame's finished picture (outlined unless soft).
Canvas renderFrame(const Frame& f);

}  // namespace assetgen
