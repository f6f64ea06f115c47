/*
 * Checks a scrolling list that keeps a few row objects and moves them to whichever entries are in
 * view. The fixture feeds touches and frames to an engine, and the tests then read the list's
 * offset, velocity and rows. Offset 0 shows the first entry and scrolling on makes it negative, so
 * a list 600 high in a view of 252 ends at 252 - 600 = -348. Velocity and selection mode are
 * shared by the module's lists, and the loops clean up one list before they make the next. A frame
 * lasts about 16.7 ms.
 */
#include "mvlibrary/widgets/MVTableView.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "platform/DisplayFixtures.h"
#include "platform/app/Engine.h"
#include "platform/input/Input.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using mvlibrary::TableView;

// Holds the engine, the image files the rows are built from and the ids of released rows. Rows are
// 60 high and the list's top is at y 20 on screen, so a touch at y 100 is 80 into the list and
// hits row 2.
class TableViews : public ::testing::Test {
protected:
    TableViews() {
        fixtures::writePng(fs::path(resources.path()) / "row.png", 400, 60,
                           [](int, int) { return fixtures::kBlue; });
        fixtures::writePng(fs::path(resources.path()) / "rowOver.png", 400, 60,
                           [](int, int) { return fixtures::kRed; });
        (void)mvlibrary::require(engine, "mvlibrary.MVScreenDimensions");
    }
    std::shared_ptr<TableView> list(std::size_t n, bool images = true) {
        auto data = mv::table();
        for (std::size_t i = 1; i <= n; ++i)
            data->append("row " + std::to_string(i));
        auto o = mv::record({{"data", data}, {"onRelease", mv::Value([this](mv::Args a) -> mv::Value {
                                                  const auto e = mv::arg(a, 0).tableOr(mv::table());
                                                  const auto row = e->get("target").as<mvlibrary::TableRow>();
                                                  // Row ids start at 1, so a 0 in the record means the
                                                  // event's target was no row.
                                                  released.push_back(row ? row->id : 0);
                                                  return true;
                                              })}});
        if (images) {
            o->set("default", "row.png");
            o->set("over", "rowOver.png");
        }
        return mvlibrary::MVTableView::of(engine)->newList(o);
    }
    void touch(const char* phase, double x, double y) { engine.input().touch(phase, x, y, 1); }
    void frames(int n) { engine.runFrames(n); }
    // Drags from y0 to y1 in `steps` frames and lets go.
    void drag(double y0, double y1, int steps) {
        // A frame passes before each move, so the list sees the drag spread over time and can take
        // a velocity from it. drag(250, 100, 6) moves by -25 a frame: 225, 200 and so on down to
        // 100.
        touch("began", 20, y0);
        for (int i = 1; i <= steps; ++i) {
            frames(1);
            touch("moved", 20, y0 + (y1 - y0) * i / steps);
        }
        frames(1);
        touch("ended", 20, y1);
    }

    // Declared before the engine because the engine's initializer reads its path; members are
    // destroyed in reverse order, so the directory also outlasts the engine.
    testing_support::TempDir resources;
    platform::Engine engine{platform::EngineOptions{.resourceDir = resources.path()}};
    std::vector<std::size_t> released;
};

TEST_F(TableViews, KeepsRowsForTheViewPlusTwo) {
    for (std::size_t n : {10u, 10000u}) {
        auto l = list(n, false);
        EXPECT_DOUBLE_EQ(l->viewSize, 252);
        // Five rows of 60 cover a view of 252, and two more make 7, whether the list has 10
        // entries or 10000. A list of three entries gets only three rows.
        EXPECT_EQ(l->numRender, 7u);
        EXPECT_EQ(l->rows.size(), 7u);
        EXPECT_DOUBLE_EQ(l->y, 20);
        l->cleanUp();
        l->removeSelf();
    }
    auto small = list(3, false);
    EXPECT_EQ(small->numRender, 3u);
}

TEST_F(TableViews, ATapMovesLessThanTenUnits) {
    struct Case {
        double moved;
        std::vector<std::size_t> released;
    };
    // The limit holds in both directions: 9 units down or up is still a tap on row 2, while 10 is
    // already a drag and releases nothing.
    for (const Case& c : std::vector<Case>{{9, {2}}, {-9, {2}}, {10, {}}}) {
        auto l = list(10, false);
        released.clear();
        // Row 2 spans y 60 … 120 of the list, 80 … 140 on screen; its text sits near its top.
        touch("began", 60, 100);
        frames(1);
        touch("moved", 60, 100 + c.moved);
        frames(1);
        touch("ended", 60, 100 + c.moved);
        EXPECT_EQ(released, c.released) << c.moved;
        l->cleanUp();
        l->removeSelf();
        // Half a second lets any movement left from this case run out before the next list is
        // made.
        frames(30);
    }
}

TEST_F(TableViews, ACancelledTouchCanBeATap) {
    auto l = list(10, false);
    touch("began", 60, 100);
    frames(1);
    touch("cancelled", 60, 100);
    // A cancelled touch that has not moved reports its row just as an ended one does.
    EXPECT_EQ(released, (std::vector<std::size_t>{2}));
}

