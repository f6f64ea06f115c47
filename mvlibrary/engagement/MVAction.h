#pragma once
// Action modules: what an interaction, a star of the five-star content or a button of a feedback
// dialogue opens. An action is a `config` (a module path, or the module value itself) and its
// `params`. When the params are a record holding `contentStack`, the module must be a content module
// and is pushed and started on that stack with the params; otherwise the module's `new` is called with
// the params: a C++ ActionModule's newAction, or the function `new` of a module record.
//
// A module that cannot be loaded, or cannot be opened the way its params ask, is reported with a
// warning and nothing is opened; callers then change nothing either.

#include "platform/core/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVContentStack;

// A module opened by calling its `new` with the action's params.
class ActionModule : public mv::Object {
public:
    std::string_view typeName() const override { return "ActionModule"; }
    virtual mv::Value newAction(const mv::Value& params) = 0;
};

// A module record {new = fn(params)} made from a C++ function.
mv::TablePtr actionRecord(std::function<mv::Value(const mv::Value& params)> open);

namespace action {

// The stack an action is pushed on: `contentStack` of a params record, when it is a stack.
std::shared_ptr<MVContentStack> stackOf(const mv::Value& params);

// The module of `config` ready to be opened with these params, or nil after a warning that begins with
// `who` ("MVInteractionManager").
mv::Value resolve(platform::Engine& engine, const mv::Value& config, const mv::Value& params,
                  std::string_view who);
// Opens a module that resolve answered; answers false when `module` is nil.
bool openResolved(const mv::Value& module, const mv::Value& params);
// resolve, then openResolved.
bool open(platform::Engine& engine, const mv::Value& config, const mv::Value& params, std::string_view who);

}  // namespace action

}  // namespace mvlibrary
