/*
 * Builds a run's scenery and boundaries and ties their motion to the scroll time. The create
 * functions hook start and stop callbacks to the new object and, where it has a body, add that
 * body inactive; start activates it and stop deactivates it. The background and the columns also
 * register for scrollTimeChanged between start and stop, and a notice then resets a texture tween
 * or a body velocity. What touches the despawner's sensor frame is stopped and removed in a timer.
 */
#include "game/run/PlayField.h"

#include "game/app/Constants.h"
#include "game/run/ScreenGameConstants.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/media/MVUtilImages.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Fills.h"
#include "platform/display/ImageSheet.h"

#include <cmath>

namespace game::run {
namespace {

// The corners must follow the outline, or the edges would cross. The callers here go round
// clockwise as seen on the screen, where y grows downwards.
std::vector<double> quad(platform::Point a, platform::Point b, platform::Point c, platform::Point d) {
    return {a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y};
}

// The untrimmed, unscaled height of a frame of the run's sheet.
double frameHeight(platform::Engine& engine, const std::string& name) {
    const auto size = mvlibrary::util::imageFromImageSheetSize(
        engine, mv::Value("assets.ScreenGame.ScreenGame-sheet"), name);
    mv::check(size.has_value(), "Obstacle: no frame " + name);
    return size->second;
}

// Leaves the listener table in `definition`, which the owner must keep: stopFollowingScrollTime
// needs that same table to take the registration back. The weak pointer keeps the notification
// centre from holding the object alive.
template <class T>
void followScrollTime(platform::Engine& engine, const std::shared_ptr<T>& object, mv::TablePtr& definition) {
    std::weak_ptr<T> weak = object;
    definition = ingameDefinition("scrollTimeChanged", [weak](mv::Args args) {
        // listener(centre, scrollTime)
        if (auto s = weak.lock()) s->setScrollTime(mv::arg(args, 1).numberOr(10000));
    });
    mvlibrary::NotificationCentre::defaultCentre(engine)->registerListeners(definition);
}

// Does nothing without a registration, so a stop before any start, or a second stop, has no
// effect; the reset makes that second call return early.
void stopFollowingScrollTime(platform::Engine& engine, mv::TablePtr& definition) {
    if (!definition) return;
    mvlibrary::NotificationCentre::defaultCentre(engine)->deregisterListeners(definition);
    definition.reset();
}

}  // namespace

// ---- Background

std::shared_ptr<ScrollingBackground> ScrollingBackground::create(platform::Engine& engine) {
    auto bg = std::make_shared<ScrollingBackground>(engine);
    bg->theme = static_cast<int>(engine.random().range(1, 5));
    auto& display = engine.display();
    // Wrap and filter are settings of the whole display, so they are changed just for the two
    // layers and put back afterwards; left in place they would reach pictures made later. Repeat
    // is needed because the slide takes the texture offset past the picture's edge.
    const auto savedWrap = display.textureWrapX;
    const auto savedFilter = display.textureFilter;
    display.textureWrapX = platform::TextureWrap::Repeat;
    display.textureFilter = platform::TextureFilter::Nearest;
    // Themes count from 1 and the array from 0: theme 3 reads index 2, the jungle pair.
    const auto& [backFile, frontFile] = kBackgroundThemes[bg->theme - 1];
    // Anchored by its bottom centre to the group's origin, a layer covers x from -320 to 320 and y
    // from -640 to 0.
    const auto layer = [&](const char* file) {
        auto rect = display.newRect(0, 0, 640, 640, bg.get());
        rect->anchorX = 0.5;
        rect->anchorY = 1;
        rect->x = rect->y = 0;
        rect->paint = display.newImagePaint(std::string(gameScreenResourcesFolder) + file);
        return rect;
    };
    bg->back = layer(backFile);
    bg->front = layer(frontFile);
    display.textureWrapX = savedWrap;
    display.textureFilter = savedFilter;

    std::weak_ptr<ScrollingBackground> weak = bg;
    mvlibrary::MVGameObject::addFeaturesTo(engine, bg,
                                           {.onStart =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    if (auto s = weak.lock())
                                                        followScrollTime(s->engine_, s, s->ingameListener_);
                                                },
                                            .onStop =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    if (auto s = weak.lock())
                                                        stopFollowingScrollTime(s->engine_,
                                                                                s->ingameListener_);
                                                }},
                                           runSignals());
    return bg;
}

