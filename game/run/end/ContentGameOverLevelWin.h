#pragma once
// The results content ("Screens.ContentGameOverLevelWin.ContentGameOverLevelWin"): the screen that
// closes a finished run. Over the menu sky and its clouds, a box counts up in a fixed order the score
// lines and the total, the high score, the experience bar (one level-up overlay for every level
// gained) and the coins earned, then asks for the feedback or rating interaction or an interstitial
// and shows "OK!", which fades out and signals "kExitGame". Two credit buttons open the shop at any
// time; a remove-ads button offers the no-ads purchase.
//
// The sequence is an explicit step machine (score, high score, experience, coins, rating and OK),
// continued by timers, tween ends, bar ends and the overlays' callbacks; each continuation runs
// once. A touch on the sky starts skipping: every 30 ms the running pop-in is cut to its end and a
// pending pause runs its continuation at once. Count-ups (500 ms in 10 ms ticks) and the bar (500
// ms per change) are never hurried, so every amount ends on its exact value.
//
// Also the records "Screens.ContentGameOverLevelWin.ContentGameOverLevelWinConstants" (the signals
// the content sends its credit buttons) and "...ContentGameOverLevelWinDefaultData" (missing keys of
// the parameters).

#include "game/common/Util/Util.h"
#include "mvlibrary/ui/Content.h"
#include "mvlibrary/ui/MVLifeBar.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVText.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <string>
#include <vector>

namespace game {
class CreditButton;
class ScrollingClouds;
}  // namespace game

namespace game::run {

class ContentGameOverLevelWin final : public mvlibrary::Content, public Util::SkippableTimerScope {
public:
    std::string_view typeName() const override { return "ContentGameOverLevelWin"; }

    enum class Step { Built, Opening, Score, HighScore, Experience, Coins, RatingAndOk, Waiting, Finishing };

    // params: a GameOverParams record (completed with the default data). Stops without both score
    // steps and both coin steps.
    static std::shared_ptr<ContentGameOverLevelWin>
    create(const std::shared_ptr<mvlibrary::MVContentStack>& stack, const mv::TablePtr& params);

    // Covers the screen with a fade; at black hides this content, pops or stops it, runs `callback`.
    void finish(mv::Args args = {}) override;
    void startSkipping();
    void updateRemoveAdsButton(bool animated);
    void removeAdsButtonEvent(const mv::TablePtr& event);

    Step step() const { return step_; }
    bool skipping() const { return skipping_; }
    int shownLevel() const { return shownLevel_; }
    // The rest position of the remove-ads button in the present state.
    double removeAdsRestX() const;

    mv::TablePtr params;
    std::shared_ptr<platform::DisplayObject> sky;
    std::shared_ptr<ScrollingClouds> clouds;
    std::shared_ptr<platform::Group> scoreLine, bonusLine, coinsLine, coinBonusLine;
    std::shared_ptr<mvlibrary::UpdatableText> totalText, highScoreText, coinsText, coinBonusText, levelNumber;
    std::shared_ptr<mvlibrary::LifeBar> expBar;
    std::shared_ptr<mvlibrary::PushButton> okButton;
    std::shared_ptr<mvlibrary::ShadowText> okText;
    std::shared_ptr<CreditButton> coinButton, gemButton;
    std::shared_ptr<platform::Group> removeAdsButton;
    std::shared_ptr<mvlibrary::PushButton> removeAdsInner;

    explicit ContentGameOverLevelWin(const std::shared_ptr<mvlibrary::MVContentStack>& stack)
        : Content(stack) {}

private:
    void build(platform::Engine& engine);
    void onStart(mv::Args args) override;
    void onStop(mv::Args args) override;
    void onPause(mv::Args args) override;
    void onResume(mv::Args args) override;
    void removeListeners() override;

    // The sequence.
    void startScreenAnimations();
    void runStep(Step step);
    // A skippable pause of `ms`, then `next`.
    void pauseThen(double ms, std::function<void()> next);
    void makeLabelGroupAnimation(const std::shared_ptr<platform::Group>& line, std::function<void()> done);
    void startScoreAnimation(int line, std::function<void()> done);
    void startHighScoreAnimation(std::function<void()> done);
    void startPlayerLevelAnimation(std::function<void()> done);
    void startEarnedCreditsAnimation(int line, std::function<void()> done);
    void displayRating();
    void showMenuButton(std::function<void()> done);
    // Counts the text from its value to `target` in 500 ms by the clock, shown in 10 ms ticks; a frame
    // is longer than a tick, so the count follows the time passed rather than the ticks.
    void countUp(const std::shared_ptr<mvlibrary::UpdatableText>& text, const char* tag, double target,
                 std::function<void()> done);
    void openShop(const char* list);
    void notifyOwn(const char* which);
    // Wraps a continuation so that it runs at most once, and only while the content is started.
    std::function<void()> once(std::function<void()> f);

    platform::Engine* engine_ = nullptr;
    Step step_ = Step::Built;
    bool skipping_ = false, listeningSky_ = false, listeningShop_ = false;
    int shownLevel_ = 1;
    int generation_ = 0;  // a start's continuations die with its stop
    mv::Value skyListener_, shopListener_;
};

}  // namespace game::run
