#pragma once
// The popup base and the dimming layer: every popup of the game is a content built on PopupBase
// ("Screens.PopupBase") and stands above a PopupBottom ("Screens.PopupBottom.PopupBottom"), a black
// half-transparent layer pushed just before it on the same stack.
//
// A popup is made at the screen centre (its elements are placed around it), at scale 0.001, alpha 0
// and hidden, over a modal blocker (the touch locker's global locker, 8 units beyond the screen).
// Its start locks the stack, shows it, grows it (alpha 1 in 100 ms, scale 1 in 300 ms out-back) and
// unlocks once both tweens ended, however they ended; the concrete popup's own start runs right after
// the tweens begin. `finish(ignored, callback, further...)` locks, shrinks it (alpha 0 in 100 ms,
// scale 0.001 in 150 ms), then hides it, unlocks, pops the top of the stack with the further
// arguments and runs the callback.
//
// The layer fades in (200 ms out-back) under the stack's lock and marks itself to pop as soon as it
// is the top again: the pop that takes the popup takes the layer too, with the same arguments, and
// the layer's stop calls the first of them when it is a function — the close hook, which so runs
// after the popup has gone and before the popup's callback. A stack stopped whole passes nothing, so
// a scene change runs no hook.

#include "mvlibrary/ui/Content.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>

namespace platform {
class Engine;
}

namespace game {

class PopupBase : public mvlibrary::Content {
public:
    std::string_view typeName() const override { return "PopupBase"; }

    // (ignored, callback, further...): see above. Also while the popup still opens.
    void finish(mv::Args args = {}) override;

    // The stack that started the popup, while it is started.
    std::shared_ptr<mvlibrary::MVContentStack> stack() const { return stack_.lock(); }
    const std::shared_ptr<platform::Rect>& blocker() const { return blocker_; }

protected:
    explicit PopupBase(const std::shared_ptr<mvlibrary::MVContentStack>& stack) : Content(stack) {}

    // Makes `popup` a popup (game object, blocker, centre, hidden); the concrete module then inserts
    // its elements and answers it.
    template <class T>
    static std::shared_ptr<T> makePopup(platform::Engine& engine, std::shared_ptr<T> popup,
                                        mvlibrary::GameObjectNotifications notifications = {}) {
        auto made = addContentFeatures(engine, std::move(popup), std::move(notifications));
        made->setUpBase(engine);
        return made;
    }

    // The concrete popup's own callbacks, inside the base's steps.
    virtual void onPopupStart(mv::Args) {}
    virtual void onPopupStop(mv::Args) {}

private:
    void onStart(mv::Args args) final;
    void onStop(mv::Args args) final;
    void setUpBase(platform::Engine& engine);
    void lock(mvlibrary::MVContentStack& stack) const;
    void unlock(mvlibrary::MVContentStack& stack) const;

    platform::Engine* engine_ = nullptr;
    std::weak_ptr<mvlibrary::MVContentStack> stack_;
    std::shared_ptr<platform::Rect> blocker_;
};

// The dimming layer: a rectangle of the screen's size, black at fill opacity 0.5.
class PopupBottom final : public platform::Rect, public mvlibrary::GameObject {
public:
    using platform::Rect::Rect;
    std::string_view typeName() const override { return "PopupBottom"; }
    static std::shared_ptr<PopupBottom> create(const std::shared_ptr<mvlibrary::MVContentStack>& stack);

    // The layer's own way out (stack, further...): lock, 30 ms, alpha 0 in 200 ms, then hide, pop
    // the top with the further arguments, unlock. The game never calls it: the layer goes by its mark.
    void finish(mv::Args args);
    std::shared_ptr<mvlibrary::MVContentStack> stack() const { return stack_.lock(); }

private:
    void start(mv::Args args);
    void stop(mv::Args args);
    platform::Engine* engine_ = nullptr;
    std::weak_ptr<mvlibrary::MVContentStack> stack_;
};

}  // namespace game
