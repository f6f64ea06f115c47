/*
 * Builds bars whose fill images all show one fraction of a range. newBar completes the options,
 * stacks background, fills and foreground, and works out for each fill where it stands and how
 * large it is at both ends of the range. From then on a change runs from setValue, which turns a
 * value into a fraction, to setPercent, which hands that fraction to each fill's animation, and on
 * to move or scale, which place the image at once or go through tween. The fills share one
 * countdown per change, so completion is reported for the whole bar and not per fill.
 */
#include "mvlibrary/widgets/MVLoadingBar.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVStyleFields.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Mask.h"

#include <cmath>
#include <memory>

namespace mvlibrary {

namespace {

// Needs a bar owned by a shared_ptr, as newBar makes it; a bar on the stack has nothing for
// shared_from_this to return.
mv::Value barValueOf(LoadingBar& bar) {
    return mv::Value(std::static_pointer_cast<mv::Object>(bar.shared_from_this()));
}

// The time of a change over `distance` at the bar's and the fill's speed; 0: at once.
double changeTime(double distance, double barSpeed, double fillSpeed) {
    const double rate = barSpeed * fillSpeed;
    // The test is written so that NaN fails it as well as zero. A negative rate passes and the
    // result is made positive: 50 units at bar speed 1 and fill speed 0.25 take 200 ms.
    if (!(rate > 0 || rate < 0) || !std::isfinite(rate)) return 0;
    return std::abs(distance / rate);
}

}  // namespace

MVLoadingBar::MVLoadingBar(platform::Engine& engine) : engine_(engine) {
    const auto d = screen::currentScreen(engine);
    defaultX_ = d.centerX;
    defaultY_ = d.screenTop;
}

std::shared_ptr<MVLoadingBar> MVLoadingBar::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVLoadingBar").as<MVLoadingBar>();
}

