/*
 * Builds grids over a 3 × 2 table of coloured rects, moves the layer group as a scroll would, and
 * checks which cells become items. A cell first enters the grid's buffer as a record of column and
 * row; update() then turns buffered cells that meet the screen into items and drops those that
 * have left. cells() reads the items and buffered() reads the waiting records, so tests can tell
 * the two stages apart. The group is shared by the grids of one test, which is why a test often
 * finishes one grid before building the next.
 */
#include "mvlibrary/world/MVGridController.h"

#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <utility>

using mvlibrary::GridPlaceholder;
using mvlibrary::MVGridController;

namespace {

// Cells of 100 × 100 on the 480 × 320 screen; each description draws a 100 × 100 rect whose red
// component tells the description apart (image column + 10 × image row, over 100).
class Grid : public ::testing::Test {
protected:
    Grid() { engine.globals().set("configMVStyle", mv::table()); }

    // The image callback holds its own copy of the tag and makes a new rect on each call, so
    // repeated cells do not share one object. Column 2 of row 1 gets (2 + 10) / 100 = 0.12.
    static mv::TablePtr cell(int imageColumn, int imageRow) {
        const double tag = (imageColumn + 10 * imageRow) / 100.0;
        return mv::record({{"image", mv::Value([tag](mv::Args) -> mv::Value {
                                auto r = std::make_shared<platform::Rect>(100, 100);
                                r->setFillColor(tag, 0, 0);
                                return mv::Value(r);
                            })}});
    }
    static mv::TablePtr table(int columns, int rows) {
        auto t = mv::table();
        for (int r = 0; r < rows; ++r) {
            auto row = mv::table();
            for (int c = 0; c < columns; ++c)
                row->append(cell(c, r));
            t->append(row);
        }
        return t;
    }
    // Entries in extra replace the defaults. The record is kept in options so that a test can see
    // what the grid writes into it.
    std::shared_ptr<MVGridController> make(mv::TablePtr extra = mv::table()) {
        options = mv::record(
            {{"group", mv::Value(group)}, {"images", table(3, 2)}, {"width", 100}, {"height", 100}});
        extra->forEach([&](const mv::Value& k, const mv::Value& v) { options->set(k, v); });
        return MVGridController::newGridController(engine, options);
    }
    // The cells live items stand in.
    std::set<std::pair<int, int>> cells(const MVGridController& grid) const {
        std::set<std::pair<int, int>> out;
        for (const auto& item : grid.items)
            out.insert(grid.indexForPosition(item->x, item->y));
        return out;
    }
    std::set<std::pair<int, int>> buffered(const MVGridController& grid) const {
        std::set<std::pair<int, int>> out;
        for (const auto& r : grid.itemParamsBuffer)
            out.insert({static_cast<int>(r->number("column")), static_cast<int>(r->number("row"))});
        return out;
    }

