#pragma once
// The first version of the transition module ("mvlibrary.old.MVTransition-v1"): a wrapper around the
// tween library itself, program-wide. Loading it remembers every tween started through the library's
// tween-to, tween-from and dissolve (weakly) so that all of them can be cancelled at once, makes cancel
// of an absent tween do nothing, and gives any record a small book of tweens (start under an id,
// cancel one, cancel all). The library's own operations are kept in MV.old.
//
// A tween started with `add` false is not remembered and outlives cancel-all.

#include "mvlibrary/objects/MVWeakBook.h"
#include "platform/core/Value.h"
#include "platform/time/Tweens.h"

#include <memory>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class Transitions;

// A record's book of tweens, held weakly, under ids or numbers.
class TransitionBookV1 final : public mv::Object {
public:
    explicit TransitionBookV1(std::weak_ptr<Transitions> transitions)
        : transitions_(std::move(transitions)) {}
    std::string_view typeName() const override { return "transitions"; }

    // Appends the handle after the last numbered entry and answers its number; never cancels anything.
    mv::Value startTransition(const platform::TweenPtr& tween);
    // Cancels and drops the tween held under the id, then holds this one there; answers the id.
    mv::Value startTransition(const mv::Value& id, const platform::TweenPtr& tween);
    // Cancels and drops the tween held under the id or number; nothing when none is held.
    void cancelTransition(const mv::Value& id);
    // Cancels every tween held; the entries stay.
    void cancelAllTransitions();
    // The tween held under an id while it exists.
    platform::TweenPtr transition(const mv::Value& id) const;

private:
    std::weak_ptr<Transitions> transitions_;
    WeakBook<platform::Tween> book_;
};

class MVTransitionV1 final : public mv::Object {
public:
    static constexpr std::string_view kModuleName = "mvlibrary.old.MVTransition-v1";

    // Installs the wrapper into the engine's transition module (see the header comment).
    explicit MVTransitionV1(platform::Engine& engine);
    std::string_view typeName() const override { return "MVTransition"; }

    // Gives the record a fresh, empty `transitions` book and the operations startTransition,
    // cancelTransition and cancelAllTransitions (each called with the record first); answers the book.
    std::shared_ptr<TransitionBookV1> addTransitionControlsToTable(const mv::TablePtr& object);

    // The registered tweens that still exist.
    std::vector<platform::TweenPtr> registered() const;

private:
    struct Registry {
        std::vector<std::weak_ptr<platform::Tween>> handles;
        void add(const platform::TweenPtr& tween);
    };
    std::shared_ptr<Registry> registry_ = std::make_shared<Registry>();
    std::weak_ptr<Transitions> transitions_;
};

}  // namespace mvlibrary
