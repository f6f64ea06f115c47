#pragma once
// A table-driven finite state machine: states with optional enter and exit actions, and per state a
// transition table from input to next state with an optional transition action. Inputs that arrive
// while a transition runs are queued and processed in order once it has finished, so actions may
// raise further inputs safely. State keys and inputs are any values.
//
// Use it as a member or a base class; actions receive the machine, so a derived machine can reach
// its owner.

#include "platform/core/Value.h"

#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

namespace mvlibrary {

class StateMachine;

// onEnter(machine, params), onExit(machine, params)
using StateAction = std::function<void(StateMachine&, const mv::Value& params)>;
// onTransition(machine, params, fromState, toState)
using TransitionAction =
    std::function<void(StateMachine&, const mv::Value& params, const mv::Value& from, const mv::Value& to)>;

// An entry of a transition table: the next state's key, with or without a transition action.
struct Transition {
    Transition(mv::Value next) : state(std::move(next)) {}
    Transition(mv::Value next, TransitionAction action)
        : state(std::move(next)), onTransition(std::move(action)) {}
    mv::Value state;
    TransitionAction onTransition;
};

struct StateRecord {
    StateAction onEnter, onExit;
    std::unordered_map<mv::Value, Transition, mv::ValueHash> transitionTable;
};

using StateMap = std::unordered_map<mv::Value, StateRecord, mv::ValueHash>;

struct StateMachineDescription {
    mv::Value initialState;
    mv::Value initialParameters;             // what a reset passes when it is given none
    std::shared_ptr<const StateMap> states;  // shared, never copied
};

class StateMachine {
public:
    StateMachine() = default;
    explicit StateMachine(StateMachineDescription description) { addStateMachine(std::move(description)); }
    virtual ~StateMachine() = default;
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    // Makes this a machine of the description, in its initial state without having entered it.
    void addStateMachine(StateMachineDescription description);

    // Feeds one input; params reach every action of the resulting transition. An input without an
    // entry in the current state's table is ignored. If an action raises, the error reaches the
    // caller, the machine stays in whatever state it had reached, is no longer on transition, and
    // the inputs still waiting are dropped.
    void transitionWithInput(const mv::Value& input, const mv::Value& params = {});
    // Moves at once, bypassing the transition table and the queue: onExit, onTransition, load, onEnter.
    void setState(const mv::Value& state, const TransitionAction& onTransition = {},
                  const mv::Value& params = {});
    // setState(initialState) with params, or the initial parameters when params is nil.
    void resetState(const mv::Value& params = {});
    // Makes a state current without calling any action.
    void loadState(const mv::Value& state);
    void enterState(const mv::Value& params);
    void exitState(const mv::Value& params);

    const mv::Value& state() const { return state_; }
    const mv::Value& initialState() const { return initialState_; }
    const mv::Value& initialParameters() const { return initialParameters_; }
    bool machineIsOnTransition() const { return onTransition_; }
    std::size_t queuedInputs() const { return queue_.size(); }

private:
    void process(const mv::Value& input, const mv::Value& params);

    mv::Value initialState_, initialParameters_;
    std::shared_ptr<const StateMap> states_;
    mv::Value state_;
    const StateRecord* current_ = nullptr;
    std::deque<std::pair<mv::Value, mv::Value>> queue_;
    bool onTransition_ = false;
};

}  // namespace mvlibrary
