/*
 * Covers a scene change with the app's launch picture and a filling bar. Off Android and iOS
 * gotoSceneWithLoading changes directly; on them it builds picture and bar, preloads the scene and
 * lets the tweens run. The end of the width tween calls barFilled, which changes to the stored
 * target and then takes the screen down. showLoadingScreen builds the same screen without a
 * target, so it stays until hideLoadingScreen. Both hide what is up before they build, so one
 * module object shows at most one loading screen at a time.
 */
#include "mvlibrary/ui/MVLoadingScreen.h"

#include "mvlibrary/core/MVDevices.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/ui/MVTouchLocker.h"
#include "platform/app/Engine.h"
#include "platform/app/Scenes.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Image.h"
#include "platform/display/Text.h"

#include <filesystem>

namespace mvlibrary {

namespace {

constexpr double kBarFadeMs = 250;
constexpr double kBarGrey = 0.86, kTipGrey = 0.29;
constexpr double kFillStartWidth = 10, kFillEndWidth = 200, kFillStartOffset = -98;

LaunchImage image(const char* file, double width, double height, double rotation = 0) {
    return {file, width, height, rotation};
}

}  // namespace

// Lists candidates in order of preference; the caller takes the first it can load. A square screen
// counts as upright. Landscape mostly reuses the upright pictures turned by -90, with their sizes
// given before turning: 320 × 480 then covers 480 × 320. The 480 × 360 pictures are wide already
// and are not turned.
std::vector<LaunchImage> launchImageCandidates(const LaunchFacts& f) {
    const bool landscape = f.screenWidth > f.screenHeight;
    const bool iPhone = f.ios && !f.iPad;
    const bool fine = f.contentScale <= 0.5;  // a screen of twice the pixels or more
    if (!landscape) {
        if (f.android && f.screenHeight > 480) {
            return {image("Default-568h@2x.png", 320, 568), image("Default.png", 320, 480),
                    image("Default~iphone.png", 320, 480)};
        }
        if (f.android) return {image("Default.png", 320, 480), image("Default~iphone.png", 320, 480)};
        // Tested before the scale: an iPhone screen 568 high with a fine scale would also match
        // the next case and be offered only the 480 picture.
        if (iPhone && f.screenHeight == 568) {
            return {image("Default-568h@2x.png", 320, 568), image("Default@2x~iphone.png", 320, 480)};
        }
        if (iPhone && fine) return {image("Default@2x~iphone.png", 320, 480)};
        if (iPhone) return {image("Default~iphone.png", 320, 480)};
        // Reached by iPads and by anything that is neither Android nor iOS.
        if (fine) {
            return {image("Default-Portrait@2x~ipad.png", 360, 480), image("Default@2x~ipad.png", 360, 480),
                    image("Default@2x~iphone.png", 360, 480)};
        }
        return {image("Default-Portrait~ipad.png", 360, 480), image("Default~ipad.png", 360, 480),
                image("Default~iphone.png", 360, 480)};
    }
    if (f.android && f.screenWidth > 480) {
        return {image("Default-568h@2x.png", 320, 568, -90), image("Default.png", 320, 480, -90)};
    }
    if (f.android) return {image("Default.png", 320, 480, -90)};
    if (iPhone && f.screenWidth == 568) return {image("Default-568h@2x.png", 320, 568, -90)};
    if (iPhone && fine) return {image("Default@2x~iphone.png", 320, 480, -90)};
    if (iPhone) return {image("Default~iphone.png", 320, 480, -90)};
    if (fine) return {image("Default-Landscape@2x~ipad.png", 480, 360)};
    return {image("Default-Landscape~ipad.png", 480, 360)};
}

std::shared_ptr<MVLoadingScreen> MVLoadingScreen::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVLoadingScreen").as<MVLoadingScreen>();
}

const std::vector<std::string>& MVLoadingScreen::tips() {
    static const std::vector<std::string> texts = {"Loading..."};
    return texts;
}

