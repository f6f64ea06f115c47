// The run's model table (frame names per model) and the collision shapes.

#include "game/app/assets/SheetInfo.h"
#include "platform/app/Engine.h"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// These lists are meant to be complete: the tests look up each key and also compare the table's
// size with the list's, so a model added to the tables must be added here as well.
const char* const kPlayers[] = {"kPlayerA1", "kPlayerA2",     "kPlayerA3", "kPlayerA4", "kPlayerB1",
                                "kPlayerB2", "kPlayerB3",     "kPlayerB4", "kPlayerC1", "kPlayerC2",
                                "kPlayerC3", "kPlayerC4",     "kPlayerD1", "kPlayerD2", "kPlayerD3",
                                "kPlayerD4", "kPlayerSpecial"};
const char* const kEnemies[] = {"kEnemyA1", "kEnemyA2", "kEnemyB1", "kEnemyB2", "kEnemyC1",
                                "kEnemyC2", "kEnemyD1", "kEnemyD2", "kEnemyE1", "kEnemyE2"};
const char* const kDrones[] = {"kSideWeaponOrbitoid",  "kSideWeaponTwinHovers", "kSideWeaponTwinOrbits",
                               "kSideWeaponPlanetary", "kSideWeaponChargeShot", "kSideWeaponHoverArray",
                               "kSideWeaponAlien"};
const char* const kBullets[] = {
    "kBulletBigRoundRed",     "kBulletMediumRoundRed", "kBulletSmallRoundRed", "kBulletSmallRoundYellow",
    "kBulletSmallRoundGreen", "kBulletSmallRoundBlue", "kBulletSmallOvalRed",  "kBulletSmallArrowRed",
    "kBulletSmallArrowGreen", "kBulletLaserPurple",    "kBulletBigRoundBlue",  "kBulletMediumArrowPurple",
    "kBulletMediumOvalGreen", "kBulletFlame",          "kBulletLaserRed",      "kBulletRectangularYellow",
    "kBulletRectangularRed",  "kBulletMissile",        "kBulletGlowingGreen",  "kBulletGlowingBlue"};

class ModelAssets : public ::testing::Test {
protected:
    // The engine has to stay the first member: members are initialised in the order of
    // declaration, and the three tables below are loaded through it.
    platform::Engine engine;
    mv::TablePtr models = engine.require("assets.ScreenGame.ScreenGame-models").table();
    mv::TablePtr game = engine.require("assets.ScreenGame.ScreenGame-sheet").table();
    mv::TablePtr icons = engine.require("assets.General.Icons-sheet").table();

    // getFrameIndex is called like a method, with the sheet's record as first argument; it gives a
    // number for a name the sheet holds and nil otherwise.
    bool inSheet(const mv::TablePtr& sheet, const mv::Value& name) const {
        return sheet->get("getFrameIndex")(sheet, name).isNumber();
    }
    // Goes from name to frame number to the frame's record in the game sheet. The name must be in
    // that sheet; callers establish this with inSheet() or rely on the test that does.
    mv::TablePtr frameOf(const mv::Value& name) const {
        return game->table("sheet")->table("frames")->table(game->get("getFrameIndex")(game, name));
    }
};

