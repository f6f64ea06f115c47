// The menu backgrounds: the tiled pattern, the sky and the clouds.

#include "game/common/Backgrounds/Backgrounds.h"

#include "MenusRig.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "platform/display/Fills.h"

#include <string>

namespace {

class BackgroundsTest : public MenusRig {};

TEST_F(BackgroundsTest, ThePatternIsOneUnitLargerThanTheScreenWithTilesOf80Units) {
    const auto s = mvlibrary::screen::currentScreen(engine);
    const auto pattern = game::BackgroundMenus::create(engine);
    EXPECT_DOUBLE_EQ(pattern->width(), s.screenWidth + 1);
    EXPECT_DOUBLE_EQ(pattern->height(), s.screenHeight + 1);
    const auto paint = std::dynamic_pointer_cast<platform::ImagePaint>(pattern->paint);
    ASSERT_NE(paint, nullptr);
    // The paint's scale is the tile's share of the shape, so it depends on the width: a pattern
    // 481 units wide needs 80 / 481, about 0.166.
    EXPECT_NEAR(paint->scaleX * pattern->width(), 80, 1e-9);
    EXPECT_NEAR(paint->scaleY * pattern->height(), 80, 1e-9);
    EXPECT_EQ(paint->wrapX, platform::TextureWrap::Repeat);
    // The wrap mode is a setting of the whole display. Left on Repeat, it would apply to images
    // made later as well.
    EXPECT_EQ(engine.display().textureWrapX, platform::TextureWrap::ClampToEdge) << "the default is restored";
}

TEST(BackgroundsOnAnotherScreen, TheTileStays80UnitsOnAWiderScreen) {
    testing_support::TempDir documents;
    // Needs an engine of its own, because pixel size and device are fixed when the engine is
    // built.
    platform::Engine engine{
        platform::EngineOptions{.pixelWidth = 1136,
                                .pixelHeight = 640,
                                .documentsDir = documents.path(),
                                .resourceDir = ZAVRU_RESOURCE_DIR,
                                .device = *platform::DeviceProfile::named("android-tablet")}};
    game::StartupCalls calls = game::programStartupCalls(engine);
    // Without this call the entry sequence sets up the game but opens no scene.
    calls.gotoSceneWithLoading = nullptr;
    game::runEntrySequence(engine, calls);
    const auto s = mvlibrary::screen::currentScreen(engine);
    const auto pattern = game::BackgroundMenus::create(engine);
    ASSERT_DOUBLE_EQ(pattern->width(), s.screenWidth + 1);
    const auto paint = std::dynamic_pointer_cast<platform::ImagePaint>(pattern->paint);
    ASSERT_NE(paint, nullptr);
    EXPECT_NEAR(paint->scaleX * pattern->width(), 80, 1e-9);
    EXPECT_NEAR(paint->scaleY * pattern->height(), 80, 1e-9);
    EXPECT_GT(s.screenWidth, 480) << "a wider screen than the desktop's";
}

TEST_F(BackgroundsTest, TheSkyStacksFiveBandsInTheirSharesOfTheHeight) {
    const auto s = mvlibrary::screen::currentScreen(engine);
    const auto sky = game::BackgroundSky::create(engine);
    ASSERT_EQ(sky->numChildren(), 5u);
    double total = 0;
    const auto bands = sky->children();
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& band = bands[i];
        // The shares are parts of 311. A band may be off by up to one unit, but the sum below must
        // match the full height, so rounding may not leave a gap.
        EXPECT_NEAR(band->height(), (s.screenHeight + 1) * game::BackgroundSky::kBandShares[i] / 311, 1) << i;
        EXPECT_DOUBLE_EQ(band->width(), s.screenWidth + 1);
        total += band->height();
    }
    EXPECT_DOUBLE_EQ(total, s.screenHeight + 1);
    EXPECT_DOUBLE_EQ(sky->x, s.centerX);
}

TEST_F(BackgroundsTest, CloudsStartHalfWayAndEachLaneAlwaysCarriesTwo) {
    const auto s = mvlibrary::screen::currentScreen(engine);
    const auto clouds = game::ScrollingClouds::create(engine);
    engine.stage()->insert(clouds);
    ASSERT_EQ(clouds->numChildren(), 2u);
    EXPECT_DOUBLE_EQ(clouds->initialCloud[0]->x, s.centerX - 0.3 * s.screenWidth);
    EXPECT_DOUBLE_EQ(clouds->initialCloud[1]->x, s.centerX + 0.5 * s.screenWidth);
    // Starting adds one cloud to each of the two lanes at the entry point, which makes four with
    // the initial ones.
    clouds->gameObject_start();
    EXPECT_EQ(clouds->numChildren(), 4u);
    advance(3000);
    // A quarter of the screen width per second.
    EXPECT_NEAR(clouds->initialCloud[0]->x, s.centerX - 0.3 * s.screenWidth - 0.75 * s.screenWidth, 2);
    // Brings the total to 6020 ms, just past the 6000 ms that an initial cloud lives.
    advance(3020);
    EXPECT_EQ(clouds->initialCloud[0], nullptr) << "gone after 6000 ms";
    EXPECT_EQ(clouds->numChildren(), 4u) << "replaced at the entry point at once";
    double rightmost = 0;
    for (const auto& c : clouds->children())
        rightmost = std::max(rightmost, c->x);
    // A new cloud enters two screen widths right of the centre. The tolerance covers the little
    // way it has moved since then.
    EXPECT_NEAR(rightmost, s.centerX + 2 * s.screenWidth, 10);
}

TEST_F(BackgroundsTest, AStoppedCloudGroupIsEmptyAndSpawnsNoMore) {
    const auto clouds = game::ScrollingClouds::create(engine);
    engine.stage()->insert(clouds);
    clouds->gameObject_start();
    advance(500);
    clouds->gameObject_stop();
    EXPECT_EQ(clouds->numChildren(), 0u);
    // More than twice a cloud's 6000 ms, so a spawn still pending after the stop would show up.
    advance(13000);
    EXPECT_EQ(clouds->numChildren(), 0u);
}

TEST_F(BackgroundsTest, TheMarkersRowPlacesItsMarkersAlongItsWidth) {
    game::BulletsIndicator::Params none;
    EXPECT_EQ(game::BulletsIndicator::create(none)->numChildren(), 0u);
    game::BulletsIndicator::Params p;
    p.bulletsCount = 3;
    p.width = 40;
    p.x = 7;
    p.bulletForIndex = [this](int) {
        return std::static_pointer_cast<platform::DisplayObject>(engine.display().newRect(0, 0, 4, 4));
    };
    const auto row = game::BulletsIndicator::create(p);
    ASSERT_EQ(row->bullets.size(), 3u);
    // Three markers over a width of 40 stand 40 / (3 - 1) = 20 apart, at 0, 20 and 40. The row's
    // own x of 7 is not added to them.
    EXPECT_DOUBLE_EQ(row->bullets[2]->x, 40);
    p.bulletsCount = 1;
    // A single marker has no gap to divide the width by, so it has to stand at 0.
    EXPECT_DOUBLE_EQ(game::BulletsIndicator::create(p)->bullets[0]->x, 0);
}

}  // namespace
