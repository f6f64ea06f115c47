/*
 * Forwards completed achievements from the runtime's "achievements" events to the game network.
 * Loading the module builds the reporter and subscribes it; each event then reaches report, which
 * filters it and unlocks its achievements one by one. The stored listener value doubles as the
 * flag that says whether the reporter is following, so init and shutdown may be repeated or
 * alternated.
 */
#include "mvlibrary/engagement/MVAchievementsReporter.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/services/MVGameNetwork.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"

namespace mvlibrary {

std::shared_ptr<MVAchievementsReporter> MVAchievementsReporter::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVAchievementsReporter").as<MVAchievementsReporter>();
}

void MVAchievementsReporter::init() {
    if (following()) return;
    // The object stores this listener in itself, so a strong reference here would be a cycle that
    // keeps it alive forever. shared_from_this also means init cannot run inside the constructor.
    const std::weak_ptr<MVAchievementsReporter> weak =
        std::static_pointer_cast<MVAchievementsReporter>(shared_from_this());
    listener_ = mv::Value([weak](mv::Args a) -> mv::Value {
        if (const auto self = weak.lock()) self->report(mv::arg(a, 0).tableOr(nullptr));
        return mv::Value();
    });
    engine_.runtime().addEventListener("achievements", listener_);
}

void MVAchievementsReporter::shutdown() {
    if (!following()) return;
    engine_.runtime().removeEventListener("achievements", listener_);
    // Cleared only after the removal, which needs the very value that was added; nil makes
    // following() false again.
    listener_ = mv::Value();
}

void MVAchievementsReporter::report(const mv::TablePtr& event) {
    if (!event || event->string("phase") != "completed") return;
    const mv::TablePtr list = event->get("achievements").tableOr(nullptr);
    if (!list) return;
    const bool showBanner = event->get("showBanner").truthy();
    // Looked up at the first usable id, so an event without one never asks for the network.
    std::shared_ptr<MVGameNetwork> network;
    for (std::size_t i = 1; i <= list->length(); ++i) {
        const mv::TablePtr a = list->get(static_cast<double>(i)).tableOr(nullptr);
        const mv::Value id = a ? a->get("achievementID") : mv::Value();
        if (!id.isString() || id.string().empty()) continue;
        if (!network) network = MVGameNetwork::of(engine_);
        if (network) network->unlockAchievement(id.string(), mv::Value(), showBanner);
    }
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVAchievementsReporter", [](platform::Engine& engine) {
    auto reporter = std::make_shared<MVAchievementsReporter>(engine);
    reporter->init();
    return mv::Value(reporter);
});
}  // namespace

}  // namespace mvlibrary
