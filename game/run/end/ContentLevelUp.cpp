/*
 * Builds and plays an overlay that announces a player level and shows what it brings. Creation
 * takes the level, the callback and the run's unlocked items from the parameters, works out the
 * rewards and lays the picture out hidden; starting it fades the picture in and grows it to size.
 * Releasing "OK!" leads to finish, which shrinks and fades everything, takes the overlay off its
 * stack and then calls the callback. The flag closing_ ties these phases together, deciding
 * whether a tween that ends may still unlock touches or pop the overlay.
 */
#include "game/run/end/ContentLevelUp.h"

#include "game/app/Constants.h"
#include "game/common/Backgrounds/Backgrounds.h"
#include "game/common/GameSounds/GameSounds.h"
#include "game/common/Util/Util.h"
#include "game/data/ConfigConstants.h"
#include "game/run/ScreenGameConstants.h"
#include "game/run/end/ResultsStyles.h"
#include "game/run/end/RunSettlement.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVTouchLocker.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/time/Easing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace game::run {

namespace {

constexpr const char* kConstantsModule = "Screens.ContentLevelUp.ContentLevelUpConstants";
constexpr const char* kDefaultDataModule = "Screens.ContentLevelUp.ContentLevelUpDefaultData";
constexpr double kLockMargin = 8;
// The order here is the order of the item slots. The strings are also the keys for
// unlockablesByExpLevel, so a type left out of this list gets no slot.
constexpr const char* kItemTypes[] = {"vehicle", "weapon", "sideweapon"};

// Looks for the item itself among the unlocked values. An absent table counts as nothing unlocked,
// so the level then shows no item slots.
bool listedIn(const mv::TablePtr& unlocked, const GameItemPtr& item) {
    if (!unlocked) return false;
    for (const mv::Value& v : unlocked->items())
        if (v.as<GameItem>() == item) return true;
    return false;
}

// Cuts the fraction off instead of rounding: 12.9 becomes "12".
std::string whole(double amount) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(amount));
    return text;
}

}  // namespace

// The order of the returned list is the order of the slots from left to right. The score bonus is
// added unconditionally, so the list has at least one entry and the layout does not have to handle
// an empty one.
std::vector<ContentLevelUp::Reward> ContentLevelUp::rewardsFor(platform::Engine& engine, int level,
                                                               const mv::TablePtr& unlocked) {
    std::vector<Reward> out;
    // A member whose name is not a string or whose amount is not a number is skipped and gets no
    // slot.
    levelCreditRewards(engine, level)->forEach([&](const mv::Value& name, const mv::Value& amount) {
        if (name.isString() && amount.isNumber())
            out.push_back({Reward::Kind::Credit, name.toString(), amount.number(), nullptr});
    });
    // The amount is a fraction: with a constant of 0.05, level 3 carries 0.15, which bonusText
    // turns into per cent.
    out.push_back(
        {Reward::Kind::ScoreBonus, "", level * runConstant(engine, "kScoreBonusPerPlayerLevel"), nullptr});
    if (const auto items = GameItemsData::of(engine)) {
        for (const char* type : kItemTypes) {
            const auto& byLevel = items->unlockablesByExpLevel(type);
            // Entry 0 belongs to level 1, so a list of 20 entries serves levels 1 to 20 and level
            // 21 is skipped. The test against 1 is needed as well: level 0 would pass the size
            // test, and level − 1 would then wrap to a huge index.
            if (level < 1 || static_cast<std::size_t>(level) > byLevel.size()) continue;
            for (const GameItemPtr& item : byLevel[static_cast<std::size_t>(level) - 1])
                if (item && listedIn(unlocked, item)) out.push_back({Reward::Kind::Item, "", 0, item});
        }
    }
    return out;
}

// Three rewards give 60 × 3 + 20 = 200. Two would give 140, so one or two rewards share the
// minimum of 160.
double ContentLevelUp::boxWidth(std::size_t n) {
    return std::max(160.0, 60.0 * static_cast<double>(n) + 20);
}

