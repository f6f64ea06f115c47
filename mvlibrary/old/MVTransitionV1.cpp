/*
 * Wraps the tween library's operations in place: the constructor saves the ones in force, keeps
 * them as values among the saved engine functions, then installs replacements that call the saved
 * ones and note each started tween in a registry. The registry belongs to the module object and
 * holds tweens weakly; cancel-all walks it. Separately, attachControls gives a record its own
 * TransitionBookV1 and functions over it, so one record's tweens can be cancelled without touching
 * others. Both paths cancel through the Transitions object, which is also held weakly, so nothing
 * here keeps it alive.
 */
#include "mvlibrary/old/MVTransitionV1.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/objects/MVTransition.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <algorithm>

namespace mvlibrary {

namespace {

// The view spans a whole string literal, so data() ends in a null character; a view cut from a
// longer string would not do here.
const platform::RegisterModule registration(MVTransitionV1::kModuleName.data(), [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVTransitionV1>(engine));
});

// Null both for a value that is no object and for an object that is not a PropertyTarget.
std::shared_ptr<platform::PropertyTarget> targetOf(const mv::Value& v) {
    return v.isObject() ? std::dynamic_pointer_cast<platform::PropertyTarget>(v.as<mv::Object>()) : nullptr;
}

platform::TweenParams paramsOf(const mv::Value& v) {
    return v.isTable() ? platform::TweenParams::fromTable(*v.table()) : platform::TweenParams{};
}

// A null handle becomes nil, so callers can test the answer as they would any absent value.
mv::Value handleValue(const platform::TweenPtr& tween) {
    return tween ? mv::Value(tween) : mv::Value();
}

// The number after the last of the entries numbered 1, 2, ... without a gap.
double nextNumber(const WeakBook<platform::Tween>& book) {
    // An entry whose tween has expired counts as free. With live tweens under 1, 2 and 4 the
    // answer is 3; if the one under 1 has expired, it is 1.
    double n = 1;
    auto held = [&](double k) {
        return std::any_of(book.entries().begin(), book.entries().end(),
                           [&](const auto& e) { return e.first == mv::Value(k) && !e.second.expired(); });
    };
    while (held(n))
        ++n;
    return n;
}

// The per-record controls of the module and of the global function alike.
std::shared_ptr<TransitionBookV1> attachControls(const mv::TablePtr& object,
                                                 const std::weak_ptr<Transitions>& transitions) {
    mv::check(object != nullptr, "ERROR : MVTransition : addTransitionControlsToTable - expected a table");
    // The functions set below share ownership of this book, so they keep working even if the
    // record's `transitions` field is replaced.
    auto book = std::make_shared<TransitionBookV1>(transitions);
    object->set("transitions", mv::Value(book));
    object->set("startTransition", mv::Value([book](mv::Args b) -> mv::Value {
                    // Argument 0 is the record itself. A tween in argument 1 is filed under the
                    // next free number; anything else there is taken as the id, with the tween in
                    // argument 2, and a nil id stops with an error.
                    const mv::Value& first = mv::arg(b, 1);
                    if (auto tween = first.as<platform::Tween>()) return book->startTransition(tween);
                    return book->startTransition(first, mv::arg(b, 2).as<platform::Tween>());
                }));
    object->set("cancelTransition", mv::Value([book](mv::Args b) { book->cancelTransition(mv::arg(b, 1)); }));
    object->set("cancelAllTransitions", mv::Value([book](mv::Args) { book->cancelAllTransitions(); }));
    return book;
}

}  // namespace

void MVTransitionV1::Registry::add(const platform::TweenPtr& tween) {
    // Expired entries are dropped on each addition, so the list does not grow with the number of
    // tweens ever started.
    std::erase_if(handles, [](const auto& w) { return w.expired(); });
    if (tween) handles.push_back(tween);
}

