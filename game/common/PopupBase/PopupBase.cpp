/*
 * Opens and closes modal popups and the dimming layer beneath them, using pairs of tweens and a
 * touch lock on the content stack. makePopup calls setUpBase once, the stack's start leads to
 * onStart, and finish plays the way out and pops the stack when its tweens have ended. The stack
 * is held weakly and only between start and stop, so the tween callbacks carry their own weak
 * references. PopupBottom follows the same path with a single tween, and the two modules
 * registered at the end create both kinds by name.
 */
#include "game/common/PopupBase/PopupBase.h"

#include "game/app/Constants.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/ui/MVTouchLocker.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/time/Easing.h"

#include <string>
#include <vector>

namespace game {

namespace {

constexpr double kLockMargin = 8;
// Both the scale a popup starts from and the one finish shrinks it back to, so a finished popup is
// again as setUpBase left it.
constexpr double kShrunk = 0.001;

// A function that calls `done` once, when it has been called `count` times: the later of two
// tweens, whichever way each of them ended.
mv::Value afterBoth(std::function<void()> done) {
    // The count lives on the heap because the function is copied into onComplete and onCancel of
    // two tweens, and all copies have to count together. Testing for exactly 2 means a third call
    // does nothing.
    auto seen = std::make_shared<int>(0);
    return [seen, done = std::move(done)](mv::Args) {
        if (++*seen == 2) done();
        return mv::Value();
    };
}

}  // namespace

// Has to run before the popup is started, since lock and unlock dereference engine_. It also runs
// before the concrete popup inserts its elements, which puts the blocker beneath them in the
// group.
void PopupBase::setUpBase(platform::Engine& engine) {
    engine_ = &engine;
    const auto screen = mvlibrary::screen::currentScreen(engine);
    if (const auto locker = mvlibrary::MVTouchLocker::of(engine)) {
        blocker_ = locker->newGlobalLocker(kLockMargin);
        // The locker is made for a group at the screen origin; this one sits at the centre.
        blocker_->x -= screen.centerX;
        blocker_->y -= screen.centerY;
        insert(blocker_);
    }
    x = screen.centerX;
    y = screen.centerY;
    xScale = yScale = kShrunk;
    alpha = 0;
    isVisible = false;
}

// Without a touch locker in the engine this does nothing, and the popup still opens and closes.
// Each lock taken in onStart or finish is paired with an unlock in that method's tween callback.
void PopupBase::lock(mvlibrary::MVContentStack& stack) const {
    if (const auto locker = mvlibrary::MVTouchLocker::of(*engine_))
        locker->lockGlobalTouch(stack, kLockMargin);
}

void PopupBase::unlock(mvlibrary::MVContentStack& stack) const {
    if (const auto locker = mvlibrary::MVTouchLocker::of(*engine_)) locker->unlockTouch(stack);
}

void PopupBase::onStart(mv::Args args) {
    Content::onStart(args);
    const auto stack = mv::arg(args, 0).as<mvlibrary::MVContentStack>();
    stack_ = stack;
    if (stack) lock(*stack);
    isVisible = true;
    // Weak references keep a running tween from holding the popup or the stack alive. If either
    // has gone by the end, there is nothing left to unlock.
    const std::weak_ptr<PopupBase> weak = std::static_pointer_cast<PopupBase>(shared_from_this());
    const std::weak_ptr<mvlibrary::MVContentStack> weakStack = stack;
    const mv::Value ended = afterBoth([weak, weakStack] {
        const auto self = weak.lock();
        const auto s = weakStack.lock();
        if (self && s) self->unlock(*s);
    });
    // The fade ends after 100 ms and the growth after 300 ms, so when both run undisturbed the
    // stack is unlocked at about 300 ms.
    platform::TweenParams fade;
    fade.time = 100;
    fade.set("alpha", 1);
    fade.onComplete = fade.onCancel = ended;
    transitionTo(self(), std::move(fade));
    platform::TweenParams grow;
    grow.time = 300;
    grow.transition = platform::easing::outBack;
    grow.set("xScale", 1).set("yScale", 1);
    grow.onComplete = grow.onCancel = ended;
    transitionTo(self(), std::move(grow));
    onPopupStart(args);
}

// Undoes onStart from the outside in: the concrete popup stops first, while stack() still answers,
// and the base content stops last.
void PopupBase::onStop(mv::Args args) {
    onPopupStop(args);
    stack_.reset();
    Content::onStop(args);
}

void PopupBase::finish(mv::Args args) {
    const mv::Value callback = mv::arg(args, 1);
    std::vector<mv::Value> held;
    // The arguments are only a view of the caller's values, which may be gone when the tweens end,
    // so they are copied. For finish(s, cb, a, b) the pop receives (a, b) and cb is called
    // afterwards without arguments.
    for (std::size_t i = 2; i < args.size(); ++i)
        held.push_back(args[i]);
    const auto stack = stack_.lock();
    if (stack) lock(*stack);
    const std::weak_ptr<PopupBase> weak = std::static_pointer_cast<PopupBase>(shared_from_this());
    // The closing step needs a reference of its own, because stack_ is cleared as soon as onStop
    // runs.
    const std::weak_ptr<mvlibrary::MVContentStack> weakStack = stack;
    const mv::Value ended = afterBoth([weak, weakStack, callback, held] {
        if (const auto self = weak.lock()) self->isVisible = false;
        if (const auto s = weakStack.lock()) {
            // Unlocking goes through the popup's engine_, so it comes before the pop, which may
            // release the last reference to the popup.
            if (const auto self = weak.lock()) self->unlock(*s);
            s->popContent(mv::Args(held));
        }
        // Runs last, so a callback that pushes new content finds this popup already popped. It
        // runs even when the popup or the stack no longer exists.
        if (callback.isFunction()) callback.call({});
    });
    platform::TweenParams fade;
    fade.time = 100;
    fade.set("alpha", 0);
    fade.onComplete = fade.onCancel = ended;
    transitionTo(self(), std::move(fade));
    platform::TweenParams shrink;
    shrink.time = 150;
    shrink.set("xScale", kShrunk).set("yScale", kShrunk);
    shrink.onComplete = shrink.onCancel = ended;
    transitionTo(self(), std::move(shrink));
}

std::shared_ptr<PopupBottom> PopupBottom::create(const std::shared_ptr<mvlibrary::MVContentStack>& stack) {
    platform::Engine& engine = stack->engine();
    const auto screen = mvlibrary::screen::currentScreen(engine);
    mvlibrary::GameObjectCallbacks callbacks;
    // start and stop are private and reached only through these callbacks. The cast by reference
    // throws if the object is not a PopupBottom.
    callbacks.onStart = [](mvlibrary::GameObject& o, mv::Args a) { dynamic_cast<PopupBottom&>(o).start(a); };
    callbacks.onStop = [](mvlibrary::GameObject& o, mv::Args a) { dynamic_cast<PopupBottom&>(o).stop(a); };
    auto layer = mvlibrary::MVGameObject::addFeaturesTo(
        engine, std::make_shared<PopupBottom>(screen.screenWidth, screen.screenHeight), std::move(callbacks));
    layer->engine_ = &engine;
    layer->x = screen.centerX;
    layer->y = screen.centerY;
    // The half opacity belongs to the fill, which leaves the object's alpha free to be tweened
    // over the full range from 0 to 1.
    layer->setFillColor(0, 0, 0, 0.5);
    layer->isVisible = false;
    layer->alpha = 0;
    return layer;
}

void PopupBottom::start(mv::Args args) {
    const auto stack = mv::arg(args, 0).as<mvlibrary::MVContentStack>();
    stack_ = stack;
    const auto locker = mvlibrary::MVTouchLocker::of(*engine_);
    if (stack && locker) locker->lockGlobalTouch(*stack, kLockMargin);
    isVisible = true;
    const std::weak_ptr<mvlibrary::MVContentStack> weakStack = stack;
    const std::weak_ptr<mvlibrary::MVTouchLocker> weakLocker = locker;
    // One tween needs no counting, so this runs directly from whichever of its two ends is
    // reached.
    const mv::Value ended = [weakStack, weakLocker](mv::Args) {
        const auto s = weakStack.lock();
        const auto l = weakLocker.lock();
        if (s && l) l->unlockTouch(*s);
        return mv::Value();
    };
    platform::TweenParams fade;
    fade.time = 200;
    fade.transition = platform::easing::outBack;
    fade.set("alpha", 1);
    fade.onComplete = fade.onCancel = ended;
    transitionTo(self(), std::move(fade));
    if (stack) stack->setWillPopContent(std::static_pointer_cast<platform::DisplayObject>(self()));
}

void PopupBottom::stop(mv::Args args) {
    // Cleared before the hook is called, so stack() already answers null inside it.
    stack_.reset();
    // The close hook, when the pop brought one.
    const mv::Value hook = mv::arg(args, 1);
    if (hook.isFunction()) hook.call({});
}

void PopupBottom::finish(mv::Args args) {
    const auto stack = stack_.lock();
    const auto locker = mvlibrary::MVTouchLocker::of(*engine_);
    if (stack && locker) locker->lockGlobalTouch(*stack, kLockMargin);
    std::vector<mv::Value> held;
    // Only the first argument is dropped here, whereas the popup's finish drops two, because the
    // layer takes no callback.
    for (std::size_t i = 1; i < args.size(); ++i)
        held.push_back(args[i]);
    const std::weak_ptr<PopupBottom> weak = std::static_pointer_cast<PopupBottom>(shared_from_this());
    const std::weak_ptr<mvlibrary::MVContentStack> weakStack = stack;
    const mv::Value ended = [weak, weakStack, held, locker](mv::Args) {
        if (const auto self = weak.lock()) self->isVisible = false;
        if (const auto s = weakStack.lock()) {
            s->popContent(mv::Args(held));
            // The lock outlasts the pop, so touches stay blocked while the stack changes. The
            // captured locker makes this independent of the layer, which may be gone by then.
            if (locker) locker->unlockTouch(*s);
        }
        return mv::Value();
    };
    platform::TweenParams fade;
    fade.time = 200;
    fade.delay = 30;
    fade.set("alpha", 0);
    fade.onComplete = fade.onCancel = ended;
    transitionTo(self(), std::move(fade));
}

namespace {

// A popup with nothing of its own: what a popup module builds on, and a plain modal box for tests.
struct BarePopup final : PopupBase {
    explicit BarePopup(const std::shared_ptr<mvlibrary::MVContentStack>& stack) : PopupBase(stack) {}
    // makePopup is protected in the base, so the factory has to be a member of a derived type.
    static std::shared_ptr<BarePopup> make(const std::shared_ptr<mvlibrary::MVContentStack>& stack) {
        return makePopup(stack->engine(), std::make_shared<BarePopup>(stack));
    }
};

const platform::RegisterModule kBase("Screens.PopupBase", [](platform::Engine&) {
    return mv::Value(mvlibrary::ContentModule::from(
        [](const std::shared_ptr<mvlibrary::MVContentStack>& stack, mv::Args) -> mvlibrary::ContentPtr {
            return BarePopup::make(stack);
        }));
});

const platform::RegisterModule kBottom(popupBottomZekFile.data(), [](platform::Engine&) {
    return mv::Value(mvlibrary::ContentModule::from(
        [](const std::shared_ptr<mvlibrary::MVContentStack>& stack, mv::Args) -> mvlibrary::ContentPtr {
            return PopupBottom::create(stack);
        }));
});

}  // namespace

}  // namespace game