TEST_F(TableViews, APressHeldPastAHundredMsHighlightsItsRow) {
    auto l = list(10);
    touch("began", 60, 100);
    frames(5);  // 83 ms
    EXPECT_FALSE(l->rows[1]->overImage->isVisible);
    frames(2);  // 117 ms
    EXPECT_TRUE(l->rows[1]->overImage->isVisible);
    EXPECT_FALSE(l->rows[1]->defaultImage->isVisible);
    touch("ended", 60, 100);
    EXPECT_FALSE(l->rows[1]->overImage->isVisible);  // not in selection mode
    // A drag that starts earlier never highlights.
    frames(30);
    touch("began", 60, 100);
    frames(2);
    // 12 units is past the tap limit, and it comes after only 33 ms, so the touch turns into a
    // drag before the highlight is due.
    touch("moved", 60, 112);
    frames(10);
    EXPECT_FALSE(l->rows[1]->overImage->isVisible);
    touch("ended", 60, 112);
}

TEST_F(TableViews, SelectionModeKeepsTheLastHighlight) {
    auto l = list(10);
    l->enableSelected();
    touch("began", 60, 100);
    frames(8);
    touch("ended", 60, 100);
    EXPECT_TRUE(l->rows[1]->overImage->isVisible);
    frames(30);
    touch("began", 60, 160);  // row 3, tapped quickly while row 2 is highlighted
    frames(1);
    touch("ended", 60, 160);
    // The second touch lasted one frame, far below the 100 ms of a held press, so here the release
    // itself moves the highlight and gives row 2 its default look back.
    EXPECT_TRUE(l->rows[2]->overImage->isVisible);
    EXPECT_FALSE(l->rows[1]->overImage->isVisible);
}

TEST_F(TableViews, AFlingPastTheFirstRowComesBackInFourHundredMs) {
    auto l = list(30);
    drag(100, 200, 4);
    // A positive offset means the first row has been pulled below the top of the view.
    EXPECT_GT(l->offset(), 0);
    frames(30);  // 500 ms: the fling's first frames turn it back, the bounce takes 400 ms
    EXPECT_DOUBLE_EQ(l->offset(), 0);
    EXPECT_FALSE(l->flinging());
}

TEST_F(TableViews, FlingSlowsByAFactorEveryFrameAndScrollsRows) {
    auto l = list(30);
    drag(250, 100, 6);  // upwards: the list scrolls on
    EXPECT_LT(l->velocity(), 0);
    const double v0 = l->velocity();
    frames(1);
    EXPECT_NEAR(l->velocity(), v0 * 0.9, 1e-9);
    frames(120);
    // 120 steps of 0.9 alone would leave about three millionths of the first velocity, so an exact
    // 0 shows that the fling is ended below some small speed. The offset then rests on a whole
    // number.
    EXPECT_DOUBLE_EQ(l->velocity(), 0);
    EXPECT_EQ(l->offset(), std::floor(l->offset()));
    // Whatever the offset, the rows in view show the entries under them.
    for (const auto& row : l->rows)
        EXPECT_DOUBLE_EQ(row->y, double(row->id - 1) * 60);
    EXPECT_EQ(l->rows.size(), 7u);
    // The rows must cover the view without a gap at either edge. At offset -150 the view shows 150
    // to 402, so the first row may start no later than 150 and the last must reach at least 402.
    EXPECT_LE(l->rows.front()->y, -l->offset());
    EXPECT_GE(l->rows.back()->y + 60, 252 - l->offset());
}

TEST_F(TableViews, AtTheEndMoreThanHalfARowBeyondItReturns) {
    auto l = list(10);       // 600 high in a view of 252: the end is at offset -348
    l->listItems->y = -400;  // 52 beyond, more than half a row
    // Setting y by hand moves the list without the scrolling code, so the rows have to be brought
    // to the new place explicitly.
    l->reuseRows();
    EXPECT_EQ(l->rows.back()->id, 10u);
    // A touch that does not move is enough: letting go is what makes the list check whether it
    // stands too far beyond its end.
    touch("began", 60, 100);
    frames(1);
    touch("ended", 60, 100);
    frames(40);
    EXPECT_DOUBLE_EQ(l->offset(), -348);
    EXPECT_EQ(l->rows.back()->id, 10u);
    l->listItems->y = -370;  // 22 beyond: it stays
    touch("began", 60, 100);
    frames(1);
    touch("ended", 60, 100);
    frames(40);
    EXPECT_DOUBLE_EQ(l->offset(), -370);
}