// Starts a fresh endless slide for both layers at the new speed. The config key gives a layer's
// factor and also names its tween, which keeps the two slides apart. At a scroll time of 10000 ms,
// a factor of 2 makes one picture width take 20000 ms.
void ScrollingBackground::setScrollTime(double scrollTime) {
    const std::pair<std::shared_ptr<platform::Rect>, const char*> layers[] = {
        {back, "kBgBackScrollFactor"}, {front, "kBgFrontScrollFactor"}};
    for (const auto& [rect, key] : layers) {
        auto paint = std::dynamic_pointer_cast<platform::ImagePaint>(rect->paint);
        if (!paint) continue;
        // The picture slides left with the world; a whole copy later it looks as it started, so
        // each run may restart from its own beginning.
        const double period = scrollTime * runConstant(engine_, key);
        auto params = platform::TweenParams{.time = period, .iterations = 0};
        // The target is relative to the present offset, so a change of speed carries on from where
        // the picture stands instead of jumping: from -0.3 the layer slides to -1.3.
        params.set("x", paint->x - 1);
        transitionTo(paint, params, mv::Value(key));
    }
}

// ---- Wall

std::shared_ptr<Wall> Wall::create(platform::Engine& engine) {
    auto wall = std::make_shared<Wall>();
    const auto s = mvlibrary::screen::currentScreen(engine);
    const double d = kThick;
    platform::FixtureDef ceiling, floor;
    // Both slabs lie just outside the visible height and span the left half of the screen, up to
    // centerX. With the top at 0 and the bottom at 320, the ceiling fills -100 to 0 and the floor
    // 320 to 420.
    ceiling.shape = quad({s.screenLeft, s.screenTop - d}, {s.centerX, s.screenTop - d},
                         {s.centerX, s.screenTop}, {s.screenLeft, s.screenTop});
    floor.shape = quad({s.screenLeft, s.screenBottom}, {s.centerX, s.screenBottom},
                       {s.centerX, s.screenBottom + d}, {s.screenLeft, s.screenBottom + d});
    for (auto* f : {&ceiling, &floor}) {
        f->filter = kWallFilter;
        // Without friction, a chopper pressed against the ceiling or floor slides along it
        // unbraked.
        f->friction = 0;
    }
    std::weak_ptr<Wall> weak = wall;
    // The callbacks hold the engine by reference, so it must outlive the wall. They look the body
    // up on each call, which lets them be attached before the body exists.
    mvlibrary::MVGameObject::addFeaturesTo(
        engine, wall,
        {.onStart =
             [weak, &engine](mvlibrary::GameObject&, mv::Args) {
                 if (auto s = weak.lock(); s && engine.physics().body(s.get()))
                     engine.physics().body(s.get())->setActive(true);
             },
         .onStop =
             [weak, &engine](mvlibrary::GameObject&, mv::Args) {
                 if (auto s = weak.lock(); s && engine.physics().body(s.get()))
                     engine.physics().body(s.get())->setActive(false);
             }},
        runSignals());
    engine.physics().addBody(wall, platform::BodyType::Static, {ceiling, floor}, {.isActive = false});
    return wall;
}

// ---- Despawner

