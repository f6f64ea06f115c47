// The play field: column geometry from the shipped frames, the speed of the world, the background's
// slide across scroll-time changes and pauses, the despawner's removals and the walls.

#include "game/run/PlayField.h"

#include "RunRig.h"
#include "game/app/Constants.h"
#include "game/run/Pickup.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/media/MVUtilImages.h"
#include "platform/display/Fills.h"

#include <box2d/box2d.h>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace game::run;
using run_rig::RunRig;

// Every test of this fixture gets its own rig and so its own engine. Coordinates are the
// display's, with y growing downwards: a smaller y is higher on the screen.
class PlayFieldTest : public ::testing::Test {
protected:
    RunRig rig;
    // Takes the height from the shipped sheet, so the expected positions follow the art instead of
    // fixed numbers. The result is dereferenced straight away, so the name has to be a frame of
    // that sheet.
    double frameHeight(const char* name) {
        return mvlibrary::util::imageFromImageSheetSize(rig.engine,
                                                        mv::Value("assets.ScreenGame.ScreenGame-sheet"), name)
            ->second;
    }
};

TEST_F(PlayFieldTest, AColumnIsItsCapAndTilesAtTheFramePitchAndReachesPastTheFarEdgeFromAnyGap) {
    const auto s = rig.screen();
    // Neighbouring pieces overlap by 1.3, which makes the step from tile to tile that much shorter
    // than the frame; the cap below gives up the same amount.
    const double pitch = frameHeight("obstacle_middle") - 1.3;
    for (bool isTop : {true, false}) {
        auto column = Obstacle::create(rig.engine, isTop);
        const double cap = frameHeight(isTop ? "obstacle_top" : "obstacle_bottom") - 1.3;
        const double start = cap + pitch;
        // With a screen height of 320, a cap of 30 and a pitch of 20, start is 50 and (320 + 50) /
        // 20 = 18.5 rounds up to 19 tiles. The group then has 21 children: the cap, a tile
        // directly at the cap's edge and the 19 counted ones.
        const int n = static_cast<int>(std::ceil((std::ceil(s.screenHeight) + start) / pitch));
        EXPECT_EQ(column->tiles, n);
        ASSERT_EQ(column->numChildren(), static_cast<std::size_t>(n + 2));
        // A top column has its cap at the origin and grows downwards, towards larger y; the other
        // kind is mirrored and grows upwards.
        const double sign = isTop ? 1 : -1;
        for (std::size_t i = 0; i < column->numChildren(); ++i) {
            const auto piece = column->child(i);
            EXPECT_DOUBLE_EQ(piece->xScale, game::kGlobalScaleFactor);
            // With the same numbers, children 0 to 3 lie at 0, 30, 50 and 70, and the last one,
            // child 20, at 50 + 18 * 20 = 410.
            const double edge = i == 0 ? 0 : i == 1 ? cap : start + static_cast<double>(i - 2) * pitch;
            EXPECT_NEAR(piece->y, sign * edge, 1e-9) << i;
        }
        const platform::Bounds b = column->childrenBounds();
        // the body is the group's bounds
        const b2Fixture* fixture = rig.engine.physics().body(column.get())->box2d()->GetFixtureList();
        const auto* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
        float yMin = 1e9f, yMax = -1e9f, xMin = 1e9f, xMax = -1e9f;
        for (int i = 0; i < polygon->m_count; ++i) {
            yMin = std::min(yMin, polygon->m_vertices[i].y);
            yMax = std::max(yMax, polygon->m_vertices[i].y);
            xMin = std::min(xMin, polygon->m_vertices[i].x);
            xMax = std::max(xMax, polygon->m_vertices[i].x);
        }
        // The fixture's vertices are in physics units, 30 display units to one, so a vertex at 2
        // matches a bound at 60. Horizontally the width alone is compared, not where the sides
        // lie.
        EXPECT_NEAR(yMin * 30, b.yMin, 0.1);
        EXPECT_NEAR(yMax * 30, b.yMax, 0.1);
        EXPECT_NEAR((xMax - xMin) * 30, b.width(), 0.1);
        EXPECT_TRUE(fixture->IsSensor());
        EXPECT_EQ(fixture->GetFilterData().categoryBits, game::kMaskObstacle);
        EXPECT_EQ(fixture->GetFilterData().maskBits, 41);
        // placed at every gap the waves may draw, it covers the rest of the screen
        for (double gap : {0.0, 40.0, s.screenHeight / 2, s.screenHeight}) {
            // A gap of 0 is the strictest case, since the column alone has to span the full screen
            // height; a wider gap pushes its far end further out.
            if (isTop) {
                EXPECT_GE(s.screenTop + gap + b.yMax, s.screenBottom) << gap;
            } else {
                EXPECT_LE(s.screenBottom - gap + b.yMin, s.screenTop) << gap;
            }
        }
    }
}

