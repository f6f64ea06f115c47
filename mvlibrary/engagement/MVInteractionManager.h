#pragma once
// The interaction manager: decides when the game may ask the player for something (a vote, a store
// rating, a feedback mail) and then asks. It holds the interactions by id and the private centre on
// which usage events are posted; `perform(id, params)` opens an interaction's action only when every
// one of its criteria holds. One per program, made and initialised with the interactions of the
// configuration record MVInteractionConfig when the module is first loaded; nothing deregisters it.

#include "platform/core/Value.h"

#include <memory>
#include <string>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVInteraction;
class NotificationCentre;

class MVInteractionManager final : public mv::Object {
public:
    explicit MVInteractionManager(platform::Engine& engine);
    std::string_view typeName() const override { return "MVInteractionManager"; }
    // The module value of an engine ("mvlibrary.MVInteraction.MVInteractionManager").
    static std::shared_ptr<MVInteractionManager> of(platform::Engine& engine);

    // Adds every interaction of `interactions` of MVInteractionConfig (none when it is absent).
    void init();
    // Makes an interaction of the configuration, keeps it under `id` (replacing one of that id) and
    // registers its listeners on the centre.
    void addInteraction(const std::string& id, const mv::TablePtr& config);
    // Opens the interaction's action when all its criteria hold; a `contentStack` in `params` pushes
    // it on that stack, and `params` gains the action's default keys. False, with nothing stored and no
    // hook run, when a criterion fails, the id names no interaction, or the action cannot be opened.
    bool perform(const std::string& id, const mv::TablePtr& params = nullptr);
    // Runs every criterion's reset of the interaction.
    void reset(const std::string& id);

    // id -> MVInteraction
    const mv::TablePtr& interactions() const { return interactions_; }
    std::shared_ptr<MVInteraction> interaction(const std::string& id) const;
    const std::shared_ptr<NotificationCentre>& notificationCenter() const { return centre_; }

    // Posts a usage event on the centre of the engine's manager (nothing when it cannot be loaded);
    // without an argument the event carries none.
    static void post(platform::Engine& engine, const char* event, const mv::Value& argument = {});

private:
    // The interaction, or nothing after the warning.
    std::shared_ptr<MVInteraction> find(const std::string& id) const;

    platform::Engine& engine_;
    mv::TablePtr interactions_ = mv::table();
    std::shared_ptr<NotificationCentre> centre_;
};

}  // namespace mvlibrary