// Slots stand 60 apart and are centred on the box: two land at −30 and 30, three at −60, 0 and 60.
// The spacing must stay in step with the 60 per reward in boxWidth, or the outer slots leave the
// frame.
double ContentLevelUp::slotX(std::size_t i, std::size_t n) {
    return 60.0 * (static_cast<double>(i) - 1) - 30.0 * (static_cast<double>(n) - 1);
}

std::string ContentLevelUp::bonusText(double bonus) {
    // The product of two decimals lands a hair below a whole per cent (0.15 × 100 = 14.999…).
    char text[32];
    // The tiny addend repairs products just under a whole number, while real fractions of a per
    // cent are still dropped: 0.155 gives "+15%".
    std::snprintf(text, sizeof text, "+%d%%", static_cast<int>(std::floor(bonus * 100 + 1e-9)));
    return text;
}

// The object must already be owned by a shared pointer when build runs, because build calls
// shared_from_this. The level is set first since build derives the rewards from it; a given
// currentLevel wins over the default data, and 1 is the last resort.
std::shared_ptr<ContentLevelUp>
ContentLevelUp::create(const std::shared_ptr<mvlibrary::MVContentStack>& stack, const mv::TablePtr& given) {
    platform::Engine& engine = stack->engine();
    const mv::TablePtr params = given ? given : mv::table();
    const mv::TablePtr defaults = mvlibrary::require(engine, kDefaultDataModule).tableOr(mv::table());
    auto content = addContentFeatures(engine, std::make_shared<ContentLevelUp>(stack));
    content->engine_ = &engine;
    content->level = static_cast<int>(params->number("currentLevel", defaults->number("currentLevel", 1)));
    content->callback = params->get("callback");
    content->build(engine, params->table("unlockedInThisPlaythrough"));
    return content;
}

// Positions inside a slot are relative to its background, which stays at the origin, so build can
// move the finished group as one piece.
std::shared_ptr<platform::Group> ContentLevelUp::slotFor(platform::Engine& engine, const mv::TablePtr& sheet,
                                                         const Reward& r) {
    const auto style = mvlibrary::MVStyle::of(engine);
    const menuStyles::Sheet results = resultsSheet();
    auto slot = std::make_shared<platform::Group>();
    auto background = frameImage(engine, results.image, results.info, "reward_slot_on");
    Util::fixScale(*background);
    slot->insert(background);
    const auto label = [&](const char* styleName, const std::string& text, double y) {
        auto t = style->newText(
            mv::record({{"style", styleOf(sheet, "text", styleName)}, {"label", text}, {"x", 0}, {"y", y}}));
        slot->insert(t);
    };
    switch (r.kind) {
    case Reward::Kind::Credit: {
        // Two credits have a picture. A credit with another name still gets its slot, showing the
        // amount alone.
        const char* icon = r.credit == "kCreditSoftCurrency"   ? "icon_coinpack1"
                           : r.credit == "kCreditHardCurrency" ? "icon_gempack1"
                                                               : nullptr;
        if (icon) {
            auto image = frameImage(engine, results.image, results.info, icon);
            Util::fixScale(*image);
            image->y = -6;
            slot->insert(image);
        }
        label("Default", whole(r.amount), 16);
        break;
    }
    case Reward::Kind::ScoreBonus:
        label("ScoreBonus", bonusText(r.amount), -10);
        label("Default", "Score", 10);
        label("Default", "Bonus", 20);
        break;
    case Reward::Kind::Item: {
        const auto upgradable = r.item ? r.item->upgradable() : nullptr;
        if (!upgradable) break;  // shown as the empty slot
        auto padlock = frameImage(engine, results.image, results.info, "padlock_open");
        Util::fixScale(*padlock);
        // Half the width to the left and half the height up puts the padlock on the top left
        // corner. The size is read after fixScale has worked on the background.
        padlock->x = -background->contentWidth() / 2;
        padlock->y = -background->contentHeight() / 2;
        slot->insert(padlock);
        const mv::TablePtr constants =
            mvlibrary::require(engine, std::string(kConfigConstantsModule)).tableOr(mv::table());
        const mv::TablePtr icons = constants->table("itemIcons");
        const mv::TablePtr info = upgradable->getLevelInfo();
        std::string frame;
        // The first key with a string in the icon table wins: the asset name of the current level
        // info, then the item's name, then "default". If none matches, the slot keeps its padlock
        // and has no picture.
        for (const mv::Value& key :
             {info ? info->get("assets") : mv::Value(), mv::Value(r.item->name()), mv::Value("default")}) {
            if (frame.empty() && icons && key.isString() && icons->get(key).isString())
                frame = icons->string(key.toString());
        }
        if (!frame.empty()) {
            const menuStyles::Sheet iconSheet = iconsSheet();
            auto image = frameImage(engine, iconSheet.image, iconSheet.info, frame);
            image->xScale = image->yScale = 0.5;
            slot->insert(image);
        }
        break;
    }
    }
    return slot;
}