LaunchFacts MVLoadingScreen::facts() const {
    LaunchFacts f;
    // A platform table among the globals wins over detection, so its flags then decide whether
    // gotoSceneWithLoading shows a loading screen at all.
    if (const mv::TablePtr device = engine_.globals().table("platform")) {
        f.android = device->boolean("android");
        f.ios = device->boolean("ios");
        f.iPad = device->boolean("iPad");
    } else {
        const devices::Platform p = devices::detectPlatform(devices::deviceProfileOf(engine_));
        f.android = p.android;
        f.ios = p.ios;
        f.iPad = p.iPad;
    }
    const screen::ScreenDimensions s = screen::currentScreen(engine_);
    f.screenWidth = s.screenWidth;
    f.screenHeight = s.screenHeight;
    f.contentScale = screen::screenInputsOf(engine_).contentScaleX;
    return f;
}

LoadingBarOptions MVLoadingScreen::barOptions(const mv::Value& params) const {
    const screen::ScreenDimensions s = screen::currentScreen(engine_);
    LoadingBarOptions o;
    // Defaults come first and the record may overwrite them. The same params also go to the target
    // scene, so these keys share one record with the scene's own.
    o.barX = s.centerX;
    o.barY = s.centerY + 100;
    const mv::TablePtr record = params.tableOr(nullptr);
    table::option(record, "barX", o.barX);
    table::option(record, "barY", o.barY);
    table::option(record, "loadTime", o.loadTime);
    table::option(record, "textFont", o.textFont);
    return o;
}

void MVLoadingScreen::buildLaunchImage() {
    // The group is made even when no candidate can be loaded, because buildBar puts the bar into
    // it.
    loadingGroup_ = engine_.display().newGroup();
    const screen::ScreenDimensions s = screen::currentScreen(engine_);
    for (const LaunchImage& candidate : launchImageCandidates(facts())) {
        // Asked first, so that a candidate this build lacks is passed over without a warning.
        if (!std::filesystem::exists(engine_.resourcePath(candidate.file))) continue;
        auto picture = engine_.display().newImage(candidate.file, candidate.width, candidate.height,
                                                  loadingGroup_.get());
        if (!picture) continue;
        picture->x = s.centerX;
        picture->y = s.centerY;
        picture->rotation = candidate.rotation;
        break;
    }
}

void MVLoadingScreen::buildBar(const LoadingBarOptions& o) {
    platform::DisplayFactory& display = engine_.display();
    auto bar = display.newGroup(loadingGroup_.get());
    bar->alpha = 0;
    display.newRoundedRect(o.barX, o.barY, 204, 20, 8, bar.get())->setFillColor(kBarGrey, kBarGrey, kBarGrey);
    display.newRoundedRect(o.barX, o.barY, 200, 15, 8, bar.get());
    // The fill grows about its centre, so the centre is moved as well: from 98 left of barX at
    // width 10 to barX at width 200. Halfway that is 49 left at width 105. The left edge shifts by
    // only 3 units over the whole run, so the bar seems to grow to the right.
    fill_ = display.newRoundedRect(o.barX + kFillStartOffset, o.barY, kFillStartWidth, 15, 8, bar.get());
    fill_->setFillColor(kBarGrey, kBarGrey, kBarGrey);

    const auto& texts = tips();
    const std::size_t pick =
        texts.size() > 1 ? static_cast<std::size_t>(engine_.random().range(0, std::int64_t(texts.size()) - 1))
                         : 0;
    platform::TextOptions tip;
    tip.text = texts[pick];
    tip.font = o.textFont;
    tip.fontSize = 11;
    tip.x = o.barX;
    tip.y = o.barY;
    tip.parent = bar.get();
    display.newText(tip)->setFillColor(kTipGrey, kTipGrey, kTipGrey);

    platform::TweenService& tweens = engine_.tweens();
    platform::TweenParams appear;
    appear.time = kBarFadeMs;
    appear.set("alpha", 1);
    fade_ = tweens.to(bar, std::move(appear));

    // The move first: stepped before the width in each frame, it has reached the centre when the
    // width's completion ends the loading screen.
    platform::TweenParams centre;
    centre.time = o.loadTime;
    centre.set("x", o.barX);
    moveTween_ = tweens.to(fill_, std::move(centre));
    // Weak: a tween must not keep the module alive, nor call it once the engine has let it go.
    const std::weak_ptr<MVLoadingScreen> weak = std::static_pointer_cast<MVLoadingScreen>(shared_from_this());
    platform::TweenParams grow;
    grow.time = o.loadTime;
    grow.set("width", kFillEndWidth);
    grow.onComplete = [weak](mv::Args) {
        if (auto self = weak.lock()) self->barFilled();
    };
    widthTween_ = tweens.to(fill_, std::move(grow));
}

