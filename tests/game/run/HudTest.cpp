// The HUD and its effects: the pool, the rise and once animations, pausing, the pause button.

#include "game/run/Hud.h"

#include "RunRig.h"
#include "game/app/Constants.h"
#include "game/run/HudEffect.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/ui/MVLifeBar.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVText.h"
#include "platform/display/Sprite.h"
#include "platform/input/Input.h"

#include <gtest/gtest.h>

namespace {

using namespace game::run;
using game::kGlobalScaleFactor;

// A started HUD in the run's layer, with a listener that counts the requests to pause the game.
struct HudRig : run_rig::RunRig {
    std::shared_ptr<Hud> hud = Hud::create(engine);
    int pauses = 0;
    mv::TablePtr pauseListener = mv::record({{"kPauseGame", [this](mv::Args) { ++pauses; }}});

    // The HUD is inserted first and started afterwards. The string handed to the start merely
    // stands for the content stack, which the last test expects to be nil again after the stop.
    HudRig() {
        mvlibrary::NotificationCentre::defaultCentre(engine)->registerListeners(pauseListener);
        layer->insert(hud);
        hud->gameObject_start(mv::Value("stack"));
    }
    // The listener captures this, and the engine belongs to the base and outlives these members,
    // so a listener left registered would point into a destroyed rig.
    ~HudRig() { mvlibrary::NotificationCentre::defaultCentre(engine)->deregisterListeners(pauseListener); }
    void notify(std::string_view signal) {
        mvlibrary::NotificationCentre::defaultCentre(engine)->notify(signal);
    }
    // Returns the configured value itself. For a list of frames that identity matters, because the
    // pool does not accept an equal copy.
    mv::Value framesOf(const char* key) { return hudEffectConfigs(engine)->table(key)->get("frames"); }
    // The effects of the layer that are shown, bottom to top.
    std::vector<std::shared_ptr<HudEffect>> shown(platform::Group& group) {
        std::vector<std::shared_ptr<HudEffect>> out;
        for (const auto& c : group.children())
            if (auto e = std::dynamic_pointer_cast<HudEffect>(c);
                e && e->isVisible && (e->gameObject_isAlive() || e->gameObject_isPaused()))
                out.push_back(e);
        return out;
    }
};

TEST(Hud, TheLayersLieBottomToTopAndTheCountersStartAtZero) {
    HudRig rig;
    auto& hud = *rig.hud;
    // Children are drawn in index order, so index 0 is the bottom.
    EXPECT_EQ(hud.child(0), hud.effectsLayer);
    EXPECT_EQ(hud.child(1), hud.playerLifeBar);
    EXPECT_EQ(hud.child(2), hud.pauseButton);
    EXPECT_LT(hud.indexOf(hud.scoreHolder.get()), hud.indexOf(hud.scoreText.get()));
    EXPECT_LT(hud.indexOf(hud.coinsHolder.get()), hud.indexOf(hud.coinsText.get()));
    EXPECT_EQ(hud.scoreText->text(), "0");
    EXPECT_EQ(hud.coinsText->text(), "0");
    EXPECT_DOUBLE_EQ(*hud.playerLifeBar->value, 1);
    const auto s = rig.screen();
    // x is the bar's centre, so half its width is added to leave a margin of 14: a bar 100 wide on
    // a screen starting at 0 would stand at 64.
    EXPECT_DOUBLE_EQ(hud.playerLifeBar->x, hud.playerLifeBar->contentWidth() / 2 + s.screenLeft + 14);
    EXPECT_DOUBLE_EQ(hud.coinsHolder->x, s.screenRight - 80);
    // The counters end half their holders' own widths right of the holders' centres, inside the
    // scaled rims (the coins' 17 right of its centre).
    EXPECT_NEAR(hud.scoreText->contentBounds().xMax, hud.scoreHolder->x + hud.scoreHolder->width() / 2, 0.5);
    EXPECT_LT(hud.scoreText->contentBounds().xMax, hud.scoreHolder->contentBounds().xMax - 4);
    EXPECT_NEAR(hud.coinsText->contentBounds().xMax, hud.coinsHolder->x + 17, 0.5);
    // One spark is made ahead, shown off screen and never started.
    ASSERT_EQ(hud.effectsLayer->numChildren(), 1u);
    auto spark = std::dynamic_pointer_cast<HudEffect>(hud.effectsLayer->child(0));
    ASSERT_TRUE(spark);
    EXPECT_TRUE(spark->isVisible);
    EXPECT_DOUBLE_EQ(spark->x, -50);
    EXPECT_FALSE(spark->gameObject_isAlive());
}

TEST(Hud, ThePauseButtonStandsWhollyOnScreenAtItsPlaceClearOfTheCoinHolder) {
    HudRig rig;
    auto& button = *rig.hud->pauseButton;
    button.isVisible = true;
    const auto s = rig.screen();
    // view() is the picture alone. The button's own bounds would include the touch area and shift
    // the centre.
    const auto picture = button.view()->contentBounds();
    // Its picture is centred on its place, whatever its wider touch area adds below.
    EXPECT_NEAR((picture.xMin + picture.xMax) / 2, s.screenRight - 20, 0.01);
    EXPECT_NEAR((picture.yMin + picture.yMax) / 2, s.screenTop + 20, 0.01);
    EXPECT_GE(picture.yMin, s.screenTop) << "cut at the top edge";
    EXPECT_LE(picture.xMax, s.screenRight);
    EXPECT_GE(picture.xMin, rig.hud->coinsHolder->contentBounds().xMax) << "over the coin holder";
}

TEST(Hud, TwoCoinsPlayTwoFlashesThatThePoolKeepsAndHandsOutAgainFromTheOrigin) {
    HudRig rig;
    const mv::Value coin = rig.framesOf("kCoinCollected");
    // The request names only the engine, yet the effect shows up in the running HUD's layer.
    hudEffect(rig.engine, "kCoinCollected", 100, 50);
    hudEffect(rig.engine, "kCoinCollected", 140, 60);
    auto first = rig.shown(*rig.hud->effectsLayer);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0], first[1]);
    EXPECT_DOUBLE_EQ(first[0]->x, 100);
    EXPECT_DOUBLE_EQ(first[1]->y, 60);
    EXPECT_DOUBLE_EQ(first[0]->xScale, kGlobalScaleFactor);
    EXPECT_EQ(HudEffect::pooledCount(rig.engine, coin), 0u);

    // Ten frames are about 167 ms of the 360 ms animation. The twenty that follow bring it to 500
    // ms, past its end.
    rig.frames(10);  // 6 frames of 60 ms: still playing
    EXPECT_EQ(rig.shown(*rig.hud->effectsLayer).size(), 2u);
    rig.frames(20);
    EXPECT_TRUE(rig.shown(*rig.hud->effectsLayer).empty());
    EXPECT_EQ(HudEffect::pooledCount(rig.engine, coin), 2u);
    // An effect that has ended stays in the layer, hidden and moved back to the origin, so no old
    // position leaks into its next use.
    EXPECT_FALSE(first[0]->isVisible);
    EXPECT_DOUBLE_EQ(first[0]->x, 0);

    // The next two requests take them back, last in first out, and apply position and scale once.
    rig.hud->runHudEffect(mv::Value("kCoinCollected"), 10, 20, 2, -1);
    rig.hud->runHudEffect(mv::Value("kCoinCollected"), 30, 40);
    auto again = rig.shown(*rig.hud->effectsLayer);
    ASSERT_EQ(again.size(), 2u);
    // The effect pooled last comes out first. shown() goes by the order in the layer, so this also
    // proves that a reused effect is put on top again and does not keep its old place.
    EXPECT_EQ(again[0], first[1]);
    EXPECT_EQ(again[1], first[0]);
    EXPECT_DOUBLE_EQ(again[0]->x, 10);
    EXPECT_DOUBLE_EQ(again[0]->y, 20);
    // The requested scale is multiplied by the global factor, and a negative one mirrors the
    // effect. The second request named no scale and gets the plain factor.
    EXPECT_DOUBLE_EQ(again[0]->xScale, 2 * kGlobalScaleFactor);
    EXPECT_DOUBLE_EQ(again[0]->yScale, -kGlobalScaleFactor);
    EXPECT_DOUBLE_EQ(again[1]->xScale, kGlobalScaleFactor);
    EXPECT_EQ(again[1]->sprite->frame(), 1u) << "played from its first frame again";
    EXPECT_EQ(HudEffect::pooledCount(rig.engine, coin), 0u);
    // A third one is new.
    rig.hud->runHudEffect(mv::Value("kCoinCollected"));
    // The pool was empty, so this request adds a third effect and does not take one that is still
    // playing.
    EXPECT_EQ(rig.shown(*rig.hud->effectsLayer).size(), 3u);
}

