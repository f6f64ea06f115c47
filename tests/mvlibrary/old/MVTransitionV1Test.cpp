// The first version of the transition module: the wrapped tween library and the per-record books.
#include "mvlibrary/old/MVTransitionV1.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/objects/MVTransition.h"
#include "platform/app/Engine.h"
#include "support/Printed.h"
#include "support/PropertyBox.h"

#include <gtest/gtest.h>

namespace {

using mvlibrary::MVTransitionV1;
using mvlibrary::Transitions;
using testing_support::PropertyBox;

// x starts at 0, so a reading below the goal later on shows that a tween was stopped on its way.
struct Box final : PropertyBox {
    Box() : PropertyBox({{"x", 0}, {"alpha", 1}}) {}
};

// The tests count in frames against this time: 70 frames outlast the default of 1000, and 10
// frames outlast 100.
platform::TweenParams toX(double x, double time = 1000) {
    platform::TweenParams p;
    p.time = time;
    p.set("x", x);
    return p;
}

struct Owner : mvlibrary::TransitionControls {};

struct V1Rig {
    platform::Engine engine;
    // Has to follow engine, since members are initialised in the order they are declared and the
    // capture needs a built engine.
    Printed printed = capturePrints(engine);
    std::shared_ptr<Transitions> transitions;
    std::shared_ptr<MVTransitionV1> v1;
    std::shared_ptr<Box> box = std::make_shared<Box>();
    // The transitions pointer is taken before the older module loads, so tests calling through it
    // show that the wrapping reaches callers who already held the library. With load false, v1
    // stays null and the library keeps its own operations.
    explicit V1Rig(bool load = true) {
        mvlibrary::MVRequire::of(engine);
        transitions = mvlibrary::transitionsOf(engine);
        if (load) v1 = mvlibrary::require(engine, "MVTransition-v1").as<MVTransitionV1>();
    }
};

TEST(MVTransitionV1, LoadingKeepsTheLibrarysOperationsInMVOld) {
    V1Rig rig;
    ASSERT_NE(rig.v1, nullptr);
    EXPECT_TRUE(rig.printed->empty());
    const mv::TablePtr old = rig.engine.globals().table("MV")->table("old");
    for (const char* name : {"transitionTo", "transitionFrom", "transitionDissolve", "transitionCancel"})
        EXPECT_TRUE(old->get(name).isFunction()) << name;
    // The saved tween-to is the unwrapped one: what it starts is not registered.
    const mv::Value handle = old->get("transitionTo")(mv::Value(rig.box), mv::Value(mv::record({{"x", 10}})));
    EXPECT_NE(handle.as<platform::Tween>(), nullptr);
    EXPECT_TRUE(rig.v1->registered().empty());
}

// Both a tween-to and a dissolve are registered on start; passing false as the last argument of
// to() keeps a tween out of the registry.
TEST(MVTransitionV1, CancelAllCancelsRegisteredTweensButNotThoseStartedWithAddFalse) {
    V1Rig rig;
    auto other = std::make_shared<Box>();
    auto registered = rig.transitions->to(rig.box, toX(100));
    auto unregistered = rig.transitions->to(other, toX(100), false);
    auto dissolve = rig.transitions->dissolve(std::make_shared<Box>(), std::make_shared<Box>(), 1000);
    // Three transitions were started, and the one with false is not counted.
    EXPECT_EQ(rig.v1->registered().size(), 2u);
    rig.transitions->cancelAll();
    EXPECT_FALSE(registered->active());
    EXPECT_FALSE(dissolve->active());
    EXPECT_TRUE(unregistered->active());
    EXPECT_EQ(rig.v1->registered().size(), 2u);  // the registry is not emptied
    // Long enough for a time of 1000: the unregistered tween arrives at exactly 100, while the
    // cancelled one stays short of it.
    rig.engine.runFrames(70);
    EXPECT_DOUBLE_EQ((*other)["x"], 100);
    EXPECT_LT((*rig.box)["x"], 100);
}

TEST(MVTransitionV1, AnAbsentHandleAndAnEmptyRegistryCancelNothing) {
    V1Rig rig;
    EXPECT_FALSE(rig.transitions->cancel(nullptr));
    EXPECT_NO_THROW(rig.transitions->cancelAll());
}

// Counterpart of the loaded case: cancelAll() throws and the global function is nil, so both
// depend on loading the older module.
TEST(MVTransitionV1, WithoutTheOlderModuleThereIsNoCancelAllAndNothingIsRegistered) {
    V1Rig rig(false);
    EXPECT_THROW(rig.transitions->cancelAll(), mv::Error);
    EXPECT_TRUE(rig.engine.globals().get("addTransitionControlsToTable").isNil());
}

// Neither owner hands its tweens to the registry itself. They are registered because the book
// starts them through the wrapped operations, which is why one cancelAll() stops the tweens of two
// separate owners.
TEST(MVTransitionV1, AnObjectsOwnBookGoesThroughTheWrapperToo) {
    V1Rig rig;
    Owner owner;
    owner.addTransitionControlsToTable(rig.transitions);
    owner.transitionTo(rig.box, toX(100, 100), "slide");
    auto untouched = std::make_shared<Box>();
    Owner second;
    second.addTransitionControlsToTable(rig.transitions);
    second.transitionTo(untouched, toX(50, 100));
    // Three frames leave both tweens of time 100 under way. The ten frames after cancelAll() would
    // have finished them, so values below the goals prove the cancel.
    rig.engine.runFrames(3);
    rig.transitions->cancelAll();
    rig.engine.runFrames(10);
    EXPECT_LT((*rig.box)["x"], 100);
    EXPECT_LT((*untouched)["x"], 50);
    // Cancelling its own tweens still works through the wrapped cancel.
    owner.transitionTo(rig.box, toX(0, 100), "slide");
    // Cancelling by id also removes the entry, so the lookup gives null afterwards. The
    // cancelAllTransitions() of the older book differs: it keeps its entries.
    owner.cancelTransition("slide");
    EXPECT_EQ(owner.transition("slide"), nullptr);
}

TEST(MVTransitionV1, OtherCallersTweensRunToTheirEndAsBefore) {
    V1Rig rig;
    int completed = 0;
    auto p = toX(30, 100);
    p.onComplete = mv::Value([&](mv::Args) { ++completed; });
    rig.transitions->to(rig.box, std::move(p));
    // Ten frames run past the time of 100, so a second completion call would show in the count.
    rig.engine.runFrames(10);
    EXPECT_DOUBLE_EQ((*rig.box)["x"], 30);
    EXPECT_EQ(completed, 1);
}

// Relies on the base being built first with its default load: v1 is then set when the book is made
// from it. object must stay declared ahead of book, which is attached to it.
struct BookRig : V1Rig {
    mv::TablePtr object = mv::table();
    std::shared_ptr<mvlibrary::TransitionBookV1> book = v1->addTransitionControlsToTable(object);
    // Makes a new box for each tween, so two handles never share a target and a cancel seen in a
    // test comes from the book.
    platform::TweenPtr start() { return transitions->to(std::make_shared<Box>(), toX(1)); }
};

// With no id given, the book hands out 1, 2 and so on. The ids differ, so a later handle does not
// replace an earlier one.
TEST(MVTransitionV1, AHandleAloneIsNumberedAndNeverCancelsAnything) {
    BookRig rig;
    auto first = rig.start(), second = rig.start();
    EXPECT_EQ(rig.book->startTransition(first), mv::Value(1));
    EXPECT_EQ(rig.book->startTransition(second), mv::Value(2));
    EXPECT_TRUE(first->active());
    EXPECT_EQ(rig.object->get("transitions").as<mvlibrary::TransitionBookV1>(), rig.book);
}

// An id holds one tween at a time: starting "move" again cancels the old handle before the lookup
// returns the new one.
TEST(MVTransitionV1, ASecondTweenUnderAnIdCancelsTheFirst) {
    BookRig rig;
    auto first = rig.start(), second = rig.start();
    EXPECT_EQ(rig.book->startTransition("move", first), mv::Value("move"));
    rig.book->startTransition("move", second);
    EXPECT_FALSE(first->active());
    EXPECT_EQ(rig.book->transition("move"), second);
    // An id the book does not know is ignored and leaves the other entries running.
    rig.book->cancelTransition("nothing here");
    EXPECT_TRUE(second->active());
}

TEST(MVTransitionV1, CancelAllOfABookLeavesItsEntries) {
    BookRig rig;
    auto first = rig.start();
    rig.book->startTransition("a", first);
    rig.book->cancelAllTransitions();
    EXPECT_FALSE(first->active());
    // The cancelled handle can still be looked up, so an entry in the book does not mean that its
    // tween is active.
    EXPECT_EQ(rig.book->transition("a"), first);
}

TEST(MVTransitionV1, TheGlobalFunctionGivesARecordItsOperations) {
    V1Rig rig;
    const mv::Value add = rig.engine.globals().get("addTransitionControlsToTable");
    ASSERT_TRUE(add.isFunction());
    auto object = mv::table();
    add(mv::Value(object));
    auto tween = rig.transitions->to(rig.box, toX(5));
    // Functions placed in the record take the record itself as their first argument, then the id
    // and the tween.
    const mv::Value id = object->get("startTransition")(mv::Value(object), mv::Value("k"), mv::Value(tween));
    EXPECT_EQ(id, mv::Value("k"));
    object->get("cancelTransition")(mv::Value(object), mv::Value("k"));
    EXPECT_FALSE(tween->active());
    // A number is no record to add operations to, so the call throws instead of returning quietly.
    EXPECT_THROW(add(mv::Value(3)), mv::Error);
}

}  // namespace