    platform::Engine engine;
    // Built from the engine, which therefore has to stay declared before it.
    std::shared_ptr<platform::Group> group = engine.display().newGroup();
    mv::TablePtr options;
};

using Index = std::pair<std::optional<int>, std::optional<int>>;

TEST_F(Grid, ImageIndexesLoopWithATrueModuloAndStopAtTheTableOtherwise) {
    struct Case {
        const char* loops;
        int column, row;
        Index expected;
    };
    // The table is 3 wide and 2 high. Along a looping axis the remainder is brought into range:
    // column -1 becomes 2, row 5 becomes 1 and row -3 becomes 1, where the plain % of C++ would
    // give -1 for the last. Along an axis that does not loop, an index outside the table gives no
    // value, and the other axis is still answered: column 7 with row -1 gives column 1 and no row.
    const Case cases[] = {
        {"both", -1, 0, {2, 0}},
        {"both", 3, 5, {0, 1}},
        {"both", 4, -3, {1, 1}},
        {"x", -1, 0, {2, 0}},
        {"x", 7, -1, {1, std::nullopt}},
        {"x", 0, 2, {0, std::nullopt}},
        {"none", -1, 0, {std::nullopt, 0}},
        {"none", 2, 1, {2, 1}},
        {"none", 3, 2, {std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        const std::string loops = c.loops;
        // The option takes a boolean for both axes at once or a record with one entry for each
        // axis.
        mv::Value flag = loops == "both" ? mv::Value(true)
                         : loops == "x"  ? mv::Value(mv::record({{"x", true}, {"y", false}}))
                                         : mv::Value(false);
        auto grid = make(mv::record({{"loops", flag}}));
        EXPECT_EQ(grid->imageIndexForIndex(c.column, c.row), c.expected)
            << c.loops << " " << c.column << ", " << c.row;
        // Finished before the next case, because the next grid works in the same group.
        grid->finish();
    }
    // An empty table has no cells at all.
    auto empty = MVGridController::newGridController(
        engine, mv::record({{"group", mv::Value(group)}, {"images", mv::table()}}));
    // Looping is not switched off here, so the remainder would be taken by a size of zero; the
    // answer must be no index on either axis.
    EXPECT_EQ(empty->imageIndexForIndex(0, 0), Index(std::nullopt, std::nullopt));
    EXPECT_TRUE(empty->items.empty());
    EXPECT_TRUE(empty->itemParamsBuffer.empty());
}

TEST_F(Grid, DefaultsGoIntoTheCallersRecordAndTheFramesAreTheScreenWidenedByWholeCells) {
    auto grid = make(mv::record({{"offsetLeft", 1}, {"exitOffsetRight", 2}}));
    // Only offsetLeft was given, and the missing exit offset on that side is filled in from it.
    EXPECT_DOUBLE_EQ(options->number("exitOffsetLeft"), 1) << "an exit offset takes its side's insert offset";
    EXPECT_DOUBLE_EQ(options->number("offsetTop"), 0);
    EXPECT_TRUE(options->get("loops").truthy());
    EXPECT_EQ(grid->rows, 2);
    EXPECT_EQ(grid->columns, 3);
    EXPECT_DOUBLE_EQ(grid->maxWidth, 300);
    const auto insert = grid->getInsertFrameAbsolute();
    // One cell of insert offset moves the left edge to 0 - 1 × 100 = -100, while the other three
    // sides stay on the 480 × 320 screen. The exit offset of 2 on the right gives 480 + 2 × 100 =
    // 680 for the remove frame.
    EXPECT_DOUBLE_EQ(insert.left, -100);
    EXPECT_DOUBLE_EQ(insert.right, 480);
    EXPECT_DOUBLE_EQ(insert.top, 0);
    EXPECT_DOUBLE_EQ(insert.bottom, 320);
    EXPECT_DOUBLE_EQ(grid->getRemoveFrameAbsolute().right, 680);
}

TEST_F(Grid, LoadingAWindowBuffersTheCellsItSpans) {
    // Both globals are set before the grid is built, since no width or height is passed to it.
    engine.globals().set("screenWidth", 320);
    engine.globals().set("screenHeight", 480);
    auto grid = MVGridController::newGridController(
        engine, mv::record({{"group", mv::Value(group)}, {"images", table(3, 2)}, {"loops", false}}));
    // Finished first so that no items are left from creation; loadCoordinate must still fill the
    // buffer, and the empty item list below then speaks for loading alone.
    grid->finish();
    struct Case {
        double x, y;
        std::set<std::pair<int, int>> cells;
    };
    // At (0, 0) the window matches one cell. Shifted by 10 along x it straddles the border between
    // columns 0 and 1, and with 20 along y it also reaches row 1, which makes four cells. The grid
    // is shared, and each set contains the one before it, so a new case should keep to that
    // growing order.
    const Case cases[] = {
        {0, 0, {{0, 0}}}, {10, 0, {{0, 0}, {1, 0}}}, {10, 20, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}}};
    for (const auto& c : cases) {
        grid->loadCoordinate(c.x, c.y);
        EXPECT_EQ(buffered(*grid), c.cells) << c.x << ", " << c.y;
        EXPECT_TRUE(grid->items.empty()) << "loading makes no item";
    }
}

TEST_F(Grid, CellsAppearWhereTheScreenMeetsThemAndLoopsDecideWhatLiesBeyondTheTable) {
    // Not looping: only the table's own cells, never left of 0 or above 0.
    auto fixed = make(mv::record({{"loops", false}}));
    fixed->update();
    EXPECT_EQ(cells(*fixed), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
    // With the group at (250, 150) the screen covers -250 to 230 and -150 to 170 in the group's
    // own coordinates, so columns and rows below 0 are in view and must stay empty.
    group->x = 250;
    group->y = 150;
    fixed->update();
    for (const auto& [c, r] : cells(*fixed)) {
        EXPECT_TRUE(c >= 0 && c < 3 && r >= 0 && r < 2) << c << ", " << r;
    }
    fixed->finish();

    // Looping along x only: columns repeat to both sides, rows stop at the table.
    group->x = 250;
    group->y = 150;
    auto xOnly = make(mv::record({{"loops", mv::record({{"x", true}, {"y", false}})}}));
    for (int i = 0; i < 3; ++i)
        xOnly->update();
    const auto seen = cells(*xOnly);
    // The screen's left edge lies at -250 in the group, inside the column that runs from -300 to
    // -200, which is -3.
    EXPECT_TRUE(seen.count({-3, 0}) && seen.count({-1, 1})) << "columns left of the table";
    for (const auto& [c, r] : seen)
        EXPECT_TRUE(r >= 0 && r < 2) << c << ", " << r;
    // Column −1 shows image column 2 of its row.
    for (const auto& item : xOnly->items) {
        // Found by position and not by order in the list, since nothing here fixes the order in
        // which items were made.
        if (xOnly->indexForPosition(item->x, item->y) == std::pair<int, int>{-1, 1}) {
            // The tag is (2 + 10 × 1) / 100 = 0.12; a different column or row of the table would
            // give a different red.
            EXPECT_NEAR(item->fillColor.r, 0.12, 1e-6);
        }
    }
}

TEST_F(Grid, TheRingAroundTheBoundaryIsBufferedWithCornersWhereTheyExist) {
    // The screen covers cells 0..4 × 0..3 (the right and bottom edges touch 4 and 3... of the frame).
    auto both = make();
    // The bounds are optionals, and the next line reads them without a check, so the test has to
    // stop here if one is empty.
    ASSERT_TRUE(both->minCol && both->maxCol && both->minRow && both->maxRow);
    const int c0 = *both->minCol, c1 = *both->maxCol, r0 = *both->minRow, r1 = *both->maxRow;
    const auto ring = buffered(*both);
    // The corners lie one step outside the bounds on both axes at once, so a ring made from the
    // four sides alone would miss them.
    for (const auto& corner : {std::pair{c0 - 1, r1 + 1}, std::pair{c0 - 1, r0 - 1},
                               std::pair{c1 + 1, r1 + 1}, std::pair{c1 + 1, r0 - 1}})
        EXPECT_TRUE(ring.count(corner)) << corner.first << ", " << corner.second;
    EXPECT_TRUE(ring.count({c0 - 1, r0}) && ring.count({c1 + 1, r1}) && ring.count({c0, r0 - 1}));
    both->finish();

    // One axis looping: a corner only when its column and row lie in the table, so none here.
    auto xOnly = make(mv::record({{"loops", mv::record({{"x", true}, {"y", false}})}}));
    // The table's rows are 0 and 1 and y does not loop, so the ring has no row above or below
    // them, whatever the column.
    for (const auto& [c, r] : buffered(*xOnly))
        EXPECT_TRUE(r >= 0 && r < 2) << c << ", " << r;
}

TEST_F(Grid, AnOccupiedCellIsNotBufferedAgainUntilItsItemHasLeft) {
    auto grid = make(mv::record({{"loops", false}}));
    grid->update();
    ASSERT_TRUE(grid->getOccupiedForColumnRow(0, 0));
    // Asks for the cell directly while its item still stands in it; the request is dropped, which
    // keeps one cell from holding two items.
    grid->addBufferParamsForColumnRow(0, 0);
    EXPECT_FALSE(buffered(*grid).count({0, 0}));
    // Moved far left, cell (0, 0) leaves and is free again; back, it is buffered and comes in.
    group->x = -1000;
    grid->update();
    EXPECT_FALSE(grid->getOccupiedForColumnRow(0, 0));
    group->x = 0;
    // Only refills the buffer; the item itself appears with the update that follows, so the order
    // of these two calls matters.
    grid->loadCoordinate(0, 0);
    EXPECT_TRUE(buffered(*grid).count({0, 0}));
    grid->update();
    EXPECT_TRUE(cells(*grid).count({0, 0}));
}

TEST_F(Grid, ItemsSitAtTheCellCentrePlusTheirOffsetAndAZIndexOfOnePutsThemAtTheBack) {
    auto images = mv::list({mv::list({cell(0, 0)})});
    // Lists count from 1, so this is the cell at column 0, row 0. The table has that single cell
    // and the grid loops by default, so the offsets hold for each item on the screen.
    images->table(1)->table(1)->set("offsetX", 5);
    images->table(1)->table(1)->set("offsetY", -5);
    images->table(1)->table(1)->set("offsetXVariation", 10);
    int asked = 0;
    auto grid = MVGridController::newGridController(
        engine, mv::record({{"group", mv::Value(group)},
                            {"images", images},
                            {"width", 100},
                            {"height", 100},
                            {"getZIndexForItem", mv::Value([&](mv::Args a) -> mv::Value {
                                 EXPECT_TRUE(mv::arg(a, 0).as<MVGridController>() != nullptr);
                                 EXPECT_TRUE(mv::arg(a, 1).as<platform::DisplayObject>() != nullptr);
                                 ++asked;
                                 return 1;
                             })}}));
    // Items are present straight after creation, before update has been called.
    ASSERT_FALSE(grid->items.empty());
    for (const auto& item : grid->items) {
        const auto [c, r] = grid->indexForPosition(item->x, item->y);
        // The offsets stay below half a cell of 50, so the position still leads back to the item's
        // own cell and the centre is the right one to measure from.
        const platform::Point centre = grid->positionForIndex(c, r);
        // The fixed offset is 5 and the variation adds from 0 up to but not including 10, so x
        // lies from 5 to below 15. No variation was set for y, which must be exactly -5.
        EXPECT_GE(item->x - centre.x, 5);
        EXPECT_LT(item->x - centre.x, 15);
        EXPECT_DOUBLE_EQ(item->y - centre.y, -5);
    }
    // The callback runs once for each item when it is made, so the two counts agree as long as no
    // item has left.
    EXPECT_EQ(asked, static_cast<int>(grid->items.size()));
    grid->update();
    // The newest item went to the back.
    EXPECT_EQ(group->child(0), grid->lastItem());
}

TEST_F(Grid, CellsWithoutAnImageAreMeasuredPlaceholdersInNoGroup) {
    // The second row is shorter than the first: its missing cells are empty, not a failure.
    auto images = mv::list({mv::list({cell(0, 0), cell(1, 0)}), mv::list({cell(0, 1)})});
    auto grid = MVGridController::newGridController(engine, mv::record({{"group", mv::Value(group)},
                                                                        {"images", images},
                                                                        {"width", 100},
                                                                        {"height", 100},
                                                                        {"loops", false}}));
    grid->update();
    std::shared_ptr<platform::DisplayObject> placeholder;
    for (const auto& item : grid->items)
        if (dynamic_cast<GridPlaceholder*>(item.get())) placeholder = item;
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(grid->indexForPosition(placeholder->x, placeholder->y), (std::pair<int, int>{1, 1}));
    EXPECT_EQ(placeholder->parent(), nullptr);
    // Three cells have images and the placeholder has no parent, so the group holds 3 children
    // while the grid tracks 4 cells.
    EXPECT_EQ(group->numChildren(), 3u);
    // It is measured by its cell through the layer group, so it leaves when the cell does.
    group->x = -300;
    grid->update();
    // The test's own pointer keeps the placeholder alive, so its address can't be taken by a new
    // item and the search is reliable.
    EXPECT_TRUE(std::find(grid->items.begin(), grid->items.end(), placeholder) == grid->items.end());
    EXPECT_FALSE(grid->getOccupiedForColumnRow(1, 1));
}

TEST_F(Grid, DimensionsMayComeFromACallbackCalledOnceWithoutArguments) {
    int calls = 0;
    auto grid = MVGridController::newGridController(
        engine, mv::record({{"group", mv::Value(group)},
                            {"width", 100},
                            {"height", 100},
                            {"getGridDimensions", mv::Value([&](mv::Args a) -> mv::Results {
                                 EXPECT_TRUE(a.empty());
                                 ++calls;
                                 // Columns come first, then rows, as the two checks further down
                                 // show.
                                 return {4, 1};
                             })},
                            {"getImageForCoordinates", mv::Value([](mv::Args a) -> mv::Value {
                                 // Column and row are the second and third arguments; the first is
                                 // not used here.
                                 return mv::Value(cell(static_cast<int>(mv::arg(a, 1).number()),
                                                       static_cast<int>(mv::arg(a, 2).number())));
                             })}}));
    grid->update();
    // The count is read after both creation and an update, so asking again on either would show.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(grid->columns, 4);
    EXPECT_EQ(grid->rows, 1);
    EXPECT_FALSE(grid->items.empty());
    // Without either a table or the callback there is no grid.
    EXPECT_THROW((void)MVGridController::newGridController(engine, mv::record({{"group", mv::Value(group)}})),
                 mv::Error);
}

}  // namespace