TEST(Hud, EffectsArePooledByTheirFramesAndTheStopOfTheRunsEntitiesReturnsThem) {
    HudRig rig;
    hudEffect(rig.engine, "kExplosion", 10, 10);
    hudEffect(rig.engine, "kPickupRepairCollected", 10, 10);
    // Both effects are still playing, so it is this signal that sends them back to the pool, not
    // the end of their animations.
    rig.notify(kStopGameObjects);
    EXPECT_EQ(HudEffect::pooledCount(rig.engine, rig.framesOf("kExplosion")), 1u);
    // A name matches by its text, so a freshly made value finds the same pool. A frame list
    // matches only as the same table.
    EXPECT_EQ(HudEffect::pooledCount(rig.engine, mv::Value("label_repair")), 1u);
    EXPECT_EQ(HudEffect::pooledCount(rig.engine, rig.framesOf("kCoinCollected")), 0u);
    // A copy of a frame list is another kind: the pool goes by the list itself.
    auto copy = mvlibrary::table::copy(hudEffectConfigs(rig.engine)->table("kExplosion"));
    EXPECT_EQ(HudEffect::pooledCount(rig.engine, copy->get("frames")), 0u);
    HudEffect::clearCache(rig.engine);
    EXPECT_EQ(HudEffect::pooledCount(rig.engine, rig.framesOf("kExplosion")), 0u);
    EXPECT_EQ(HudEffect::pooledCount(rig.engine, mv::Value("label_repair")), 0u);
}

