#pragma once
// The level-up overlay ("Screens.ContentLevelUp.ContentLevelUp"): spinning light rays and a glow
// behind a box with "LEVEL UP!", the level reached, one slot per reward of that level and "OK!".
// The results content pushes one for every level its experience bar fills and waits for its close.
//
// The rewards of level L, in order: one slot per member of the level's credit row of
// "playerLevelCreditRewards", the score bonus L × kScoreBonusPerPlayerLevel, then the items listed
// for L (vehicles, weapons, side weapons, each in list order) that this run made available. With n
// rewards the box is max(160, 60n + 20) wide and slot i stands at x = 60(i − 1) − 30(n − 1).
//
// The opening (about 700 ms) and the closing (400 ms) lock the stack's touches, so "OK!" works only
// once the box has arrived and only once; a touch lock at the bottom keeps the screen below from
// reacting while the overlay is up. The callback runs after the overlay has left the stack.
// Also the records "Screens.ContentLevelUp.ContentLevelUpConstants" (its signal triple) and
// "Screens.ContentLevelUp.ContentLevelUpDefaultData" (currentLevel 1).

#include "game/data/GameItemsData.h"
#include "mvlibrary/ui/Content.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVText.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <string>
#include <vector>

namespace game::run {

class ContentLevelUp final : public mvlibrary::Content {
public:
    std::string_view typeName() const override { return "ContentLevelUp"; }

    struct Reward {
        enum class Kind { Credit, ScoreBonus, Item } kind = Kind::Credit;
        std::string credit;  // Credit
        double amount = 0;   // Credit: the amount; ScoreBonus: the bonus fraction
        GameItemPtr item;    // Item
    };
    // The rewards of `level` (see above); `unlocked` holds GameItem values.
    static std::vector<Reward> rewardsFor(platform::Engine& engine, int level, const mv::TablePtr& unlocked);
    static double boxWidth(std::size_t n);
    // The centre of slot i (from 1) of n.
    static double slotX(std::size_t i, std::size_t n);
    // The bonus as its slot writes it: "+15%".
    static std::string bonusText(double bonus);

    // params: {currentLevel, callback, unlockedInThisPlaythrough}.
    static std::shared_ptr<ContentLevelUp> create(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                                                  const mv::TablePtr& params);

    void finish(mv::Args args = {}) override;

    int level = 1;
    mv::Value callback;
    std::vector<Reward> rewards;
    std::shared_ptr<platform::Group> rays, box;
    std::shared_ptr<platform::DisplayObject> glow, frame;
    std::shared_ptr<mvlibrary::ShadowText> title, levelText;
    std::vector<std::shared_ptr<platform::Group>> slots;
    std::shared_ptr<mvlibrary::PushButton> okButton;

    explicit ContentLevelUp(const std::shared_ptr<mvlibrary::MVContentStack>& stack) : Content(stack) {}

private:
    void build(platform::Engine& engine, const mv::TablePtr& unlocked);
    std::shared_ptr<platform::Group> slotFor(platform::Engine& engine, const mv::TablePtr& sheet,
                                             const Reward& r);
    void onStart(mv::Args args) override;
    void onStop(mv::Args args) override;
    void onPause(mv::Args args) override;
    void onResume(mv::Args args) override;
    void notifyOwn(const char* which);
    platform::Engine* engine_ = nullptr;
    bool closing_ = false;
};

}  // namespace game::run
