/*
 * Runs one configured rule: posted events update its usage data, conditions read that data, and an
 * action opens on request. init ties each criterion to the event of the same name, and the
 * criterion's functions all work on the one slice in usageData_. Nothing here links the steps: the
 * caller asks criteriaAreMet and then calls performAction, which does not test the criteria
 * itself.
 */
#include "mvlibrary/engagement/MVInteraction.h"

#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/engagement/MVAction.h"
#include "mvlibrary/engagement/MVInteractionUsageData.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <utility>

namespace mvlibrary {

// Without the usage module the interaction gets a slice of the same shape, so the criterion
// functions still work, but its data belongs to no usage document.
MVInteraction::MVInteraction(platform::Engine& engine, std::string id, mv::TablePtr config)
    : engine_(engine), id_(std::move(id)), config_(config ? std::move(config) : mv::table()) {
    const auto usage = MVInteractionUsageData::of(engine_);
    usageData_ = usage ? usage->newSlice(id_) : mv::record({{"data", mv::table()}});
}

mv::TablePtr MVInteraction::criteria() const {
    return config_->table("criteria");
}

mv::TablePtr MVInteraction::criterion(const std::string& name) const {
    const mv::TablePtr all = criteria();
    return all ? all->table(name) : nullptr;
}

// Needs an interaction already owned by a shared_ptr, as it registers itself as the observer. Each
// call starts a fresh listener table.
void MVInteraction::init(NotificationCentre& centre) {
    notificationListener_ = mv::table();
    const mv::TablePtr all = criteria();
    if (!all) return;
    all->forEach([&](const mv::Value& name, const mv::Value& value) {
        const mv::TablePtr criterion = value.tableOr(nullptr);
        if (!criterion || !name.isString()) return;
        // Observer pairs are called as (observer, centre, argument).
        notificationListener_->set(name, [criterion, name](mv::Args a) -> mv::Value {
            // The interaction is taken from the observer argument and not captured, so the
            // listener table does not own the object that holds it.
            const auto self = mv::arg(a, 0).as<MVInteraction>();
            // The update function is looked up at each posting, so one replaced in the criterion
            // later takes effect.
            const mv::Value update = criterion->get("update");
            if (!self || !update.isFunction()) return {};
            update(self->usageData_, name, mv::arg(a, 2));
            return {};
        });
    });
    centre.registerListeners(notificationListener_, mv::Value(shared_from_this()));
}

bool MVInteraction::criteriaAreMet() const {
    const mv::TablePtr all = criteria();
    if (!all) return true;
    bool met = true;
    all->forEach([&](const mv::Value& name, const mv::Value& value) {
        // The walk itself is not stopped, so this test skips the remaining conditions once one has
        // failed.
        if (!met) return;
        const mv::TablePtr criterion = value.tableOr(nullptr);
        if (!criterion) return;
        const mv::Value condition = criterion->get("condition");
        if (!condition.isFunction()) return;
        met = condition(usageData_, name, criterion->get("target")).truthy();
    });
    return met;
}

// Works in a fixed order: choose the content stack, resolve the module, run beforeAction, complete
// the params, open, run afterAction.
bool MVInteraction::performAction(const mv::TablePtr& given) {
    const mv::TablePtr action = config_->table("action");
    const mv::Value config = action ? action->get("config") : mv::Value();
    const mv::TablePtr defaults = action ? action->table("params") : nullptr;
    // Where the action goes depends on the completed params; the caller's record is only completed
    // once the module is known to open.
    const mv::Value stack = given && given->has("contentStack") ? given->get("contentStack")
                            : defaults                          ? defaults->get("contentStack")
                                                                : mv::Value();
    // The module is resolved with the content stack alone, or with nil when neither the caller nor
    // the defaults name one.
    const mv::Value probe = stack.isNil() ? mv::Value() : mv::Value(mv::record({{"contentStack", stack}}));
    const mv::Value module = action::resolve(engine_, config, probe, "MVInteractionManager");
    if (module.isNil()) return false;

    const mv::Value self(shared_from_this());
    // The module is already resolved, so a hook that changes the configured action does not change
    // what opens. The params are completed after the hook, so its changes inside the params
    // records still count.
    if (const mv::Value before = config_->get("beforeAction"); before.isFunction()) before(self);
    const mv::TablePtr params = table::insertDefaultKeys(given ? given : mv::table(), defaults);
    action::openResolved(module, mv::Value(params));
    if (const mv::Value after = config_->get("afterAction"); after.isFunction()) after(self);
    return true;
}

// A criterion without a reset function keeps its stored value.
void MVInteraction::reset() {
    const mv::TablePtr all = criteria();
    if (!all) return;
    all->forEach([&](const mv::Value& name, const mv::Value& value) {
        const mv::TablePtr criterion = value.tableOr(nullptr);
        if (!criterion) return;
        if (const mv::Value reset = criterion->get("reset"); reset.isFunction()) reset(usageData_, name);
    });
}

namespace {
// Interactions are made by the manager; `new(id, config)` is offered by name as well.
const platform::RegisterModule
    registration("mvlibrary.MVInteraction.MVInteraction", [](platform::Engine& engine) {
        platform::Engine* e = &engine;
        return mv::Value(
            mv::record({{"new", [e](mv::Args a) -> mv::Value {
                             return mv::Value(std::make_shared<MVInteraction>(
                                 *e, mv::arg(a, 0).stringOr(""), mv::arg(a, 1).tableOr(nullptr)));
                         }}}));
    });
}  // namespace

}  // namespace mvlibrary
