#pragma once
// The achievements display: shows each achievement the achievements manager completes as a small
// box that slides in from above the top edge, stays briefly and slides out again; achievements
// completed while one shows wait in a first-in, first-out queue and follow one by one.
//
// `new(options)` answers the display, a group the caller inserts where notifications are to appear.
// Missing options take defaults computed when the module loads (the screen's top and centre then);
// a reference point option wins over the anchor pair it stands for. With the defaults a box slides
// from 25 units above the top edge to 25 below in 1000 ms, stays 500 ms and slides back in 1000 ms:
// 2500 ms per achievement, every move under the transition id "notificationTransition". An animation
// of any type but move (`kachievementsDisplayAnimationTypeMove`, 1) ends at once.
//
// The display follows the "achievements" events of its `achievementsManager` option (an object
// offering `addEventListener`, or the manager itself, which posts on the runtime bus) or else the
// runtime's, with the global `MVAchievementsManager` as its manager. While it shows its own boxes it
// turns the manager's banner flag off (`setDisplayNotification(f)` sets `setShowBanner(!f)`); events
// while notifications are off are dropped, not queued. Its listener goes when the display's group is
// finalized, so a removed display never sees a later event.

#include "mvlibrary/objects/MVTransition.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVAchievementsManager;

class MVAchievementsDisplay final : public platform::Group, public TransitionControls {
public:
    static constexpr int kAnimationTypeMove = 1;
    static constexpr std::string_view kTransitionId = "notificationTransition";

    // The default options for the screen as it is now (the module takes them once, when it loads).
    static mv::TablePtr defaults(platform::Engine& engine);
    // A copy of the options completed with the defaults, reference points turned into anchors.
    static mv::TablePtr completeOptions(const mv::TablePtr& given, const mv::TablePtr& defaults);
    // A display inserted nowhere yet, listening and with its notification switch set.
    static std::shared_ptr<MVAchievementsDisplay> make(platform::Engine& engine, const mv::TablePtr& options);

    MVAchievementsDisplay(platform::Engine& engine, mv::TablePtr options);
    std::string_view typeName() const override { return "MVAchievementsDisplay"; }

    void displayAchievements(const mv::TablePtr& list);
    void displayAchievement(const mv::TablePtr& achievement);
    void hideAchievement();
    std::shared_ptr<platform::Group> newNotificationForAchievement(const mv::TablePtr& achievement);
    void animate(const std::shared_ptr<platform::DisplayObject>& object, const mv::Value& id,
                 const mv::TablePtr& animation, std::function<void()> done);
    void setDisplayNotification(bool flag);
    bool displayNotification() const { return displayNotification_; }
    void enqueueAchievement(const mv::TablePtr& achievement) { queue_.push_back(achievement); }
    mv::TablePtr dequeueAchievement();
    void checkAchievementsQueue();
    void achievementsManagerListener(const mv::TablePtr& event);

    // The box on screen, or null; the achievements waiting.
    std::shared_ptr<platform::Group> shown() const { return shown_; }
    std::size_t queued() const { return queue_.size(); }
    const mv::TablePtr& options() const { return options_; }

private:
    void listen();

    platform::Engine& engine_;
    mv::TablePtr options_;
    bool displayNotification_ = true;
    std::deque<mv::TablePtr> queue_;
    std::shared_ptr<platform::Group> shown_;
    // The manager whose banner flag the switch sets: the library's own, or an object offering
    // `setShowBanner`.
    std::weak_ptr<MVAchievementsManager> manager_;
    mv::Value managerValue_;
};

}  // namespace mvlibrary
