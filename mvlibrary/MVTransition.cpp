#include "mvlibrary/MVTransition.h"

#include "mvlibrary/MVRequire.h"
#include "platform/Engine.h"

#include <algorithm>

namespace mvlibrary {

TransitionsPtr transitionsOf(platform::Engine& engine) {
    return requireLibrary(engine, "MVTransition").as<Transitions>();
}

void TransitionControls::addTransitionControlsToTable(TransitionsPtr transitions) {
    transitions_ = std::move(transitions);
    book_.clear();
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
} // namespace

mv::Value TransitionControls::book(mv::Value id, const platform::TweenPtr& tween) {
    if (id.isNil()) {
        // Numbers of entries still in the book are skipped, so an anonymous id never replaces one.
        while (findId(book_, mv::Value(nextAnonymous_)) != book_.end())
            ++nextAnonymous_;
        id = mv::Value(nextAnonymous_++);
    }
    if (book_.size() >= pruneAt_) {
        std::erase_if(book_, [](const auto& e) { return e.second.expired(); });
        pruneAt_ = std::max<std::size_t>(8, book_.size() * 2);
    }
    book_.emplace_back(id, tween);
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
    auto it = findId(book_, id);
    if (it == book_.end()) return;
    platform::TweenPtr tween = it->second.lock();
    book_.erase(it);
    // Out of the book before the engine calls its cancel listener, which may start a tween under the id.
    if (auto t = transitions_.lock(); tween && t) t->cancel(tween);
}

std::vector<platform::TweenPtr> TransitionControls::live() const {
    std::vector<platform::TweenPtr> out;
    out.reserve(book_.size());
    for (const auto& [id, weak] : book_) {
        if (auto t = weak.lock()) out.push_back(std::move(t));
    }
    return out;
}

// The all-methods walk a copy: the engine's listeners may start or cancel tweens of this object.
void TransitionControls::pauseAllTransitions() {
    if (auto t = transitions_.lock()) {
        for (const auto& tween : live())
            t->pause(tween);
    }
}

void TransitionControls::resumeAllTransitions() {
    if (auto t = transitions_.lock()) {
        for (const auto& tween : live())
            t->resume(tween);
    }
}

void TransitionControls::cancelAllTransitions() {
    if (auto t = transitions_.lock()) {
        for (const auto& tween : live())
            t->cancel(tween);
    }
}

platform::TweenPtr TransitionControls::transition(const mv::Value& id) const {
    auto it = findId(book_, id);
    return it == book_.end() ? nullptr : it->second.lock();
}

namespace {
// The engine's tweens, run by the frame loop, are reached through this module.
const platform::RegisterModule kModule("mvlibrary.MVTransition", [](platform::Engine& engine) {
    // The engine runs its tween service in the Tweens phase; this module only holds it.
    auto service = std::shared_ptr<platform::TweenService>(&engine.tweens(), [](platform::TweenService*) {});
    return mv::Value(std::make_shared<Transitions>(service));
});
} // namespace

} // namespace mvlibrary