TEST(Hud, AScoreLabelShowsTheBareNumberRisesAHundredAndIsGoneAfterAboutOnePointNineSeconds) {
    HudRig rig;
    // Score labels go into the HUD itself, not the effects layer. Indices start at 0, so the old
    // count is the index of the new label.
    const std::size_t before = rig.hud->numChildren();
    // An effect can be given as a config table as well as by name. This one carries the score as
    // its text.
    rig.hud->runHudEffect(mv::Value(scoreLabelEffect(rig.engine, 50)), 200, 150);
    ASSERT_EQ(rig.hud->numChildren(), before + 1);
    auto label = std::dynamic_pointer_cast<HudEffect>(rig.hud->child(before));
    ASSERT_TRUE(label);
    auto text = std::dynamic_pointer_cast<mvlibrary::ShadowText>(label->view);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "50");
    EXPECT_DOUBLE_EQ(label->xScale, 1) << "texts are not scaled";
    EXPECT_DOUBLE_EQ(label->alpha, 0);
    rig.frames(15);  // 250 ms
    EXPECT_DOUBLE_EQ(label->alpha, 1);
    EXPECT_LT(label->y, 150);
    // The frames add up: 15 + 93 = 108, or 1800 ms, when the label is fading but not gone. Nine
    // more make 117, or 1950 ms.
    rig.frames(93);  // 1800 ms
    EXPECT_TRUE(label->isVisible);
    EXPECT_LT(label->alpha, 1);
    // From 150 the label has climbed about 99 of its 100 units, to 51, so the rise is all but
    // over.
    EXPECT_NEAR(label->y, 150 - 99, 1.5);
    rig.frames(9);  // 1950 ms
    // A finished score label is removed from the HUD, unlike the effects that wait hidden for
    // another use.
    EXPECT_TRUE(label->removed());
    EXPECT_EQ(rig.hud->numChildren(), before);
    // The engine's own config is untouched by the copy.
    EXPECT_EQ(hudEffectConfigs(rig.engine)->table("kScoreLabel")->table("text")->string("label"), "");
}

