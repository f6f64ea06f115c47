/*
 * Lays cells of equal size over an endless plane and fills those near the screen with images,
 * either from a table or from a function. `newGridController` reads the options, sets the stage's
 * frames and queues the first cells. After that each `update` lets the stage do its work, measures
 * the range of cells in use and queues the free cells in and around it. `addItem` turns a queued
 * record into a display object and marks its cell as occupied, and `removeItem` frees the cell
 * again. Grid indexes start at 0 and may be negative or run past the grid; image indexes are the
 * same ones wrapped or limited to the grid.
 */
#include "mvlibrary/world/MVGridController.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/Renderer.h"
#include "platform/time/Clock.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mvlibrary {

namespace {

// Rounds down rather than toward zero, so positions left of the origin get their own cell: with
// size 320, -10 gives -1, where a plain cast would give 0.
int floorIndex(double v, double size) {
    return static_cast<int>(std::floor(v / size));
}

// The remainder between 0 and n − 1, also for negative indexes.
int wrap(int i, int n) {
    // In C++ the remainder takes the sign of `i`, hence the correction: for i = -1 and n = 4, m is
    // -1 and the result 3. `n` must not be 0, which `imageIndexForIndex` rules out.
    const int m = i % n;
    return m < 0 ? m + n : m;
}

mv::TablePtr gridDefaults() {
    return mv::record({{"width", 320},
                       {"height", 480},
                       {"offsetLeft", 0},
                       {"offsetRight", 0},
                       {"offsetTop", 0},
                       {"offsetBottom", 0},
                       {"xInitial", 0},
                       {"yInitial", 0},
                       {"loops", true}});
}

}  // namespace

MVGridController::MVGridController(platform::Engine& engine, std::shared_ptr<platform::Group> group_)
    : MVStage(engine, std::move(group_)) {}

std::shared_ptr<MVGridController> MVGridController::newGridController(platform::Engine& engine,
                                                                      const mv::TablePtr& options) {
    mv::check(options != nullptr,
              "ERROR : MVGridController : newGridController - an options table is expected");
    // The defaults go into the caller's own table. This must come before the loop below, which
    // copies the offsets and would otherwise find nil.
    table::insertDefaultKeys(options, gridDefaults());
    for (const char* side : {"Left", "Right", "Top", "Bottom"}) {
        const std::string exitKey = std::string("exitOffset") + side;
        // An exit offset that was not given equals the insert offset on that side, so `offsetLeft`
        // 1 also means `exitOffsetLeft` 1.
        if (options->get(exitKey).isNil()) options->set(exitKey, options->get(std::string("offset") + side));
    }
    const mv::TablePtr images = options->table("images");
    const mv::Value dimensions = options->get("getGridDimensions");
    // The size of the grid has to come from somewhere: the image table is measured, or the
    // function is asked.
    mv::check(
        images != nullptr || dimensions.isFunction(),
        "ERROR : MVGridController : newGridController - a grid needs an image table or getGridDimensions");

    auto grid = std::make_shared<MVGridController>(engine, options->get("group").as<platform::Group>());
    grid->images = images;
    const mv::Value loops = options->get("loops");
    // A table sets each axis by itself, and an axis left out does not loop: {x = true} repeats
    // sideways only. Any other value applies to both.
    if (loops.isTable()) {
        grid->loopsX = loops.table()->get("x").truthy();
        grid->loopsY = loops.table()->get("y").truthy();
    } else {
        grid->loopsX = grid->loopsY = loops.truthy();
    }
    grid->width = options->number("width", 320);
    grid->height = options->number("height", 480);
    // Positions are divided by these sizes to find a cell, so zero cannot be allowed.
    mv::check(grid->width > 0 && grid->height > 0,
              "ERROR : MVGridController : newGridController - cells need a positive width and height");
    grid->getImageForCoordinates = options->get("getImageForCoordinates");
    grid->getZIndexForItem = options->get("getZIndexForItem");
    if (images) {
        grid->rows = static_cast<int>(images->length());
        // The first row alone decides the number of columns; cells of a longer row beyond that
        // number are not reached.
        const mv::TablePtr first = images->table(1);
        grid->columns = first ? static_cast<int>(first->length()) : 0;
    } else {
        // Called once, before the controller exists: (columns, rows), or a list of the two.
        const mv::Results answer = dimensions.callAll({});
        mv::Value c = answer.empty() ? mv::Value() : answer[0];
        mv::Value r = answer.size() > 1 ? answer[1] : mv::Value();
        if (c.isTable()) {
            r = c.table()->get(2);
            c = c.table()->get(1);
        }
        // Missing or negative numbers become 0. A grid with no columns or no rows is accepted and
        // simply stays empty.
        grid->columns = static_cast<int>(std::max(0.0, c.numberOr(0)));
        grid->rows = static_cast<int>(std::max(0.0, r.numberOr(0)));
    }
    grid->maxWidth = grid->columns * grid->width;
    grid->maxHeight = grid->rows * grid->height;

    // The frames are exactly the screen widened by whole cells: no margin of the stage's own.
    const auto& g = engine.globals();
    const platform::ScreenMetrics s = engine.screen();
    // Screen edges set as globals take precedence over the engine's own metrics.
    const double left = g.number("screenLeft", s.originX), top = g.number("screenTop", s.originY);
    const double right = g.number("screenRight", s.originX + s.screenWidth());
    const double bottom = g.number("screenBottom", s.originY + s.screenHeight());
    const double w = grid->width, h = grid->height;
    const mv::Table& o = *options;
    // The edges are written into a copy, which leaves the stage's default configuration as it was
    // for other stages.
    auto configuration = table::copy(MVStage::defaultConfiguration(engine));
    // Offsets count cells, not units: with `left` 0, `offsetLeft` 1 and a width of 320, the edge
    // lies at -320. Left and top are subtracted, right and bottom added, so positive offsets widen
    // the frame on every side.
    configuration->set("stageOffsetLeft", left - o.number("offsetLeft") * w);
    configuration->set("stageOffsetRight", right + o.number("offsetRight") * w);
    configuration->set("stageOffsetTop", top - o.number("offsetTop") * h);
    configuration->set("stageOffsetBottom", bottom + o.number("offsetBottom") * h);
    configuration->set("stageExitOffsetLeft", left - o.number("exitOffsetLeft") * w);
    configuration->set("stageExitOffsetRight", right + o.number("exitOffsetRight") * w);
    configuration->set("stageExitOffsetTop", top - o.number("exitOffsetTop") * h);
    configuration->set("stageExitOffsetBottom", bottom + o.number("exitOffsetBottom") * h);
    grid->setConfiguration(configuration);

    // The frames must be in place by now, since `update` reads the insert frame. Loading comes
    // first so that the stage's first update finds the starting cells in the buffer.
    grid->loadCoordinate(o.number("xInitial"), o.number("yInitial"));
    grid->update();
    return grid;
}

