/*
 * Builds the layer of counters, life bar and pause button over the play field and plays short
 * effects on request. `create` adds the parts from bottom to top, so the order of its steps is the
 * drawing order. Starting the HUD registers its effect listener and stopping removes it. In
 * between, each "kHudEffect" signal reaches `runHudEffect`, which builds the effect, places it and
 * picks its layer by kind.
 */
#include "game/run/Hud.h"

#include "game/app/Constants.h"
#include "game/run/RunShared.h"
#include "game/run/ScreenGameConstants.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/ui/MVLifeBar.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/ImageSheet.h"

namespace game::run {
namespace {

// The engine is captured as a pointer because the "new" function outlives this callback. Both
// arguments are passed on, though `create` uses neither: the content stack arrives with the start.
const platform::RegisterModule registration(kHudModule.data(), [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    return mv::Value(mv::record({{"new", [e](mv::Args args) {
                                      return mv::Value(Hud::create(*e, mv::arg(args, 0), mv::arg(args, 1)));
                                  }}}));
});

// Describes one frame of the run's sprite sheet by its name, the sheet's picture and the module
// with the frame data, in the form the life bar's config takes.
mv::TablePtr frameRef(const std::string& name) {
    return mv::record({{"name", name},
                       {"imageSheet", std::string(gameScreenResourcesFolder) + "ScreenGame-sheet.png"},
                       {"sheetInfo", std::string(gameScreenResourcesPath) + "ScreenGame-sheet"}});
}

double numberOr(const mv::Value& v, double fallback) {
    return v.isNumber() ? v.number() : fallback;
}

}  // namespace

std::shared_ptr<Hud> Hud::create(platform::Engine& engine, const mv::Value&, const mv::Value&) {
    auto hud = std::make_shared<Hud>(engine);
    const auto s = mvlibrary::screen::currentScreen(engine);
    const auto style = mvlibrary::MVStyle::of(engine);
    const RunSheet& sheet = RunSheet::of(engine);
    const mv::TablePtr styles = mvlibrary::require(engine, std::string(kScreenGameStylesheetModule)).table();

    // 1. Effects, with one hit spark made ahead, visible off screen and never started.
    hud->effectsLayer = engine.display().newGroup(hud.get());
    // The second part of the result, the effect's kind, is of no use here because the spark goes
    // straight into the effects layer.
    auto [spark, kind] = HudEffect::create(engine, hudEffectConfigs(engine)->table("kBulletHit"));
    (void)kind;
    spark->isVisible = true;
    spark->x = spark->y = -50;
    hud->effectsLayer->insert(spark);

    // 2. The life bar, full.
    hud->playerLifeBar = mvlibrary::MVLifeBar::of(engine)->newBar(
        mv::record({{"backgroundImage", frameRef("hpbar_bg")},
                    {"fillImages", mv::list({frameRef("hpbar_fill")})},
                    {"mask", false},
                    {"initialValue", 1},
                    {"barValue", 1},
                    {"fillOffset", mv::record({{"x", -62}, {"y", 0}})},
                    {"fillScale", mv::record({{"x", 34.25}, {"y", 1}})},
                    {"orientation", mv::record({{"x", 1}, {"y", 0}})},
                    {"fillAnchorX", 0},
                    {"fillAnchorY", 0.5},
                    {"speed", 1},
                    {"animation", std::string(mvlibrary::kLifeBarAnimationScaleFill)},
                    {"transition", "linear"}}));
    auto& bar = *hud->playerLifeBar;
    // The scale is set before the position, because `contentWidth` includes it. Half the scaled
    // width plus 14 puts the bar's left end 14 units from the screen edge: a bar 100 wide is
    // centred at 64.
    bar.xScale = bar.yScale = kGlobalScaleFactor;
    bar.x = bar.contentWidth() / 2 + s.screenLeft + 14;
    bar.y = s.screenTop + 20;
    hud->insert(hud->playerLifeBar);

    // 3. The pause button, its touch area widened downwards by an invisible 40 x 40 square.
    auto area = engine.display().newGroup();
    auto square = engine.display().newRect(0, 0, 40, 40, area.get());
    square->isVisible = false;
    // An invisible object normally receives no touches; this flag lets the square take them all
    // the same.
    square->isHitTestable = true;
    platform::Engine* e = &engine;
    // The square is centred 9 units below the button's origin, so before scaling it reaches from
    // 11 units above it to 29 below. The release handler captures the engine pointer by value, as
    // it runs long after `create` has returned.
    hud->pauseButton = style->newButton(mv::record(
        {{"style", styles->table("button")->get("Pause")},
         {"x", s.screenRight - 20},
         {"y", s.screenTop + 20},
         {"extraContent",
          mv::record({{"default", mv::record({{"group", area}, {"xOffset", 0}, {"yOffset", 9}})}})},
         {"onRelease", [e](mv::Args) -> mv::Value {
              playSound(*e, "kSFXButton1");
              mvlibrary::NotificationCentre::defaultCentre(*e)->notify("kPauseGame");
              return true;
          }}}));
    hud->pauseButton->xScale = hud->pauseButton->yScale = kGlobalScaleFactor;
    hud->pauseButton->isVisible = false;
    hud->insert(hud->pauseButton);

    // 4, 5. The counters over their holders, right-aligned and anchored at their right ends.
    const mv::Value holderStyle = styles->table("text")->get("HudHolder");
    // A frame missing from the sheet fails the check with its name, so the layout below can use
    // the returned image without testing for null.
    const auto holder = [&](const char* name, double x, double y) {
        auto image = sheet.image(engine, name);
        mv::check(image != nullptr, std::string("Hud: no frame ") + name);
        image->xScale = image->yScale = kGlobalScaleFactor;
        image->x = x;
        image->y = y;
        hud->insert(image);
        return image;
    };
    // With the anchor at the right end, x is where the digits finish, and a longer number grows to
    // the left without moving that edge.
    const auto counter = [&](double width, double x, double y) {
        auto text = style->newText(mv::record({{"style", holderStyle},
                                               {"label", "0"},
                                               {"width", width},
                                               {"align", "right"},
                                               {"anchorX", 1},
                                               {"anchorY", 0.5},
                                               {"x", x},
                                               {"y", y}}));
        hud->insert(text);
        return text;
    };
    // Placed 60% of the way across the screen: with edges at 0 and 480 the centre is at 288.
    hud->scoreHolder = holder("holder_score", 0.4 * s.screenLeft + 0.6 * s.screenRight, s.screenTop + 20);
    // A holder's width is its picture's own width, as every width of the layout: the counters end
    // inside the scaled holder, clear of its rim.
    const double scoreWidth = hud->scoreHolder->width();
    // Ends half the unscaled width to the right of the holder's centre: a width of 100 around 288
    // gives 338.
    hud->scoreText = counter(scoreWidth, hud->scoreHolder->x + scoreWidth / 2, hud->scoreHolder->y - 1);
    hud->coinsHolder = holder("holder_coins", s.screenRight - 80, s.screenTop + 20);
    const double coinsWidth = hud->coinsHolder->width();
    // An 80-wide holder gives a text 62 wide whose right end lies 17 units right of the holder's
    // centre.
    hud->coinsText = counter(coinsWidth - 18, hud->coinsHolder->x + 17, hud->coinsHolder->y - 1);

    // The HUD owns the listener table and its handlers, so they hold it weakly; a shared pointer
    // here would keep the HUD alive through itself.
    std::weak_ptr<Hud> weak = hud;
    // The request's values are read from index 1 on, so the first value a sender passes, the
    // config, is argument 1 here. The table is kept in a member because the stop handler must
    // deregister the same one.
    hud->hudEffectListener =
        mv::record({{"kHudEffect", [weak](mv::Args args) {
                         if (auto h = weak.lock())
                             h->runHudEffect(mv::arg(args, 1), mv::arg(args, 2), mv::arg(args, 3),
                                             mv::arg(args, 4), mv::arg(args, 5));
                     }}});
    // Start and stop mirror each other: one stores the content stack and registers the listener,
    // the other undoes both. Pause and resume get no handler of the HUD's own.
    mvlibrary::MVGameObject::addFeaturesTo(
        engine, hud,
        {.onStart =
             [weak, e](mvlibrary::GameObject&, mv::Args args) {
                 auto h = weak.lock();
                 if (!h) return;
                 h->contentStack = mv::arg(args, 0);
                 mvlibrary::NotificationCentre::defaultCentre(*e)->registerListeners(h->hudEffectListener);
             },
         .onStop =
             [weak, e](mvlibrary::GameObject&, mv::Args) {
                 auto h = weak.lock();
                 if (!h) return;
                 mvlibrary::NotificationCentre::defaultCentre(*e)->deregisterListeners(h->hudEffectListener);
                 h->contentStack = mv::Value();
             }},
        {.pause = "kPauseGame", .resume = "kResumeGame", .stop = "kStopGame"});
    return hud;
}

void Hud::runHudEffect(const mv::Value& config, const mv::Value& x, const mv::Value& y,
                       const mv::Value& xScale, const mv::Value& yScale) {
    mv::TablePtr record = config.tableOr(nullptr);
    // A string is looked up among the known configs; an unknown key finds nothing and the request
    // is dropped without an error.
    if (!record && config.isString()) record = hudEffectConfigs(engine_)->table(config);
    if (!record) return;
    auto [effect, kind] = HudEffect::create(engine_, record);
    // The request is added to what the config has already set: an effect created at x 5 and asked
    // for at 100 lands at 105, and a scale of 0.5 asked for at 2 becomes 1.
    effect->x += numberOr(x, 0);
    effect->y += numberOr(y, 0);
    effect->xScale *= numberOr(xScale, 1);
    effect->yScale *= numberOr(yScale, 1);
    // Texture effects go into the bottom layer, behind the bar and counters. Other kinds are
    // appended to the HUD itself and so appear in front of them.
    if (kind == HudEffectKind::Texture)
        effectsLayer->insert(effect);
    else
        insert(effect);
    // Started only once it has its final place, scale and parent.
    effect->gameObject_start();
}

}  // namespace game::run