std::shared_ptr<Despawner> Despawner::create(platform::Engine& engine) {
    auto despawner = std::make_shared<Despawner>(engine);
    const auto s = mvlibrary::screen::currentScreen(engine);
    const double d = kThick;
    // Inner edges of the frame: one thickness beyond the screen on the left, the spawn area more
    // on the right, a whole screen height more above and below. A 480 × 320 screen from 0, 0 gives
    // L = -150, R = 1080, T = -470, B = 790. Objects must be spawned inside these edges, or they
    // would meet the frame at once.
    const double L = s.screenLeft - d, R = s.screenRight + kSpawnAreaSize + d;
    const double T = s.screenTop - (s.screenHeight + d), B = s.screenBottom + s.screenHeight + d;
    std::vector<platform::FixtureDef> bands(4);
    // The bands meet in slanted corners, like a picture frame, so nothing slips out diagonally
    // between two of them.
    bands[0].shape = quad({L - d, T - d}, {L, T}, {L, B}, {L - d, B + d});
    bands[1].shape = quad({L - d, T - d}, {R + d, T - d}, {R, T}, {L, T});
    bands[2].shape = quad({R, T}, {R + d, T - d}, {R + d, B + d}, {R, B});
    bands[3].shape = quad({L, B}, {R, B}, {R + d, B + d}, {L - d, B + d});
    for (auto& band : bands) {
        band.filter = kDespawnerFilter;
        band.isSensor = true;
    }
    std::weak_ptr<Despawner> weak = despawner;
    // Kept as a member because the removal on stop must name the same listener value that start
    // added.
    despawner->collisionListener_ =
        beganListener([weak](const std::shared_ptr<platform::DisplayObject>& other) {
            if (auto s = weak.lock()) s->onCollision(other);
        });
    mvlibrary::MVGameObject::addFeaturesTo(engine, despawner,
                                           {.onStart =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    auto s = weak.lock();
                                                    if (!s) return;
                                                    if (auto* b = s->engine_.physics().body(s.get()))
                                                        b->setActive(true);
                                                    s->addEventListener("collision", s->collisionListener_);
                                                },
                                            .onStop =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    auto s = weak.lock();
                                                    if (!s) return;
                                                    s->removeEventListener("collision",
                                                                           s->collisionListener_);
                                                    if (auto* b = s->engine_.physics().body(s.get()))
                                                        b->setActive(false);
                                                }},
                                           runSignals());
    engine.physics().addBody(despawner, platform::BodyType::Static, bands, {.isActive = false});
    return despawner;
}

// Puts the removal off to a 0 ms timer, so no body is taken away while its contact is still being
// reported. An object near a corner may touch two bands and start two timers; the later one finds
// it removed or gone and returns.
void Despawner::onCollision(const std::shared_ptr<platform::DisplayObject>& other) {
    std::weak_ptr<platform::DisplayObject> weak = other;
    startTimer(0, [weak](mv::Args) {
        auto o = weak.lock();
        if (!o || o->removed()) return;
        // Stopping comes first, so a game object can undo its start while it is still whole. Its
        // stop may already remove it, hence the second test before removeSelf.
        if (auto* g = dynamic_cast<mvlibrary::GameObject*>(o.get())) g->gameObject_stop();
        if (!o->removed()) o->removeSelf();
    });
}

// ---- Obstacle

std::pair<std::shared_ptr<Obstacle>, bool> Obstacle::create(platform::Engine& engine) {
    const bool isTop = engine.random().next() < 0.5;
    return {create(engine, isTop), isTop};
}