// -------------------------------------------------------------------------------------- indexes

std::pair<int, int> MVGridController::indexForPosition(double x, double y) const {
    return {floorIndex(x, width), floorIndex(y, height)};
}

platform::Point MVGridController::positionForIndex(int column, int row) const {
    // Gives the centre of the cell, not its corner: with a width of 320, column 2 lies at 800 and
    // column -1 at -160. `indexForPosition` turns that point back into the same cell.
    return {column * width + width / 2, row * height + height / 2};
}

std::pair<std::optional<int>, std::optional<int>> MVGridController::imageIndexForIndex(int column,
                                                                                       int row) const {
    // An empty grid has no image for any cell, and leaving here also keeps `wrap` from dividing by
    // zero.
    if (columns <= 0 || rows <= 0) return {std::nullopt, std::nullopt};
    std::optional<int> c, r;
    // Each axis is settled separately. With four columns, column 5 shows image column 1 when
    // `loopsX` is set and has none otherwise. A cell needs both values to be filled.
    if (loopsX)
        c = wrap(column, columns);
    else if (columnInGrid(column))
        c = column;
    if (loopsY)
        r = wrap(row, rows);
    else if (rowInGrid(row))
        r = row;
    return {c, r};
}

void MVGridController::setOccupiedForColumnRow(bool occupied, int column, int row) {
    if (occupied) {
        // The outer key is the row and the inner one the column, the reverse of the parameter
        // order.
        state_[row][column] = true;
        return;
    }
    const auto it = state_.find(row);
    if (it == state_.end()) return;
    it->second.erase(column);
    // Rows left empty are removed, so the map holds only occupied cells however far the grid has
    // scrolled.
    if (it->second.empty()) state_.erase(it);
}

bool MVGridController::getOccupiedForColumnRow(int column, int row) const {
    const auto it = state_.find(row);
    // Looked up with `find`, because a query must not create an entry for a cell that was never
    // filled.
    if (it == state_.end()) return false;
    const auto cell = it->second.find(column);
    return cell != it->second.end() && cell->second;
}

// ---------------------------------------------------------------------------------------- buffer

void MVGridController::addBufferParamsForColumnRow(int column, int row) {
    // The scans cover cells that already hold an item; this test keeps such a cell from being
    // queued and filled a second time.
    if (getOccupiedForColumnRow(column, row)) return;
    const auto [imageColumn, imageRow] = imageIndexForIndex(column, row);
    if (!imageColumn || !imageRow) return;
    const platform::Point centre = positionForIndex(column, row);
    // `column` and `row` tell where the cell lies, `imageColumn` and `imageRow` what it shows.
    // They differ once a looping grid runs past its size. The trigger area is given by its centre
    // and covers the whole cell.
    addParamsToBuffer(mv::record({{"x", centre.x},
                                  {"y", centre.y},
                                  {"column", column},
                                  {"row", row},
                                  {"imageColumn", *imageColumn},
                                  {"imageRow", *imageRow},
                                  {"triggerX", centre.x},
                                  {"triggerY", centre.y},
                                  {"triggerWidth", width},
                                  {"triggerHeight", height}}));
}