void ContentLevelUp::build(platform::Engine& engine, const mv::TablePtr& unlocked) {
    const auto style = mvlibrary::MVStyle::of(engine);
    mv::check(style != nullptr, "ERROR : ContentLevelUp - the style factory cannot be loaded");
    const mv::TablePtr sheet = styleSheet(engine, kLevelUpStylesheet);
    const menuStyles::Sheet results = resultsSheet();
    const auto s = mvlibrary::screen::currentScreen(engine);
    rewards = rewardsFor(engine, level, unlocked);

    // Inserted before everything else, so it lies beneath the overlay's own button and does not
    // take that button's touches.
    if (const auto locker = mvlibrary::MVTouchLocker::of(engine))
        insert(locker->newGlobalLocker(kLockMargin));

    rays = std::make_shared<platform::Group>();
    rays->x = s.centerX;
    rays->y = s.centerY;
    // Eight rays at steps of 45 degrees fill the circle. Each is anchored at the middle of its
    // lower edge, so all of them turn about the group's centre and point outwards.
    for (int i = 0; i < 8; ++i) {
        auto ray = frameImage(engine, results.image, results.info, "sunray");
        ray->anchorX = 0.5;
        ray->anchorY = 1;
        ray->alpha = 0.2;
        ray->blendMode = platform::BlendMode::Additive;
        Util::fixScale(*ray);
        ray->rotation = 45.0 * i;
        rays->insert(ray);
    }
    rays->xScale = rays->yScale = 0.001;
    insert(rays);

    glow = frameImage(engine, results.image, results.info, "bg_glow");
    glow->blendMode = platform::BlendMode::Additive;
    glow->xScale = glow->yScale = 2.5;
    glow->x = s.centerX;
    glow->y = s.centerY;
    glow->alpha = 0;
    insert(glow);

    box = std::make_shared<platform::Group>();
    box->x = s.centerX;
    box->y = s.centerY;
    // The width depends on the number of rewards, so they must be computed before this. The size
    // is the unscaled one: onStart brings the box to 1.25, which makes a frame of 200 by 200
    // appear as 250 by 250.
    frame = style->newBox(mv::record({{"style", styleOf(sheet, "box", "bg")},
                                      {"x", 0},
                                      {"y", 0},
                                      {"width", boxWidth(rewards.size())},
                                      {"height", 200}}));
    box->insert(frame);
    auto header = frameImage(engine, results.image, results.info, "header");
    header->y = -78;
    box->insert(header);
    for (double side : {-1.0, 1.0}) {
        auto star = frameImage(engine, results.image, results.info, "star");
        star->x = side * (header->contentWidth() / 2 + 18);
        star->y = header->y;
        box->insert(star);
    }
    title = style->newText(mv::record(
        {{"style", styleOf(sheet, "text", "Title")}, {"label", "LEVEL UP!"}, {"x", 0}, {"y", -79}}));
    box->insert(title);
    levelText = style->newText(mv::record(
        {{"style", styleOf(sheet, "text", "Level")}, {"label", whole(level)}, {"x", 0}, {"y", -46}}));
    box->insert(levelText);
    // Counts from 1 because slotX does, hence the index i − 1 into the rewards.
    for (std::size_t i = 1; i <= rewards.size(); ++i) {
        auto slot = slotFor(engine, sheet, rewards[i - 1]);
        slot->x = slotX(i, rewards.size());
        slot->y = 4;
        box->insert(slot);
        slots.push_back(slot);
    }
    for (const auto& [line, y] :
         {std::pair<const char*, double>{"Here you go, kid.", 48}, {"You've earned it.", 60}}) {
        box->insert(style->newText(mv::record({{"style", styleOf(sheet, "text", "Default")},
                                               {"label", line},
                                               {"width", 160},
                                               {"align", "center"},
                                               {"x", 0},
                                               {"y", y}})));
    }
    // The button belongs to the overlay, so a strong pointer in its handler would form a cycle and
    // keep the overlay alive.
    const std::weak_ptr<ContentLevelUp> weak = std::static_pointer_cast<ContentLevelUp>(shared_from_this());
    platform::Engine* e = &engine;
    okButton = style->newButton(mv::record({{"style", styleOf(sheet, "button", "Close")},
                                            {"x", 0},
                                            {"y", 82},
                                            {"onRelease", [weak, e](mv::Args) {
                                                 const auto self = weak.lock();
                                                 if (!self || !self->active()) return mv::Value(true);
                                                 sounds::play(*e, "kSFXResultsLevelUpButtonOk");
                                                 self->finish();
                                                 return mv::Value(true);
                                             }}}));
    box->insert(okButton);
    box->insert(style->newText(
        mv::record({{"style", styleOf(sheet, "text", "Button")}, {"label", "OK!"}, {"x", 0}, {"y", 81}})));
    box->xScale = box->yScale = 0.0001;
    insert(box);

    // The finished overlay stays invisible until onStart shows it and fades it in.
    alpha = 0;
    isVisible = false;
}

