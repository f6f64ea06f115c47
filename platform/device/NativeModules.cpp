/*
 * Holds a registry of modules by name, together with fakes that stand in for them and record how
 * they are used. A fake's table answers operation names through a lookup that leads to invoke(),
 * which logs the call and then runs the configured behaviour, if there is one. Callbacks found in
 * the log can be fired later through the registry's queue, which poll() runs. The registry shares
 * ownership of its fakes, while a fake keeps only a plain pointer back.
 */
#include "platform/device/NativeModules.h"

#include "platform/core/CallQueue.h"

#include <iterator>

namespace platform {

// Dropping the fake of that name keeps the two maps in step. A loaded mark from the earlier module
// stays.
void NativeModules::install(const std::string& name, mv::TablePtr module) {
    fakes_.erase(name);
    modules_[name] = std::move(module);
}

std::shared_ptr<FakeNativeModule> NativeModules::installFake(const std::string& name) {
    auto fake = FakeNativeModule::make(name, this);
    modules_[name] = fake->table();
    fakes_[name] = fake;
    return fake;
}

// Calls already posted stay in the queue.
void NativeModules::remove(const std::string& name) {
    modules_.erase(name);
    fakes_.erase(name);
    loaded_.erase(name);
}

bool NativeModules::isAvailable(std::string_view name) const {
    return modules_.find(name) != modules_.end();
}

// Asking for an absent module does not mark it loaded.
mv::Value NativeModules::load(const std::string& name) {
    auto it = modules_.find(name);
    if (it == modules_.end()) return {};
    loaded_.insert(name);
    return it->second;
}

std::vector<std::string> NativeModules::names() const {
    std::vector<std::string> out;
    for (const auto& [name, module] : modules_)
        out.push_back(name);
    return out;
}

void NativeModules::poll() {
    runQueued(queue_);
}

namespace {

// Makes every operation name of a fake's record answer a recording function.
class FakeBehaviour final : public mv::TableBehaviour {
public:
    explicit FakeBehaviour(std::function<mv::Value(const mv::Value&)> lookup) : lookup_(std::move(lookup)) {}
    mv::Value missing(const mv::Table&, const mv::Value& key) const override { return lookup_(key); }

private:
    std::function<mv::Value(const mv::Value&)> lookup_;
};

}  // namespace

// The behaviour is attached here and not in the constructor, since a weak pointer to the fake can
// be taken only once a shared_ptr owns it.
std::shared_ptr<FakeNativeModule> FakeNativeModule::make(std::string name, NativeModules* owner) {
    auto fake = std::make_shared<FakeNativeModule>(std::move(name), owner);
    // The record may outlive the fake (a wrapper keeps it after a test removed the module): its
    // operations then answer nil.
    std::weak_ptr<FakeNativeModule> weak = fake;
    fake->table_->setBehaviour(std::make_shared<FakeBehaviour>([weak](const mv::Value& key) -> mv::Value {
        auto self = weak.lock();
        if (!self || !key.isString() || !self->offers(key.string())) return {};
        const std::string op = key.string();
        // Holds the weak pointer, not `self`, so a caller that keeps the function does not keep
        // the fake alive.
        return mv::Value([weak, op](mv::Args args) {
            auto alive = weak.lock();
            return alive ? alive->invoke(op, args) : mv::Value();
        });
    }));
    return fake;
}

// Repeated calls add to the set, and an empty list leaves a fake that offers nothing.
void FakeNativeModule::only(std::initializer_list<std::string> operations) {
    limited_ = true;
    offered_.insert(operations.begin(), operations.end());
}

bool FakeNativeModule::offers(std::string_view operation) const {
    return !limited_ || offered_.find(operation) != offered_.end();
}

// Shares one map with behave(), so whichever was set last for an operation wins.
void FakeNativeModule::answer(const std::string& operation, mv::Value result) {
    behaviours_[operation] = [result = std::move(result)](mv::Args) { return result; };
}

void FakeNativeModule::behave(const std::string& operation, mv::NativeFunction body) {
    behaviours_[operation] = std::move(body);
}

// The call is logged before the behaviour runs, so a behaviour can already find it in calls(). The
// arguments are copied, so the log does not depend on the caller's.
mv::Value FakeNativeModule::invoke(const std::string& operation, mv::Args args) {
    calls_.push_back({operation, std::vector<mv::Value>(args.begin(), args.end())});
    auto it = behaviours_.find(operation);
    return it == behaviours_.end() ? mv::Value() : it->second(args);
}

std::vector<FakeNativeModule::Call> FakeNativeModule::calls(std::string_view operation) const {
    std::vector<Call> out;
    for (const auto& c : calls_)
        if (c.operation == operation) out.push_back(c);
    return out;
}

// Only the newest call of the operation counts: if it carried no function, the answer is nil even
// when an older call had one. For arguments ("x", f), index 1 gives f, while 0 and 2 give nil.
mv::Value FakeNativeModule::callback(std::string_view operation, int argIndex) const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
        if (it->operation != operation) continue;
        if (argIndex >= 0) {
            const auto i = static_cast<std::size_t>(argIndex);
            return i < it->args.size() && it->args[i].isFunction() ? it->args[i] : mv::Value();
        }
        for (const auto& a : it->args)
            if (a.isFunction()) return a;
        return {};
    }
    return {};
}

void FakeNativeModule::fire(const mv::Value& callback, std::vector<mv::Value> args) {
    // Checked before queuing, so a missing callback fails at the caller and not in a later poll.
    mv::check(callback.isFunction(), "FakeNativeModule " + name_ + ": no callback to fire");
    // The closure owns the arguments because they must still exist when the queue runs it.
    auto call = [callback, args = std::move(args)] { callback.call(mv::Args(args.data(), args.size())); };
    if (owner_) {
        owner_->post(std::move(call));
    } else {
        call();
    }
}

// The callback is looked up now, so calls made before the next poll do not change which one fires.
void FakeNativeModule::fireLast(std::string_view operation, std::vector<mv::Value> args, int argIndex) {
    fire(callback(operation, argIndex), std::move(args));
}

}  // namespace platform
