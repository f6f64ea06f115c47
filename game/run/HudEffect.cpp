/*
 * Builds the short effects of a run, plays them and reuses the stopped ones. A request reaches
 * HudEffect::create with a config; it takes a stopped effect for the same frames from the engine's
 * pool or builds a new image, sprite or text. Starting an effect shows it and runs the animation
 * its config names, which at its end stops the effect's own game object. The stop handler then
 * hides it, runs the cleanup and returns it to the pool, or removes it if its frames cannot be a
 * pool key.
 */
#include "game/run/HudEffect.h"

#include "game/app/Constants.h"
#include "game/run/RunShared.h"
#include "game/run/ScreenGameConstants.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Sprite.h"
#include "platform/time/Easing.h"

#include <map>
#include <string>
#include <vector>

namespace game::run {
namespace {

using EffectStack = std::vector<std::shared_ptr<HudEffect>>;

// The engine's pool of stopped effects: by image name, and by frame list (its identity).
struct EffectPool final : mv::Object {
    std::string_view typeName() const override { return "HudEffectPool"; }
    std::map<std::string, EffectStack> byName;
    std::map<const mv::Table*, EffectStack> byList;

    // operator[] makes an empty stack for frames not seen before, so null means only that the
    // value is neither a string nor a table, as with text effects. onStop relies on this to tell
    // what to pool from what to remove.
    EffectStack* stackOf(const mv::Value& frames) {
        if (frames.isString()) return &byName[frames.string()];
        if (frames.isTable()) return &byList[frames.table().get()];
        return nullptr;
    }
};

// data() is passed as a C string, which works as long as the constant views a whole literal.
const platform::RegisterModule poolRegistration(kHudEffectModule.data(), [](platform::Engine&) {
    return mv::Value(std::make_shared<EffectPool>());
});

// The local pointer ends with the call, so the returned reference relies on the loaded module to
// go on owning the pool.
EffectPool& poolOf(platform::Engine& engine) {
    auto pool = mvlibrary::require(engine, std::string(kHudEffectModule)).as<EffectPool>();
    mv::check(pool != nullptr, "HudEffect: the pool cannot be loaded");
    return *pool;
}

mv::TablePtr objectNotifications() {
    return mv::record({{"pause", mv::Value(kPauseGameObjects)},
                       {"resume", mv::Value(kResumeGameObjects)},
                       {"stop", mv::Value(kStopGameObjects)}});
}

// Each frame list made here is a pool key by its address, so effects are reused only among callers
// that pass this same list; an equal list built elsewhere gets a stack of its own.
mv::TablePtr makeConfigs(platform::Engine& engine) {
    const auto rise = [](mv::Value frames) {
        return mv::record({{"frames", std::move(frames)},
                           {"animation", "labelRiseAnimation"},
                           {"cleanup", "cleanLabelRiseAnimation"},
                           {"gameObjectNotifications", objectNotifications()}});
    };
    // The number of entries sets the length: kBulletHit has three, so create gives it 3 * 60 = 180
    // ms, and hit2 fills the last 120.
    const auto once = [](std::initializer_list<const char*> names) {
        auto list = mv::table();
        for (const char* n : names)
            list->append(n);
        return mv::record({{"frames", list},
                           {"animation", "spriteAnimation"},
                           {"cleanup", "cleanSpriteAnimation"},
                           {"gameObjectNotifications", objectNotifications()}});
    };
    // The last frame of each animation twice, so it stays for two frame times.
    auto configs = mv::record({
        {"kPickupRepairCollected", rise("label_repair")},
        {"kPickupMagnetCollected", rise("label_magnet")},
        {"kPickupScoreMultiplierCollected", rise("label_2x")},
        {"kPickupCollected", once({"pickup_01", "pickup_02", "pickup_03", "pickup_04", "pickup_04"})},
        {"kCoinCollected", once({"coin_pickup_01", "coin_pickup_02", "coin_pickup_03", "coin_pickup_04",
                                 "coin_pickup_05", "coin_pickup_05"})},
        {"kBulletHit", once({"hit1", "hit2", "hit2"})},
        {"kExplosion", once({"explosion01", "explosion02", "explosion03", "explosion04", "explosion05",
                             "explosion06", "explosion06"})},
    });
    const mv::TablePtr sheet = mvlibrary::require(engine, std::string(kScreenGameStylesheetModule)).table();
    // Nil frames send create to its text branch and keep the label out of the pool. The empty
    // label text is replaced by scoreLabelEffect in its copy.
    auto label = rise(mv::Value());
    label->set("text", mv::record({{"style", sheet->table("text")->get("ScoreLabel")}, {"label", ""}}));
    configs->set("kScoreLabel", label);
    return configs;
}

const platform::RegisterModule configsRegistration(kHudEffectConfigsModule.data(),
                                                   [](platform::Engine& engine) {
                                                       return mv::Value(makeConfigs(engine));
                                                   });

// A record's own fields in a new record; nested records stay shared (a style is never copied).
mv::TablePtr fieldsOf(const mv::TablePtr& record) {
    auto out = mv::table();
    // A null record gives an empty one, so callers can set fields on the result either way.
    if (record) record->forEach([&](const mv::Value& k, const mv::Value& v) { out->set(k, v); });
    return out;
}

}  // namespace

mv::TablePtr hudEffectConfigs(platform::Engine& engine) {
    const mv::TablePtr c = mvlibrary::require(engine, std::string(kHudEffectConfigsModule)).tableOr(nullptr);
    mv::check(c != nullptr, "HudEffectConfigs cannot be loaded");
    return c;
}

mv::TablePtr scoreLabelEffect(platform::Engine& engine, const mv::Value& label) {
    // Both levels are copied because the label sits inside text: with the outer copy alone,
    // setting a label of 50 would change the shared config as well.
    auto config = fieldsOf(hudEffectConfigs(engine)->table("kScoreLabel"));
    auto text = fieldsOf(config->table("text"));
    text->set("label", label);
    config->set("text", text);
    return config;
}

std::pair<std::shared_ptr<HudEffect>, HudEffectKind> HudEffect::create(platform::Engine& engine,
                                                                       const mv::TablePtr& given) {
    const mv::TablePtr config = given ? given : mv::table();
    const mv::Value frames = config->get("frames");
    // A pooled effect comes back as it was built, with its own config, animation and cleanup; the
    // given config supplies just the key. Configs that share a frames value therefore have to
    // agree on the rest.
    if (EffectStack* stack = poolOf(engine).stackOf(frames)) {
        // An effect whose layer went away with its run is gone too.
        while (!stack->empty() && stack->back()->removed())
            stack->pop_back();
        if (!stack->empty()) {
            auto effect = stack->back();
            stack->pop_back();
            // Only effects with an image name or a frame list enter a stack, and both are built as
            // Texture.
            return {effect, HudEffectKind::Texture};
        }
    }

    auto e = std::make_shared<HudEffect>(engine);
    e->config = config;
    const RunSheet& sheet = RunSheet::of(engine);
    if (frames.isString()) {
        auto image = sheet.image(engine, frames.string());
        mv::check(image != nullptr, "HudEffect: no frame " + frames.string());
        e->view = image;
        e->kind = HudEffectKind::Texture;
    } else if (frames.isTable()) {
        platform::SpriteSequence animation;
        animation.name = "effectAnimation";
        for (const mv::Value& name : frames.table()->items()) {
            // Index 0 stands for a name the sheet lacks. One unknown name fails the whole effect.
            const std::size_t n = sheet.frame(name.stringOr(""));
            mv::check(n != 0, "HudEffect: no frame " + name.stringOr("?"));
            animation.frames.push_back(n);
        }
        animation.time = 60.0 * static_cast<double>(animation.frames.size());
        // A single pass, so that the sprite comes to an end, which is what spriteAnimation waits
        // for to stop the effect.
        animation.loopCount = 1;
        e->sprite = engine.display().newSprite(sheet.sheet, {animation});
        e->view = e->sprite;
        e->kind = HudEffectKind::Texture;
    } else if (const mv::TablePtr text = config->table("text")) {
        // newText gets its own copy of the record, so fields it might set do not reach the config.
        e->view = mvlibrary::MVStyle::of(engine)->newText(fieldsOf(text));
        e->kind = HudEffectKind::Text;
    } else {
        platform::print(engine, "Warning : trying to spawn a HudEffect with no frames");
        e->view = std::make_shared<platform::Rect>(0, 0);
    }
    e->insert(e->view);
    // The scale goes on the group, not on the view inside it; text and the empty rectangle are
    // left as they are.
    if (e->kind == HudEffectKind::Texture) e->xScale = e->yScale = kGlobalScaleFactor;

    // The handlers hold the effect weakly, so they do not keep it alive once its group and the
    // pool have let go of it.
    std::weak_ptr<HudEffect> weak = e;
    const mv::TablePtr signals = config->table("gameObjectNotifications");
    // Each signal falls back on its own, so a config may name just one of the three.
    const auto signal = [&](const char* key, std::string_view fallback) {
        return signals ? signals->string(key, std::string(fallback)) : std::string(fallback);
    };
    mvlibrary::MVGameObject::addFeaturesTo(engine, e,
                                           {.onStart =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    if (auto s = weak.lock()) s->onStart();
                                                },
                                            .onStop =
                                                [weak](mvlibrary::GameObject&, mv::Args) {
                                                    if (auto s = weak.lock()) s->onStop();
                                                }},
                                           {.pause = signal("pause", kPauseGameObjects),
                                            .resume = signal("resume", kResumeGameObjects),
                                            .stop = signal("stop", kStopGameObjects)});
    e->animate = config->get("animation");
    e->cleanup = config->get("cleanup");
    e->frames = frames;
    // onStop has already hidden a pooled effect, so new and reused ones are handed out in the same
    // state.
    e->isVisible = false;
    return {e, e->kind};
}

