#include "mvlibrary/objects/MVTransition.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"

#include <algorithm>

namespace mvlibrary {

Transitions::Transitions(std::shared_ptr<platform::TweenService> tweens) : engine_(std::move(tweens)) {
    platform::TweenService* service = engine_.get();  // the module holds the service for its operations
    ops_.to = [service](std::shared_ptr<platform::PropertyTarget> target, platform::TweenParams params,
                        bool) { return service->to(std::move(target), std::move(params)); };
    ops_.from = [service](std::shared_ptr<platform::PropertyTarget> target, platform::TweenParams params,
                          bool) { return service->from(std::move(target), std::move(params)); };
    ops_.dissolve = [service](std::shared_ptr<platform::PropertyTarget> source,
                              std::shared_ptr<platform::PropertyTarget> destination, double duration,
                              double delay, bool) {
        return service->dissolve(std::move(source), std::move(destination), duration, delay);
    };
    ops_.cancel = [service](const platform::TweenPtr& tween) { return service->cancel(tween); };
}

void Transitions::cancelAll() {
    mv::check(static_cast<bool>(ops_.cancelAll),
              "ERROR : MVTransition : cancelAll - no cancel-all: load MVTransition-v1 first");
    ops_.cancelAll();
}

TransitionsPtr transitionsOf(platform::Engine& engine) {
    if (auto t = requireLibrary(engine, "MVTransition").as<Transitions>()) return t;
    // A configuration may have made the plain name an older wrapper of this module: the module itself
    // is still the one under its registered name.
    try {
        return MVRequire::of(engine)->oldRequire(libPath(engine) + "MVTransition").as<Transitions>();
    } catch (const std::exception&) {
        return nullptr;
    }
}

void TransitionControls::addTransitionControlsToTable(TransitionsPtr transitions) {
    transitions_ = std::move(transitions);
    book_.entries().clear();
    nextAnonymous_ = 1;
}

TransitionsPtr TransitionControls::transitions() {
    TransitionsPtr t = transitions_.lock();
    mv::check(t != nullptr, "ERROR : MVTransition : transitionTo - the object has no transition controls");
    return t;
}

namespace {
auto findId(auto& book, const mv::Value& id) {
    return std::find_if(book.begin(), book.end(), [&](const auto& e) { return e.first == id; });
}
}  // namespace

mv::Value TransitionControls::book(mv::Value id, const platform::TweenPtr& tween) {
    if (id.isNil()) {
        // Numbers of entries still in the book are skipped, so an anonymous id never replaces one.
        while (findId(book_.entries(), mv::Value(nextAnonymous_)) != book_.entries().end())
            ++nextAnonymous_;
        id = mv::Value(nextAnonymous_++);
    }
    book_.add(id, tween);
    return id;
}

mv::Value TransitionControls::transitionTo(std::shared_ptr<platform::PropertyTarget> target,
                                           platform::TweenParams params, mv::Value id) {
    TransitionsPtr t = transitions();
    cancelTransition(id);
    return book(std::move(id), t->to(std::move(target), std::move(params)));
}

mv::Value TransitionControls::transitionFrom(std::shared_ptr<platform::PropertyTarget> target,
                                             platform::TweenParams params, mv::Value id) {
    TransitionsPtr t = transitions();
    cancelTransition(id);
    return book(std::move(id), t->from(std::move(target), std::move(params)));
}

mv::Value TransitionControls::addTransitionHandle(const platform::TweenPtr& handle, mv::Value id) {
    transitions();
    cancelTransition(id);
    return book(std::move(id), handle);
}

void TransitionControls::pauseTransition(const mv::Value& id) {
    auto t = transitions_.lock();
    if (auto tween = transition(id); tween && t) t->pause(tween);
}

void TransitionControls::resumeTransition(const mv::Value& id) {
    auto t = transitions_.lock();
    if (auto tween = transition(id); tween && t) t->resume(tween);
}

void TransitionControls::cancelTransition(const mv::Value& id) {
    if (id.isNil()) return;
    auto it = findId(book_.entries(), id);
    if (it == book_.entries().end()) return;
    platform::TweenPtr tween = it->second.lock();
    book_.entries().erase(it);
    // Out of the book before the engine calls its cancel listener, which may start a tween under the id.
    if (auto t = transitions_.lock(); tween && t) t->cancel(tween);
}

// The all-methods walk a copy: the engine's listeners may start or cancel tweens of this object.
void TransitionControls::pauseAllTransitions() {
    if (auto t = transitions_.lock()) {
        for (const auto& tween : book_.live())
            t->pause(tween);
    }
}

void TransitionControls::resumeAllTransitions() {
    if (auto t = transitions_.lock()) {
        for (const auto& tween : book_.live())
            t->resume(tween);
    }
}

void TransitionControls::cancelAllTransitions() {
    if (auto t = transitions_.lock()) {
        for (const auto& tween : book_.live())
            t->cancel(tween);
    }
}

platform::TweenPtr TransitionControls::transition(const mv::Value& id) const {
    auto it = findId(book_.entries(), id);
    return it == book_.entries().end() ? nullptr : it->second.lock();
}

namespace {
// The engine's tweens, run by the frame loop, are reached through this module.
const platform::RegisterModule kModule("mvlibrary.MVTransition", [](platform::Engine& engine) {
    // The engine runs its tween service in the Tweens phase; this module only holds it.
    auto service = std::shared_ptr<platform::TweenService>(&engine.tweens(), [](platform::TweenService*) {});
    return mv::Value(std::make_shared<Transitions>(service));
});
}  // namespace

}  // namespace mvlibrary
