/*
 * Exercises the notification centre, which maps signal names to listeners and calls them on
 * notify. A signal is either a plain name, which runs the listeners registered under it, or a
 * list, which runs those of its first element and then follows the remaining elements through
 * nested event tables to a leaf. Listeners may be bound to an observer, which the centre does not
 * keep alive. The fixture gives each test its own centre and a Log, whose listeners write down
 * their calls so that order and arguments can be compared at once. The last tests cover the centre
 * shared within an engine and the loose container.
 */
#include "mvlibrary/core/MVNotification.h"

#include "mvlibrary/core/MVTableProxy.h"
#include "platform/app/Engine.h"
#include "support/JoinArgs.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::NotificationCentre;
using mvlibrary::NotificationCentrePtr;

namespace {

// Records calls as "tag:arg,arg" so orders and arguments can be compared as one list.
struct Log {
    std::vector<std::string> calls;

    // A plain listener: (centre, args...). Checks that the centre comes first.
    // (The listener must not hold the centre that holds it.)
    mv::Value listener(std::string tag, const NotificationCentrePtr& centre, mv::Value result = {}) {
        return mv::Value([this, tag, c = centre.get(), result](mv::Args a) -> mv::Value {
            EXPECT_EQ(mv::arg(a, 0).as<NotificationCentre>().get(), c) << tag;
            // The leading centre is left out of the log. The check for an empty span keeps the
            // offset within range when a call brings no arguments.
            calls.push_back(tag + ":" + joinArgs(a.subspan(a.empty() ? 0 : 1)));
            return result;
        });
    }
    // An observer method: (observer, centre, args...). Logs the observer's "id".
    mv::Value method(std::string tag) {
        return mv::Value([this, tag](mv::Args a) {
            calls.push_back(tag + "@" + mv::arg(a, 0).table()->string("id") + ":" +
                            joinArgs(a.subspan(a.size() < 2 ? a.size() : 2)));
        });
    }
};

using Calls = std::vector<std::string>;

class Notification : public ::testing::Test {
protected:
    // Google Test builds a new fixture for each test, so no registration carries over from one to
    // the next.
    NotificationCentrePtr centre = NotificationCentre::newCentre();
    Log log;
};

TEST_F(Notification, PlainListenersRunInOrderWithCentreAndArgumentsAndResultsAreCompact) {
    centre->registerListener("s", log.listener("a", centre));  // returns nothing
    centre->registerListener("s", log.listener("b", centre, 5));
    centre->registerListener("s", log.listener("c", centre, false));
    auto results = centre->notify("s", 1, "x");
    EXPECT_EQ(log.calls, (Calls{"a:1,x", "b:1,x", "c:1,x"}));
    // Listener a returned nothing and leaves no gap, so the result of b moves up to index 1. A
    // returned false is a real value and is kept.
    ASSERT_EQ(results->length(), 2u);
    EXPECT_EQ(results->get(1), mv::Value(5));
    EXPECT_EQ(results->get(2), mv::Value(false));
    // A signal without listeners still gives an empty table, so callers can read the result
    // without a null check.
    EXPECT_TRUE(centre->notify("nobody")->empty());
}

TEST_F(Notification, SameFunctionTwiceRunsTwiceAndOneDeregistrationRemovesBoth) {
    mv::Value f = log.listener("f", centre);
    centre->registerListener("s", f);
    centre->registerListener("s", f);
    centre->notify("s");
    EXPECT_EQ(log.calls.size(), 2u);
    // Removal takes out each entry that matches the function, not just the first one found.
    centre->deregister("s", f);
    EXPECT_EQ(centre->entryCount("s"), 0u);
    centre->notify("s");
    EXPECT_EQ(log.calls.size(), 2u);
}

TEST_F(Notification, ObserverPairsGetObserverThenCentreAndAreRemovedOnlyWithTheirMethod) {
    auto obs = mv::record({{"id", "o"}});
    mv::Value m = log.method("m");
    centre->registerListener("s", obs, m);
    centre->notify("s", 7);
    EXPECT_EQ(log.calls, (Calls{"m@o:7"}));

    centre->deregister("s", obs);  // no method: not a pair form, removes nothing of the pair
    // Observer and method must both match. The right method with another observer leaves the pair
    // in place.
    centre->deregister("s", mv::record({{"id", "other"}}), m);
    centre->notify("s", 8);
    EXPECT_EQ(log.calls, (Calls{"m@o:7", "m@o:8"}));

    centre->deregister("s", m);  // the plain form leaves pairs with this method alone
    EXPECT_EQ(centre->entryCount("s"), 1u);
    centre->deregister("s", obs, m);
    EXPECT_EQ(centre->entryCount("s"), 0u);
}

TEST_F(Notification, NilObserverRegistersThePlainListener) {
    mv::Value f = log.listener("f", centre);
    centre->registerListener("s", mv::kNil, f);
    centre->notify("s", 1);
    EXPECT_EQ(log.calls, (Calls{"f:1"}));
    // Registration with a nil observer made an ordinary plain entry, so the plain form of removal
    // finds it.
    centre->deregister("s", f);
    EXPECT_EQ(centre->entryCount("s"), 0u);
}

TEST_F(Notification, CollectedObserverIsNeverCalledNorKeptAliveAndIsDropped) {
    // The destructor sets a flag that outlives the object, which shows the exact moment its last
    // owner lets go.
    struct Observer : mv::Object {
        bool* destroyed;
        explicit Observer(bool* d) : destroyed(d) {}
        ~Observer() override { *destroyed = true; }
    };
    bool destroyed = false;
    int calls = 0;
    auto obs = std::make_shared<Observer>(&destroyed);
    centre->registerListener("s", mv::Value(obs), mv::Value([&](mv::Args) { ++calls; }));
    centre->registerListener("s", log.listener("other", centre));
    // The same observer is now bound in two ways, as a pair and through an event table. The plain
    // notify below reaches only the pair, hence one call.
    centre->registerListeners(mv::record({{"s", mv::record({{"p", mv::Value([&](mv::Args) { ++calls; })}})}}),
                              mv::Value(obs));
    centre->notify("s");
    EXPECT_EQ(calls, 1);

    // This was the only strong reference, so the observer must be destroyed here and not at some
    // later notify.
    obs.reset();
    EXPECT_TRUE(destroyed) << "the centre kept the observer alive";
    // With a live observer this signal would run both the pair and the leaf p. The count staying
    // at 1 shows that both bindings notice the observer is gone.
    centre->notify(mv::list({"s", "p"}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.calls, (Calls{"other:", "other:"}));
    EXPECT_EQ(centre->entryCount("s"), 2u) << "the dead pair is dropped, the event table stays";
}

TEST_F(Notification, PairsOfDeadObserversDoNotPileUpOnASignalNeverNotified) {
    const mv::Value m = log.method("m");
    // Each observer is a temporary that dies at the end of its statement. As no notify runs in the
    // loop, the low entry count shows that dead pairs don't have to wait for one to be cleared.
    for (int i = 0; i < 1000; ++i)
        centre->registerListener("rare", mv::record({{"id", i}}), m);
    EXPECT_LT(centre->entryCount("rare"), 40u);
    auto kept = mv::record({{"id", "kept"}});
    centre->registerListener("rare", kept, m);
    centre->notify("rare");
    EXPECT_EQ(log.calls, (Calls{"m@kept:"}));
}

TEST_F(Notification, DeregisteringDuringNotifySkipsTheLaterListenerAndNewOnesWaitForTheNextNotify) {
    mv::Value later = log.listener("later", centre);
    mv::Value added = log.listener("added", centre);
    // This listener changes the list that is being walked. The removal takes effect at once, so
    // the later listener is skipped, while the addition is held back until the next notify.
    centre->registerListener("s", mv::Value([&](mv::Args) {
                                 log.calls.push_back("first");
                                 centre->deregister("s", later);
                                 centre->registerListener("s", added);
                             }));
    centre->registerListener("s", later);
    centre->notify("s");
    EXPECT_EQ(log.calls, (Calls{"first"}));
    log.calls.clear();
    // The first listener runs again and registers the added one a second time. That new entry has
    // to wait as well, so only one "added" appears in this round.
    centre->notify("s");
    EXPECT_EQ(log.calls, (Calls{"first", "added:"}));
}

TEST_F(Notification, ListenerMayDeregisterItselfAndNotifyTheSameSignalAgain) {
    mv::Value self;
    int depth = 0;
    self = mv::Value([&](mv::Args) {
        log.calls.push_back("self" + std::to_string(depth));
        // Only the first call goes deeper, because depth is raised before the nested notify
        // starts. Without this guard the listener would recurse without end.
        if (depth++ == 0) centre->notify("s");
        // The nested call has already removed the entry by the time the outer call gets here, so
        // removing it twice must do no harm.
        centre->deregister("s", self);
    });
    centre->registerListener("s", self);
    centre->registerListener("s", log.listener("tail", centre));
    centre->notify("s");
    // The nested notify takes its own view: both run in it, then the outer one continues.
    EXPECT_EQ(log.calls, (Calls{"self0", "self1", "tail:", "tail:"}));
    EXPECT_EQ(centre->entryCount("s"), 1u);
    self = {};
}

TEST_F(Notification, PhasedWalkCallsFirstLeafOnThePath) {
    struct Case {
        mv::TablePtr signal;
        Calls expected;
    };
    centre->registerListener("k", log.listener("plain", centre));
    // The tables hold two leaves under k: one at a, b and one directly at x. The differing depths
    // let the cases below stop short of a leaf, hit it exactly or run past it.
    centre->registerListeners(
        mv::record({{"k", mv::record({{"a", mv::record({{"b", log.listener("ab", centre)}})},
                                      {"x", log.listener("x", centre)}})}}));
    // The plain listener runs in each case, as it depends only on the first element. The path k, a
    // ends on a table and calls no leaf. In k, a, b, c the leaf at b is called and the leftover c
    // is ignored, and an unknown step such as nope just ends the walk.
    const Case cases[] = {
        {mv::list({"k"}), {"plain:9"}},
        {mv::list({"k", "a"}), {"plain:9"}},
        {mv::list({"k", "a", "b"}), {"plain:9", "ab:9"}},
        {mv::list({"k", "a", "b", "c"}), {"plain:9", "ab:9"}},
        {mv::list({"k", "x", "b"}), {"plain:9", "x:9"}},
        {mv::list({"k", "nope"}), {"plain:9"}},
    };
    for (const auto& c : cases) {
        log.calls.clear();
        centre->notify(c.signal, 9);
        EXPECT_EQ(log.calls, c.expected) << joinArgs(c.signal->items());
    }
    // A plain name never reaches the event tables.
    log.calls.clear();
    centre->notify("k", 9);
    EXPECT_EQ(log.calls, (Calls{"plain:9"}));
}

TEST_F(Notification, APhasedSignalReadThroughAReadOnlyViewIsWalkedLikeTheList) {
    // A view answers its reads from the record behind it and holds no list of its own.
    centre->registerListener("k", log.listener("plain", centre));
    centre->registerListeners(mv::record({{"k", mv::record({{"a", log.listener("a", centre)}})}}));
    centre->notify(mv::Value(mvlibrary::proxy::newReadOnly(mv::list({"k", "a"}))), 9);
    EXPECT_EQ(log.calls, (Calls{"plain:9", "a:9"}));
}

TEST_F(Notification, PhasedResultsFollowPlainResultsAndTablesAddedInThePlainPassAreWalked) {
    auto def = mv::record({{"k", mv::record({{"claimed", log.listener("late", centre, "t")}})}});
    // The event table is registered while the plain listeners are running. The walk through the
    // tables starts after that pass and so finds it at once, unlike a plain listener added during
    // notify, which waits.
    centre->registerListener("k", mv::Value([&](mv::Args) -> mv::Value {
                                 centre->registerListeners(def);
                                 return 1;
                             }));
    auto results = centre->notify(mv::list({"k", "claimed"}));
    EXPECT_EQ(log.calls, (Calls{"late:"}));
    ASSERT_EQ(results->length(), 2u);
    EXPECT_EQ(results->get(1), mv::Value(1));
    EXPECT_EQ(results->get(2), mv::Value("t"));
}

TEST_F(Notification, EventTableLeavesWithObserverAreCalledAsMethods) {
    auto mgr = mv::record({{"id", "mgr"}});
    auto def = mv::record({{"kDailyRewardAlarm",
                            mv::record({{"start", log.method("start")}, {"expire", log.method("expire")}})}});
    // The observer given here is bound to each leaf of the definition and arrives as the first
    // argument of the call, ahead of the centre.
    centre->registerListeners(def, mgr);
    centre->notify(mv::list({"kDailyRewardAlarm", "expire"}), 42);
    EXPECT_EQ(log.calls, (Calls{"expire@mgr:42"}));
}

TEST_F(Notification, DefinitionTwiceDoublesLeavesAndOneDeregistrationRemovesFromBoth) {
    auto obs = mv::record({{"id", "o"}});
    mv::Value fa = log.method("a"), fb = log.method("b"), plain = log.listener("p", centre);
    auto def = mv::record({{"e", mv::record({{"a", fa}, {"sub", mv::record({{"b", fb}})}})}, {"f", plain}});
    // Registering the same definition again does not merge with the first copy. Signal e then
    // holds two separate tables, so each leaf runs twice.
    centre->registerListeners(def, obs);
    centre->registerListeners(def, obs);
    centre->notify(mv::list({"e", "a"}));
    EXPECT_EQ(log.calls, (Calls{"a@o:", "a@o:"}));

    // Removing one leaf keeps the other working.
    centre->deregisterListeners(mv::record({{"e", mv::record({{"a", fa}})}}), obs);
    log.calls.clear();
    centre->notify(mv::list({"e", "a"}));
    centre->notify(mv::list({"e", "sub", "b"}));
    EXPECT_EQ(log.calls, (Calls{"b@o:", "b@o:"}));
    EXPECT_EQ(centre->entryCount("e"), 2u);

    // Another observer's definition matches nothing.
    centre->deregisterListeners(def, mv::record({{"id", "x"}}));
    EXPECT_EQ(centre->entryCount("e"), 2u);

    // The definition still names leaf a, which is already gone, and that must not stop the rest
    // from being removed. Once the last leaf goes, the empty tables go with it.
    centre->deregisterListeners(def, obs);
    EXPECT_EQ(centre->entryCount("e"), 0u) << "emptied tables and the signal are removed";
    EXPECT_EQ(centre->entryCount("f"), 0u);
}

TEST_F(Notification, DefinitionIsCopiedAtRegistration) {
    auto inner = mv::record({{"a", log.listener("a", centre)}});
    auto def = mv::record({{"e", inner}});
    centre->registerListeners(def);
    // Neither the replaced leaf nor the added one is seen by the centre. Its copy reaches the
    // inner table too, so later edits by the caller change nothing.
    inner->set("a", log.listener("changed", centre));
    inner->set("b", log.listener("added", centre));
    centre->notify(mv::list({"e", "a"}));
    centre->notify(mv::list({"e", "b"}));
    EXPECT_EQ(log.calls, (Calls{"a:"}));
}

TEST_F(Notification, WrongListenerConfigurationStopsButEarlierSignalsStay) {
    // The number directly under a signal name is skipped without an error, while the same mistake
    // inside an event table throws. Nothing is rolled back, so good stays registered, and no part
    // of bad is left behind.
    auto def =
        mv::record({{"good", log.listener("g", centre)}, {"ignored", 5}, {"bad", mv::record({{"a", 3}})}});
    try {
        centre->registerListeners(def);
        FAIL() << "no error";
    } catch (const mv::Error& e) {
        EXPECT_STREQ(e.what(), "MVNotification :: Error :: Wrong listener configuration");
    }
    EXPECT_EQ(centre->entryCount("good"), 1u);
    EXPECT_EQ(centre->entryCount("ignored"), 0u);
    EXPECT_EQ(centre->entryCount("bad"), 0u);
}

TEST_F(Notification, NonCallableEntryWarnsAndIsSkipped) {
    // Registration accepts any value. Whether it can be called is only found out at notify, which
    // prints a warning and moves on.
    centre->registerListener("s", mv::Value("not a function"));
    centre->registerListener("s", log.listener("ok", centre));
    ::testing::internal::CaptureStdout();
    centre->notify("s");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "MVNotification :: Warning :: Invalid element registered as listener for event s\n");
    EXPECT_EQ(log.calls, (Calls{"ok:"}));
}

TEST_F(Notification, ListenerErrorPropagatesAndStopsTheRest) {
    centre->registerListener("s", mv::Value([](mv::Args) { throw mv::Error("boom"); }));
    centre->registerListener("s", log.listener("after", centre));
    // The error passes through notify to the caller, and listeners further down the list are not
    // run.
    EXPECT_THROW(centre->notify("s"), mv::Error);
    EXPECT_TRUE(log.calls.empty());
    // Without a listener argument, deregister drops all entries of the signal. It also shows that
    // the centre still works after the error.
    centre->deregister("s");
    EXPECT_EQ(centre->entryCount("s"), 0u);
}

TEST_F(Notification, SignalFunctionNotifiesWithItsArguments) {
    centre->registerListener("s", log.listener("a", centre, "r"));
    // The returned function already carries the centre and the signal name, so the caller passes
    // only the listener arguments and gets back the table of results.
    mv::Value post = NotificationCentre::signal(centre, "s");
    mv::Value results = post(3, 4);
    EXPECT_EQ(log.calls, (Calls{"a:3,4"}));
    EXPECT_EQ(results.table()->get(1), mv::Value("r"));
}

TEST(NotificationModule, DefaultCentreIsOnePerEngineAndPrivateCentresAreSeparate) {
    platform::Engine engine;
    auto def = NotificationCentre::defaultCentre(engine);
    ASSERT_TRUE(def);
    EXPECT_EQ(def, NotificationCentre::defaultCentre(engine));
    // The default centre belongs to its engine, so a second engine in the same process gets its
    // own and listeners don't mix.
    platform::Engine other;
    EXPECT_NE(def, NotificationCentre::defaultCentre(other));

    auto priv = NotificationCentre::newCentre();
    int calls = 0;
    priv->registerListener("s", mv::Value([&](mv::Args) { ++calls; }));
    def->notify("s");
    EXPECT_EQ(calls, 0);
    priv->notify("s");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationModule, TheDefaultCentrePrintsThroughTheEngine) {
    platform::Engine engine;
    std::vector<std::string> printed;
    // The replacement is in place before the centre is first fetched, so the check holds whether
    // print is looked up then or at each call.
    engine.globals().set("print",
                         mv::Value([&](mv::Args a) { printed.push_back(mv::arg(a, 0).toString()); }));
    auto centre = NotificationCentre::defaultCentre(engine);
    centre->registerListener("s", mv::Value(3));
    centre->notify("s");
    EXPECT_EQ(printed,
              (std::vector<std::string>{
                  "MVNotification :: Warning :: Invalid element registered as listener for event s"}));
}

TEST(NotificationContainer, LooseNotifyPassesTheGivenSubject) {
    auto container = NotificationCentre::create();
    mv::Value seen;
    container->registerListener("s", mv::Value([&](mv::Args a) { seen = mv::arg(a, 0); }));
    // The subject takes the place where a centre would pass itself, so the listener receives it as
    // its first argument.
    container->notify("subject", "s");
    EXPECT_EQ(seen, mv::Value("subject"));
}

}  // namespace
