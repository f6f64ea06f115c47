#pragma once
// The pre-game content ("Screens.ScreenPreGame.ContentPreGame"): over the menu pattern the player's
// level bar, one slot per entry of `cells` (CellPreGameItem, 130 units apart from x = 70 at 54.5 % of
// the screen height), the column Back, Tutorial, Daily reward (with the blinking marker while today's
// reward can be claimed) and Play at the right edge, and the coin and gem credit buttons at the top
// right, all under a black cover that fades away in 300 ms (100 ms wait) when it starts.
//
// It follows the pre-game triple of signals, and so do its slots, credit buttons and popups. While
// started it turns every upgrade purchase ("kMVUpgradableDidUpgradeNotification") into one usage
// event "upgrade" of the interaction manager and shows the marker after every "kDailyReward" signal.
// Back and Play fade to black in 200 ms, under the stack's lock, and only then post their signal;
// a slot's Change leaves at once. No back-key listener: the device's back key does nothing here.

#include "game/common/CreditButton/CreditButton.h"
#include "game/data/DailyRewardManager.h"
#include "mvlibrary/ui/Content.h"
#include "mvlibrary/ui/MVLifeBar.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <vector>

namespace game {

class ContentPreGame final : public mvlibrary::Content {
public:
    std::string_view typeName() const override { return "ContentPreGame"; }

    // params: {cells = {{config, params}, ...}}; missing keys come from ContentPreGameDefaultData.
    static std::shared_ptr<ContentPreGame> create(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                                                  const mv::TablePtr& params);

    // (contentStack, callback): fade to black in 200 ms, leave the stack, then the callback. A
    // cancelled fade only runs the callback.
    void finish(mv::Args args = {}) override;
    void updateNewDailyRewardMarker();

    mv::TablePtr params;
    DailyRewardManagerPtr dailyRewardManager;
    std::shared_ptr<mvlibrary::LifeBar> playerLevelBar;
    std::shared_ptr<platform::DisplayObject> playerLevelAmount;
    std::vector<std::shared_ptr<platform::DisplayObject>> cells;
    std::shared_ptr<mvlibrary::PushButton> backButton, tutorialButton, dailyRewardButton, playButton;
    std::shared_ptr<platform::DisplayObject> newDailyRewardMarker;
    std::shared_ptr<CreditButton> softCurrencyButton, hardCurrencyButton;
    std::shared_ptr<platform::Rect> fadeBlack;

    explicit ContentPreGame(const std::shared_ptr<mvlibrary::MVContentStack>& stack) : Content(stack) {}

private:
    void build(platform::Engine& engine);
    void onStart(mv::Args args) override;
    void onStop(mv::Args args) override;
    void onPause(mv::Args args) override;
    void onResume(mv::Args args) override;
    void leave(std::string_view signal);
    void openPopup(std::string_view module, const mv::TablePtr& params);
    void openShop(const char* list);

    platform::Engine* engine_ = nullptr;
    mv::Value dailyRewardListener_, didUpgradeListener_;
    bool listening_ = false;
};

}  // namespace game