std::shared_ptr<LoadingBar> MVLoadingBar::newBar(const mv::TablePtr& given) {
    // Built anew on each call, so a nested record such as orientation, once it is in one caller's
    // options, is not shared with the next caller's.
    const mv::TablePtr defaults = mv::record({{"initialValue", 0},
                                              {"minValue", 0},
                                              {"maxValue", 100},
                                              {"x", defaultX_},
                                              {"y", defaultY_},
                                              {"fillOffsetX", 0},
                                              {"fillOffsetY", 0},
                                              {"fillInsetLeft", 0},
                                              {"fillInsetTop", 0},
                                              {"fillInsetRight", 0},
                                              {"fillInsetBottom", 0},
                                              {"minXScale", 0.001},
                                              {"maxXScale", 1},
                                              {"minYScale", 0.001},
                                              {"maxYScale", 1},
                                              {"fillAnchorX", 0.5},
                                              {"fillAnchorY", 0.5},
                                              {"speed", 1},
                                              {"orientation", mv::record({{"x", 1}, {"y", 0}})},
                                              {"animation", std::string(kLoadingBarAnimationMove)},
                                              {"transition", "linear"}});
    // Null options become an empty table here and then stop at the fillImages check below, since
    // no default supplies that key.
    const mv::TablePtr options = table::insertDefaultKeys(given ? given : mv::table(), defaults);
    const mv::Table& o = *options;
    const mv::TablePtr entries = o.table("fillImages");
    mv::check(entries && entries->length() > 0, "ERROR : MVLoadingBar : new - a bar needs its fillImages");
    const auto style = MVStyle::of(engine_);
    auto bar = std::make_shared<LoadingBar>(engine_);
    engine_.stage()->insert(bar);

    mv::TablePtr anchorRecord =
        mv::record({{"anchorX", o.number("fillAnchorX", 0.5)}, {"anchorY", o.number("fillAnchorY", 0.5)}});
    if (o.has("fillReferencePoint")) anchorRecord->set("referencePoint", o.get("fillReferencePoint"));
    const util::Anchor anchor = style::anchorOf(*anchorRecord, "MVLoadingBar");
    // The resolved anchor is kept on the bar because move and scale set it on the image again
    // before every change.
    bar->fillAnchorX = anchor.x;
    bar->fillAnchorY = anchor.y;

    // Background, fill group and foreground go in from back to front, so this order decides what
    // covers what. Without a style both outer images are simply left out, whereas a fill image
    // that cannot be made fails its check.
    if ((bar->background = style ? style->newImage(o.get("backgroundImage")) : nullptr))
        bar->insert(bar->background);
    bar->fillGroup = engine_.display().newGroup(bar.get());
    // The fills get a group of their own inside fillGroup. The offset moves this inner group while
    // the mask sits on the outer one, so shifting the fills does not shift the mask.
    auto images = engine_.display().newGroup(bar->fillGroup.get());
    images->x = o.number("fillOffsetX");
    images->y = o.number("fillOffsetY");
    if (const mv::Value mask = o.get("mask"); mask.isString() && !mask.string().empty())
        bar->fillGroup->mask = engine_.display().newMask(mask.string());
    if ((bar->foreground = style ? style->newImage(o.get("foregroundImage")) : nullptr))
        bar->insert(bar->foreground);

    const mv::TablePtr orientation = o.table("orientation") ? o.table("orientation") : mv::table();
    bar->orientationX = orientation->number("x");
    bar->orientationY = orientation->number("y");
    bar->minValue = o.number("minValue");
    bar->maxValue = o.number("maxValue");
    bar->speed = o.number("speed", 1);
    bar->transition = o.string("transition", "linear");

    for (std::size_t i = 1; i <= entries->length(); ++i) {
        const mv::TablePtr entry =
            entries->table(static_cast<double>(i)) ? entries->table(static_cast<double>(i)) : mv::table();
        // An entry's own value wins over the bar-wide option, and only nil falls back: with
        // fillInsetLeft 10 in the options, an entry that says 0 gets 0.
        auto own = [&](const char* key) {
            return entry->get(key).isNil() ? o.number(key) : entry->number(key);
        };
        LoadingBarFill fill;
        fill.image = style ? style->newImage(entry->get("image")) : nullptr;
        mv::check(fill.image != nullptr,
                  "ERROR : MVLoadingBar : new - cant make fill image " + std::to_string(i));
        images->insert(fill.image);
        fill.image->anchorX = bar->fillAnchorX;
        fill.image->anchorY = bar->fillAnchorY;
        fill.image->x = fill.image->y = 0;
        // The scale is set before the size is read, so that w and h do not carry a scale the image
        // came with; the travel below is built on them.
        fill.image->xScale = fill.image->yScale = 1;
        const double w = fill.image->contentWidth(), h = fill.image->contentHeight();
        // Insets widen the travel at both ends. With orientationX 1, a width of 200, a left inset
        // of 4 and a right inset of 2, the fill goes from -204 to 2, and fraction 0.5 puts it at
        // -101.
        fill.initialX = -own("fillInsetLeft");
        fill.finalX = own("fillInsetRight");
        fill.initialXScale = fill.finalXScale = own("maxXScale");
        if (bar->orientationX > 0) {
            fill.initialX -= w;
            fill.initialXScale = own("minXScale");
        } else if (bar->orientationX < 0) {
            fill.initialX += w;
            fill.finalXScale = own("minXScale");
        }
        fill.initialY = -own("fillInsetTop");
        fill.finalY = own("fillInsetBottom");
        fill.initialYScale = fill.finalYScale = own("maxYScale");
        if (bar->orientationY > 0) {
            fill.initialY -= h;
            fill.initialYScale = own("minYScale");
        } else if (bar->orientationY < 0) {
            fill.initialY += h;
            fill.finalYScale = own("minYScale");
        }
        // Unlike the insets and scales, the speed does not fall back to the option of the same
        // name. That one is the bar's speed, and changeTime multiplies the two.
        fill.speed = entry->number("speed");
        fill.animation = entry->get("animation").isNil() ? o.get("animation") : entry->get("animation");
        bar->fills.push_back(std::move(fill));
    }
    bar->addImprovedTransitionControlsToTable(improvedTransitionsOf(engine_));
    bar->x = o.number("x");
    bar->y = o.number("y");
    // The first value comes last because setPercent walks the fills, which must be complete by
    // then. It is not animated, so the built-in animations put their images in place directly.
    bar->setValue(o.number("initialValue"));
    return bar;
}

void LoadingBar::setValue(double v, bool animated, std::function<void()> onComplete) {
    if (minValue == maxValue) {
        // An empty range has no fraction to show: the bar empties at once, and the value asked for
        // and the completion are not used.
        value = 0;
        setPercent(0, false, {});
        return;
    }
    value = v;
    // The denominator is negative for a rising range, hence the absolute value: 25 in 0 to 100
    // gives |25 / -100| = 0.25. A falling range works too: 75 in 100 to 0 also gives 0.25.
    setPercent(std::abs((v - minValue) / (minValue - maxValue)), animated, std::move(onComplete));
}