TEST_F(ModelAssets, EveryVehicleAndDroneAnimatesOverFramesOfTheGameSheet) {
    std::vector<std::string> keys(std::begin(kPlayers), std::end(kPlayers));
    keys.insert(keys.end(), std::begin(kEnemies), std::end(kEnemies));
    const mv::TablePtr vehicles = models->table("vehicleImages");
    // 17 players and 10 enemies make 27 keys. Equal counts, together with the lookups below, rule
    // out an entry that the lists don't name.
    EXPECT_EQ(vehicles->count(), keys.size());
    for (const std::string& k : keys) {
        SCOPED_TRACE(k);
        const mv::TablePtr frames = vehicles->table(k);
        ASSERT_TRUE(frames);
        EXPECT_GE(frames->length(), 2u);
        EXPECT_LE(frames->length(), 4u);
        for (const mv::Value& f : frames->items())
            EXPECT_TRUE(inSheet(game, f)) << f.toString();
        // all frames of one animation have one size, or the sprite would jump
        const mv::TablePtr first = frameOf(frames->items()[0]);
        for (const mv::Value& f : frames->items()) {
            EXPECT_EQ(frameOf(f)->number("width"), first->number("width"));
            EXPECT_EQ(frameOf(f)->number("height"), first->number("height"));
        }
    }
    const mv::TablePtr drones = models->table("sideVehicleImages");
    EXPECT_EQ(drones->count(), std::size(kDrones));
    for (const char* k : kDrones) {
        ASSERT_TRUE(drones->table(k)) << k;
        EXPECT_GE(drones->table(k)->length(), 2u) << k;
        for (const mv::Value& f : drones->table(k)->items())
            EXPECT_TRUE(inSheet(game, f)) << k;
    }
}

// A chopper's outline is 42 to 53 units wide and 26 to 28 high; in every frame of its animation the
// picture reaches down past the outline's lowest edge, by the physics' skin (0.3 content units, a
// quarter unit before the game's scale), wherever that edge lies: the skids that the player sees
// touching a column's cap are what touches it.
TEST_F(ModelAssets, PlayerChoppersPicturesCoverTheirOutlinesLowestEdge) {
    // Scale 1 leaves the outline in the units of the sheet's frames, so its corners can be
    // compared with pixels directly.
    const mv::TablePtr physics =
        engine.require("assets.ScreenGame.Game-shapes").table()->get("physicsData")(1.0).table();
    SDL_Surface* loaded = IMG_Load(ZAVRU_RESOURCE_DIR "/assets/ScreenGame/ScreenGame-sheet.png");
    ASSERT_NE(loaded, nullptr);
    // RGBA32 fixes the byte order in memory to red, green, blue, alpha, whatever the PNG's own
    // format, and opaque() below relies on that.
    SDL_Surface* sheet = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(sheet, nullptr);
    // Rows are stepped by pitch, since a surface may pad them; within a row a pixel takes 4 bytes
    // and the alpha is the last, so x = 2 reads byte 11. Alpha from 128 up counts as picture.
    const auto opaque = [&](int x, int y) {
        return static_cast<const Uint8*>(sheet->pixels)[y * sheet->pitch + x * 4 + 3] > 127;
    };
    for (const char* k : kPlayers) {
        if (std::string(k) == "kPlayerSpecial") continue;
        SCOPED_TRACE(k);
        // The limits start inverted, so the first corner replaces all four.
        double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
        for (const mv::Value& piece : physics->table("data")->table(k)->items()) {
            const auto& v = piece.table()->table("shape")->items();
            // A shape is a flat list of x, y, x, y, so the loop steps by two. As y grows
            // downwards, the lowest edge is the greatest y.
            for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
                left = std::min(left, v[i].number());
                right = std::max(right, v[i].number());
                top = std::min(top, v[i + 1].number());
                bottom = std::max(bottom, v[i + 1].number());
            }
        }
        // For kPlayerA1, whose corners the last test lists, x runs from -21 to 21 and y from -13.5
        // to 14.5: 42 wide and 28 high, both just within the limits.
        EXPECT_GE(right - left, 42);
        EXPECT_LE(right - left, 53);
        EXPECT_GE(bottom - top, 26);
        EXPECT_LE(bottom - top, 28);
        // The lowest edge's ends.
        double edgeLeft = 1e9, edgeRight = -1e9;
        // A second pass, because the lowest y is known only after all pieces have been seen. The
        // exact comparison is sound, as bottom was copied from one of these values. For kPlayerA1
        // the corners at y 14.5 give an edge from x -4 to 13.
        for (const mv::Value& piece : physics->table("data")->table(k)->items()) {
            const auto& v = piece.table()->table("shape")->items();
            for (std::size_t i = 0; i + 1 < v.size(); i += 2)
                if (v[i + 1].number() == bottom) {
                    edgeLeft = std::min(edgeLeft, v[i].number());
                    edgeRight = std::max(edgeRight, v[i].number());
                }
        }
        for (const mv::Value& name : models->table("vehicleImages")->table(k)->items()) {
            const mv::TablePtr f = frameOf(name);
            const int fx = static_cast<int>(f->number("x")), fy = static_cast<int>(f->number("y"));
            // Outline coordinates count from the picture's middle and pixels from the frame's
            // corner; adding cx or cy turns the first into the second.
            const double cx = f->number("width") / 2, cy = f->number("height") / 2;
            // Walks the pixel columns above the edge. In a frame 50 wide, an edge from -4 to 13
            // covers columns 21 to 37.
            for (int x = static_cast<int>(std::ceil(cx + edgeLeft)); x < cx + edgeRight; ++x) {
                // Stays -1 for a column without any opaque pixel, and that column then fails the
                // check below.
                int lowest = -1;
                for (int y = 0; y < f->number("height"); ++y)
                    if (opaque(fx + x, fy + y)) lowest = y;
                // The +1 takes the lower border of the pixel row rather than its upper one. With
                // bottom 14.5 and a frame 30 high, row 29 gives 15 and passes the needed 14.75,
                // while row 28 gives 14 and fails.
                EXPECT_GE(lowest + 1 - cy, bottom + 0.25) << name.toString() << " at x " << x - cx;
            }
        }
    }
    SDL_FreeSurface(sheet);
}

