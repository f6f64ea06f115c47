#pragma once
// The daily-reward popup ("Screens.PopupDailyReward.PopupDailyReward"): the five rewards of the daily
// streak and, when today's reward can be claimed, the claim: today's slot blinks three times, its
// picture shrinks away, its star or stars pop in, the reward is paid and only then "Ok!" appears.
// A popup of the popup base following the pre-game screen's signals whatever its opener passes.
//
// The streak is read once, when the popup is built, and the claim sequence runs on the popup's own
// timers and tweens from that moment (steps 300 ms apart, the shrink, stars 400 ms out-elastic after
// 200 ms each, the claim 50 ms after the last star). Stopped before the claim, nothing is claimed
// and the reward stays claimable. A claim that cannot be saved takes the stars back, shows the day's
// picture again and says so in an alert; "Ok!" appears all the same.

#include "game/common/PopupBase/PopupBase.h"
#include "game/data/DailyRewardManager.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "platform/core/Value.h"

#include <memory>
#include <vector>

namespace game {

class PopupDailyReward final : public PopupBase {
public:
    std::string_view typeName() const override { return "PopupDailyReward"; }

    struct Reward {
        int day = 0;
        std::shared_ptr<platform::Group> group, notCompleted, completed;
        std::shared_ptr<platform::DisplayObject> bgOn, picture;
        std::vector<std::shared_ptr<platform::DisplayObject>> stars;
    };

    // params: {dailyRewardManager, gameObjectNotifications (ignored)}.
    static std::shared_ptr<PopupDailyReward> create(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                                                    const mv::TablePtr& params);

    std::vector<Reward> rewards;  // index = day − 1
    std::shared_ptr<mvlibrary::PushButton> backButton;
    std::shared_ptr<platform::DisplayObject> backButtonText, box;
    std::shared_ptr<DailyRewardManager> dailyRewardManager;

    explicit PopupDailyReward(const std::shared_ptr<mvlibrary::MVContentStack>& stack) : PopupBase(stack) {}

private:
    void build(platform::Engine& engine);
    void claimSequence(Reward& reward, int step);
    // Today's reward as before its sequence, and the alert that it was not saved.
    void unclaimed(Reward& reward);
    platform::Engine* engine_ = nullptr;
};

}  // namespace game