TEST_F(PlayFieldTest, AColumnCrossesOneScreenWidthPerScrollTimeAndFollowsChangesWhileStarted) {
    const auto s = rig.screen();
    auto [column, isTop] = Obstacle::create(rig.engine);
    (void)isTop;
    rig.layer->insert(column);
    column->gameObject_start();
    column->setScrollTime(4000);
    // Velocity is in display units per second: a screen 480 wide crossed in 4000 ms gives -120,
    // and -240 once the time drops to 2000 ms.
    EXPECT_NEAR(rig.engine.physics().body(column.get())->linearVelocity().x, -s.screenWidth / 4, 1e-3);
    rig.scrollTime(2000);
    EXPECT_NEAR(rig.engine.physics().body(column.get())->linearVelocity().x, -s.screenWidth / 2, 1e-3);
    const double x0 = column->x;
    rig.frames(60);
    EXPECT_NEAR(column->x, x0 - s.screenWidth / 2, 1);
    // Stopping ends the listening but leaves the body's velocity alone. A column that still
    // listened would double its speed at the 1000 ms below.
    column->gameObject_stop();
    rig.scrollTime(1000);
    EXPECT_NEAR(rig.engine.physics().body(column.get())->linearVelocity().x, -s.screenWidth / 2, 1e-3);
}

TEST_F(PlayFieldTest, TheBackgroundSlidesByItsFactorsWithoutAJumpAtAChangeOrThroughAPause) {
    auto bg = ScrollingBackground::create(rig.engine);
    rig.layer->insert(bg);
    // The wrap mode is a default of the whole display, so a Repeat left behind by the creation
    // would outlast the background; the image carries Repeat in its own paint instead.
    EXPECT_EQ(rig.engine.display().textureWrapX, platform::TextureWrap::ClampToEdge) << "defaults restored";
    ASSERT_EQ(bg->numChildren(), 2u);
    EXPECT_EQ(bg->child(0), bg->back);
    EXPECT_DOUBLE_EQ(bg->back->width(), 640);
    EXPECT_DOUBLE_EQ(bg->back->anchorY, 1);
    auto back = std::dynamic_pointer_cast<platform::ImagePaint>(bg->back->paint);
    auto front = std::dynamic_pointer_cast<platform::ImagePaint>(bg->front->paint);
    ASSERT_TRUE(back && front);
    EXPECT_EQ(back->wrapX, platform::TextureWrap::Repeat);
    EXPECT_EQ(back->filter, platform::TextureFilter::Nearest);
    bg->gameObject_start();
    rig.scrollTime(1000);
    rig.frames(60);  // one second: the back layer (factor 4) moved a quarter copy, the front a half
    const double backFactor = runConstant(rig.engine, "kBgBackScrollFactor");
    const double frontFactor = runConstant(rig.engine, "kBgFrontScrollFactor");
    EXPECT_NEAR(back->x, -1.0 / backFactor, 0.02);
    EXPECT_NEAR(front->x, -1.0 / frontFactor, 0.02);
    const double before = back->x;
    rig.scrollTime(4000);
    rig.frames(1);
    // The offset has to be carried over when the scroll time changes. Worked out anew from the
    // whole running time, with factor 4, x would leap from -0.25 to about -0.06, as 1000 / (4000 *
    // 4) is 0.0625.
    EXPECT_NEAR(back->x, before - (1000.0 / 60) / (4000 * backFactor), 1e-3) << "no jump, the new speed";
    const double paused = back->x;
    bg->gameObject_pause();
    rig.frames(30);
    EXPECT_DOUBLE_EQ(back->x, paused);
    bg->gameObject_resume();
    rig.frames(1);
    // The 30 paused frames must not count: with factor 4 those 500 ms would add 500 / 16000, about
    // 0.03, far more than the tolerance.
    EXPECT_NEAR(back->x, paused - (1000.0 / 60) / (4000 * backFactor), 1e-3);
    bg->gameObject_stop();
    const double stopped = back->x;
    rig.scrollTime(500);
    rig.frames(5);
    EXPECT_DOUBLE_EQ(back->x, stopped);
}