// Only the pool's references go. An effect still running is untouched and enters a fresh stack
// when it stops.
void HudEffect::clearCache(platform::Engine& engine) {
    EffectPool& pool = poolOf(engine);
    pool.byName.clear();
    pool.byList.clear();
}

std::size_t HudEffect::pooledCount(platform::Engine& engine, const mv::Value& frames) {
    EffectStack* stack = poolOf(engine).stackOf(frames);
    return stack ? stack->size() : 0;
}

void HudEffect::onStart() {
    isVisible = true;
    run(animate);
}

void HudEffect::onStop() {
    // Keeps the effect alive to the end of the handler, as removeSelf may drop the last other
    // reference.
    auto keep = self();
    isVisible = false;
    run(cleanup);
    // The cleanup has to run before this: once in the stack, the effect can be handed out by
    // create just as it is. A pooled effect is hidden but not taken out of its group.
    if (EffectStack* stack = poolOf(engine_).stackOf(frames))
        stack->push_back(std::static_pointer_cast<HudEffect>(keep));
    else if (!removed())
        removeSelf();
}

// A step is a function, called with the effect, or the name of a built-in one. Nil or an unknown
// name does nothing, so an effect with such an animation must be stopped from outside.
void HudEffect::run(const mv::Value& step) {
    if (step.isFunction()) {
        step(mv::Value(self()));
        return;
    }
    const std::string name = step.stringOr("");
    if (name == "labelRiseAnimation") riseAnimation();
    if (name == "cleanLabelRiseAnimation") cleanRiseAnimation();
    if (name == "spriteAnimation") spriteAnimation();
    if (name == "cleanSpriteAnimation") cleanSpriteAnimation();
}