void MVGridController::loadCoordinate(double x, double y) {
    // Records queued for an earlier place are dropped before the cells for the new one go in.
    clearBuffer();
    const auto [c0, r0] = indexForPosition(x, y);
    const auto& g = engine().globals();
    const platform::ScreenMetrics s = engine().screen();
    const double screenWidth = g.number("screenWidth", s.screenWidth());
    const double screenHeight = g.number("screenHeight", s.screenHeight());
    // `x - c0 * width` is how far the view starts inside its first cell. With screen and cell both
    // 320 wide, x = 0 gives 1 + 0 = 1 column, while x = 10 gives 1 + ceil(10 / 320) = 2, as a
    // strip of the next cell shows.
    const int numColumns = 1 + static_cast<int>(std::ceil((screenWidth - width + (x - c0 * width)) / width));
    const int numRows = 1 + static_cast<int>(std::ceil((screenHeight - height + (y - r0 * height)) / height));
    for (int c = c0; c < c0 + numColumns; ++c)
        for (int r = r0; r < r0 + numRows; ++r)
            addBufferParamsForColumnRow(c, r);
}

void MVGridController::addIndexToBoundary(int column, int row) {
    // While a limit is unset, the first index becomes both minimum and maximum.
    minCol = minCol ? std::min(*minCol, column) : column;
    maxCol = maxCol ? std::max(*maxCol, column) : column;
    minRow = minRow ? std::min(*minRow, row) : row;
    maxRow = maxRow ? std::max(*maxRow, row) : row;
}

void MVGridController::updateBoundary() {
    const math::Rect f = getInsertFrame();
    // The edges are sorted first, so the range comes out right whichever edge holds the smaller
    // value.
    const auto [c0, r0] = indexForPosition(std::min(f.left, f.right), std::min(f.top, f.bottom));
    const auto [c1, r1] = indexForPosition(std::max(f.left, f.right), std::max(f.top, f.bottom));
    // The limits start again from the frame instead of growing from the last ones, so the range
    // can shrink once items are gone.
    minCol = c0;
    minRow = r0;
    maxCol = c1;
    maxRow = r1;
    // Items still present outside the insert frame widen the range, so the border cells are laid
    // around them too.
    for (const StageItem& item : items) {
        const auto [c, r] = indexForPosition(item->x, item->y);
        addIndexToBoundary(c, r);
    }
}

void MVGridController::updateBoundaryBuffer() {
    if (!minCol || !maxCol || !minRow || !maxRow) return;
    // The buffer is rebuilt from nothing each time, so no record is queued twice and those for
    // cells now far away disappear.
    clearBuffer();
    const int c0 = *minCol, c1 = *maxCol, r0 = *minRow, r1 = *maxRow;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            addBufferParamsForColumnRow(c, r);
    const auto columnUsable = [&](int c) { return loopsX || columnInGrid(c); };
    const auto rowUsable = [&](int r) { return loopsY || rowInGrid(r); };
    // Besides the range itself, one ring of cells around it is queued, ready before it scrolls
    // into view. A range of 2 by 2 cells gets eight cells along its sides and four corners, 16 in
    // all. A side is left out when its axis does not loop and the grid ends there.
    if (columnUsable(c0 - 1))
        for (int r = r0; r <= r1; ++r)
            addBufferParamsForColumnRow(c0 - 1, r);
    if (columnUsable(c1 + 1))
        for (int r = r0; r <= r1; ++r)
            addBufferParamsForColumnRow(c1 + 1, r);
    if (rowUsable(r1 + 1))
        for (int c = c0; c <= c1; ++c)
            addBufferParamsForColumnRow(c, r1 + 1);
    if (rowUsable(r0 - 1))
        for (int c = c0; c <= c1; ++c)
            addBufferParamsForColumnRow(c, r0 - 1);
    const auto corner = [&](int c, int r) {
        // A corner lies outside the range on both axes. It is queued when both axes loop or when
        // the cell is within the grid itself; a grid looping on one axis gets no corners beyond
        // its edge.
        if ((loopsX && loopsY) || (columnInGrid(c) && rowInGrid(r))) addBufferParamsForColumnRow(c, r);
    };
    corner(c0 - 1, r1 + 1);
    corner(c0 - 1, r0 - 1);
    corner(c1 + 1, r1 + 1);
    corner(c1 + 1, r0 - 1);
}