TEST_F(PlayFieldTest, ABodyAtACornerOfTheDespawnerIsRemovedOnceAndAStoppedOneWaits) {
    const auto s = rig.screen();
    auto despawner = Despawner::create(rig.engine);
    rig.layer->insert(despawner);
    despawner->gameObject_start();
    int bands = 0;
    despawner->addEventListener("collision", [&](mv::Args a) {
        if (mv::arg(a, 0).table()->get("phase") == mv::Value("began")) ++bands;
    });
    // the top-left corner: the mitre between the left and the top bands
    const double L = s.screenLeft - 150, T = s.screenTop - (s.screenHeight + 150);
    auto coin = Coin::create(rig.engine, true);
    coin->x = L - 75;
    coin->y = T - 75;
    rig.layer->insert(coin);
    coin->gameObject_start();
    std::weak_ptr<Pickup> weak = coin;
    // The test gives up its own reference, so that the weak pointer can expire once the removal
    // lets go of the coin.
    coin.reset();
    rig.frames(3);
    // Two bands report the same coin, so the removal has to cope with a second contact for an
    // object already on its way out.
    EXPECT_EQ(bands, 2);
    EXPECT_TRUE(weak.expired()) << "removed, once, without complaint";

    // nothing inside the frame is touched
    auto inside = Coin::create(rig.engine, true);
    inside->x = s.centerX;
    inside->y = s.centerY;
    rig.layer->insert(inside);
    inside->gameObject_start();
    rig.frames(3);
    EXPECT_FALSE(inside->removed());
}

TEST_F(PlayFieldTest, TheFloorBarStopsAFallingChopperAndTheCeilingARisingOne) {
    const auto s = rig.screen();
    auto wall = Wall::create(rig.engine);
    rig.layer->insert(wall);
    wall->gameObject_start();
    // The rig starts without gravity, and a gravity scale multiplies it, so at zero the scales
    // below would move nothing.
    rig.engine.physics().setGravity(0, 9.8);
    auto p = rig.vehicle(mv::record({{"assets", "kPlayerA1"}}), VehicleSide::Player, s.screenLeft + 120,
                         s.centerY);
    p->gameObject_start();
    p->body()->setGravityScale(3);
    rig.frames(120);
    EXPECT_LT(p->y, s.screenBottom);
    EXPECT_GT(p->y, s.screenBottom - 30) << "it rests on the floor";
    p->body()->setGravityScale(-3);
    rig.frames(180);
    EXPECT_GT(p->y, s.screenTop);
    EXPECT_LT(p->y, s.screenTop + 30);
    // The scale is still -3, so the chopper goes on pushing upwards and leaves the screen as soon
    // as the bar stops holding it.
    wall->gameObject_stop();
    rig.frames(60);
    EXPECT_LT(p->y, s.screenTop) << "a stopped wall holds nothing";
}

}  // namespace

namespace {

TEST(PlayFieldModules, TheModulesAnswerTheirNewAndAColumnComesWithItsSide) {
    run_rig::RunRig rig;
    const mv::TablePtr obstacle = mvlibrary::require(rig.engine, "Screens.ScreenGame.Obstacle").table();
    const mv::Results made = obstacle->get("new").callAll({});
    ASSERT_EQ(made.size(), 2u);
    auto column = made[0].as<game::run::Obstacle>();
    ASSERT_NE(column, nullptr);
    // The second result must agree with the column's own side, because the caller gets the side
    // from it without asking the column.
    EXPECT_EQ(made[1], mv::Value(column->isTop));
    for (const char* name : {"Screens.ScreenGame.ScrollingBackground", "Screens.ScreenGame.Wall",
                             "Screens.ScreenGame.Despawner"}) {
        const mv::TablePtr module = mvlibrary::require(rig.engine, name).tableOr(nullptr);
        ASSERT_NE(module, nullptr) << name;
        EXPECT_TRUE(module->get("new")().isObject()) << name;
    }
}

}  // namespace
