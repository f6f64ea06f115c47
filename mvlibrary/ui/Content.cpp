/*
 * Runs the active state of a content and its way out. Start and stop callbacks switch the state,
 * and finish() deactivates the content, fades it under a touch lock on its stack, then hides it
 * and hands it to the stack to be popped or stopped.
 */
#include "mvlibrary/ui/Content.h"

#include "mvlibrary/ui/MVTouchLocker.h"
#include "platform/app/Engine.h"

#include <vector>

namespace mvlibrary {

namespace {
constexpr double kLockMargin = 8;
}

GameObjectCallbacks Content::contentCallbacks() {
    GameObjectCallbacks c;
    c.onStart = [](GameObject& o, mv::Args a) { dynamic_cast<Content&>(o).onStart(a); };
    c.onStop = [](GameObject& o, mv::Args a) { dynamic_cast<Content&>(o).onStop(a); };
    c.onPause = [](GameObject& o, mv::Args a) { dynamic_cast<Content&>(o).onPause(a); };
    c.onResume = [](GameObject& o, mv::Args a) { dynamic_cast<Content&>(o).onResume(a); };
    return c;
}

void Content::onStart(mv::Args) {
    active_ = true;
}

void Content::onStop(mv::Args) {
    deactivate();
    active_ = false;
}

// The guard lets the listeners be removed once per activation: after finish() has done it, a later
// onStop() does not repeat it.
void Content::deactivate() {
    if (!active_) return;
    active_ = false;
    removeListeners();
}

platform::TweenParams Content::finishTween() const {
    platform::TweenParams fade;  // the engine's default duration
    fade.set("alpha", 0);
    return fade;
}

void Content::lockStack() {
    if (auto stack = contentStack()) {
        if (auto locker = MVTouchLocker::of(stack->engine())) locker->lockGlobalTouch(*stack, kLockMargin);
    }
}

void Content::unlockStack() {
    if (auto stack = contentStack()) {
        if (auto locker = MVTouchLocker::of(stack->engine())) locker->unlockTouch(*stack);
    }
}

void Content::animateUnderLock(platform::TweenParams params, std::function<void(Content&)> done) {
    lockStack();
    // Shared by the copies of the callback held for completion and cancelling, so whichever comes
    // first does the work and the other returns.
    auto ended = std::make_shared<bool>(false);
    const std::weak_ptr<Content> weak = std::static_pointer_cast<Content>(shared_from_this());
    const mv::Value end = [weak, ended, done = std::move(done)](mv::Args) {
        if (*ended) return;
        *ended = true;
        const auto self = weak.lock();
        if (!self) return;
        // Unlocked before `done`, which may take the content off the stack that unlockStack()
        // looks up through it. A cancelled tween also gets here, so finish() still removes the
        // content.
        self->unlockStack();
        if (done) done(*self);
    };
    params.onComplete = end;
    params.onCancel = end;
    transitionTo(self(), std::move(params));
}

void Content::finish(mv::Args args) {
    deactivate();
    // The arguments are copied because the callback can run after this call has returned.
    animateUnderLock(finishTween(), [kept = std::vector<mv::Value>(args.begin(), args.end())](Content& self) {
        self.isVisible = false;
        if (auto stack = self.contentStack()) {
            stack->popOrStopContent(std::static_pointer_cast<Content>(self.shared_from_this()),
                                    mv::Args(kept));
        }
    });
}

}  // namespace mvlibrary
