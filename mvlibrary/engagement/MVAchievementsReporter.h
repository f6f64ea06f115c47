#pragma once
// The achievements reporter: sends every achievement the achievements manager completes to the game
// network, as an unlock of its `achievementID` with the event's `showBanner`, so the network shows
// its own completion banner only when no display of ours shows one.
//
// It starts following the runtime's "achievements" events when the module loads (`init` again does
// nothing more) until `shutdown`. Events of other phases than "completed", and achievements without
// an `achievementID`, are ignored. The social client offers no achievement post, so an achievement's
// `facebookURL` is not posted.

#include "platform/core/Value.h"

#include <memory>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVAchievementsReporter final : public mv::Object {
public:
    explicit MVAchievementsReporter(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVAchievementsReporter"; }
    static std::shared_ptr<MVAchievementsReporter> of(platform::Engine& engine);

    void init();
    void shutdown();
    void report(const mv::TablePtr& event);
    bool following() const { return !listener_.isNil(); }

private:
    platform::Engine& engine_;
    mv::Value listener_;
};

}  // namespace mvlibrary