TEST_F(TableViews, TheStateIsModuleWideSoAnEarlierListsRowsDriveTheListMadeLast) {
    auto first = list(30);
    first->x = -370;  // its images end at x 30
    auto second = list(30);
    second->x = 100;
    EXPECT_EQ(mvlibrary::MVTableView::of(engine)->currentList(), second);
    // The drag runs at x 20, which lies on the first list's images, ending at 30, and left of the
    // second list, which starts at 100.
    drag(250, 100, 6);  // on the first list's rows
    frames(60);
    EXPECT_DOUBLE_EQ(first->offset(), 0) << "the first list no longer moves";
    EXPECT_LT(second->offset(), -100) << "the current list took the drag and the fling";
    EXPECT_DOUBLE_EQ(first->velocity(), second->velocity()) << "one velocity";
    // Selection mode, once on, holds for every list.
    first->enableSelected();
    // Selection mode was switched on through the first list, yet a list made afterwards already
    // follows it.
    auto third = list(30);
    third->x = 100;
    touch("began", 160, 100);
    frames(8);
    touch("ended", 160, 100);
    EXPECT_TRUE(third->rows[1]->overImage->isVisible) << "the highlight stays after the release";
}

TEST_F(TableViews, ScrollToTweensWithinTheEnds) {
    auto l = list(10, false);
    l->scrollTo(1000, 200);
    // 14 frames are 233 ms, just past the 200 ms asked for. The target 1000 lies beyond the end,
    // so the list stops at -348, while yVal keeps the value as it was asked.
    frames(14);
    EXPECT_DOUBLE_EQ(l->offset(), -348);
    EXPECT_EQ(l->rows.back()->id, 10u);
    EXPECT_EQ(l->yVal, std::optional<double>(1000));
    l->scrollTo();
    frames(30);
    EXPECT_DOUBLE_EQ(l->offset(), 0);
    EXPECT_EQ(l->rows.front()->id, 1u);
}

TEST_F(TableViews, CleanUpStopsAndEmpties) {
    auto l = list(10);
    drag(250, 100, 6);
    // Called while the fling from the drag is still under way; the frames that follow must neither
    // move the list nor bring rows back.
    l->cleanUp();
    frames(10);
    EXPECT_EQ(l->numChildren(), 0u);
    EXPECT_TRUE(TableView::in_table(mv::Value(2), *mv::list({1, 2})));
    EXPECT_FALSE(TableView::in_table(mv::Value(3), *mv::list({1, 2})));
}

}  // namespace

namespace {

// Entries are grouped by category and keep their data order inside a group, so e4 comes before the
// header of B although e3 stands before it in the data.
TEST_F(TableViews, CategoriesPutAPinnedHeaderBeforeTheirEntries) {
    auto data = mv::table();
    const char* cats[] = {"A", "A", "B", "A", "C", "C"};
    for (int i = 0; i < 6; ++i)
        data->append(mv::record({{"name", "e" + std::to_string(i + 1)}, {"cat", cats[i]}}));
    auto l = mvlibrary::MVTableView::of(engine)->newList(
        mv::record({{"data", data},
                    {"cat", "cat"},
                    {"order", mv::list({"C"})},
                    {"callback", mv::Value([](mv::Args) -> mv::Value {
                         return mv::Value(std::make_shared<platform::Rect>(300, 50));
                     })}}));
    // C first (given), then A and B as they appear: headers 24 high, rows 60.
    std::vector<std::string> kinds;
    std::vector<double> ys;
    for (const auto& item : l->itemData) {
        // A header item carries the category's name as a string, while a data item carries its
        // entry's table.
        kinds.push_back(item.typeData == "header" ? "h:" + item.objectData.string()
                                                  : item.objectData.tableOr(mv::table())->string("name"));
        ys.push_back(item.yInit);
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"h:C", "e5", "e6", "h:A", "e1", "e2", "e4", "h:B", "e3"}));
    // Each place is the sum of the heights before it: header C ends at 24, two rows of 60 lead to
    // 144, and header A to 168. The step stays 60 although the callback's rectangle is only 50
    // high.
    EXPECT_EQ(ys, (std::vector<double>{0, 24, 84, 144, 168, 228, 288, 348, 372}));
    ASSERT_EQ(l->c.size(), 3u);
    EXPECT_EQ(l->numRender, 6u);
    EXPECT_DOUBLE_EQ(l->rows.front()->y, 24);
    // Ids count headers too: item 1 is header C, so the first row shows item 2.
    EXPECT_EQ(l->rows.front()->id, 2u);
    // Scrolled by 100: the first header pins to the top; by 130 the second pushes it up.
    l->listItems->y = -100;
    l->placeHeaders();
    EXPECT_DOUBLE_EQ(l->c[0].object->y, 0);
    EXPECT_DOUBLE_EQ(l->c[1].object->y, 44);
    // The second header now stands at 144 - 130 = 14, closer to the top than a header's height of
    // 24, so the first is pushed to 14 - 24 = -10.
    l->listItems->y = -130;
    l->placeHeaders();
    EXPECT_DOUBLE_EQ(l->c[0].object->y, -10);
    EXPECT_DOUBLE_EQ(l->c[1].object->y, 14);
    // Rows reused at the end show entries, never headers, at their items' places.
    l->listItems->y = -180;
    // The content is 372 + 60 = 432 high, so -180 is exactly the end of a view of 252.
    l->reuseRows();
    for (const auto& row : l->rows) {
        EXPECT_EQ(l->itemData[row->id - 1].typeData, "data");
        EXPECT_DOUBLE_EQ(row->y, l->itemData[row->id - 1].yInit);
    }
    EXPECT_EQ(l->rows.back()->id, 9u);
}

}  // namespace
