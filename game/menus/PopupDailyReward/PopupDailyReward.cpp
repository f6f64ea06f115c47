/*
 * Lays out five day slots with an "Ok!" button, and plays the claim of today's reward when the
 * manager reports one as active. build() creates everything, then sets each slot to its past,
 * present or future look from the manager's data. claimSequence() is a chain of numbered steps,
 * each scheduling the next by timer or tween, and the manager's claim is made in the last one. The
 * steps find their slot by its index in `rewards`, so that list must keep its order once built.
 * While a claim is running the button stays transparent, and the final step fades it in.
 */
#include "game/menus/PopupDailyReward/PopupDailyReward.h"

#include "game/app/Constants.h"
#include "game/common/Backgrounds/Backgrounds.h"
#include "game/common/GameSounds/GameSounds.h"
#include "game/common/MenuStyles/MenuStyles.h"
#include "game/common/Util/Util.h"
#include "game/data/ConfigTexts.h"
#include "game/data/GameItemsData.h"
#include "game/data/ItemFacets.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/economy/MVShop.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/device/NativeUI.h"
#include "platform/display/DisplayFactory.h"
#include "platform/time/Easing.h"

#include <string>

namespace game {

namespace {

constexpr const char* kStylesheet = "Screens.PopupDailyReward.PopupDailyRewardStylesheet";
// Close to nothing but not 0. Today's stars wait at this scale, and the picture shrinks down to
// it.
constexpr double kShrunk = 0.001;
// Milliseconds between blink steps. Six such waits lead from step 1 to step 7, so the picture
// starts to shrink 1800 ms after the build.
constexpr double kStep = 300;

menuStyles::Sheet popupSheet() {
    return {std::string(popupDailyRewardResourcesFolder) + "PopupDailyReward-sheet.png",
            std::string(popupDailyRewardResourcesPath) + "PopupDailyReward-sheet"};
}

// Amounts are stored as doubles; the cast drops any fraction and makes 50 read "50" and not
// "50.000000".
std::string number(double value) {
    return std::to_string(static_cast<long long>(value));
}

}  // namespace

std::shared_ptr<PopupDailyReward>
PopupDailyReward::create(const std::shared_ptr<mvlibrary::MVContentStack>& stack, const mv::TablePtr& given) {
    // Null parameters become an empty table, so they end in the same clear error as a missing
    // manager.
    const mv::TablePtr params = given ? given : mv::table();
    mvlibrary::GameObjectNotifications signals;
    signals.pause = "kContentPreGamePauseObjects";
    signals.resume = "kContentPreGameResumeObjects";
    signals.stop = "kContentPreGameStopObjects";
    auto popup = makePopup(stack->engine(), std::make_shared<PopupDailyReward>(stack), std::move(signals));
    popup->dailyRewardManager = params->get("dailyRewardManager").as<DailyRewardManager>();
    mv::check(popup->dailyRewardManager != nullptr, "ERROR : PopupDailyReward - no daily reward manager");
    // Must follow the manager check, since build() reads the manager's data. It also needs the
    // popup to be held by a shared pointer already, because it calls shared_from_this(), so it
    // could not run in the constructor.
    popup->build(stack->engine());
    return popup;
}

void PopupDailyReward::build(platform::Engine& engine) {
    engine_ = &engine;
    const auto style = mvlibrary::MVStyle::of(engine);
    mv::check(style != nullptr, "ERROR : PopupDailyReward - the style factory cannot be loaded");
    const mv::TablePtr sheet = mvlibrary::require(engine, kStylesheet).tableOr(mv::table());
    const mv::TablePtr texts = sheet->table("text");
    const menuStyles::Sheet s = popupSheet();
    auto image = [&](const std::string& name, double x, double y) {
        auto i = frameImage(engine, s.image, s.info, name);
        Util::fixScale(*i);
        i->x = x;
        i->y = y;
        return i;
    };
    auto label = [&](const char* textStyle, const std::string& text, double x, double y) {
        return style->newText(
            mv::record({{"style", texts->get(textStyle)}, {"label", text}, {"x", x}, {"y", y}}));
    };

    box = style->newBox(mv::record(
        {{"style", sheet->table("box")->get("bg")}, {"x", 0}, {"y", 0}, {"width", 210}, {"height", 210}}));
    Util::fixScale(*box);
    insert(box);
    insert(label("title", "Daily Reward!", 2, -109));

    const mv::TablePtr config = mvlibrary::require(engine, "Configs.DailyRewardConfig").tableOr(mv::table());
    // Without configured levels the popup still builds, and the amounts read 0.
    const mv::TablePtr levels = config->table("levels") ? config->table("levels") : mv::table();
    const mv::TablePtr configTexts =
        mvlibrary::require(engine, std::string(kConfigTextsModule)).tableOr(mv::table());
    const mv::TablePtr creditNames = configTexts->table("creditNames");
    const auto items = GameItemsData::of(engine);
    const auto flappy = items ? items->item("kVehicleFlappy") : nullptr;
    // False when the item data, the item or its unlock part is missing; day 5 then shows the
    // vehicle picture instead of gems.
    const bool flappyOwned = flappy && flappy->unlockable() && flappy->unlockable()->isUnlocked();

    for (int day = 1; day <= 5; ++day) {
        Reward r;
        r.day = day;
        r.group = engine.display().newGroup();
        const bool big = day == 5;
        // Days 1 to 4 stand in a row at x -90, -30, 30 and 90; day 5 is centred below them.
        r.group->x = big ? 0 : -90 + 60 * (day - 1);
        r.group->y = big ? 40 : -40;
        r.group->insert(image(big ? "reward_slot_big" : "reward_slot", 0, 0));
        // The lit slot lies over the plain one, so showing and hiding it is all the blink needs.
        r.bgOn = image(big ? "reward_slot_big_on" : "reward_slot_on", 0, 0);
        r.group->insert(r.bgOn);
        r.group->insert(label("description", big ? "Day 5 onward" : "Day " + std::to_string(day), 1, -38));
        // One group holds the reward's picture and text, the other its stars. Past, present and
        // future looks come from hiding or fading these two as wholes.
        r.notCompleted = engine.display().newGroup();
        r.completed = engine.display().newGroup();
        // A level's credit and amount are its one entry.
        std::string credit;
        double amount = 0;
        if (const mv::TablePtr level = levels->get(static_cast<double>(day)).tableOr(nullptr)) {
            mv::Value key, value;
            // Asking with a nil key fetches the first pair. A missing or empty level leaves the
            // credit name empty and the amount at 0.
            if (level->next(mv::Value(), key, value)) {
                credit = key.stringOr("");
                amount = value.numberOr(0);
            }
        }
        if (!big) {
            r.picture = image("reward_" + std::to_string(day), 0, -6);
            r.notCompleted->insert(r.picture);
            r.notCompleted->insert(label("description", number(amount), 1, 20));
            r.stars.push_back(image("star", 0, 0));
        } else {
            if (flappyOwned) {
                r.picture = image("reward_gems", 0, 0);
                r.notCompleted->insert(r.picture);
                // Falls back to the raw credit key when no display name is configured.
                const std::string name = creditNames ? creditNames->string(credit, credit) : credit;
                r.notCompleted->insert(label("description", number(amount) + " " + name, 1, 20));
            } else {
                r.picture = image("reward_flappy", 0, 0);
                r.notCompleted->insert(r.picture);
            }
            for (const double x : {-64.0, 0.0, 64.0})
                r.stars.push_back(image("star", x, 0));
        }
        for (const auto& star : r.stars)
            r.completed->insert(star);
        // The picture goes in before the stars, so the stars are drawn over it.
        r.group->insert(r.notCompleted);
        r.group->insert(r.completed);
        insert(r.group);
        rewards.push_back(std::move(r));
    }

    // The popup owns the button, so a strong pointer in the release handler would keep the popup
    // alive for good.
    const std::weak_ptr<PopupDailyReward> weak =
        std::static_pointer_cast<PopupDailyReward>(shared_from_this());
    platform::Engine* e = &engine;
    backButton = style->newButton(mv::record({{"style", sheet->table("button")->get("green")},
                                              {"x", 0},
                                              {"y", 102},
                                              {"onRelease", [weak, e](mv::Args) {
                                                   sounds::play(*e, "kSFXButton1");
                                                   if (const auto self = weak.lock()) self->finish();
                                                   return mv::Value(true);
                                               }}}));
    Util::fixScale(*backButton);
    insert(backButton);
    backButtonText = label("button", "Ok!", 1, 101);
    insert(backButtonText);

    const mv::TablePtr data = dailyRewardManager->getData();
    // Missing data counts as day 1 with nothing to claim.
    const int today = static_cast<int>(data ? data->number("day", 1) : 1);
    const bool active = data && data->boolean("active");
    // On day 3, slots 1 and 2 show stars only, slots 4 and 5 their picture only, and slot 3 its
    // picture with the stars waiting unseen. This is a second loop because claimSequence() relies
    // on the finished `rewards` list.
    for (Reward& r : rewards) {
        r.bgOn->isVisible = false;
        if (r.day < today) {
            r.notCompleted->isVisible = false;
        } else if (r.day == today) {
            // Hidden through alpha, not isVisible, because step 8 tweens alpha up to 1.
            r.completed->alpha = 0;
            for (const auto& star : r.stars)
                star->xScale = star->yScale = kShrunk;
            // Step 1 just starts a timer, so nothing of the sequence plays while the popup is
            // still being built.
            if (active) claimSequence(r, 1);
        } else {
            r.completed->isVisible = false;
        }
    }
    if (active) backButton->alpha = backButtonText->alpha = 0;
}

// Takes back what the sequence left behind: the highlight lit since step 6, the picture faded and
// shrunk in step 7 and the stars shown in step 8. Scale 1 is right for the picture's group because
// the art scale sits on the images inside it.
void PopupDailyReward::unclaimed(Reward& reward) {
    reward.bgOn->isVisible = false;
    reward.completed->alpha = 0;
    for (const auto& star : reward.stars)
        star->xScale = star->yScale = kShrunk;
    reward.notCompleted->alpha = 1;
    reward.notCompleted->xScale = reward.notCompleted->yScale = 1;
    // The answer is ignored, as the alert only informs.
    engine_->nativeUI().showAlert(mvlibrary::MVShop::kNotSavedTitle,
                                  "Today's reward could not be saved, so nothing was paid. It is still "
                                  "waiting for you: open the daily reward again to try again.",
                                  {"OK"}, [](const mv::TablePtr&) {});
}

// `reward` must be an element of `rewards`: later steps find it again by day - 1 instead of
// keeping the reference.
void PopupDailyReward::claimSequence(Reward& reward, int step) {
    const std::weak_ptr<PopupDailyReward> weak =
        std::static_pointer_cast<PopupDailyReward>(shared_from_this());
    const std::size_t index = static_cast<std::size_t>(reward.day - 1);
    // This helper may capture `this` because it is used only during the current call. The timer's
    // callback runs later, so it holds the popup weakly and does nothing once the popup is gone.
    auto next = [this, weak, index](int nextStep, double delay) {
        startTimer(delay, mv::Value([weak, index, nextStep](mv::Args) {
                       if (const auto self = weak.lock()) self->claimSequence(self->rewards[index], nextStep);
                       return mv::Value();
                   }));
    };
    platform::Engine& engine = *engine_;
    switch (step) {
    case 1:  // the first step follows the build after one period
        next(2, kStep);
        return;
    // Steps 2, 4 and 6 light the slot with a sound, 3 and 5 darken it: three blinks, after which
    // the highlight stays on.
    case 2:
    case 4:
    case 6:
        reward.bgOn->isVisible = true;
        sounds::play(engine, "kSFXDailyRewardBlink");
        next(step + 1, kStep);
        return;
    case 3:
    case 5:
        reward.bgOn->isVisible = false;
        next(step + 1, kStep);
        return;
    // The picture shrinks for 200 ms and fades during the last 50 of them, so both tweens end
    // together. Step 8 hangs on the shrink's completion instead of a timer.
    case 7: {
        platform::TweenParams fade;
        fade.time = 50;
        fade.delay = 150;
        fade.set("alpha", 0);
        transitionTo(reward.notCompleted, std::move(fade));
        platform::TweenParams shrink;
        shrink.time = 200;
        shrink.set("xScale", kShrunk).set("yScale", kShrunk);
        shrink.onComplete = [weak, index](mv::Args) {
            if (const auto self = weak.lock()) self->claimSequence(self->rewards[index], 8);
            return mv::Value();
        };
        transitionTo(reward.notCompleted, std::move(shrink));
        return;
    }
    case 8: {
        sounds::play(engine, "kSFXDailyRewardStar");
        platform::TweenParams show;
        show.time = 50;
        show.set("alpha", 1);
        transitionTo(reward.completed, std::move(show));
        for (std::size_t i = 0; i < reward.stars.size(); ++i) {
            platform::TweenParams grow;
            grow.time = 400;
            // Stars pop one after another: the three of day 5 start at 200, 400 and 600 ms.
            grow.delay = 200.0 * static_cast<double>(i + 1);
            grow.transition = platform::easing::outElastic;
            grow.set("xScale", 1.25).set("yScale", 1.25);
            transitionTo(reward.stars[i], std::move(grow));
        }
        // Waits until the last star has finished, plus 50 ms: 650 ms for one star, 1050 for three.
        // A shorter wait would let a running star tween overwrite the scales unclaimed() sets.
        next(9, 400 + 200 * static_cast<double>(reward.stars.size()) + 50);
        return;
    }
    // The claim comes last, so if the popup goes away during the animation this step never runs
    // and the day is not claimed.
    case 9: {
        // A claim that cannot be saved pays nothing and stays claimable: the day goes back to its
        // picture, the player is told, and "Ok!" still appears, or the popup could not be left.
        if (!dailyRewardManager->claim()) unclaimed(reward);
        // The cast gives both list entries the same pointer type, which the braced list needs.
        for (const auto& target :
             {std::static_pointer_cast<platform::DisplayObject>(backButton), backButtonText}) {
            platform::TweenParams fade;
            fade.time = 200;
            fade.set("alpha", 1);
            transitionTo(target, std::move(fade));
        }
        return;
    }
    default:
        return;
    }
}

namespace {

// The first argument must be a table carrying "dailyRewardManager"; anything else stops at the
// check in create().
const platform::RegisterModule kPopup(popupDailyRewardZekFile.data(), [](platform::Engine&) {
    return mv::Value(mvlibrary::ContentModule::from(
        [](const std::shared_ptr<mvlibrary::MVContentStack>& stack, mv::Args args) -> mvlibrary::ContentPtr {
            return PopupDailyReward::create(stack, mv::arg(args, 0).tableOr(nullptr));
        }));
});

// build() looks up "bg", "green" and the three text styles by these names, so renaming one here
// means changing it there as well.
const platform::RegisterModule kPopupStylesheet(kStylesheet, [](platform::Engine&) {
    const menuStyles::Sheet sheet = popupSheet();
    using menuStyles::text;
    using menuStyles::white;
    return mv::Value(mv::record({
        {"imageSheet", sheet.image},
        {"sheetInfo", sheet.info},
        {"border", mv::record({{"bgBox", menuStyles::boxBorder(sheet)}})},
        {"box", mv::record({{"bg", menuStyles::box(sheet)}})},
        {"text", mv::record({{"title", text(17, white(), 2, 2)},
                             {"button", text(14, white())},
                             {"description", text(11, white())}})},
        {"button",
         mv::record({{"green", menuStyles::button(sheet, "bt_green_notpressed", "bt_green_pressed")}})},
    }));
});

}  // namespace

}  // namespace game
