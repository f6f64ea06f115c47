#pragma once
// The protocol every content of a content stack meets, as a base class. A content is a display group
// made a game object whose life-cycle callbacks are the virtual functions below, with an `active`
// flag, a `deactivate` that takes away what the start added, and a `finish` that is its own way out.
//
// By the protocol a content locks its stack's touch (the whole screen and 8 units beyond) while it
// animates in or out and unlocks it when the animation completes or is cancelled; `animateUnderLock`
// does both. `finish` deactivates, animates out (finishTween(), a fade to transparent by default)
// and then hides the content, unlocks and asks the stack to popOrStopContent it: a content that is
// covered when it finishes is stopped and stays, marked, until the content above it is popped.
//
// A content holds its stack weakly (the stack owns its contents).

#include "mvlibrary/objects/MVGameObject.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"
#include "platform/time/Tweens.h"

#include <functional>
#include <memory>
#include <type_traits>

namespace platform {
class Engine;
}

namespace mvlibrary {

class Content : public platform::Group, public GameObject {
public:
    std::string_view typeName() const override { return "Content"; }

    // Set by the start, cleared by deactivate and by the stop.
    bool active() const { return active_; }
    // When active: clears `active` and removes what the start added (removeListeners); otherwise
    // does nothing. The stop runs it too, so the listeners go whichever way the content ends.
    void deactivate();
    // The content's own way out; the arguments reach popOrStopContent.
    virtual void finish(mv::Args args = {});

    // The stack the content was made on, while it exists.
    std::shared_ptr<MVContentStack> contentStack() const { return stack_.lock(); }

protected:
    explicit Content(const std::shared_ptr<MVContentStack>& stack) : stack_(stack) {}

    // Makes the content a game object whose callbacks are onStart, onStop, onPause and onResume.
    template <class T>
    static std::shared_ptr<T> addContentFeatures(platform::Engine& engine, std::shared_ptr<T> content,
                                                 GameObjectNotifications notifications = {}) {
        static_assert(std::is_base_of_v<Content, T>, "a content derives from Content");
        return MVGameObject::addFeaturesTo(engine, std::move(content), contentCallbacks(),
                                           std::move(notifications));
    }

    // The life cycle, with the arguments the stack passes: (contentStack, further arguments...).
    // onStart sets `active`; onStop deactivates and clears it.
    virtual void onStart(mv::Args args);
    virtual void onStop(mv::Args args);
    virtual void onPause(mv::Args) {}
    virtual void onResume(mv::Args) {}
    // What deactivate takes away: the listeners the start added (touch, back key, signals).
    virtual void removeListeners() {}
    // The animation of finish.
    virtual platform::TweenParams finishTween() const;

    void setActive(bool active) { active_ = active; }
    // The stack's touch lock over the whole screen and 8 units beyond; both do nothing without a stack.
    void lockStack();
    void unlockStack();
    // Locks the stack, runs the tween on this content through its transition controls, and when the
    // tween completes or is cancelled unlocks the stack and then calls `done` (once, and only while the
    // content exists).
    void animateUnderLock(platform::TweenParams params, std::function<void(Content&)> done = nullptr);

private:
    static GameObjectCallbacks contentCallbacks();

    std::weak_ptr<MVContentStack> stack_;
    bool active_ = false;
};

}  // namespace mvlibrary
