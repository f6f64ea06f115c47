#pragma once
// Per-object books of the engine's tweens: an object starts tweens under an id or anonymously and
// pauses, resumes and cancels one of them or all at once. The tweens are the engine's; the book only
// keeps handles, weakly (a tween that ended and that nothing else holds drops out).
//
// The module record MVTransition also stands in for the engine's tween library: to, from, pause,
// resume and cancel are the engine's operations under their own names.

#include "mvlibrary/objects/MVWeakBook.h"
#include "platform/core/PropertyTarget.h"
#include "platform/core/Value.h"
#include "platform/time/Tweens.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

// The module MVTransition.
//
// Its tween-to, tween-from, dissolve and cancel are replaceable program-wide (an older wrapper puts
// its own in place): every caller, the per-object books too, goes through operations(). `add` is for
// a wrapper that keeps a registry; the engine's own operations ignore it.
class Transitions final : public mv::Object {
public:
    using Start = std::function<platform::TweenPtr(std::shared_ptr<platform::PropertyTarget>,
                                                   platform::TweenParams, bool add)>;
    using Dissolve = std::function<platform::TweenPtr(std::shared_ptr<platform::PropertyTarget> source,
                                                      std::shared_ptr<platform::PropertyTarget> destination,
                                                      double durationMs, double delayMs, bool add)>;
    using Cancel = std::function<bool(const platform::TweenPtr&)>;
    struct Operations {
        Start to, from;
        Dissolve dissolve;
        Cancel cancel;
        std::function<void()> cancelAll;  // none until a wrapper adds it
    };

    std::string_view typeName() const override { return "MVTransition"; }
    explicit Transitions(std::shared_ptr<platform::TweenService> tweens);

    platform::TweenPtr to(std::shared_ptr<platform::PropertyTarget> target, platform::TweenParams params,
                          bool add = true) {
        return ops_.to(std::move(target), std::move(params), add);
    }
    platform::TweenPtr from(std::shared_ptr<platform::PropertyTarget> target, platform::TweenParams params,
                            bool add = true) {
        return ops_.from(std::move(target), std::move(params), add);
    }
    platform::TweenPtr dissolve(std::shared_ptr<platform::PropertyTarget> source,
                                std::shared_ptr<platform::PropertyTarget> destination, double durationMs,
                                double delayMs = 0, bool add = true) {
        return ops_.dissolve(std::move(source), std::move(destination), durationMs, delayMs, add);
    }
    bool cancel(const platform::TweenPtr& tween) { return ops_.cancel(tween); }
    // Stops with a programming error while no wrapper has added it.
    void cancelAll();
    bool pause(const platform::TweenPtr& tween) { return engine_->pause(tween); }
    bool resume(const platform::TweenPtr& tween) { return engine_->resume(tween); }
    // Ends the tween without calling its listeners.
    bool discard(const platform::TweenPtr& tween) { return engine_->discard(tween); }
    // Everything else the engine's tween library offers.
    platform::TweenService& engine() { return *engine_; }

    // The operations in force, to read or replace.
    Operations& operations() { return ops_; }

private:
    std::shared_ptr<platform::TweenService> engine_;
    Operations ops_;
};

using TransitionsPtr = std::shared_ptr<Transitions>;

// Mixin: an object's own book of engine tweens. An id is any value but nil; without one a tween gets
// the next number that no entry of the book has (1, 2, ... in a fresh book). Destroying the object
// ends the tweens of its book without calling their listeners.
class TransitionControls {
public:
    // Gives the object an empty book; again: the book starts empty.
    void addTransitionControlsToTable(TransitionsPtr transitions);

    // A tween already under the id is cancelled and taken out first. Each answers the id.
    mv::Value transitionTo(std::shared_ptr<platform::PropertyTarget> target, platform::TweenParams params,
                           mv::Value id = {});
    mv::Value transitionFrom(std::shared_ptr<platform::PropertyTarget> target, platform::TweenParams params,
                             mv::Value id = {});
    // Books a tween the caller started itself.
    mv::Value addTransitionHandle(const platform::TweenPtr& handle, mv::Value id = {});

    // The tween stays in the book.
    void pauseTransition(const mv::Value& id);
    void resumeTransition(const mv::Value& id);
    // Cancels the tween under the id and takes it out.
    void cancelTransition(const mv::Value& id);
    void pauseAllTransitions();
    void resumeAllTransitions();
    // Cancels every tween; the entries stay until nothing else holds their tweens.
    void cancelAllTransitions();

    // The tween under an id, while it exists; null otherwise.
    platform::TweenPtr transition(const mv::Value& id) const;

protected:
    TransitionControls() = default;
    // No listener runs for an owner that is going away: its own parts are already gone.
    ~TransitionControls() {
        if (auto t = transitions_.lock()) {
            for (const auto& tween : book_.live())
                t->discard(tween);
        }
    }
    TransitionControls(const TransitionControls&) = delete;
    TransitionControls& operator=(const TransitionControls&) = delete;

private:
    TransitionsPtr transitions();
    mv::Value book(mv::Value id, const platform::TweenPtr& tween);

    std::weak_ptr<Transitions> transitions_;  // weak: objects never keep the engine's tweens alive
    WeakBook<platform::Tween> book_;
    double nextAnonymous_ = 1;
};

// The engine's MVTransition module.
TransitionsPtr transitionsOf(platform::Engine& engine);

}  // namespace mvlibrary