// With isTop the cap is the column's upper end and the pieces run down from the origin; otherwise
// they run up from it. Either way the origin is the cap's outer edge, so placing the column places
// the border of the passage.
std::shared_ptr<Obstacle> Obstacle::create(platform::Engine& engine, bool isTop) {
    auto column = std::make_shared<Obstacle>(engine);
    column->isTop = isTop;
    const RunSheet& sheet = RunSheet::of(engine);
    const std::string capName = isTop ? "obstacle_top" : "obstacle_bottom";
    // Pieces advance by slightly less than a frame height, against visible seams: a frame 61.3
    // high gives a pitch of 60.
    const double pitchCap = frameHeight(engine, capName) - kTilingOverlapPixels;
    const double pitch = frameHeight(engine, "obstacle_middle") - kTilingOverlapPixels;
    const double sign = isTop ? 1 : -1;
    const auto piece = [&](const std::string& name, double edge) {
        auto image = sheet.image(engine, name);
        mv::check(image != nullptr, "Obstacle: no frame " + name);
        image->xScale = image->yScale = kGlobalScaleFactor;
        image->anchorX = 0.5;
        image->anchorY = isTop ? 0 : 1;
        image->x = 0;
        image->y = sign * edge;
        column->insert(image);
    };
    piece(capName, 0);
    piece("obstacle_middle", pitchCap);
    const double start = pitchCap + pitch;
    const auto s = mvlibrary::screen::currentScreen(engine);
    // Enough tiles to run past the far screen edge even when the cap lies at the opposite one.
    // With a screen height of 320, pitchCap 40 and pitch 60, start is 100 and (320 + 100) / 60
    // gives 7 tiles, ending at 100 + 7 × 60 = 520.
    column->tiles = static_cast<int>(std::ceil((std::ceil(s.screenHeight) + start) / pitch));
    for (int i = 0; i < column->tiles; ++i)
        piece("obstacle_middle", start + i * pitch);

    const platform::Bounds b = column->childrenBounds();
    platform::FixtureDef def;
    def.shape = quad({b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax});
    def.isSensor = true;
    def.filter = kObstacleFilter;
    std::weak_ptr<Obstacle> weak = column;
    mvlibrary::MVGameObject::addFeaturesTo(engine, column,
                                           {.onStart =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    auto s = weak.lock();
                                                    if (!s) return;
                                                    if (auto* body = s->engine_.physics().body(s.get()))
                                                        body->setActive(true);
                                                    followScrollTime(s->engine_, s, s->ingameListener_);
                                                },
                                            .onStop =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    auto s = weak.lock();
                                                    if (!s) return;
                                                    stopFollowingScrollTime(s->engine_, s->ingameListener_);
                                                    if (auto* body = s->engine_.physics().body(s.get()))
                                                        body->setActive(false);
                                                }},
                                           runSignals());
    // Dynamic so that a velocity can carry it, but without gravity or rotation, so it keeps its
    // height and stays upright.
    engine.physics().addBody(column, platform::BodyType::Dynamic, {def},
                             {.gravityScale = 0, .isFixedRotation = true, .isActive = false});
    return column;
}

// Sets the speed outright, with no easing from the old one: a screen 480 wide at 10000 ms gives
// -480 / 10 = -48 units per second. Without a body it does nothing.
void Obstacle::setScrollTime(double scrollTime) {
    const auto s = mvlibrary::screen::currentScreen(engine_);
    if (auto* body = engine_.physics().body(this))
        body->setLinearVelocity(-s.screenWidth / (scrollTime / 1000), 0);
}

}  // namespace game::run

namespace game::run {
namespace {

// The modules' values for callers that hold only values: their `new`.
const platform::RegisterModule
    backgroundRegistration("Screens.ScreenGame.ScrollingBackground", [](platform::Engine& engine) {
        // The `new` closure keeps a bare pointer to the engine, so it must not be called once the
        // engine is gone.
        platform::Engine* e = &engine;
        return mv::Value(
            mv::record({{"new", [e](mv::Args) { return mv::Value(ScrollingBackground::create(*e)); }}}));
    });
const platform::RegisterModule wallRegistration("Screens.ScreenGame.Wall", [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    return mv::Value(mv::record({{"new", [e](mv::Args) { return mv::Value(Wall::create(*e)); }}}));
});
const platform::RegisterModule
    despawnerRegistration("Screens.ScreenGame.Despawner", [](platform::Engine& engine) {
        platform::Engine* e = &engine;
        return mv::Value(mv::record({{"new", [e](mv::Args) { return mv::Value(Despawner::create(*e)); }}}));
    });
const platform::RegisterModule
    obstacleRegistration("Screens.ScreenGame.Obstacle", [](platform::Engine& engine) {
        platform::Engine* e = &engine;
        // Gives two results, the column and the side drawn for it, like the C++ pair.
        return mv::Value(mv::record({{"new", [e](mv::Args) {
                                          auto [column, isTop] = Obstacle::create(*e);
                                          return mv::Results{mv::Value(column), isTop};
                                      }}}));
    });

}  // namespace
}  // namespace game::run
