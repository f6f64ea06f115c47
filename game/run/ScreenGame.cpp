/*
 * Runs the scene around a run, driven by four scene events. Creation swaps the music and pushes
 * the run controller on a content stack; showing registers the listeners and starts the
 * controller; hiding posts the stop signal and takes the listeners off again; destruction stops
 * the stack. The entered_ flag pairs showing with hiding, so listeners are neither added twice nor
 * removed without having been added. Everything else between scene and run passes as signals on
 * the default notification centre.
 */
#include "game/run/ScreenGame.h"

#include "game/app/Constants.h"
#include "game/run/Game.h"
#include "game/run/HudEffect.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/media/MVAudio.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <string>

namespace game::run {
namespace {

mv::TablePtr audioConfig(platform::Engine& engine) {
    return mvlibrary::requireConfig(engine, "MVAudioConfig").tableOr(nullptr);
}

// Nil when the configuration, its "sounds" table or the key is missing; stopSound and playMusic
// both leave the audio alone in that case.
mv::Value soundOf(platform::Engine& engine, std::string_view key) {
    const mv::TablePtr config = audioConfig(engine);
    const mv::TablePtr sounds = config ? config->table("sounds") : nullptr;
    return sounds ? sounds->get(key) : mv::Value();
}

void stopSound(platform::Engine& engine, std::string_view key) {
    const mv::Value sound = soundOf(engine, key);
    if (auto audio = mvlibrary::MVAudio::of(engine); audio && !sound.isNil()) (void)audio->stopSound(sound);
}

void playMusic(platform::Engine& engine, std::string_view key) {
    const mv::Value sound = soundOf(engine, key);
    if (auto audio = mvlibrary::MVAudio::of(engine); audio && !sound.isNil()) (void)audio->playSound(sound);
}

}  // namespace

std::shared_ptr<ScreenGame> ScreenGame::create(platform::Engine& engine) {
    auto scene = std::make_shared<ScreenGame>(engine);
    std::weak_ptr<ScreenGame> weak = scene;
    // The scene stores these listeners itself, so a strong pointer in them would form a cycle and
    // keep it alive for good. The weak one turns a late event into a no-op.
    const auto on = [weak](void (ScreenGame::*step)()) {
        return mv::Value([weak, step](mv::Args) -> mv::Value {
            if (auto self = weak.lock()) ((*self).*step)();
            return false;
        });
    };
    scene->addEventListener("create", on(&ScreenGame::onCreate));
    scene->addEventListener("show", on(&ScreenGame::onEnter));
    scene->addEventListener("hide", on(&ScreenGame::onExit));
    scene->addEventListener("destroy", on(&ScreenGame::onDestroy));
    return scene;
}

void ScreenGame::onCreate() {
    // shared_from_this needs a shared owner, which is why this work waits for the "create" event
    // instead of happening in the constructor.
    std::weak_ptr<ScreenGame> weak = std::static_pointer_cast<ScreenGame>(shared_from_this());
    // The scene answers only the exit; the run itself follows the pause and resume signals.
    listeners_ = mv::record({{"kExitGame", mv::Value([weak](mv::Args) {
                                  if (auto self = weak.lock()) self->exitGame();
                              })}});

    if (const mv::TablePtr config = audioConfig(engine_))
        if (auto audio = mvlibrary::MVAudio::of(engine_))
            if (const mv::TablePtr groups = config->table("groups"))
                audio->loadSoundGroup(groups->get("kGameSoundGroup"));
    // The revive and menu tracks are stopped before the game track starts, so that they do not
    // play over each other.
    stopSound(engine_, "kBGMRevive");
    stopSound(engine_, "kBGMMenu");
    playMusic(engine_, "kBGMGame");

    contentStack = mvlibrary::MVContentStack::create(engine_);
    contentStack->gameObject_start();
    if (view()) view()->insert(contentStack);
    // The cast leaves game null when the pushed content is of another type, and onEnter then skips
    // the start.
    game = std::dynamic_pointer_cast<Game>(contentStack->pushContent(mv::Value(kGameModule)));
}

void ScreenGame::onEnter() {
    // A repeated "show" without a "hide" between them would register the listeners again and start
    // the run a second time.
    if (entered_) return;
    entered_ = true;
    if (auto settings = mvlibrary::MVSettingsFile::of(engine_)) (void)settings->write("firstPlay", false);
    mvlibrary::NotificationCentre::defaultCentre(engine_)->registerListeners(listeners_);
    platform::Engine* engine = &engine_;
    // The listener captures the engine, not the scene, and is kept in a member because onExit must
    // hand the same value back to remove it.
    systemListener_ = mv::Value([engine](mv::Args a) -> mv::Value {
        const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
        const std::string type = event ? event->string("type") : std::string();
        if (type == "applicationSuspend" || type == "applicationExit")
            mvlibrary::NotificationCentre::defaultCentre(*engine)->notify(mv::Value("kPauseGame"));
        return false;
    });
    engine_.runtime().addEventListener("system", systemListener_);
    // The run starts last, so an exit or a suspend signalled while it starts already finds its
    // listener in place.
    if (game) game->gameObject_start(mv::Value(contentStack));
}

void ScreenGame::onExit() {
    if (!entered_) return;
    entered_ = false;
    // The stop signal goes out before the effects' pool is emptied, so the pool is cleared after
    // the run has been told to end.
    mvlibrary::NotificationCentre::defaultCentre(engine_)->notify(mv::Value("kStopGame"));
    engine_.runtime().removeEventListener("system", systemListener_);
    mvlibrary::NotificationCentre::defaultCentre(engine_)->deregisterListeners(listeners_);
    HudEffect::clearCache(engine_);
}

void ScreenGame::onDestroy() {
    // The stack was started in onCreate, so its stop belongs here and not in onExit. It is null
    // when the scene is destroyed without having been created.
    if (contentStack) contentStack->gameObject_stop();
}

void ScreenGame::exitGame() {
    // Both tracks of the run are stopped, so it does not matter which one is playing when the exit
    // comes.
    stopSound(engine_, "kBGMRevive");
    stopSound(engine_, "kBGMGame");
    playMusic(engine_, "kBGMMenu");
    const std::string preGame(preGameScreenZekFile);
    // Until the pre-game scene is part of the build there is nowhere to go back to.
    if (engine_.modules().exists(preGame))
        engine_.scenes().gotoScene(preGame, {.time = kScreenTransition.time});
}

namespace {
const platform::RegisterModule registration(gameScreenZekFile.data(), [](platform::Engine& engine) {
    return mv::Value(ScreenGame::create(engine));
});
}  // namespace

}  // namespace game::run
