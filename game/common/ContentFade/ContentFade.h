#pragma once
// The fade content ("Screens.ContentFade.ContentFade"): a full-screen black content that a screen
// pushes on its own stack to cover a change. It fades to black under the stack's touch lock, unlocks
// and tells its owner (onFadeIn), fades back under the lock, leaves the stack (popOrStopContent, so an
// owner stopped and marked beneath it goes with it), unlocks and tells its owner again (onFadeOut).
//
// Cut short by a stop (its stack pops it, or the whole stack stops) it still calls the owner's
// callbacks that have not run, once each: onFadeIn then onFadeOut while fading to black, onFadeOut
// while fading back; a cut-short fade neither unlocks nor pops. A time of 0 runs its half at once.

#include "mvlibrary/ui/Content.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "platform/core/Value.h"

#include <memory>

namespace game {

class ContentFade final : public mvlibrary::Content {
public:
    std::string_view typeName() const override { return "ContentFade"; }

    // params: {fadeInTime = 200, fadeOutTime = 200, onFadeIn, onFadeOut}; anything else counts as {}.
    static std::shared_ptr<ContentFade> create(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                                               const mv::Value& params);

    // Starts the fade back; the fade calls it itself once black.
    void finish(mv::Args args = {}) override;

    double fadeInTime = 200, fadeOutTime = 200;
    mv::Value onFadeIn, onFadeOut;
    const std::shared_ptr<platform::DisplayObject>& overlay() const { return overlay_; }

    explicit ContentFade(const std::shared_ptr<mvlibrary::MVContentStack>& stack) : Content(stack) {}

private:
    void onStart(mv::Args args) override;
    void onStop(mv::Args args) override;
    void blackReached();
    void backReached();
    void fadeTo(double alpha, double time, std::function<void()> completed, std::function<void()> cancelled);

    std::shared_ptr<platform::DisplayObject> overlay_;
    // Which owner callbacks have run, so a cut-short fade runs each of the rest once.
    bool fadeInCalled_ = false, fadeOutCalled_ = false;
};

}  // namespace game
