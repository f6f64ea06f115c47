/*
 * Drives a StateMachine through small maps of states and checks the order in which its actions
 * run. An input is looked up in the table of the current state; its transition runs the exit
 * action, its own action if it has one, then the enter action, with the same parameters. Inputs
 * raised inside an action wait until the running transition is over, whereas setState runs at
 * once. The fixture's states log each call as text, so a test can compare a whole sequence in one
 * step.
 */
#include "mvlibrary/core/MVStateMachine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::StateMachine;
using mvlibrary::StateMap;
using mvlibrary::StateRecord;
using mvlibrary::Transition;

namespace {

using Calls = std::vector<std::string>;

// States "A", "B", "C" whose actions log "enter X:params" / "exit X:params"; transitions are added
// per test.
class Machine : public ::testing::Test {
protected:
    Calls log;
    StateMap states;

    StateRecord logged(const std::string& name) {
        StateRecord r;
        // The name is copied into the action because the parameter ends with this call; the log is
        // reached through the fixture, which outlives the machines made in its tests.
        r.onEnter = [this, name](StateMachine&, const mv::Value& p) {
            log.push_back("enter " + name + ":" + p.toString());
        };
        r.onExit = [this, name](StateMachine&, const mv::Value& p) {
            log.push_back("exit " + name + ":" + p.toString());
        };
        return r;
    }
    void SetUp() override {
        for (const char* s : {"A", "B", "C"})
            states.emplace(s, logged(s));
    }
    // The map is copied when the machine is made, so a test has to add its transitions and replace
    // its actions before calling this.
    std::unique_ptr<StateMachine> make(mv::Value initialParams = {}) {
        return std::make_unique<StateMachine>(mvlibrary::StateMachineDescription{
            "A", std::move(initialParams), std::make_shared<const StateMap>(states)});
    }
};

TEST_F(Machine, StartsInInitialStateWithoutEnteringAndResetUsesInitialParameters) {
    states.at("A").transitionTable.emplace("go", Transition("B"));
    auto m = make("init");
    EXPECT_EQ(m->state(), mv::Value("A"));
    EXPECT_TRUE(log.empty());
    m->transitionWithInput("go", 1);
    m->resetState();
    EXPECT_EQ(m->state(), mv::Value("A"));
    // The reset is a full transition with exit and enter actions. Without an argument it passes
    // the initial parameters, here "init".
    EXPECT_EQ(log, (Calls{"exit A:1", "enter B:1", "exit B:init", "enter A:init"}));
    log.clear();
    m->resetState(7);
    // Resetting while already in "A" still leaves and enters it, and the given 7 takes the place
    // of "init".
    EXPECT_EQ(log, (Calls{"exit A:7", "enter A:7"}));
}

TEST_F(Machine, TransitionActionGetsParamsFromAndToBetweenExitAndEnter) {
    states.at("A").transitionTable.emplace(
        "go", Transition("B", [this](StateMachine& m, const mv::Value& p, const mv::Value& from,
                                     const mv::Value& to) {
            log.push_back("move " + from.toString() + ">" + to.toString() + ":" + p.toString() + " now " +
                          m.state().toString());
        }));
    states.at("B").transitionTable.emplace("again", Transition("B"));  // bare key, to itself
    auto m = make();
    m->transitionWithInput("go", 5);
    m->transitionWithInput("again", 6);
    // "now A" shows that the state has not changed yet when the transition's action runs. "again"
    // has no action, so leaving and re-entering B logs just two lines.
    EXPECT_EQ(log, (Calls{"exit A:5", "move A>B:5 now A", "enter B:5", "exit B:6", "enter B:6"}));
}

TEST_F(Machine, InputsRaisedDuringTransitionRunInOrderAgainstTheNewState) {
    StateMachine* self = nullptr;
    states.at("A").transitionTable.emplace(
        "go", Transition("B", [&](StateMachine& m, const mv::Value&, const mv::Value&, const mv::Value&) {
            m.transitionWithInput("toC", "q1");
            m.transitionWithInput("unknown", "q2");  // ignored; the queue goes on
            m.transitionWithInput("toA", "q3");
            log.push_back("queued " + std::to_string(m.queuedInputs()) + " in " + m.state().toString());
        }));
    states.at("B").transitionTable.emplace("toC", Transition("C"));
    states.at("C").transitionTable.emplace("toA", Transition("A"));
    auto m = make();
    self = m.get();
    m->transitionWithInput("go", "p");
    // The queue starts only after "enter B:p". "toC" is then looked up in B, "unknown" is dropped
    // in C, and "toA" is looked up in C; none of them is looked up in A, where they were raised.
    EXPECT_EQ(log, (Calls{"exit A:p", "queued 3 in A", "enter B:p", "exit B:q1", "enter C:q1", "exit C:q3",
                          "enter A:q3"}));
    EXPECT_EQ(self->queuedInputs(), 0u);
    EXPECT_FALSE(self->machineIsOnTransition());
}

TEST_F(Machine, QueuedInputWithoutEntryInTheNewStateDoesNothing) {
    states.at("A").transitionTable.emplace("go", Transition("B"));
    states.at("A").transitionTable.emplace("onlyInA", Transition("C"));
    // "onlyInA" has an entry in A, but it is raised while B is being entered and is looked up in
    // B, which has none.
    states.at("B").onEnter = [&](StateMachine& m, const mv::Value&) { m.transitionWithInput("onlyInA"); };
    auto m = make();
    m->transitionWithInput("go");
    EXPECT_EQ(m->state(), mv::Value("B"));
}

TEST_F(Machine, DirectSetStateInsideAnActionRunsAtOnceNested) {
    states.at("A").transitionTable.emplace(
        "go", Transition("B", [&](StateMachine& m, const mv::Value&, const mv::Value&, const mv::Value&) {
            m.setState("C", {}, "direct");
        }));
    auto m = make();
    m->transitionWithInput("go", "p");
    // The nested call still starts from A, so A is left a second time. The outer transition then
    // enters B without leaving C, and B is the final state.
    EXPECT_EQ(log, (Calls{"exit A:p", "exit A:direct", "enter C:direct", "enter B:p"}));
    EXPECT_EQ(m->state(), mv::Value("B"));
}

TEST_F(Machine, ArbitraryStateKeys) {
    StateMap pages;
    pages[1].transitionTable.emplace("Next", Transition(2));
    pages[2].transitionTable.emplace("Next", Transition(true));
    // operator[] creates the record with no transitions and no actions.
    pages[true];  // a final state with an empty table
    StateMachine m({1, {}, std::make_shared<const StateMap>(pages)});
    // Two inputs lead from 1 over 2 to true; the other two find no entry there and change nothing.
    for (int i = 0; i < 4; ++i)
        m.transitionWithInput("Next");
    EXPECT_EQ(m.state(), mv::Value(true));
}

TEST_F(Machine, NilAndUnknownStatesAreProgrammingErrors) {
    auto m = make();
    try {
        m->setState(mv::kNil);
        // Reached only when setState fails to throw.
        FAIL();
    } catch (const mv::Error& e) {
        EXPECT_STREQ(e.what(), "ERROR : MVUtil :  loadMachineState - Attempt to transition to nil state.");
    }
    EXPECT_THROW(m->loadState("nowhere"), mv::Error);
    EXPECT_EQ(m->state(), mv::Value("A"));
}

TEST_F(Machine, RaisingActionLeavesTheMachineUsable) {
    bool fail = true;
    states.at("B").onEnter = [&](StateMachine& m, const mv::Value&) {
        m.transitionWithInput("back");  // waiting when the error comes
        if (fail) throw mv::Error("enter failed");
    };
    states.at("A").transitionTable.emplace("go", Transition("B"));
    states.at("B").transitionTable.emplace("back", Transition("A"));
    states.at("B").transitionTable.emplace("stop", Transition("C"));
    auto m = make();
    EXPECT_THROW(m->transitionWithInput("go"), mv::Error);
    EXPECT_FALSE(m->machineIsOnTransition());
    EXPECT_EQ(m->queuedInputs(), 0u);
    // The new state is set before its enter action runs, so the error leaves the machine in B and
    // not in A.
    EXPECT_EQ(m->state(), mv::Value("B"));
    fail = false;
    // The waiting "back" was dropped with the error. Had it survived, or had the machine still
    // counted as being in transition, this input would not lead straight from B to C.
    m->transitionWithInput("stop");
    EXPECT_EQ(m->state(), mv::Value("C")) << "the input was queued for ever instead of processed";
}

}  // namespace