TEST_F(ModelAssets, EveryBulletHasOneFrameAndEveryIconNamesAFrameOfTheIconsSheet) {
    const mv::TablePtr bullets = models->table("bulletImages");
    EXPECT_EQ(bullets->count(), std::size(kBullets));
    // A bullet's entry is one frame name, not a list as for the vehicles, so it is looked up as it
    // is.
    for (const char* k : kBullets)
        EXPECT_TRUE(inSheet(game, bullets->get(k))) << k;
    const mv::TablePtr itemIcons = models->table("itemIcons");
    EXPECT_TRUE(itemIcons->has("default"));
    // Item icons are looked up in the icons sheet, not in the game sheet that the other pictures
    // come from.
    itemIcons->forEach(
        [&](const mv::Value& k, const mv::Value& v) { EXPECT_TRUE(inSheet(icons, v)) << k.toString(); });
    for (const char* k : kPlayers)
        EXPECT_TRUE(itemIcons->has(k)) << k;
    for (const char* k : kDrones)
        EXPECT_TRUE(itemIcons->has(k)) << k;
}

// Tells which way the path a, b, c turns at b: the sign gives the direction and zero means a
// straight line. For (0,0), (1,0), (1,1) it is 1.
double cross(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - by) - (by - ay) * (cx - bx);
}