// Timeline in ms: the whole fades in over 0–200, the glow rises over 200–500, the rays grow over
// 300–600 and the box arrives over 400–700. Touches stay locked until the box tween ends, so that
// tween has to remain the last one if the times are changed.
void ContentLevelUp::onStart(mv::Args args) {
    Content::onStart(args);
    closing_ = false;
    lockStack();
    isVisible = true;
    platform::TweenParams fade;
    fade.time = 200;
    fade.set("alpha", 1);
    transitionTo(self(), std::move(fade));
    platform::TweenParams turn;
    turn.time = 7000;
    turn.iterations = 0;
    // A full turn ends in the orientation it began with, so repeating it shows no jump.
    turn.set("rotation", -360);
    transitionTo(rays, std::move(turn));
    platform::TweenParams shine;
    shine.time = 300;
    shine.delay = 200;
    shine.set("alpha", 0.5);
    transitionTo(glow, std::move(shine));
    platform::TweenParams grow;
    grow.time = 300;
    grow.delay = 300;
    grow.transition = platform::easing::outQuad;
    grow.set("xScale", 1).set("yScale", 1);
    transitionTo(rays, std::move(grow));
    const std::weak_ptr<ContentLevelUp> weak = std::static_pointer_cast<ContentLevelUp>(shared_from_this());
    platform::TweenParams arrive;
    arrive.time = 300;
    arrive.delay = 400;
    arrive.transition = platform::easing::outBack;
    arrive.set("xScale", 1.25).set("yScale", 1.25);
    // Cancelling unlocks just as completing does, otherwise an interrupted arrival would leave the
    // stack locked. Once finish has set closing_, the lock belongs to the closing and must not be
    // released here.
    arrive.onComplete = arrive.onCancel = [weak](mv::Args) {
        if (const auto self = weak.lock(); self && !self->closing_) self->unlockStack();
        return mv::Value();
    };
    transitionTo(box, std::move(arrive));
    sounds::play(*engine_, "kSFXResultsLevelUp");
}