void MVGridController::update(std::optional<double> tick_) {
    // The stage's own update must run first: it works with the buffer as it stands and may change
    // the items, and both steps below depend on the result.
    MVStage::update(tick_);
    updateBoundary();
    updateBoundaryBuffer();
}

// ----------------------------------------------------------------------------------------- items

mv::TablePtr MVGridController::description(int imageColumn, int imageRow) {
    if (images) {
        // A row shorter than the first leaves its last cells without a description: they stay empty.
        const mv::TablePtr row = images->table(imageRow + 1);
        // Tables count from 1 and image indexes from 0, so image (0, 0) is the first entry of the
        // first row.
        return row ? row->table(imageColumn + 1) : nullptr;
    }
    // Without a function there is nothing to describe the cell, and `addItem` then puts a
    // placeholder there.
    if (!getImageForCoordinates.isFunction()) return nullptr;
    return getImageForCoordinates(mv::Value(shared_from_this()), imageColumn, imageRow).tableOr(nullptr);
}

StageItem MVGridController::addItem(const mv::TablePtr& record) {
    const int column = static_cast<int>(record->number("column"));
    const int row = static_cast<int>(record->number("row"));
    addIndexToBoundary(column, row);
    // The cell is marked before its content is known, so one that turns out empty also counts as
    // filled and is not queued again at every update.
    setOccupiedForColumnRow(true, column, row);
    const mv::TablePtr cell = description(static_cast<int>(record->number("imageColumn")),
                                          static_cast<int>(record->number("imageRow")));
    const platform::Point centre = positionForIndex(column, row);
    double dx = 0, dy = 0;
    std::shared_ptr<platform::DisplayObject> image;
    if (cell) {
        // Variations are drawn only where a cell asks for one, so plain grids leave the seeded
        // sequence of the run alone.
        auto variation = [&](const char* key) {
            const double v = cell->number(key, 0);
            return v == 0 ? 0.0 : engine().random().next() * v;
        };
        dx = cell->number("offsetX", 0) + variation("offsetXVariation");
        dy = cell->number("offsetY", 0) + variation("offsetYVariation");
        const mv::Value ref = cell->get("image");
        if (!ref.isNil()) image = MVStyle::of(engine())->newImage(ref);
    }
    if (!image) {
        // The placeholder stands for an empty cell so that the caller always gets an item. It sits
        // exactly at the centre and is not put into the group, so nothing is drawn.
        auto placeholder = std::make_shared<GridPlaceholder>(width, height);
        placeholder->x = centre.x;
        placeholder->y = centre.y;
        return placeholder;
    }
    image->x = centre.x + dx;
    image->y = centre.y + dy;
    if (group) {
        mv::Value at;
        if (getZIndexForItem.isFunction())
            at = getZIndexForItem(mv::Value(shared_from_this()), mv::Value(image), column, row);
        // The function counts positions from 1 and the group from 0, so an answer of 1 inserts at
        // 0. No answer, or one below 1, falls back to the plain insert.
        if (at.isNumber() && at.number() >= 1)
            group->insert(static_cast<std::size_t>(at.number()) - 1, image);
        else
            group->insert(image);
    }
    return image;
}

void MVGridController::removeItem(const StageItem& item) {
    if (!item) return;
    // Placeholders have no parent and skip this step, but their cell is freed below like any
    // other.
    if (item->parent() && !item->removed()) item->removeSelf();
    const auto [c, r] = indexForPosition(item->x, item->y);
    setOccupiedForColumnRow(false, c, r);
}

math::Rect MVGridController::getItemRect(const StageItem& item) const {
    // A placeholder stands for its whole cell, so its rectangle comes from the cell size. At (160,
    // 240) with cells of 320 by 480 it spans 0 to 320 and 0 to 480 before conversion.
    if (!dynamic_cast<const GridPlaceholder*>(item.get())) return MVStage::getItemRect(item);
    const platform::Point a = toContent(item->x - width / 2, item->y - height / 2);
    const platform::Point b = toContent(item->x + width / 2, item->y + height / 2);
    // Conversion to content coordinates may swap the two corners, so they are sorted again before
    // the rectangle is made.
    return stageRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVGridController", [](platform::Engine& engine) {
    // The grid builds on the stage, so that module is loaded before this one offers its
    // constructor.
    requireLibrary(engine, "MVStage");
    platform::Engine* e = &engine;
    auto make = mv::Value([e](mv::Args a) -> mv::Value {
        // An argument that is not a table arrives as null and stops at the first check in
        // `newGridController`.
        return mv::Value(MVGridController::newGridController(*e, mv::arg(a, 0).tableOr(nullptr)));
    });
    return mv::Value(mv::record({{"newGridController", make}}));
});
}  // namespace

}  // namespace mvlibrary
