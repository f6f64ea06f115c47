#pragma once
// The play field of a run: the two-layer scrolling background ("Screens.ScreenGame.ScrollingBackground"),
// the walls that keep the player's chopper on the screen ("Screens.ScreenGame.Wall"), the despawner frame
// that removes whatever leaves the play area ("Screens.ScreenGame.Despawner") and the obstacle columns
// ("Screens.ScreenGame.Obstacle").
//
// All motion follows the scroll time S, the ms in which the world moves one screen width: a column
// moves at -screenWidth / (S / 1000) units per second, a background layer's texture slides one
// texture width every S × its factor ms. The wall and the despawner are given in the run group's
// coordinates (both stay at the origin).

#include "game/run/RunShared.h"
#include "mvlibrary/objects/MVGameObject.h"
#include "platform/display/Display.h"

#include <memory>
#include <string>
#include <utility>

namespace platform {
class Engine;
class Rect;
class ImagePaint;
}  // namespace platform

namespace game::run {

// The five themes: back and front pictures in the game screen's folder.
inline constexpr std::pair<const char*, const char*> kBackgroundThemes[] = {{"city0.png", "city1.png"},
                                                                            {"desert0.png", "desert1.png"},
                                                                            {"jungle0.png", "jungle1.png"},
                                                                            {"ocean0.png", "ocean1.png"},
                                                                            {"snow0.png", "snow1.png"}};

class ScrollingBackground final : public platform::Group, public mvlibrary::GameObject {
public:
    // Draws a theme; not started.
    static std::shared_ptr<ScrollingBackground> create(platform::Engine& engine);
    std::string_view typeName() const override { return "ScrollingBackground"; }
    std::shared_ptr<platform::Rect> back, front;
    int theme = 1;
    void setScrollTime(double scrollTime);
    explicit ScrollingBackground(platform::Engine& engine) : engine_(engine) {}

private:
    platform::Engine& engine_;
    mv::TablePtr ingameListener_;
};

class Wall final : public platform::Group, public mvlibrary::GameObject, public RunBody {
public:
    static std::shared_ptr<Wall> create(platform::Engine& engine);
    std::string_view typeName() const override { return "Wall"; }
    std::string_view bodyId() const override { return kBodyWall; }
    static constexpr double kThick = 100;
};

class Despawner final : public platform::Group, public mvlibrary::GameObject {
public:
    static std::shared_ptr<Despawner> create(platform::Engine& engine);
    std::string_view typeName() const override { return "Despawner"; }
    static constexpr double kThick = 150;
    static constexpr double kSpawnAreaSize = 450;
    explicit Despawner(platform::Engine& engine) : engine_(engine) {}

private:
    void onCollision(const std::shared_ptr<platform::DisplayObject>& other);
    platform::Engine& engine_;
    mv::Value collisionListener_;
};

class Obstacle final : public platform::Group, public mvlibrary::GameObject, public RunBody {
public:
    // A column at the origin, not started, and whether it stands up from below (its passage above it).
    static std::pair<std::shared_ptr<Obstacle>, bool> create(platform::Engine& engine);
    // The same with the side chosen.
    static std::shared_ptr<Obstacle> create(platform::Engine& engine, bool isTop);
    std::string_view typeName() const override { return "Obstacle"; }
    std::string_view bodyId() const override { return kBodyObstacle; }
    static constexpr double kTilingOverlapPixels = 1.3;

    bool isTop = true;
    int tiles = 0;  // body tiles besides the first
    void setScrollTime(double scrollTime);
    explicit Obstacle(platform::Engine& engine) : engine_(engine) {}

private:
    platform::Engine& engine_;
    mv::TablePtr ingameListener_;
};

}  // namespace game::run