TEST(Hud, APauseFreezesRisingLabelsButLetsExplosionsPlayOn) {
    HudRig rig;
    hudEffect(rig.engine, "kExplosion", 60, 60);
    hudEffect(rig.engine, "kPickupMagnetCollected", 100, 100);
    // About 100 ms, so both effects are under way when the pause comes.
    rig.frames(6);
    rig.notify(kPauseGameObjects);
    auto shown = rig.shown(*rig.hud->effectsLayer);
    ASSERT_EQ(shown.size(), 2u);
    // The label was requested second and so lies above the explosion, at index 1.
    auto label = shown[1];
    const double y = label->y, alpha = label->alpha;
    rig.frames(60);
    EXPECT_EQ(HudEffect::pooledCount(rig.engine, rig.framesOf("kExplosion")), 1u) << "the explosion ended";
    EXPECT_DOUBLE_EQ(label->y, y);
    EXPECT_DOUBLE_EQ(label->alpha, alpha);
    rig.notify(kResumeGameObjects);
    // The paused second does not count. The label has played 6 + 60 = 66 frames, about 1.1 s, and
    // is still visible; 60 more make about 2.1 s, past its end.
    rig.frames(60);
    EXPECT_LT(label->y, y);
    EXPECT_TRUE(label->isVisible);
    rig.frames(60);
    EXPECT_FALSE(label->isVisible);
    EXPECT_EQ(HudEffect::pooledCount(rig.engine, mv::Value("label_magnet")), 1u);
}

TEST(Hud, TheHiddenPauseButtonTakesNoTouchAndOnceShownItsAreaReachesFurtherDown) {
    HudRig rig;
    auto& button = *rig.hud->pauseButton;
    // Began and ended share one id, which makes them one touch. Each tap uses a new id to be a
    // separate touch.
    const auto tap = [&](double x, double y, std::int64_t id) {
        rig.engine.input().touch("began", x, y, id);
        rig.engine.input().touch("ended", x, y, id);
    };
    EXPECT_FALSE(button.isVisible);
    tap(button.x, button.y, 1);
    EXPECT_EQ(rig.pauses, 0);
    rig.sounds();

    button.isVisible = true;
    const auto area = button.contentBounds();
    EXPECT_NEAR(area.height(), 45 * game::kGlobalScaleFactor, 0.01);
    const auto picture = button.view()->contentBounds();
    // The room below the picture is larger than the room above it.
    EXPECT_GT(area.yMax - picture.yMax, picture.yMin - area.yMin) << "widened downwards";
    // One unit inside the lower edge of the area counts. The tap one unit beyond it must change
    // nothing.
    tap(button.x, area.yMax - 1, 2);
    EXPECT_EQ(rig.pauses, 1);
    EXPECT_TRUE(rig.played("snd_menus_button_generic"));
    tap(button.x, area.yMax + 1, 3);
    EXPECT_EQ(rig.pauses, 1) << "below the touch area";
}

TEST(Hud, AConfigWithoutFramesOrTextWarnsAndStaysInTheHudUntilTheEntitiesStop) {
    HudRig rig;
    const std::size_t before = rig.hud->numChildren();
    // The config names an animation but has neither frames nor text, so there is nothing to show.
    rig.hud->runHudEffect(mv::Value(mv::record({{"animation", "labelRiseAnimation"}})), 5, 5);
    EXPECT_NE(std::find(rig.printed->begin(), rig.printed->end(),
                        "Warning : trying to spawn a HudEffect with no frames"),
              rig.printed->end());
    ASSERT_EQ(rig.hud->numChildren(), before + 1);
    auto empty = std::dynamic_pointer_cast<HudEffect>(rig.hud->child(before));
    // With the kind None no animation ends the effect, so it stays until the signal below removes
    // it.
    EXPECT_EQ(empty->kind, HudEffectKind::None);
    rig.notify(kStopGameObjects);
    EXPECT_TRUE(empty->removed());
    // Requests that name no config do nothing.
    rig.hud->runHudEffect(mv::Value("kNoSuchEffect"), 1, 1);
    // Neither an unknown name nor a value that is no name or table adds a child.
    rig.hud->runHudEffect(mv::Value(3), 1, 1);
    EXPECT_EQ(rig.hud->numChildren(), before);
}

TEST(Hud, AStoppedHudPlaysNoMoreEffects) {
    HudRig rig;
    // This signal stops the HUD itself, not only the run's entities. Later requests then find no
    // running HUD.
    rig.notify("kStopGame");
    EXPECT_FALSE(rig.hud->gameObject_isAlive());
    EXPECT_TRUE(rig.hud->contentStack.isNil());
    hudEffect(rig.engine, "kExplosion", 1, 1);
    EXPECT_EQ(rig.hud->effectsLayer->numChildren(), 1u) << "only the spark made ahead";
}

}  // namespace