MVTransitionV1::MVTransitionV1(platform::Engine& engine) {
    mv::check(!requireLibrary(engine, "MVTable").isNil(), "ERROR : MVTransition : load - no MVTable");
    // Not through the loader's plain name: a configuration may have made that this very module.
    TransitionsPtr transitions;
    // A load that throws and one that answers something other than Transitions end in the same
    // error below.
    try {
        transitions = MVRequire::of(engine)->oldRequire(libPath(engine) + "MVTransition").as<Transitions>();
    } catch (const std::exception&) {
    }
    mv::check(transitions != nullptr, "ERROR : MVTransition : load - no MVTransition");
    transitions_ = transitions;
    Transitions::Operations& ops = transitions->operations();
    // This must be a copy: `ops` refers to the live operations, which are overwritten below, while
    // the wrappers and the saved values need the earlier ones.
    const Transitions::Operations saved = ops;

    // The operations in force before, as values, where other code looks for what a module replaced.
    mv::TablePtr old = savedEngineFunctions(engine);
    // These values call the saved operations directly, so a tween started through them does not
    // enter this registry and cancel-all leaves it running.
    old->set("transitionTo", mv::Value([to = saved.to](mv::Args a) {
                 return handleValue(to(targetOf(mv::arg(a, 0)), paramsOf(mv::arg(a, 1)), true));
             }));
    old->set("transitionFrom", mv::Value([from = saved.from](mv::Args a) {
                 return handleValue(from(targetOf(mv::arg(a, 0)), paramsOf(mv::arg(a, 1)), true));
             }));
    // A duration that is not a number becomes 500 and a delay that is not a number becomes 0.
    old->set("transitionDissolve", mv::Value([dissolve = saved.dissolve](mv::Args a) {
                 return handleValue(dissolve(targetOf(mv::arg(a, 0)), targetOf(mv::arg(a, 1)),
                                             mv::arg(a, 2).numberOr(500), mv::arg(a, 3).numberOr(0), true));
             }));
    old->set("transitionCancel", mv::Value([cancel = saved.cancel](mv::Args a) {
                 return mv::Value(cancel(mv::arg(a, 0).as<platform::Tween>()));
             }));

    // The replacements live in the Transitions object and can outlast this module. Once the
    // registry is gone they still start tweens but remember none, and cancel-all returns at once.
    std::weak_ptr<Registry> registry = registry_;
    auto remember = [registry](const platform::TweenPtr& tween, bool add) {
        if (auto r = registry.lock(); r && add) r->add(tween);
        return tween;
    };
    // `add` is handed on to the saved operation and also decides whether the tween is remembered.
    ops.to = [to = saved.to, remember](std::shared_ptr<platform::PropertyTarget> target,
                                       platform::TweenParams params, bool add) {
        return remember(to(std::move(target), std::move(params), add), add);
    };
    ops.from = [from = saved.from, remember](std::shared_ptr<platform::PropertyTarget> target,
                                             platform::TweenParams params, bool add) {
        return remember(from(std::move(target), std::move(params), add), add);
    };
    ops.dissolve = [dissolve = saved.dissolve,
                    remember](std::shared_ptr<platform::PropertyTarget> source,
                              std::shared_ptr<platform::PropertyTarget> destination, double duration,
                              double delay, bool add) {
        return remember(dissolve(std::move(source), std::move(destination), duration, delay, add), add);
    };
    std::weak_ptr<Transitions> weakTransitions = transitions;
    ops.cancelAll = [registry, weakTransitions] {
        auto r = registry.lock();
        auto t = weakTransitions.lock();
        if (!r || !t) return;
        // Strong handles are gathered first, because a cancel that leads to a new tween would
        // change the registry's list during the walk. They also keep each tween alive until its
        // turn.
        std::vector<platform::TweenPtr> live;
        for (const auto& w : r->handles) {
            if (auto tween = w.lock()) live.push_back(std::move(tween));
        }
        // Through the cancel in force; the registry keeps its entries.
        for (const auto& tween : live)
            t->cancel(tween);
    };
    // Only the null case is handled here, answering false; the saved cancel's own answer is passed
    // on otherwise.
    ops.cancel = [cancel = saved.cancel](const platform::TweenPtr& tween) {
        return tween ? cancel(tween) : false;
    };

    engine.globals().set("addTransitionControlsToTable", mv::Value([weakTransitions](mv::Args a) {
                             return mv::Value(
                                 attachControls(mv::arg(a, 0).tableOr(nullptr), weakTransitions));
                         }));
}

std::shared_ptr<TransitionBookV1> MVTransitionV1::addTransitionControlsToTable(const mv::TablePtr& object) {
    return attachControls(object, transitions_);
}

std::vector<platform::TweenPtr> MVTransitionV1::registered() const {
    std::vector<platform::TweenPtr> out;
    for (const auto& w : registry_->handles) {
        if (auto t = w.lock()) out.push_back(std::move(t));
    }
    return out;
}

// Numbers are reused: once the tween under 2 has expired, a later start may get 2 again, so a
// stored number does not identify one tween for good.
mv::Value TransitionBookV1::startTransition(const platform::TweenPtr& tween) {
    const mv::Value index(nextNumber(book_));
    book_.add(index, tween);
    return index;
}

mv::Value TransitionBookV1::startTransition(const mv::Value& id, const platform::TweenPtr& tween) {
    mv::check(!id.isNil(), "ERROR : MVTransition : startTransition - no id and no transition");
    // The old entry has to go before the new tween is added under the same id, or the cancel would
    // hit the new one.
    cancelTransition(id);
    book_.add(id, tween);
    return id;
}

void TransitionBookV1::cancelTransition(const mv::Value& id) {
    auto& entries = book_.entries();
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == id; });
    if (it == entries.end()) return;
    // The handle is taken before the erase invalidates the iterator. The entry is gone before the
    // cancel runs, and it is dropped even when the Transitions object no longer exists.
    platform::TweenPtr tween = it->second.lock();
    entries.erase(it);
    if (auto t = transitions_.lock(); t && tween) t->cancel(tween);
}

void TransitionBookV1::cancelAllTransitions() {
    auto t = transitions_.lock();
    if (!t) return;
    for (const auto& tween : book_.live())
        t->cancel(tween);
}

platform::TweenPtr TransitionBookV1::transition(const mv::Value& id) const {
    for (const auto& [key, weak] : book_.entries()) {
        if (key == id) return weak.lock();
    }
    return nullptr;
}

}  // namespace mvlibrary
