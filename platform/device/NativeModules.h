#pragma once
// Optional native extension modules (ad networks, analytics, tag manager, store plug-ins, the social
// SDK, the game network) by name. On the desktop every one is absent unless a test or the start-up
// installs one. A module is a record of operations (mv::Table of functions). FakeNativeModule is a
// stand-in that records every call and can answer through the callbacks it was given, later, on
// the event thread.

#include "platform/core/Value.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class FakeNativeModule;

class NativeModules {
public:
    // Makes `module` available under `name`, replacing one installed before.
    void install(const std::string& name, mv::TablePtr module);
    // Installs a recording stand-in and answers it.
    std::shared_ptr<FakeNativeModule> installFake(const std::string& name);
    void remove(const std::string& name);

    // Whether the module is installed (the platform offers it, preloaded or loadable).
    bool isAvailable(std::string_view name) const;
    // The module's record; nil when absent. Marks it loaded.
    mv::Value load(const std::string& name);
    bool isLoaded(std::string_view name) const { return loaded_.count(std::string(name)) > 0; }
    std::vector<std::string> names() const;

    // Queues a call for the next poll(): native code answers later, never inside the call it answers.
    void post(std::function<void()> call) { queue_.push_back(std::move(call)); }
    // The per-frame step: runs what was posted before it, in order; posts made meanwhile wait.
    void poll();
    std::size_t queued() const { return queue_.size(); }

private:
    std::map<std::string, mv::TablePtr, std::less<>> modules_;
    std::map<std::string, std::shared_ptr<FakeNativeModule>, std::less<>> fakes_;
    std::set<std::string> loaded_;
    std::deque<std::function<void()>> queue_;
};

class FakeNativeModule {
public:
    struct Call {
        std::string operation;
        std::vector<mv::Value> args;
    };

    // A fake fires its callbacks through `owner`'s queue (at once without one); it must not outlive it.
    static std::shared_ptr<FakeNativeModule> make(std::string name, NativeModules* owner = nullptr);
    FakeNativeModule(std::string name, NativeModules* owner) : name_(std::move(name)), owner_(owner) {}

    const std::string& name() const { return name_; }
    // The module's record. Every operation name reads as a recording function unless only() has
    // limited the operations, so a wrapper's "does it offer X" test can be steered too.
    const mv::TablePtr& table() const { return table_; }
    void only(std::initializer_list<std::string> operations);
    bool offers(std::string_view operation) const;

    // What an operation answers (default nil), or a function that computes the answer.
    void answer(const std::string& operation, mv::Value result);
    void behave(const std::string& operation, mv::NativeFunction body);

    // The calls in order, or those of one operation.
    const std::vector<Call>& calls() const { return calls_; }
    std::vector<Call> calls(std::string_view operation) const;
    std::size_t count(std::string_view operation) const { return calls(operation).size(); }
    // The function argument of the last call of `operation` (the first function among its
    // arguments, or the one at `argIndex` from 0); nil when there was none.
    mv::Value callback(std::string_view operation, int argIndex = -1) const;
    // Calls the callback on the next poll of the registry (at once when the fake has no registry).
    void fire(const mv::Value& callback, std::vector<mv::Value> args = {});
    // fire() on the last registered callback of `operation`.
    void fireLast(std::string_view operation, std::vector<mv::Value> args = {}, int argIndex = -1);

private:
    mv::Value invoke(const std::string& operation, mv::Args args);

    std::string name_;
    NativeModules* owner_;
    mv::TablePtr table_ = mv::table();
    bool limited_ = false;
    std::set<std::string, std::less<>> offered_;
    std::map<std::string, mv::NativeFunction, std::less<>> behaviours_;
    std::vector<Call> calls_;
};

}  // namespace platform