TEST_F(ModelAssets, ShapesAreConvexPiecesForEveryModelWithTheRunsFilters) {
    const mv::TablePtr physics =
        engine.require("assets.ScreenGame.Game-shapes").table()->get("physicsData")(1.0).table();
    const mv::TablePtr data = physics->table("data");
    std::vector<std::string> keys(std::begin(kPlayers), std::end(kPlayers));
    keys.insert(keys.end(), std::begin(kEnemies), std::end(kEnemies));
    EXPECT_EQ(data->count(), keys.size());
    for (const std::string& k : keys) {
        SCOPED_TRACE(k);
        const mv::TablePtr fixtures = data->table(k);
        ASSERT_TRUE(fixtures);
        EXPECT_GE(fixtures->length(), 3u);
        EXPECT_LE(fixtures->length(), 5u);
        const bool enemy = k.rfind("kEnemy", 0) == 0;
        for (const mv::Value& fv : fixtures->items()) {
            const mv::TablePtr f = fv.table();
            EXPECT_EQ(f->get("pe_fixture_id"), mv::Value(""));
            EXPECT_EQ(f->number("density"), 1);
            const mv::TablePtr filter = f->table("filter");
            const int mask = static_cast<int>(filter->number("maskBits"));
            if (enemy) {
                EXPECT_EQ(filter->number("categoryBits"), 16);
                // Only these three bits are required and further ones may be set, whereas the
                // player's mask below must match exactly. Each side accepts the other: the enemy
                // mask holds 8, the player's category, and 214 holds 16, the enemies' category.
                EXPECT_EQ(mask & (1 | 8 | 32), 1 | 8 | 32);  // despawner, hero, hero bullet
            } else {
                EXPECT_EQ(filter->number("categoryBits"), 8);
                EXPECT_EQ(mask, 214);
            }
            const auto& s = f->table("shape")->items();
            // An odd list would leave a corner without its y, so the test stops before halving the
            // size.
            ASSERT_EQ(s.size() % 2, 0u);
            const std::size_t n = s.size() / 2;
            EXPECT_GE(n, 3u);
            EXPECT_LE(n, 8u);
            // convex: every turn goes the same way
            int sign = 0;
            for (std::size_t i = 0; i < n; ++i) {
                // The indices wrap, so the corners at the seam are tested too: in a triangle, i =
                // 2 takes corners 2, 0 and 1.
                const std::size_t j = (i + 1) % n, l = (i + 2) % n;
                const double c = cross(s[2 * i].number(), s[2 * i + 1].number(), s[2 * j].number(),
                                       s[2 * j + 1].number(), s[2 * l].number(), s[2 * l + 1].number());
                // Corners on a straight line have no direction and would otherwise count as a turn
                // the wrong way.
                if (std::abs(c) < 1e-9) continue;
                const int turn = c > 0 ? 1 : -1;
                // The first real turn sets the direction for the piece, so either winding passes
                // as long as it is kept.
                if (sign == 0) sign = turn;
                EXPECT_EQ(turn, sign) << "piece not convex";
            }
        }
    }
}

TEST_F(ModelAssets, TheFirstPlayerModelHasItsFourPiecesScaled) {
    // Corners at scale 1; physicsData(1.25) must return each of them multiplied, so 8 becomes 10
    // and -9.5 becomes -11.875.
    const std::vector<std::vector<double>> pieces = {
        {-6, 1.5, 8, -9.5, 21, 8.5, 13, 14.5, -4, 14.5},
        {-21, -13.5, 8, -9.5, -6, 1.5, -17, -0.5},
        {13, 14.5, 21, 8.5, 21, 11.5},
        {8, -9.5, -21, -13.5, 17, -12.5},
    };
    const mv::TablePtr physics =
        engine.require("assets.ScreenGame.Game-shapes").table()->get("physicsData")(1.25).table();
    const mv::Value fixtures = physics->get("get")(physics, "kPlayerA1");
    ASSERT_TRUE(fixtures.isTable());
    ASSERT_EQ(fixtures.table()->length(), pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Tables count from 1 and the vector from 0, hence i + 1; items() is indexed from 0 again.
        const auto& shape = fixtures.table()->table(i + 1)->table("shape")->items();
        ASSERT_EQ(shape.size(), pieces[i].size());
        for (std::size_t k = 0; k < shape.size(); ++k)
            EXPECT_DOUBLE_EQ(shape[k].number(), pieces[i][k] * 1.25);
    }
    EXPECT_EQ(physics->get("getFixtureId")(physics, "kPlayerA1", 2), mv::Value(""));
    // Pieces are numbered from 1 to 4 here, so 5 is past the end and gives nil, as does a model
    // name that isn't in the data.
    EXPECT_TRUE(physics->get("getFixtureId")(physics, "kPlayerA1", 5).isNil());
    EXPECT_TRUE(physics->get("get")(physics, "kNoSuchModel").isNil());
}

}  // namespace