void ContentLevelUp::finish(mv::Args) {
    // A second call during the closing does nothing, so the overlay is popped once and the
    // callback runs once.
    if (closing_) return;
    closing_ = true;
    deactivate();
    lockStack();
    platform::TweenParams dim;
    dim.time = 150;
    dim.set("alpha", 0);
    transitionTo(glow, std::move(dim));
    platform::TweenParams shrinkRays;
    shrinkRays.time = 150;
    shrinkRays.transition = platform::easing::inQuad;
    shrinkRays.set("xScale", 0.001).set("yScale", 0.001);
    transitionTo(rays, std::move(shrinkRays));
    // Starts at 200 ms, when the rays and the glow have been gone for 50 ms, and ends at 350. The
    // fade of the whole overlay runs from 200 to 400 and therefore ends last, which is why the
    // clean-up hangs on that tween.
    platform::TweenParams shrinkBox;
    shrinkBox.time = 150;
    shrinkBox.delay = 200;
    shrinkBox.set("xScale", 0.001).set("yScale", 0.001);
    transitionTo(box, std::move(shrinkBox));
    const std::weak_ptr<ContentLevelUp> weak = std::static_pointer_cast<ContentLevelUp>(shared_from_this());
    platform::TweenParams out;
    out.time = 200;
    out.delay = 200;
    out.set("alpha", 0);
    out.onComplete = out.onCancel = [weak](mv::Args) {
        const auto self = weak.lock();
        if (!self || !self->closing_) return mv::Value();
        // Cleared before the pop, so if this handler is entered again it returns at the test
        // above.
        self->closing_ = false;
        self->isVisible = false;
        const auto stack = self->contentStack();
        if (!stack) return mv::Value();
        // The callback and the stack are held in locals across the pop. The callback comes last,
        // when the overlay is off the stack and the touches are unlocked, so it can push the next
        // content at once.
        const mv::Value callback = self->callback;
        stack->popOrStopContent(self);
        if (const auto locker = mvlibrary::MVTouchLocker::of(stack->engine())) locker->unlockTouch(*stack);
        if (callback.isFunction()) callback.call({});
        return mv::Value();
    };
    transitionTo(self(), std::move(out));
}

// Looks the signal up by its key in the constants record; if the record lacks it, nothing is sent.
void ContentLevelUp::notifyOwn(const char* which) {
    const mv::TablePtr constants = mvlibrary::require(*engine_, kConstantsModule).tableOr(mv::table());
    const mv::TablePtr signals = constants->table("kGameObjectNotifications");
    if (signals && signals->get(which).isString())
        mvlibrary::NotificationCentre::defaultCentre(*engine_)->notify(signals->get(which));
}

void ContentLevelUp::onStop(mv::Args args) {
    // A stop while closing (the stack stopped whole) pops nothing and calls back nothing.
    closing_ = false;
    // Must follow the clearing of closing_: should the base stop cancel the closing tween, its
    // handler then finds the flag false and leaves the stack alone.
    Content::onStop(args);
    notifyOwn("stop");
}

void ContentLevelUp::onPause(mv::Args) {
    notifyOwn("pause");
}

void ContentLevelUp::onResume(mv::Args) {
    notifyOwn("resume");
}

namespace {

const platform::RegisterModule kContent(levelUpContentZekFile.data(), [](platform::Engine&) {
    return mv::Value(mvlibrary::ContentModule::from(
        [](const std::shared_ptr<mvlibrary::MVContentStack>& stack, mv::Args args) -> mvlibrary::ContentPtr {
            // Without a parameter table create receives null and falls back to the defaults: level
            // 1, no callback and no item slots.
            return ContentLevelUp::create(stack, mv::arg(args, 0).tableOr(nullptr));
        }));
});

const platform::RegisterModule kConstants(kConstantsModule, [](platform::Engine&) {
    return mv::Value(
        mv::record({{"kGameObjectNotifications", mv::record({{"pause", "kContentLevelUpPauseObjects"},
                                                             {"resume", "kContentLevelUpResumeObjects"},
                                                             {"stop", "kContentLevelUpStopObjects"}})}}));
});

const platform::RegisterModule kDefaultData(kDefaultDataModule, [](platform::Engine&) {
    return mv::Value(mv::record({{"currentLevel", 1}}));
});

}  // namespace

}  // namespace game::run
