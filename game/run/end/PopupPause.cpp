/*
 * Shows the pause popup of a run and turns its two buttons into game signals. Starting it
 * announces "kPauseGame" and pauses the run's sound group; stopping it resumes that group,
 * whichever way it was closed. Both buttons go through closeSignalling, which hands finish a hook
 * that sends the chosen signal instead of sending it directly.
 */
#include "game/run/end/PopupPause.h"

#include "game/app/Constants.h"
#include "game/common/GameSounds/GameSounds.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/media/MVAudio.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

namespace game::run {

// The group's identifier comes from the audio configuration. If the configuration, the group or
// the audio module is absent, the call does nothing.
void pauseRunSounds(platform::Engine& engine, bool pause) {
    const mv::TablePtr config = mvlibrary::requireConfig(engine, "MVAudioConfig").tableOr(nullptr);
    const mv::TablePtr groups = config ? config->table("groups") : nullptr;
    const mv::Value group = groups ? groups->get("kGameSoundGroup") : mv::Value();
    const auto audio = mvlibrary::MVAudio::of(engine);
    if (group.isNil() || !audio) return;
    if (pause) {
        audio->pauseGroup(group);
    } else {
        audio->resumeGroup(group);
    }
}

mv::Value signalHook(platform::Engine& engine, const char* signal, const mv::Value& flag) {
    platform::Engine* e = &engine;
    // Copied into a string because the hook may run after the caller's pointer has gone.
    const std::string name = signal;
    return [e, name, flag](mv::Args) {
        mvlibrary::NotificationCentre::defaultCentre(*e)->notify(mv::Value(name), mv::Value(), flag);
        return mv::Value();
    };
}

std::shared_ptr<PopupPause> PopupPause::create(const std::shared_ptr<mvlibrary::MVContentStack>& stack) {
    auto popup = makePopup(stack->engine(), std::make_shared<PopupPause>(stack));
    // The popup owns the frame and its buttons, so their handlers hold it weakly to avoid a cycle.
    const std::weak_ptr<PopupPause> weak = popup;
    popup->frame = buildRunPopupFrame(
        stack->engine(), *popup, std::string(kPopupPauseStylesheet), "Paused.", "Resume", "Quit",
        [weak] {
            if (const auto self = weak.lock()) self->resume();
        },
        [weak] {
            if (const auto self = weak.lock()) self->quit();
        });
    return popup;
}

void PopupPause::onPopupStart(mv::Args args) {
    // Reset at each start, otherwise a popup shown again would ignore its buttons.
    closing_ = false;
    platform::Engine& engine = contentStack()->engine();
    mvlibrary::NotificationCentre::defaultCentre(engine)->notify(mv::Value("kPauseGame"), mv::arg(args, 0),
                                                                 mv::Value(true));
    pauseRunSounds(engine, true);
}

void PopupPause::onPopupStop(mv::Args) {
    if (const auto s = contentStack()) pauseRunSounds(s->engine(), false);
}

void PopupPause::closeSignalling(const char* signal, const mv::Value& flag) {
    const auto s = stack();
    // The first button wins: after "Resume", a press on "Quit" during the closing sends no second
    // signal.
    if (!s || closing_) return;
    closing_ = true;
    // The arguments are positional, so the nil in the middle keeps the hook in third place.
    const mv::Value args[] = {mv::Value(s), mv::Value(), signalHook(s->engine(), signal, flag)};
    finish(mv::Args(args, 3));
}

// The click sounds before the closing test, so a repeated press is still heard although it changes
// nothing.
void PopupPause::resume() {
    if (const auto s = stack()) sounds::play(s->engine(), "kSFXButton1");
    closeSignalling("kResumeGame", mv::Value());
}

void PopupPause::quit() {
    if (const auto s = stack()) sounds::play(s->engine(), "kSFXReviveButtonNo");
    // Unlike resuming, which passes nil, quitting sends an explicit false with its signal.
    closeSignalling("kExitGame", mv::Value(false));
}

namespace {

const platform::RegisterModule kPopup(popupPauseZekFile.data(), [](platform::Engine&) {
    return mv::Value(mvlibrary::ContentModule::from(
        [](const std::shared_ptr<mvlibrary::MVContentStack>& stack, mv::Args) -> mvlibrary::ContentPtr {
            return PopupPause::create(stack);
        }));
});

const platform::RegisterModule kStylesheet(kPopupPauseStylesheet.data(),
                                           [](platform::Engine&) { return mv::Value(runPopupStylesheet()); });

}  // namespace

}  // namespace game::run
