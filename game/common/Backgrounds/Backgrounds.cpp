/*
 * Builds the scenery behind the menus and a row of on/off markers. The two still backdrops and the
 * row come finished from their create functions and need no start. The clouds work differently:
 * create places two of them at rest, and starting the group as a game object sets off a chain of
 * tweens per lane, where a finished crossing removes its cloud and spawns the next. Lane positions
 * live in an engine module loaded on demand, so creation, start and later spawns read the same
 * numbers. A cancelled tween removes its cloud without a successor, which is what ends a chain.
 */
#include "game/common/Backgrounds/Backgrounds.h"

#include "game/app/Constants.h"
#include "game/common/Util/Util.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Fills.h"
#include "platform/display/Sprite.h"

#include <algorithm>
#include <string>

namespace game {

// Hands the three names to the style factory as one image record. A missing factory stops here, so
// callers only have to deal with the factory's own result.
std::shared_ptr<platform::DisplayObject> frameImage(platform::Engine& engine, const std::string& imageSheet,
                                                    const std::string& sheetInfo, const std::string& name) {
    const auto style = mvlibrary::MVStyle::of(engine);
    mv::check(style != nullptr, "ERROR : the style factory cannot be loaded");
    return style->newImage(
        mv::Value(mv::record({{"name", name}, {"imageSheet", imageSheet}, {"sheetInfo", sheetInfo}})));
}

namespace {
constexpr double kTile = 64;
}

// Covers the screen with one rectangle whose paint repeats, rather than with a grid of tile
// objects.
std::shared_ptr<platform::Rect> BackgroundMenus::create(platform::Engine& engine) {
    const auto screen = mvlibrary::screen::currentScreen(engine);
    platform::DisplayFactory& display = engine.display();
    const double width = screen.screenWidth + 1, height = screen.screenHeight + 1;
    auto rect = std::make_shared<platform::Rect>(width, height);
    rect->x = screen.centerX;
    rect->y = screen.centerY;
    // The pattern repeats; the display's defaults stay as they were for everything else.
    const auto savedX = display.textureWrapX, savedY = display.textureWrapY;
    // The paint has to be made between this switch and the restore below. The restore comes before
    // the test of the paint, so the defaults also return when the image cannot be loaded.
    display.textureWrapX = display.textureWrapY = platform::TextureWrap::Repeat;
    auto paint = display.newImagePaint(std::string(generalResourcesFolder) + "bg_menus.png");
    display.textureWrapX = savedX;
    display.textureWrapY = savedY;
    if (paint) {
        // The paint's scale is a fraction of the rectangle, so dividing by the size keeps the tile
        // constant. With a width of 481 and a tile of 80 the scale is about 0.166, which gives
        // just over six copies across.
        paint->scaleX = kGlobalScaleFactor * kTile / width;
        paint->scaleY = kGlobalScaleFactor * kTile / height;
        rect->paint = paint;
    }
    return rect;
}

std::shared_ptr<platform::Group> BackgroundSky::create(platform::Engine& engine) {
    // One row per entry of kBandShares, in the same top-first order; the loop below indexes both
    // with the same i, so a band added to one needs a row in the other.
    static constexpr double kColours[5][4] = {{0.3137, 0.4392, 0.8392, 1},
                                              {0.3765, 0.4902, 0.8471, 1},
                                              {0.4431, 0.549, 0.8667, 1},
                                              {0.4392, 0.5922, 0.8667, 1},
                                              {0.4392, 0.6353, 0.8667, 1}};
    const auto screen = mvlibrary::screen::currentScreen(engine);
    const double total = screen.screenHeight + 1;
    auto heights = mv::table();
    auto colours = mv::table();
    for (std::size_t i = 0; i < 5; ++i) {
        // The shares add up to 311, so the bands fill the total exactly. With a total of 321 the
        // first band is 321 * 99 / 311, about 102.2 units high.
        heights->append(total * kBandShares[i] / 311);
        const auto c = mv::list({kColours[i][0], kColours[i][1], kColours[i][2], kColours[i][3]});
        // The same colour at top and bottom makes a flat band, so the gradient builder yields five
        // stripes with hard edges.
        colours->append(mv::record({{"top", c}, {"bottom", c}}));
    }
    auto sky = Util::newVerticalGradient(
        engine, mv::record({{"width", screen.screenWidth + 1}, {"heights", heights}, {"colors", colours}}));
    sky->x = screen.centerX;
    sky->y = screen.centerY;
    return sky;
}

namespace {

constexpr const char* kCloudsModule = "Screens.ScrollingClouds";

// The module's value: the lanes of the screen of its first load.
struct CloudsModule final : mv::Object {
    std::string_view typeName() const override { return "ScrollingClouds"; }
    ScrollingClouds::Lanes lanes;
};

// Runs when the module is first required, not at registration, because it needs the engine's
// screen. For a screen 480 wide centred at 240, lane 0 enters at 816 and, with a distance of 1440,
// leaves at -624; lane 1 runs from 1200 to -240.
const platform::RegisterModule kClouds(kCloudsModule, [](platform::Engine& engine) {
    const auto s = mvlibrary::screen::currentScreen(engine);
    auto module = std::make_shared<CloudsModule>();
    module->lanes.lane[0] = {s.centerX + 1.2 * s.screenWidth, s.centerY + 0.25 * s.screenHeight};
    module->lanes.lane[1] = {s.centerX + 2 * s.screenWidth, s.centerY - 0.2 * s.screenHeight};
    module->lanes.distance = 3 * s.screenWidth;
    return mv::Value(std::static_pointer_cast<mv::Object>(module));
});

}  // namespace

// The returned reference points into the module object, so it stays valid as long as the engine
// keeps that module loaded, not because of the local pointer here.
const ScrollingClouds::Lanes& ScrollingClouds::lanes(platform::Engine& engine) {
    const auto module = mvlibrary::require(engine, kCloudsModule).as<CloudsModule>();
    mv::check(module != nullptr, "ERROR : ScrollingClouds - the lanes cannot be loaded");
    return module->lanes;
}

// Makes a cloud and inserts it into this group, which then owns it; whoever moves the cloud must
// also remove it at the end of its way.
std::shared_ptr<platform::DisplayObject> ScrollingClouds::newCloud(double x, double y) {
    auto cloud = frameImage(engine_, std::string(generalResourcesFolder) + "General-sheet.png",
                            std::string(generalResourcesPath) + "General-sheet", "cloud");
    Util::fixScale(*cloud);
    cloud->x = x;
    cloud->y = y;
    insert(cloud);
    return cloud;
}

// The start callback is attached here and leads to the private start(). The clouds placed below
// stand still until then: on the 480-wide screen lane 0's cloud waits at 816 - 720 = 96.
std::shared_ptr<ScrollingClouds> ScrollingClouds::create(platform::Engine& engine) {
    mvlibrary::GameObjectCallbacks callbacks;
    callbacks.onStart = [](mvlibrary::GameObject& o, mv::Args) { dynamic_cast<ScrollingClouds&>(o).start(); };
    auto clouds =
        mvlibrary::MVGameObject::addFeaturesTo(engine, std::make_shared<ScrollingClouds>(engine), callbacks);
    const Lanes& l = lanes(engine);
    for (int i = 0; i < 2; ++i)
        clouds->initialCloud[i] = clouds->newCloud(l.lane[i].entryX - l.distance / 2, l.lane[i].y);
    return clouds;
}

// Sends one cloud from the lane's entry to its exit. The completion handler calls this method
// again, so a single call keeps the lane going until a tween is cancelled.
void ScrollingClouds::spawnCloud(int lane) {
    const Lanes& l = lanes(engine_);
    const auto cloud = newCloud(l.lane[lane].entryX, l.lane[lane].y);
    // The handlers hold the group and the cloud weakly, so a pending tween does not keep either
    // alive; if one is gone, the chain simply ends.
    const std::weak_ptr<ScrollingClouds> weak = std::static_pointer_cast<ScrollingClouds>(shared_from_this());
    const std::weak_ptr<platform::DisplayObject> weakCloud = cloud;
    platform::TweenParams move;
    move.time = l.travelTime;
    move.set("x", l.lane[lane].entryX - l.distance);
    move.onComplete = [weak, weakCloud, lane](mv::Args) {
        const auto self = weak.lock();
        const auto c = weakCloud.lock();
        if (!self || !c) return mv::Value();
        c->removeSelf();
        self->spawnCloud(lane);
        return mv::Value();
    };
    // Cancelling removes the cloud but spawns nothing, so stopping the group does not start a new
    // crossing.
    move.onCancel = [weakCloud](mv::Args) {
        if (const auto c = weakCloud.lock()) c->removeSelf();
        return mv::Value();
    };
    transitionTo(cloud, std::move(move));
}

// Puts a fresh cloud at each entry while the initial ones continue from the middle, half a
// distance ahead. Both then move at the same speed, so the gap of 1.5 screen widths holds.
void ScrollingClouds::start() {
    spawnCloud(0);
    spawnCloud(1);
    const Lanes& l = lanes(engine_);
    const std::weak_ptr<ScrollingClouds> weak = std::static_pointer_cast<ScrollingClouds>(shared_from_this());
    for (int lane = 0; lane < 2; ++lane) {
        const auto cloud = initialCloud[lane];
        // The slot is empty once its first cloud has left or been cancelled; a later start then
        // has just the fresh cloud for this lane.
        if (!cloud) continue;
        const double exitX = l.lane[lane].entryX - l.distance;
        platform::TweenParams move;
        // The time shrinks with the remaining way to keep the speed equal to a full crossing: from
        // half way, 12000 * 720 / 1440 = 6000 ms.
        move.time = l.travelTime * (cloud->x - exitX) / l.distance;
        move.set("x", exitX);
        move.onComplete = [weak, lane](mv::Args) {
            const auto self = weak.lock();
            if (!self || !self->initialCloud[lane]) return mv::Value();
            self->initialCloud[lane]->removeSelf();
            // The slot is cleared before the next spawn, so the group no longer refers to the
            // removed cloud and the cancel handler finds nothing to remove.
            self->initialCloud[lane] = nullptr;
            self->spawnCloud(lane);
            return mv::Value();
        };
        move.onCancel = [weak, lane](mv::Args) {
            const auto self = weak.lock();
            if (!self || !self->initialCloud[lane]) return mv::Value();
            self->initialCloud[lane]->removeSelf();
            self->initialCloud[lane] = nullptr;
            return mv::Value();
        };
        transitionTo(cloud, std::move(move));
    }
}

// Lays the markers out along a straight line from the row's origin and lights them up to the
// initial index.
std::shared_ptr<BulletsIndicator> BulletsIndicator::create(const Params& params) {
    auto row = std::make_shared<BulletsIndicator>();
    row->anchorChildren = true;
    const int n = params.bulletsCount;
    // A total width replaces the step x and is shared among the gaps: five markers over 100 units
    // stand 25 apart. The lower limit of 1 avoids a division by zero for a single marker.
    const double dx = params.width ? *params.width / std::max(1, n - 1) : params.x;
    const double dy = params.height ? *params.height / std::max(1, n - 1) : params.y;
    for (int k = 1; k <= n && params.bulletForIndex; ++k) {
        auto bullet = params.bulletForIndex(k);
        // A builder may return null to leave a marker out. Its place stays free, but it gets no
        // entry in bullets, so setIndex counts the markers that exist rather than the places.
        if (!bullet) continue;
        bullet->x = (k - 1) * dx;
        bullet->y = (k - 1) * dy;
        row->insert(bullet);
        row->bullets.push_back(bullet);
    }
    row->setIndex(params.initialIndex);
    return row;
}

// The list counts from 0 and the index from 1, so index 2 lights entries 0 and 1. An index of 0
// turns the sprites off, one beyond the count turns them on, and objects that are not sprites are
// left alone.
void BulletsIndicator::setIndex(int index) {
    for (std::size_t i = 0; i < bullets.size(); ++i) {
        if (auto sprite = std::dynamic_pointer_cast<platform::Sprite>(bullets[i]))
            sprite->setSequence(static_cast<int>(i) < index ? "on" : "off");
    }
}

namespace {

// The value forms of the three builders, for code that holds only values.
const platform::RegisterModule kMenus("Screens.BackgroundMenus", [](platform::Engine& engine) {
    // The record keeps a plain pointer to the engine, so its function must not be called after the
    // engine has gone.
    platform::Engine* e = &engine;
    return mv::Value(mv::record({{"new", [e](mv::Args) { return mv::Value(BackgroundMenus::create(*e)); }}}));
});
const platform::RegisterModule kSky("Screens.BackgroundSky", [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    return mv::Value(mv::record({{"new", [e](mv::Args) { return mv::Value(BackgroundSky::create(*e)); }}}));
});
const platform::RegisterModule kBullets("Screens.BulletsIndicator", [](platform::Engine&) {
    // Arguments are ignored: this form yields a row without markers, to be filled by the caller.
    return mv::Value(mv::record({{"new", [](mv::Args) { return mv::Value(BulletsIndicator::create({})); }}}));
});

}  // namespace

}  // namespace game
