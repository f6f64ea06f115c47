/*
 * Turns an action, a config with its params, into an opened module in two steps. resolve loads the
 * module and checks that it suits the params; openResolved then pushes it on the stack or calls
 * its new. Both steps decide between pushing and calling by asking stackOf about the params, so
 * they must be given the same ones.
 */
#include "mvlibrary/engagement/MVAction.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVUtil.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "platform/app/Engine.h"
#include "platform/core/Print.h"

#include <functional>

namespace mvlibrary {

mv::TablePtr actionRecord(std::function<mv::Value(const mv::Value& params)> open) {
    return mv::record({{"new", [open = std::move(open)](mv::Args a) { return open(mv::arg(a, 0)); }}});
}

namespace action {

std::shared_ptr<MVContentStack> stackOf(const mv::Value& params) {
    const mv::TablePtr record = params.tableOr(nullptr);
    return record ? record->get("contentStack").as<MVContentStack>() : nullptr;
}

namespace {

bool canCallNew(const mv::Value& module) {
    if (module.as<ActionModule>()) return true;
    const mv::TablePtr record = module.tableOr(nullptr);
    return record && record->get("new").isFunction();
}

}  // namespace

mv::Value resolve(platform::Engine& engine, const mv::Value& config, const mv::Value& params,
                  std::string_view who) {
    // A string is loaded as a module path; any other value is taken as the module itself.
    const mv::Value module = config.isString() ? require(engine, config.string()) : config;
    const bool pushed = stackOf(params) != nullptr;
    // The two kinds do not stand in for each other: with a stack in the params, a record that only
    // has `new` is refused.
    if (pushed ? module.as<ContentModule>() != nullptr : canCallNew(module)) return module;
    platform::print(engine, std::string(who) + " :: WARNING :: the action module " +
                                util::injectiveToString(config) + " cannot be " +
                                (pushed ? "pushed as a content." : "opened."));
    return {};
}

bool openResolved(const mv::Value& module, const mv::Value& params) {
    if (module.isNil()) return false;
    if (const auto stack = stackOf(params)) {
        const mv::Value args[] = {params};
        stack->pushContentAndStart(module, args);
        return true;
    }
    if (const auto object = module.as<ActionModule>()) {
        object->newAction(params);
        return true;
    }
    // Neither the table nor `new` is checked here, so the module must have come from resolve with
    // these same params.
    module.table()->get("new")(params);
    return true;
}

bool open(platform::Engine& engine, const mv::Value& config, const mv::Value& params, std::string_view who) {
    return openResolved(resolve(engine, config, params, who), params);
}

}  // namespace action

}  // namespace mvlibrary
