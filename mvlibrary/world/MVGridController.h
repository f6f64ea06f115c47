#pragma once
// The grid controller: a streaming stage that fills one layer group with a tiled grid of images.
// The layer's plane is cut into cells of `width` × `height`; cell (c, r) covers c × width ≤ x <
// (c + 1) × width and r × height ≤ y < (r + 1) × height of the layer, and shows the description at
// (image column, image row) of the image table `images` (a list of rows, each a list of cell
// descriptions {image, offsetX, offsetY, offsetXVariation, offsetYVariation}) or the one that
// `getImageForCoordinates`(controller, image column, image row) answers. Along an axis that loops
// the image index is the cell index modulo the table's size (also for negative cells); along one
// that does not, cells beyond the table are empty.
//
// Only the cells that meet the insert frame (exactly the screen widened by whole cells) exist as
// items; after every update the buffer holds the cells of the boundary (the block covering the frame
// and every live item) and of the one-cell ring around it, so cells are buffered before they come
// into view. An occupancy map keeps a cell from being made twice.

#include "mvlibrary/world/MVStage.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace mvlibrary {

// An empty cell's item: no picture and in no group, holding the cell's centre and size.
class GridPlaceholder final : public platform::DisplayObject {
public:
    GridPlaceholder(double w, double h) : w_(w), h_(h) {}
    std::string_view typeName() const override { return "GridPlaceholder"; }
    double width() const override { return w_; }
    double height() const override { return h_; }
    platform::Bounds localBox() const override { return platform::Bounds::of(0, 0, w_, h_); }

private:
    double w_, h_;
};

class MVGridController final : public MVStage {
public:
    // The options are completed in the caller's record (each missing exit offset takes the insert
    // offset of its side). Stops without an image table and without `getGridDimensions`.
    static std::shared_ptr<MVGridController> newGridController(platform::Engine& engine,
                                                               const mv::TablePtr& options);
    MVGridController(platform::Engine& engine, std::shared_ptr<platform::Group> group);
    std::string_view typeName() const override { return "MVGridController"; }

    mv::TablePtr images;  // null: the callbacks choose
    bool loopsX = true, loopsY = true;
    double width = 320, height = 480;
    mv::Value getImageForCoordinates, getZIndexForItem;
    int rows = 0, columns = 0;
    double maxWidth = 0, maxHeight = 0;
    // The boundary; none until the first item or update.
    std::optional<int> minCol, maxCol, minRow, maxRow;
    // Kept for the parallax group that owns the layer.
    mv::Value velocityFactor;

    std::pair<bool, bool> getLoops() const { return {loopsX, loopsY}; }
    std::pair<int, int> indexForPosition(double x, double y) const;
    platform::Point positionForIndex(int column, int row) const;
    std::pair<std::optional<int>, std::optional<int>> imageIndexForIndex(int column, int row) const;
    // Refills the buffer with the cells of the screen-sized window whose top-left corner is (x, y).
    void loadCoordinate(double x, double y);
    void addBufferParamsForColumnRow(int column, int row);
    void addIndexToBoundary(int column, int row);
    void updateBoundary();
    void updateBoundaryBuffer();
    void setOccupiedForColumnRow(bool occupied, int column, int row);
    bool getOccupiedForColumnRow(int column, int row) const;

    // The stage's update, then the boundary and the ring around it.
    void update(std::optional<double> tick = std::nullopt) override;
    StageItem addItem(const mv::TablePtr& record) override;
    void removeItem(const StageItem& item) override;
    // A placeholder is measured by its cell's rectangle through the layer group.
    math::Rect getItemRect(const StageItem& item) const override;

private:
    mv::TablePtr description(int imageColumn, int imageRow);
    bool columnInGrid(int column) const { return column >= 0 && column < columns; }
    bool rowInGrid(int row) const { return row >= 0 && row < rows; }

    std::map<int, std::map<int, bool>> state_;  // row, then column: occupied
};

}  // namespace mvlibrary
