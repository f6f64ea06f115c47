#pragma once
// The sprite-sheet descriptions, the run's model table and its collision shapes as modules.
//
// The asset generator writes the data (SheetData.cpp) next to the images it draws; SheetInfo.cpp
// registers one module per sheet, "assets.<Folder>.<Name>-sheet", answering the SheetInfo record:
//   sheet       {frames = {{x, y, width, height[, sourceX, sourceY, sourceWidth, sourceHeight]} ...},
//                sheetContentWidth, sheetContentHeight}
//   frameIndex  {name = 1-based frame number}
//   getSheet()            the sheet record (the same one on every call)
//   getFrameIndex(name)   the frame number, or nil for a name the sheet does not hold
// The two functions accept a leading self argument, so both record.f(x) and record:f(x) forms work.
// Also registered: "assets.ScreenGame.ScreenGame-models" (vehicleImages, sideVehicleImages,
// bulletImages, itemIcons, and the numbers that follow the pictures, in art units before the game's
// scale: vehicleWeaponOffsets, vehicleCenterOffsets, sideVehicleWeaponOffsets {x, y} per model,
// bulletHitboxRadii per bullet) and "assets.ScreenGame.Game-shapes" (physicsData(scale)).

#include "platform/core/Value.h"

#include <cstddef>
#include <span>
#include <string>

namespace game::assets {

struct FrameData {
    const char* name;
    int x, y, width, height;
    int sourceX, sourceY, sourceWidth, sourceHeight;  // sourceWidth 0: not trimmed
    bool trimmed() const { return sourceWidth > 0; }
};

struct SheetData {
    const char* module;
    const char* image;  // relative to the resource folder
    int width, height;
    const FrameData* frames;
    std::size_t frameCount;
    std::span<const FrameData> frameList() const { return {frames, frameCount}; }
};

struct NamedList {
    const char* key;
    const char* const* items;
    std::size_t count;
};
struct NamedText {
    const char* key;
    const char* text;
};
struct NamedPoint {
    const char* key;
    double x, y;
};
struct NamedNumber {
    const char* key;
    double value;
};
struct FixtureData {
    const char* model;
    int categoryBits, maskBits;
    const double* shape;  // x1, y1, x2, y2 ...
    std::size_t count;
};

struct ModelData {
    std::span<const NamedList> vehicleImages, sideVehicleImages;
    std::span<const NamedText> bulletImages, itemIcons;
    // In art units, before the game's scale.
    std::span<const NamedPoint> vehicleWeaponOffsets, vehicleCenterOffsets, sideVehicleWeaponOffsets;
    std::span<const NamedNumber> bulletHitboxRadii;
    std::span<const FixtureData> fixtures;
};

// The generated tables.
std::span<const SheetData> sheetData();
ModelData modelData();

// The records the modules answer.
mv::TablePtr makeSheetInfo(const SheetData& sheet);
mv::TablePtr makeModelTable(const ModelData& data);
// physicsData(scale) of the collision shapes: {data = {model = {fixture ...}}, get(name), getFixtureId(name,
// index)}.
mv::TablePtr makePhysicsData(const ModelData& data, double scale);

}  // namespace game::assets
