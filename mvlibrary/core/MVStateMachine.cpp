/*
 * Runs a state machine whose states, handlers and transitions come from a shared description. An
 * input goes through transitionWithInput to process, which looks it up in the current state's
 * transition table and lets setState carry out the change. Inputs that arrive while process is
 * running wait in a queue, so each transition ends before the next begins.
 */
#include "mvlibrary/core/MVStateMachine.h"

#include "platform/core/Modules.h"

namespace mvlibrary {

void StateMachine::addStateMachine(StateMachineDescription description) {
    mv::check(description.states != nullptr, "ERROR : MVStateMachine : addStateMachine - no states");
    initialState_ = std::move(description.initialState);
    initialParameters_ = std::move(description.initialParameters);
    states_ = std::move(description.states);
    queue_.clear();
    onTransition_ = false;
    // This only selects the initial state; its onEnter does not run here.
    loadState(initialState_);
}

void StateMachine::loadState(const mv::Value& state) {
    mv::check(!state.isNil(), "ERROR : MVUtil :  loadMachineState - Attempt to transition to nil state.");
    mv::check(states_ != nullptr, "ERROR : MVStateMachine : loadState - no machine");
    auto it = states_->find(state);
    mv::check(it != states_->end(), "ERROR : MVStateMachine : loadState - unknown state " + state.toString());
    state_ = state;
    // current_ points into the map held by states_, so it is valid only as long as that map lives
    // and must change together with state_.
    current_ = &it->second;
}

void StateMachine::enterState(const mv::Value& params) {
    if (current_ && current_->onEnter) current_->onEnter(*this, params);
}

void StateMachine::exitState(const mv::Value& params) {
    if (current_ && current_->onExit) current_->onExit(*this, params);
}

void StateMachine::setState(const mv::Value& state, const TransitionAction& onTransition,
                            const mv::Value& params) {
    mv::check(!state.isNil(), "ERROR : MVUtil :  loadMachineState - Attempt to transition to nil state.");
    const auto keep = states_;  // an action may set the machine up anew
    // Copied before the exit handler runs, so the transition action still gets the state being
    // left if that handler changes state_.
    const mv::Value from = state_;
    exitState(params);
    if (onTransition) onTransition(*this, params, from, state);
    loadState(state);
    enterState(params);
}

// This is a full transition, so the current state's onExit and the initial state's onEnter both
// run, even when the machine is already in its initial state.
void StateMachine::resetState(const mv::Value& params) {
    setState(initialState_, {}, params.isNil() ? initialParameters_ : params);
}

void StateMachine::process(const mv::Value& input, const mv::Value& params) {
    onTransition_ = true;
    try {
        const auto keep = states_;
        if (current_) {
            auto it = current_->transitionTable.find(input);
            if (it != current_->transitionTable.end())
                setState(it->second.state, it->second.onTransition, params);
        }
    } catch (...) {
        // Left on transition, the machine would queue every later input for ever.
        onTransition_ = false;
        queue_.clear();
        throw;
    }
    onTransition_ = false;
}

void StateMachine::transitionWithInput(const mv::Value& input, const mv::Value& params) {
    if (onTransition_) {
        queue_.emplace_back(input, params);
        return;
    }
    process(input, params);
    while (!queue_.empty()) {
        // The entry is moved out before pop_front destroys it, and popped before process runs,
        // which may append more. If entering a state sends B and then C, B is handled first, and
        // whatever B sends waits behind C.
        auto [next, nextParams] = std::move(queue_.front());
        queue_.pop_front();
        process(next, nextParams);
    }
}

namespace {
// The machine is a C++ class; the module is there so the start-up can load it by name.
const platform::RegisterModule kModule("mvlibrary.MVStateMachine",
                                       [](platform::Engine&) { return mv::Value(); });
}  // namespace

}  // namespace mvlibrary