// The fade and the rise run side by side. The fade in ends at 200 ms, and the fade out waits 1500
// ms and ends at 1900 ms, which stops the effect 100 ms before the rise is due to finish. By then
// outQuad has covered 1 - 0.05 * 0.05 of the way, or 99.75 of the 100 units.
void HudEffect::riseAnimation() {
    auto target = self();
    std::weak_ptr<HudEffect> weak = std::static_pointer_cast<HudEffect>(target);
    alpha = 0;
    platform::TweenParams in{.time = 200};
    in.set("alpha", 1);
    in.onComplete = mv::Value([weak](mv::Args) {
        auto s = weak.lock();
        if (!s) return;
        platform::TweenParams out{.time = 200, .delay = 1500};
        out.set("alpha", 0);
        out.onComplete = mv::Value([weak](mv::Args) {
            if (auto t = weak.lock()) t->gameObject_stop();
        });
        s->transitionTo(s->self(), std::move(out), mv::Value("alpha"));
    });
    transitionTo(target, std::move(in), mv::Value("alpha"));
    // A delta tween counts from the present y, so the effect has to be placed before it is
    // started.
    transitionTo(
        target,
        platform::TweenParams{.time = 2000, .transition = platform::easing::outQuad, .delta = true}.set("y",
                                                                                                        -100),
        mv::Value("y"));
}

// Position goes back to the origin, so whoever takes the effect next has to place it. A score
// label passes here too, but onStop removes it right after.
void HudEffect::cleanRiseAnimation() {
    x = y = 0;
    alpha = 0;
    xScale = yScale = kGlobalScaleFactor;
}

void HudEffect::spriteAnimation() {
    if (!sprite) return;
    std::weak_ptr<HudEffect> weak = std::static_pointer_cast<HudEffect>(self());
    // The listener is made anew on each start and kept in the field, because taking it off needs
    // the same value that was added. Phases other than "ended" are ignored.
    spriteListener_ = mv::Value([weak](mv::Args args) {
        auto s = weak.lock();
        const mv::TablePtr event = mv::arg(args, 0).tableOr(nullptr);
        if (!s || !event || event->get("phase") != mv::Value("ended")) return;
        s->sprite->removeEventListener("sprite", s->spriteListener_);
        s->gameObject_stop();
    });
    sprite->addEventListener("sprite", spriteListener_);
    sprite->setSequence("effectAnimation");
    sprite->play();
}

void HudEffect::cleanSpriteAnimation() {
    x = y = 0;
    xScale = yScale = kGlobalScaleFactor;
    if (!sprite) return;
    sprite->pause();
    sprite->setSequence("effectAnimation");
    // After a normal end the listener is already off and this only asks again. When the effect is
    // stopped early, this is the one removal, and without it the old listener would still be there
    // on the next start.
    if (!spriteListener_.isNil()) sprite->removeEventListener("sprite", spriteListener_);
}

}  // namespace game::run
