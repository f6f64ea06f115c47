#pragma once
// An interaction: a named rule of the interaction engine made of criteria over stored usage data, an
// action (a content or dialogue module to open) and two optional hooks, with its usage-data slice.
//
// Its configuration is a record: `criteria` (criterion name -> {target, update, condition, reset}, the
// name being at once the usage event that feeds it and the key of its stored value), `action`
// ({config, params}) and the hooks `beforeAction` and `afterAction`, each called with the interaction.
// A criterion's functions are called as update(slice, name, argument), condition(slice, name, target)
// and reset(slice, name); a criterion without a condition always holds.

#include "platform/core/Value.h"

#include <memory>
#include <string>

namespace platform {
class Engine;
}

namespace mvlibrary {

class NotificationCentre;

class MVInteraction final : public mv::Object {
public:
    // `new(id, config)`: the interaction and its slice of the usage document.
    MVInteraction(platform::Engine& engine, std::string id, mv::TablePtr config);
    std::string_view typeName() const override { return "MVInteraction"; }

    const std::string& id() const { return id_; }
    const mv::TablePtr& config() const { return config_; }
    // The slice {data}: `data` is the interaction's own map of the usage document.
    const mv::TablePtr& usageData() const { return usageData_; }
    // Event name -> listener, as init registered them (empty before).
    const mv::TablePtr& notificationListener() const { return notificationListener_; }

    // Registers one listener per criterion on `centre`, the interaction as observer: each posting of
    // the criterion's event calls its update with the slice, the name and the posted argument.
    void init(NotificationCentre& centre);
    // Every criterion holds (none at all: met).
    bool criteriaAreMet() const;
    // beforeAction, the params completed from the action's defaults, the action opened, afterAction.
    // Answers false, having run no hook, when the action's module cannot be opened.
    bool performAction(const mv::TablePtr& params);
    // Runs every criterion's reset.
    void reset();

    // The criterion record of a name; null when there is none.
    mv::TablePtr criterion(const std::string& name) const;

private:
    mv::TablePtr criteria() const;

    platform::Engine& engine_;
    std::string id_;
    mv::TablePtr config_;
    mv::TablePtr usageData_;
    mv::TablePtr notificationListener_ = mv::table();
};

}  // namespace mvlibrary
