/*
 * Runs a two-part alpha tween over a full-screen overlay as a chain of steps: starting tweens to
 * 1, reaching black hands over to finish, finish tweens back to 0, and the end of that takes the
 * content off its stack. fadeTo carries both halves and gives each a way to complete and a way to
 * be cancelled. Two flags record which owner callbacks have run, so the cancel paths do not repeat
 * one. The stack's lock is taken at the beginning of each half and released at its regular end.
 */
#include "game/common/ContentFade/ContentFade.h"

#include "game/app/Constants.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <string>

namespace game {

namespace {
constexpr const char* kStylesheet = "Screens.ContentFade.ContentFadeStylesheet";
}

// Builds the fade in its resting state, invisible with alpha 0; nothing moves until the stack
// starts it. Params that are not a table leave the member defaults in place.
std::shared_ptr<ContentFade> ContentFade::create(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                                                 const mv::Value& params) {
    platform::Engine& engine = stack->engine();
    auto fade = addContentFeatures(engine, std::make_shared<ContentFade>(stack));
    if (const mv::TablePtr p = params.tableOr(nullptr)) {
        fade->fadeInTime = p->number("fadeInTime", 200);
        fade->fadeOutTime = p->number("fadeOutTime", 200);
        fade->onFadeIn = p->get("onFadeIn");
        fade->onFadeOut = p->get("onFadeOut");
    }
    // A stylesheet that is not a table, or has no background section, leaves the style empty
    // instead of stopping. Without a style factory there is no overlay, yet the callbacks and the
    // timing still run.
    const mv::TablePtr sheet = mvlibrary::require(engine, kStylesheet).tableOr(nullptr);
    const mv::TablePtr backgrounds = sheet ? sheet->table("background") : nullptr;
    if (const auto style = mvlibrary::MVStyle::of(engine)) {
        fade->overlay_ = style->newBackground(
            mv::record({{"style", backgrounds ? backgrounds->get("FadeOverlay") : mv::Value()}}));
    }
    if (fade->overlay_) {
        const auto screen = mvlibrary::screen::currentScreen(engine);
        fade->overlay_->x = screen.centerX;
        fade->overlay_->y = screen.centerY;
        fade->insert(fade->overlay_);
    }
    fade->x = fade->y = 0;
    fade->isVisible = false;
    fade->alpha = 0;
    return fade;
}

// Ends in exactly one of the two functions while the fade exists, and in neither once it is gone.
void ContentFade::fadeTo(double target, double time, std::function<void()> completed,
                         std::function<void()> cancelled) {
    // Without a duration the completion runs inside this call, before fadeTo returns, so the
    // callers do nothing after it.
    if (time <= 0) {
        alpha = target;
        completed();
        return;
    }
    // The functions passed in capture a bare this, so they may run only after this weak pointer
    // has shown that the fade still exists.
    const std::weak_ptr<ContentFade> weak = std::static_pointer_cast<ContentFade>(shared_from_this());
    platform::TweenParams params;
    params.time = time;
    params.set("alpha", target);
    params.onComplete = [weak, completed](mv::Args) {
        if (weak.lock()) completed();
        return mv::Value();
    };
    params.onCancel = [weak, cancelled](mv::Args) {
        if (weak.lock()) cancelled();
        return mv::Value();
    };
    transitionTo(self(), std::move(params));
}

// Locks before the fade becomes visible, so the screen beneath takes no touches while it is being
// covered.
void ContentFade::onStart(mv::Args args) {
    Content::onStart(args);
    lockStack();
    isVisible = true;
    fadeTo(
        1, fadeInTime, [this] { blackReached(); },
        [this] {
            // Stopped on the way to black: the owner still hears of both ends.
            if (!fadeInCalled_) {
                fadeInCalled_ = true;
                if (onFadeIn.isFunction()) onFadeIn.call({});
            }
            if (!fadeOutCalled_) {
                fadeOutCalled_ = true;
                if (onFadeOut.isFunction()) onFadeOut.call({});
            }
        });
}

// Unlocks and calls the owner while the screen is fully black, so the owner's change is hidden.
// The fade back begins after the callback has returned.
void ContentFade::blackReached() {
    unlockStack();
    // Set before the call, so the flag is already right if the owner's callback leads back into
    // this content.
    fadeInCalled_ = true;
    if (onFadeIn.isFunction()) onFadeIn.call({});
    finish();
}

void ContentFade::finish(mv::Args) {
    deactivate();
    lockStack();
    fadeTo(
        0, fadeOutTime, [this] { backReached(); },
        [this] {
            // onFadeIn has normally run by now, so a cut on the way back owes the owner just the
            // second callback.
            if (!fadeOutCalled_) {
                fadeOutCalled_ = true;
                if (onFadeOut.isFunction()) onFadeOut.call({});
            }
        });
}

// The order matters: the content leaves the stack while touches are still locked, then the lock is
// released, and the owner hears of it last, when the stack is already usable.
void ContentFade::backReached() {
    isVisible = false;
    // Keeps the fade (and so this call) alive through its own pop.
    const auto keep = shared_from_this();
    const auto stack = contentStack();
    if (stack) stack->popOrStopContent(self());
    unlockStack();
    if (!fadeOutCalled_) {
        fadeOutCalled_ = true;
        if (onFadeOut.isFunction()) onFadeOut.call({});
    }
}

// Adds nothing to the base: callbacks still owed come from the cancel handlers of the running
// tween.
void ContentFade::onStop(mv::Args args) {
    Content::onStop(args);
}

namespace {

const platform::RegisterModule kFade(fadeContentZekFile.data(), [](platform::Engine&) {
    return mv::Value(mvlibrary::ContentModule::from(
        [](const std::shared_ptr<mvlibrary::MVContentStack>& stack, mv::Args args) -> mvlibrary::ContentPtr {
            return ContentFade::create(stack, mv::arg(args, 0));
        }));
});

// The overlay takes the size of the screen at the time this module is loaded. Its black is opaque
// because the tween changes the alpha of the whole content, not of the overlay.
const platform::RegisterModule kFadeStylesheet(kStylesheet, [](platform::Engine& engine) {
    const auto screen = mvlibrary::screen::currentScreen(engine);
    return mv::Value(
        mv::record({{"background", mv::record({{"FadeOverlay", mv::record({
                                                                   {"color", mv::list({0, 0, 0, 1})},
                                                                   {"width", screen.screenWidth},
                                                                   {"height", screen.screenHeight},
                                                               })}})}}));
});

}  // namespace

}  // namespace game