void LoadingBar::setPercent(double fraction, bool animated, std::function<void()> onComplete) {
    // Holds a fraction such as 0.25, not 25, and is set when the change begins, before an animated
    // fill has arrived. Calling setPercent directly leaves value as it was.
    percent = fraction;
    // The countdown is shared by all copies of done and starts at the full number of fills, so one
    // that finishes at once does not complete the change while others are still to be started.
    // With no fills done is not called, and neither is onComplete.
    auto left = std::make_shared<std::size_t>(fills.size());
    auto done = [left, onComplete = std::move(onComplete)] {
        if (*left == 0) return;
        if (--*left == 0 && onComplete) onComplete();
    };
    for (LoadingBarFill& fill : fills) {
        const mv::Value& a = fill.animation;
        if (a.isFunction()) {
            // A custom function takes over the whole change for its fill and has to call the last
            // argument once when finished; until it does, onComplete is held back.
            a(barValueOf(*this), mv::Value(fill.image), fraction, animated,
              mv::Value([done](mv::Args) -> mv::Value {
                  done();
                  return {};
              }));
        } else if (a.isString() && a.string() == kLoadingBarAnimationMove) {
            move(*this, fill, fraction, animated, done);
        } else if (a.isString() && a.string() == kLoadingBarAnimationScale) {
            scale(*this, fill, fraction, animated, done);
        } else {
            // An unrecognised animation leaves its image alone but still counts as arrived, so it
            // does not block the completion of the others.
            done();
        }
    }
}

// Overwrites the transition and onComplete of the options it is given; callers set just the
// targets and the time.
void LoadingBar::tween(LoadingBarFill& fill, TweenOptions options, std::function<void()> done) {
    options.transition = transition;
    options.onComplete = mv::Value([done = std::move(done)](mv::Args) -> mv::Value {
        if (done) done();
        return {};
    });
    // Starting the tween through the bar's controls is what lets stop, pause and resume reach it.
    startImprovedTransition(improvedTransitionsOf(engine_)->to(fill.image, std::move(options)));
}

void LoadingBar::move(LoadingBar& bar, LoadingBarFill& fill, double fraction, bool animated,
                      std::function<void()> done) {
    auto& image = *fill.image;
    image.anchorX = bar.fillAnchorX;
    image.anchorY = bar.fillAnchorY;
    const double tx = fill.initialX + fraction * (fill.finalX - fill.initialX);
    const double ty = fill.initialY + fraction * (fill.finalY - fill.initialY);
    // The time follows from the distance still to go, measured from where the image is now, so a
    // change begun halfway through another keeps the same speed. From -150 to -50 at speeds 1 and
    // 0.5 takes 200 ms.
    const double time = changeTime(std::hypot(tx - image.x, ty - image.y), bar.speed, fill.speed);
    // A time of 0 also covers an image already at its target; done then runs before this call
    // returns.
    if (!animated || time <= 0) {
        image.x = tx;
        image.y = ty;
        if (done) done();
        return;
    }
    TweenOptions o;
    o.x = tx;
    o.y = ty;
    o.time = time;
    bar.tween(fill, std::move(o), std::move(done));
}

void LoadingBar::scale(LoadingBar& bar, LoadingBarFill& fill, double fraction, bool animated,
                       std::function<void()> done) {
    auto& image = *fill.image;
    // The anchor is the point that stays put while the image scales: 0 grows it from the left
    // edge, 0.5 from the middle.
    image.anchorX = bar.fillAnchorX;
    image.anchorY = bar.fillAnchorY;
    const double sx = fill.initialXScale + fraction * (fill.finalXScale - fill.initialXScale);
    const double sy = fill.initialYScale + fraction * (fill.finalYScale - fill.initialYScale);
    // The scale differences are turned into lengths so that speed means units per ms here as well:
    // a width of 200 going from scale 0.25 to 0.75 counts as 100 units.
    const double dx = image.width() * (sx - image.xScale), dy = image.height() * (sy - image.yScale);
    const double time = changeTime(std::sqrt(dx * dx + dy * dy), bar.speed, fill.speed);
    if (!animated || time <= 0) {
        image.xScale = sx;
        image.yScale = sy;
        if (done) done();
        return;
    }
    TweenOptions o;
    o.xScale = sx;
    o.yScale = sy;
    o.time = time;
    bar.tween(fill, std::move(o), std::move(done));
}

namespace {
const platform::RegisterModule kModule("mvlibrary.MVLoadingBar", [](platform::Engine& engine) {
    // These strings are what setPercent compares against, so a script can pass the global as a
    // fill's animation.
    for (const auto name : {kLoadingBarAnimationMove, kLoadingBarAnimationScale})
        engine.globals().set(std::string(name), std::string(name));
    return mv::Value(std::make_shared<MVLoadingBar>(engine));
});
}  // namespace

}  // namespace mvlibrary
