/*
 * Keeps interactions by id, opens their actions when their criteria allow it and passes usage
 * events on to them. Loading the module makes the manager with a centre of its own, then init()
 * adds the configured interactions, and each is initialised with that centre. Events come in
 * through the static post(), which reaches the manager by way of its module, so callers need no
 * reference to it.
 */
#include "mvlibrary/engagement/MVInteractionManager.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVUtil.h"
#include "mvlibrary/engagement/MVInteraction.h"
#include "mvlibrary/engagement/MVInteractionCenter.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"

namespace mvlibrary {

MVInteractionManager::MVInteractionManager(platform::Engine& engine)
    : engine_(engine), centre_(MVInteractionCenter::newCentre(engine)) {}

std::shared_ptr<MVInteractionManager> MVInteractionManager::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVInteraction.MVInteractionManager").as<MVInteractionManager>();
}

void MVInteractionManager::init() {
    const mv::TablePtr config = requireConfig(engine_, "MVInteractionConfig").tableOr(nullptr);
    const mv::TablePtr all = config ? config->table("interactions") : nullptr;
    if (!all) return;
    all->forEach([&](const mv::Value& id, const mv::Value& value) {
        // Entries whose key is not a text are skipped. A value that is no table still makes an
        // interaction, with a null configuration.
        if (id.isString()) addInteraction(id.string(), value.tableOr(nullptr));
    });
}

void MVInteractionManager::addInteraction(const std::string& id, const mv::TablePtr& config) {
    auto interaction = std::make_shared<MVInteraction>(engine_, id, config);
    // The interaction is stored before its init runs, so it can already be found by id while it
    // sets itself up.
    interactions_->set(id, mv::Value(interaction));
    interaction->init(*centre_);
}

std::shared_ptr<MVInteraction> MVInteractionManager::interaction(const std::string& id) const {
    return interactions_->get(id).as<MVInteraction>();
}

// Both perform() and reset() go through here, so an unknown id leaves a warning in either case.
// interaction() is the silent variant.
std::shared_ptr<MVInteraction> MVInteractionManager::find(const std::string& id) const {
    auto found = interaction(id);
    if (!found) {
        platform::print(engine_, "MVInteractionManager :: WARNING :: no such interaction " +
                                     util::injectiveToString(mv::Value(id)) + ".");
    }
    return found;
}

bool MVInteractionManager::perform(const std::string& id, const mv::TablePtr& params) {
    const auto found = find(id);
    // The criteria are tested before anything is opened, and a failing one ends the call without a
    // message.
    if (!found || !found->criteriaAreMet()) return false;
    return found->performAction(params);
}

void MVInteractionManager::reset(const std::string& id) {
    if (const auto found = find(id)) found->reset();
}

void MVInteractionManager::post(platform::Engine& engine, const char* event, const mv::Value& argument) {
    const auto manager = of(engine);
    if (!manager) return;
    // A nil argument takes the shorter call, so the event is sent with no argument instead of with
    // a nil one.
    if (argument.isNil()) {
        manager->centre_->notify(event);
    } else {
        manager->centre_->notify(event, argument);
    }
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVInteraction.MVInteractionManager",
                                            [](platform::Engine& engine) {
                                                auto manager = std::make_shared<MVInteractionManager>(engine);
                                                // init() runs before the value is handed out, so
                                                // whoever requires the module gets a manager that
                                                // already holds the configured interactions.
                                                manager->init();
                                                return mv::Value(manager);
                                            });
}  // namespace

}  // namespace mvlibrary