void MVLoadingScreen::changeTo(const std::string& target, const mv::Value& params) {
    try {
        engine_.scenes().gotoScene(target, {0, params});
    } catch (const std::exception& e) {
        // Only the last failing name is remembered: A failing twice in a row is printed once, but
        // A, B, A is printed three times.
        if (unavailable_ != target) platform::print(engine_, e.what());
        unavailable_ = target;
    }
}

void MVLoadingScreen::gotoSceneWithLoading(const std::string& targetScreen, mv::Value params) {
    const LaunchFacts device = facts();
    if (!device.android && !device.ios) {
        changeTo(targetScreen, params);
        return;
    }
    hideLoadingScreen();
    // Stored after hideLoadingScreen, which clears the previous target.
    nextScreen_ = targetScreen;
    buildLaunchImage();
    buildBar(barOptions(params));
    // Without a target the bar fills and then stays, as with showLoadingScreen.
    if (targetScreen.empty()) return;
    nextScreenParams_ = params;
    // A failed preload does not stop the bar; the change is tried again when the bar is full.
    try {
        engine_.scenes().loadScene(targetScreen, true, params);
    } catch (const std::exception& e) {
        // Said once here; the change at the end of the bar stays silent about it.
        platform::print(engine_, e.what());
        unavailable_ = targetScreen;
    }
}

void MVLoadingScreen::showLoadingScreen(mv::Value params) {
    hideLoadingScreen();
    buildLaunchImage();
    buildBar(barOptions(params));
}

void MVLoadingScreen::hideLoadingScreen() {
    // Cancelled first, so that no change follows.
    platform::TweenService& tweens = engine_.tweens();
    tweens.cancel(widthTween_);
    tweens.cancel(moveTween_);
    tweens.cancel(fade_);
    widthTween_ = moveTween_ = fade_ = nullptr;
    nextScreen_.clear();
    nextScreenParams_ = {};
    fill_ = nullptr;
    if (loadingGroup_) {
        // The group may already have been taken off the display elsewhere, so it is asked before
        // being removed.
        if (!loadingGroup_->removed()) loadingGroup_->removeSelf();
        loadingGroup_ = nullptr;
    }
}

void MVLoadingScreen::barFilled() {
    if (nextScreen_.empty()) return;  // shown without a target: it stays until hidden
    // The target is taken before the change, so that a later loading screen never changes to it.
    const std::string target = std::exchange(nextScreen_, {});
    const mv::Value params = std::exchange(nextScreenParams_, {});
    // changeTo catches standard exceptions, so the loading screen comes down even when the target
    // cannot be shown. Hiding goes last, so that the picture is still up while the change is made.
    changeTo(target, params);
    hideLoadingScreen();
}

namespace {
const platform::RegisterModule kModule("mvlibrary.MVLoadingScreen", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVLoadingScreen>(engine));
});
}  // namespace

}  // namespace mvlibrary
