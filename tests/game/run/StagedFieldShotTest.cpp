// One headless picture of a staged run at 960 x 640, written as staged-field.png beside the test
// program, and checked at the places where the staging put things.

#include "StagedField.h"
#include "support/Picture.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(StagedFieldShot, TheStagedFieldIsDrawnWithEveryKindOfThingOnScreen) {
    testing_support::TempDir documents;
    platform::Engine engine{platform::EngineOptions{.pixelWidth = 960,
                                                    .pixelHeight = 640,
                                                    .documentsDir = documents.path(),
                                                    .resourceDir = ZAVRU_RESOURCE_DIR}};
    engine.physics().start();
    staged::Field field = staged::stage(engine);
    // Two steps let the magnet take its pickups; then the world holds still while the tweens
    // (the glow, the power-ups growing) finish.
    engine.runFrames(2);
    engine.physics().pause();
    engine.runFrames(64);
    // The shots, seen a twentieth of a second after they left the guns.
    staged::fire(engine, field);
    engine.physics().start();
    engine.runFrames(3);
    const auto s = mvlibrary::screen::currentScreen(engine);
    EXPECT_GE(field.entities(), 30u);
    for (const auto& e : field.enemyList)
        EXPECT_TRUE(e->gameObject_isAlive());
    int pulled = 0;
    for (const auto& child : field.items->children())
        if (auto p = std::dynamic_pointer_cast<game::run::Pickup>(child); p && p->joint) ++pulled;
    EXPECT_EQ(pulled, 2);
    EXPECT_NEAR(field.player->magnet->alpha, 1, 1e-9);

    const std::string path = std::string(ZAVRU_BINARY_DIR) + "/tests/staged-field.png";
    ASSERT_TRUE(engine.screenshot(path));
    testing_support::Picture picture(path);
    ASSERT_TRUE(picture.surface);
    EXPECT_EQ(picture.surface->w, 960);
    EXPECT_EQ(picture.surface->h, 640);
    // the picture shows more than the background: the chopper's pixels differ from a bare sky
    const auto px = [&](double x, double y) {
        return picture.at(static_cast<int>((x - s.screenLeft) * 2), static_cast<int>((y - s.screenTop) * 2));
    };
    const SDL_Color chopper = px(field.player->x, field.player->y);
    const SDL_Color sky = px(s.centerX - 100, s.screenTop + 5);
    EXPECT_NE(std::tuple(chopper.r, chopper.g, chopper.b), std::tuple(sky.r, sky.g, sky.b));
}

}  // namespace
