/*
 * Builds a results screen and plays it as a chain of timed steps: two score lines counting into
 * one total, the high score, the level bar, two coin lines, then the OK button. create checks the
 * parameters and builds the hidden screen; onStart pushes a fade, shows the screen at black and
 * starts the chain when the fade clears. Steps report their end through a callback, and runStep
 * pauses before the next. Callbacks wrapped by once are tied to generation_, so those left from an
 * earlier start or a stopped screen do nothing. finish fades out and takes the screen off its
 * stack.
 */
#include "game/run/end/ContentGameOverLevelWin.h"

#include "game/app/Constants.h"
#include "game/common/Backgrounds/Backgrounds.h"
#include "game/common/CreditButton/CreditButton.h"
#include "game/common/GameSounds/GameSounds.h"
#include "game/common/MenuStyles/MenuStyles.h"
#include "game/common/Util/Util.h"
#include "game/run/end/ResultsStyles.h"
#include "mvlibrary/ads/MVAds.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/economy/MVProducts.h"
#include "mvlibrary/economy/MVShop.h"
#include "mvlibrary/engagement/MVInteractionManager.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVTouchLocker.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/time/Easing.h"

#include <algorithm>
#include <string>

namespace game::run {

namespace {

constexpr const char* kConstantsModule = "Screens.ContentGameOverLevelWin.ContentGameOverLevelWinConstants";
constexpr const char* kDefaultDataModule =
    "Screens.ContentGameOverLevelWin.ContentGameOverLevelWinDefaultData";
constexpr double kLockMargin = 8;
constexpr double kFrameLineOffset = 20;  // the total and the high score, above and below the bar
constexpr double kColumn = 88;           // the titles' left and the amounts' right column, from the centre
// A line starts at four times its size, pops in for 200 ms and then counts for 500 ms. With the
// 500 ms of kLinePauseMs after it, a pair of lines takes about 2 x (200 + 500 + 500) = 2400 ms
// when nothing is skipped. showMenuButton uses kPopInMs for its fades too.
constexpr double kPopInMs = 200, kPopInScale = 4, kCountMs = 500, kCountTick = 10;
constexpr double kStepPauseMs = 300, kLinePauseMs = 500, kSkipTickMs = 30;
// Tags of what skipping cuts short.
constexpr const char* kPopInTag = "popIn";
// The OK button and its text fade as two separate transitions, so each needs its own tag for
// startSkipping to cancel.
constexpr const char* kOkFadeTag = "okFade";
constexpr const char* kOkTextFadeTag = "okTextFade";
// Shared by the step pauses and the line pauses, so one skipTimer call ends whichever is running.
constexpr const char* kPauseTag = "pause";
constexpr const char* kSkipTimer = "skip";

// Falls back to an empty table when the module or its key gives nothing, so callers can look a
// name up without a null check first.
mv::TablePtr constantSignals(platform::Engine& engine) {
    const mv::TablePtr constants = mvlibrary::require(engine, kConstantsModule).tableOr(mv::table());
    const mv::TablePtr signals = constants->table("kGameObjectNotifications");
    return signals ? signals : mv::table();
}

// Fetches one step of a parameter list, counting from 1. A missing list and a missing step fail
// the same check, and the message names both the list and the index.
mv::TablePtr stepOf(const mv::TablePtr& params, const char* list, int i) {
    const mv::TablePtr l = params->table(list);
    const mv::TablePtr s = l ? l->table(i) : nullptr;
    mv::check(s != nullptr, std::string("ERROR : ContentGameOverLevelWin - the parameters lack step ") +
                                std::to_string(i) + " of " + list);
    return s;
}

}  // namespace

// The given table may be null. Defaults are filled into a shallow copy, so the caller's own table
// does not gain keys; nested tables such as scores are still shared with the caller.
std::shared_ptr<ContentGameOverLevelWin>
ContentGameOverLevelWin::create(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                                const mv::TablePtr& given) {
    platform::Engine& engine = stack->engine();
    const mv::TablePtr defaults = mvlibrary::require(engine, kDefaultDataModule).tableOr(mv::table());
    const mv::TablePtr params = mvlibrary::table::insertDefaultKeys(
        given ? mvlibrary::table::shallowcopy(given) : mv::table(), defaults);
    // Looks up both steps of both lists now, only for the check inside stepOf, so that a missing
    // one fails at creation and not halfway through the animations.
    for (const char* list : {"scores", "earnedCredits"})
        for (int i : {1, 2})
            (void)stepOf(params, list, i);
    auto content = addContentFeatures(engine, std::make_shared<ContentGameOverLevelWin>(stack));
    // engine_ and params must be set before build: build reads params for labels and starting
    // values, and the later methods reach the engine through engine_. build also calls
    // shared_from_this, so it cannot run from the constructor.
    content->engine_ = &engine;
    content->params = params;
    content->build(engine);
    return content;
}

// Creates the display objects once, in back-to-front order, and keeps those that the animations
// change later. Nothing is animated here: lines and the OK button start transparent, and the whole
// content stays hidden until onStart's fade has gone black.
void ContentGameOverLevelWin::build(platform::Engine& engine) {
    const auto style = mvlibrary::MVStyle::of(engine);
    mv::check(style != nullptr, "ERROR : ContentGameOverLevelWin - the style factory cannot be loaded");
    const mv::TablePtr sheet = styleSheet(engine, kResultsStylesheet);
    const menuStyles::Sheet results = resultsSheet();
    const auto s = mvlibrary::screen::currentScreen(engine);
    // The handlers below are held by objects that this content holds. Capturing it weakly avoids
    // an ownership cycle that would keep the screen alive for good.
    const std::weak_ptr<ContentGameOverLevelWin> weak =
        std::static_pointer_cast<ContentGameOverLevelWin>(shared_from_this());
    platform::Engine* e = &engine;
    const double cx = s.centerX, cy = s.centerY;

    if (const auto locker = mvlibrary::MVTouchLocker::of(engine))
        insert(locker->newGlobalLocker(kLockMargin));
    sky = BackgroundSky::create(engine);
    insert(sky);
    clouds = ScrollingClouds::create(engine);
    insert(clouds);

    auto box = style->newBox(mv::record(
        {{"style", styleOf(sheet, "box", "bg")}, {"x", cx}, {"y", cy}, {"width", 176}, {"height", 176}}));
    Util::fixScale(*box);
    insert(box);
    // The box is centred on cy, so its top lies half its scaled height above. With a factor of 0.5
    // and cy at 160, that is 160 - 176 * 0.5 / 2 = 116, and the header then sits at 124.
    const double boxTop = cy - 176 * kGlobalScaleFactor / 2;
    auto frame = frameImage(engine, results.image, results.info, "levelbar_frame");
    Util::fixScale(*frame);
    frame->x = cx;
    frame->y = cy;
    insert(frame);
    auto header = frameImage(engine, results.image, results.info, "title");
    Util::fixScale(*header);
    header->x = cx;
    header->y = boxTop + 8;
    insert(header);

    // The columns of titles and amounts, clear of the bar frame's rim (its inner edge lies 91.25
    // units either side of the centre).
    const double left = cx - kColumn, right = cx + kColumn;
    // Left-aligned caption at the left column, in the coordinates of the content itself. Captions
    // inside a line group use lineTitle instead, which subtracts cx.
    const auto title = [&](platform::Group& into, const char* styleName, const std::string& label, double y) {
        auto t = style->newText(mv::record({{"style", styleOf(sheet, "text", styleName)}, {"label", label}}));
        t->anchorX = 0;
        menuStyles::holdLettersToAnchor(*t);
        t->x = left;
        t->y = y;
        into.insert(t);
    };
    // Creates a right-aligned number, so its right edge stays put while the digits grow to the
    // left. The caller passes x because the same helper serves the screen, where the column is
    // right, and a line group, where it is measured from the group's centre. countUp later starts
    // from the value stored here.
    const auto amount = [&](platform::Group& into, const char* styleName, double value, double x, double y) {
        auto t = style->newUpdatableText(mv::record({{"style", styleOf(sheet, "text", styleName)},
                                                     {"label", "%d"},
                                                     {"stringFormat", "%d"},
                                                     {"value", value}}));
        t->value = value;
        t->stringFormat = "%d";
        t->setValue(value);
        t->anchorX = 1;
        menuStyles::holdLettersToAnchor(*t);
        t->x = x;
        t->y = y;
        into.insert(t);
        return t;
    };
    // Makes an empty line group, transparent and at kPopInScale. makeLabelGroupAnimation brings
    // alpha and both scales to 1, so a line stays unseen until its step begins.
    const auto line = [&](double y) {
        auto g = std::make_shared<platform::Group>();
        g->x = cx;
        g->y = y;
        g->alpha = 0;
        g->xScale = g->yScale = kPopInScale;
        insert(g);
        return g;
    };
    // Lines are built about their own centre so that they pop in from there.
    const auto lineTitle = [&](platform::Group& into, const std::string& label) {
        auto t = style->newText(mv::record({{"style", styleOf(sheet, "text", "Default")}, {"label", label}}));
        t->anchorX = 0;
        menuStyles::holdLettersToAnchor(*t);
        // The group already stands at cx, so children take offsets from it: left - cx is -88 here,
        // and right - cx is 88 in lineLabel.
        t->x = left - cx;
        into.insert(t);
    };
    const auto lineLabel = [&](platform::Group& into, const std::string& label) {
        auto t = style->newText(mv::record({{"style", styleOf(sheet, "text", "Default")}, {"label", label}}));
        t->anchorX = 1;
        menuStyles::holdLettersToAnchor(*t);
        t->x = right - cx;
        into.insert(t);
    };

    // The score lines show fixed labels from the parameters. Their numbers do not count; the one
    // total below them does, once for each line.
    scoreLine = line(cy - 64);
    lineTitle(*scoreLine, "Score:");
    lineLabel(*scoreLine, stepOf(params, "scores", 1)->string("label"));
    bonusLine = line(cy - 48);
    lineTitle(*bonusLine, "Level Bonus:");
    lineLabel(*bonusLine, stepOf(params, "scores", 2)->string("label"));
    // The total, the bar and the high score lie inside the bar frame (70 high, centred), clear of
    // its top and bottom lines and of the bar between them.
    title(*this, "TotalScore", "Total:", cy - kFrameLineOffset);
    // Starts at initialScore and is kept as a field, since startScoreAnimation counts this same
    // text up twice.
    totalText = amount(*this, "TotalScore", params->number("initialScore"), right, cy - kFrameLineOffset);

    const auto ref = [&](const char* name) {
        return mv::record({{"name", name}, {"imageSheet", results.image}, {"sheetInfo", results.info}});
    };
    // The bar runs from 0 to 1, as barValue is 1, so a level's progress is given as a fraction.
    // The clamp keeps a fraction such as 1.3 at a full bar and a negative one at an empty bar.
    expBar = mvlibrary::MVLifeBar::of(engine)->newBar(
        mv::record({{"backgroundImage", ref("levelbar_bg")},
                    {"fillImages", mv::list({ref("levelbar_fill")})},
                    {"mask", false},
                    {"initialValue", std::clamp(params->number("initialExpFraction"), 0.0, 1.0)},
                    {"barValue", 1},
                    {"fillOffset", mv::record({{"x", -29}, {"y", 0}})},
                    {"fillScale", mv::record({{"x", 25.75}, {"y", 1}})},
                    {"orientation", mv::record({{"x", 1}, {"y", 0}})},
                    {"fillAnchorX", 0},
                    {"fillAnchorY", 0.5},
                    {"animation", std::string(mvlibrary::kLifeBarAnimationScaleFill)},
                    {"transition", "linear"}}));
    expBar->xScale = expBar->yScale = kGlobalScaleFactor;
    expBar->x = cx;
    expBar->y = cy;
    insert(expBar);
    // The level now on display, 1 if the parameter is absent. startPlayerLevelAnimation raises it
    // by one for each filled bar until it reaches finalLevel.
    shownLevel_ = static_cast<int>(params->number("initialLevel", 1));
    // Taken after the bar has been scaled and placed, because the level label and number are
    // positioned from its left end.
    const double barLeft = cx - expBar->contentWidth() / 2;
    // The bar's left end, left of where its fill begins, holds the level label.
    auto lv = style->newText(mv::record({{"style", styleOf(sheet, "text", "PlayerLevel")}, {"label", "Lv"}}));
    lv->anchorX = 0;
    menuStyles::holdLettersToAnchor(*lv);
    lv->x = barLeft + 10;
    lv->y = expBar->y;
    insert(lv);
    levelNumber = amount(*this, "PlayerLevel", shownLevel_, barLeft + 57, expBar->y);

    title(*this, "Highscore", "Highscore:", cy + kFrameLineOffset);
    // Shows the previous record at first; startHighScoreAnimation counts it up only if the current
    // one is higher.
    highScoreText =
        amount(*this, "Highscore", params->number("previousHighScore"), right, cy + kFrameLineOffset);

    // Builds a line whose number does count, and hands that number back through text so that the
    // member can be animated later. Its y inside the group is 0, since the group carries the
    // line's height.
    const auto coinLine = [&](double y, const std::string& label,
                              std::shared_ptr<mvlibrary::UpdatableText>& text) {
        auto g = line(y);
        lineTitle(*g, label);
        // The amount ends at 88 - 18 = 70 from the centre and the coin stands at 88 - 8 = 80, so
        // the coin takes the end of the column and the digits grow away from it.
        text = amount(*g, "Default", 0, right - cx - 18, 0);
        auto coin = frameImage(engine, results.image, results.info, "coin");
        Util::fixScale(*coin);
        coin->x = right - cx - 8;
        g->insert(coin);
        return g;
    };
    coinsLine = coinLine(cy + 46, "Collected:", coinsText);
    coinBonusLine = coinLine(cy + 64, "Score Bonus:", coinBonusText);

    okButton = style->newButton(
        mv::record({{"style", styleOf(sheet, "button", "Close")},
                    {"x", s.screenRight - 56},
                    {"y", s.screenBottom - 28},
                    {"onRelease", [weak, e](mv::Args) {
                         const auto self = weak.lock();
                         // Drops the press while step_ is Finishing, the value that finish sets,
                         // or while the button is still hidden.
                         if (!self || self->step_ == Step::Finishing || !self->okButton->isVisible)
                             return mv::Value(true);
                         sounds::play(*e, "kSFXButton1");
                         // Handed to finish, which runs it once the fade is black and the content
                         // has been taken off the stack. It captures the engine and not the
                         // content, which may be gone by then.
                         const mv::Value exit = [e](mv::Args) {
                             mvlibrary::NotificationCentre::defaultCentre(*e)->notify(
                                 mv::Value("kExitGame"), mv::Value(), mv::Value(false));
                             return mv::Value();
                         };
                         // finish reads its callback from the second argument, so the stack fills
                         // the first place.
                         const mv::Value args[] = {mv::Value(self->contentStack()), exit};
                         self->finish(mv::Args(args, 2));
                         return mv::Value(true);
                     }}}));
    Util::fixScale(*okButton);
    // Hidden as well as transparent: the press handler tests isVisible, so presses do nothing
    // until showMenuButton turns it on.
    okButton->isVisible = false;
    okButton->alpha = 0;
    insert(okButton);
    // A separate object laid over the button, one unit higher, so it has to be shown and faded
    // alongside it.
    okText = style->newText(mv::record({{"style", styleOf(sheet, "text", "Button")},
                                        {"label", "OK!"},
                                        {"x", okButton->x},
                                        {"y", okButton->y - 1}}));
    okText->isVisible = false;
    okText->alpha = 0;
    insert(okText);

    const mv::TablePtr signals = constantSignals(engine);
    // Both credit buttons differ only in currency, style, shop list and x. They receive the same
    // notification table that notifyOwn uses for its pause, resume and stop signals. The path is
    // captured by value, because the local string ends with this call while the handler lives on.
    const auto creditButton = [&](const char* credit, const char* buttonStyle, const char* list, double x) {
        const std::string path = std::string(shopContentPath) + list;
        auto b = CreditButton::create(
            engine, mv::record({{"credit", credit},
                                {"gameObjectNotifications", signals},
                                {"button", mv::record({{"style", styleOf(sheet, "button", buttonStyle)},
                                                       {"x", 0},
                                                       {"y", 0},
                                                       {"onRelease", [weak, e, path](mv::Args) {
                                                            sounds::play(*e, "kSFXButton1");
                                                            if (const auto self = weak.lock())
                                                                self->openShop(path.c_str());
                                                            return mv::Value(true);
                                                        }}})}}));
        Util::fixScale(*b);
        b->x = x;
        b->y = s.screenTop + 16;
        insert(b);
        return b;
    };
    coinButton = creditButton("kCreditSoftCurrency", "SoftCurrency", "ContentShopSoftCurrencyData",
                              s.screenRight - 122);
    gemButton = creditButton("kCreditHardCurrency", "HardCurrency", "ContentShopHardCurrencyData",
                             s.screenRight - 40);

    removeAdsInner =
        style->newButton(mv::record({{"style", styleOf(sheet, "button", "RemoveAds")},
                                     {"onEvent", [weak](mv::Args a) {
                                          if (const auto self = weak.lock())
                                              self->removeAdsButtonEvent(mv::arg(a, 0).tableOr(nullptr));
                                          return mv::Value(true);
                                      }}}));
    Util::fixScale(*removeAdsInner);
    // Shifts the button so that its left edge falls on the group's origin: with an xMin of -40 it
    // moves to 40. The group's x then stands for the button's left edge, which is what
    // removeAdsRestX returns. The bounds must be measured before the button is moved or put into
    // the group.
    removeAdsInner->x = -removeAdsInner->contentBounds().xMin;
    removeAdsButton = std::make_shared<platform::Group>();
    removeAdsButton->insert(removeAdsInner);
    removeAdsButton->y = s.screenBottom - 28;
    insert(removeAdsButton);

    // Kept as a member because removeListeners must pass the same listener that onStart added.
    // Only the start of a touch counts, and only while listeningSky_ is set.
    skyListener_ = [weak](mv::Args a) {
        const auto self = weak.lock();
        const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
        if (self && event && event->string("phase") == "began" && self->listeningSky_) self->startSkipping();
        return mv::Value(true);
    };
    // Runs after a purchase and slides the remove-ads button to the place that matches the credits
    // now held.
    shopListener_ = [weak](mv::Args) {
        if (const auto self = weak.lock()) self->updateRemoveAdsButton(true);
        return mv::Value();
    };
    isVisible = false;
}

// Wraps f so that it runs at most once, and only while this content exists and is in the same
// generation as when the wrapper was made. For instance, a tween gives one wrapper to both
// onComplete and onCancel, and whichever fires first moves the chain on. The generation is read
// here, not at the call, so wrap after onStart has raised it.
std::function<void()> ContentGameOverLevelWin::once(std::function<void()> f) {
    const std::weak_ptr<ContentGameOverLevelWin> weak =
        std::static_pointer_cast<ContentGameOverLevelWin>(shared_from_this());
    auto done = std::make_shared<bool>(false);
    const int generation = generation_;
    return [weak, done, generation, f = std::move(f)] {
        const auto self = weak.lock();
        // The flag is set before f is called, so if f leads back into this same wrapper, the inner
        // call returns at once.
        if (*done || !self || self->generation_ != generation) return;
        *done = true;
        f();
    };
}

// Expects an optional callback as its third argument and calls it when the fade is black, just
// after the content becomes visible. The animations wait for the second half of the fade.
void ContentGameOverLevelWin::onStart(mv::Args args) {
    Content::onStart(args);
    platform::Engine& engine = *engine_;
    // Raised before the wrappers below are made: they take the new number, while wrappers left
    // from an earlier start no longer match and stay silent.
    ++generation_;
    step_ = Step::Opening;
    skipping_ = false;
    const mv::Value onFadeInCallback = mv::arg(args, 2);
    const std::weak_ptr<ContentGameOverLevelWin> weak =
        std::static_pointer_cast<ContentGameOverLevelWin>(shared_from_this());

    // 1. The menu music replaces the run's.
    sounds::stop(engine, "kBGMRevive");
    sounds::stop(engine, "kBGMGame");
    sounds::play(engine, "kBGMMenu");
    // 2. Fade in over the blackened run.
    const auto black = once([weak, onFadeInCallback] {
        const auto self = weak.lock();
        if (!self) return;
        self->isVisible = true;
        if (onFadeInCallback.isFunction()) onFadeInCallback.call({});
    });
    const auto clear = once([weak] {
        if (const auto self = weak.lock()) self->startScreenAnimations();
    });
    if (const auto stack = contentStack()) {
        // The fade does two jobs: at full black it reveals this content, so the switch is not
        // seen, and when it has cleared it starts the step chain. Without a stack neither happens
        // and the content stays hidden.
        stack->pushContentAndStart(
            mv::Value(std::string(fadeContentZekFile)),
            std::vector<mv::Value>{mv::Value(mv::record({{"fadeInTime", 200},
                                                         {"fadeOutTime", 200},
                                                         {"onFadeIn",
                                                          [black](mv::Args) {
                                                              black();
                                                              return mv::Value();
                                                          }},
                                                         {"onFadeOut", [clear](mv::Args) {
                                                              clear();
                                                              return mv::Value();
                                                          }}}))});
    }
    // 3. Buttons, remove-ads, purchases, clouds, sky touches.
    coinButton->gameObject_start();
    gemButton->gameObject_start();
    // Not animated, so the button is already in its place when the screen appears. Only a purchase
    // makes it slide.
    updateRemoveAdsButton(false);
    // The flag keeps the listener registered once even if onStart runs again before onStop clears
    // it.
    if (!listeningShop_) {
        mvlibrary::NotificationCentre::defaultCentre(engine)->registerListener(mvlibrary::kNotificationDidBuy,
                                                                               shopListener_);
        listeningShop_ = true;
    }
    clouds->gameObject_start();
    if (!listeningSky_) {
        sky->addEventListener("touch", skyListener_);
        listeningSky_ = true;
    }
}

// Stops taps on the sky from starting the skip. The flag makes a repeated call harmless, and the
// listener itself tests it as well.
void ContentGameOverLevelWin::removeListeners() {
    if (!listeningSky_) return;
    sky->removeEventListener("touch", skyListener_);
    listeningSky_ = false;
}

void ContentGameOverLevelWin::onStop(mv::Args args) {
    // Comes first, so that a wrapped callback fired by anything below, such as a cancelled tween,
    // finds another generation and cannot start a further step.
    ++generation_;
    Content::onStop(args);
    stopTimer(mv::Value(kSkipTimer));
    // displayRating may have asked for an interstitial that is still pending when the screen
    // stops.
    if (const auto ads = mvlibrary::ads::MVAds::of(*engine_)) ads->ignorePendingInterstitial();
    clouds->gameObject_stop();
    notifyOwn("stop");
    if (listeningShop_) {
        mvlibrary::NotificationCentre::defaultCentre(*engine_)->deregister(mvlibrary::kNotificationDidBuy,
                                                                           shopListener_);
        listeningShop_ = false;
    }
    // The fill callback that normally ends this loop is cut off by the new generation, so a stop
    // in the middle of a fill has to end the sound here.
    sounds::stop(*engine_, "kSFXResultsXPBarFillLoop");
}

void ContentGameOverLevelWin::onPause(mv::Args) {
    notifyOwn("pause");
}

void ContentGameOverLevelWin::onResume(mv::Args) {
    notifyOwn("resume");
}

// Looks up the notification name under pause, resume or stop and posts it. If the table holds no
// string there, nothing is sent.
void ContentGameOverLevelWin::notifyOwn(const char* which) {
    const mv::TablePtr signals = constantSignals(*engine_);
    if (signals->get(which).isString())
        mvlibrary::NotificationCentre::defaultCentre(*engine_)->notify(signals->get(which));
}

// ------------------------------------------------------------------------------------------ sequence

void ContentGameOverLevelWin::startScreenAnimations() {
    runStep(Step::Score);
}

// Waits ms and then runs next. The wait can be cut short through kPauseTag, and once keeps next
// from running twice or after the screen has stopped.
void ContentGameOverLevelWin::pauseThen(double ms, std::function<void()> next) {
    const auto go = once(std::move(next));
    Util::startSkippableTimer(*this, mv::Value(kPauseTag), ms, mv::Value([go](mv::Args) {
        go();
        return mv::Value();
    }));
}

// Records the step and starts its animation, passing a callback that leads to the following step.
// The order is Score, HighScore, Experience, Coins, RatingAndOk, Waiting; Waiting has no
// animation, so the chain ends there. After the second score line the 500 ms line pause and the
// 300 ms step pause add up to 800 ms before the high score.
void ContentGameOverLevelWin::runStep(Step step) {
    step_ = step;
    const std::weak_ptr<ContentGameOverLevelWin> weak =
        std::static_pointer_cast<ContentGameOverLevelWin>(shared_from_this());
    // When a step reports its end: a skippable pause, then the next step.
    const auto then = [this, weak](Step next) {
        return once([weak, next] {
            const auto self = weak.lock();
            if (!self) return;
            self->pauseThen(kStepPauseMs, [weak, next] {
                if (const auto me = weak.lock()) me->runStep(next);
            });
        });
    };
    switch (step) {
    case Step::Score:
        startScoreAnimation(1, then(Step::HighScore));
        break;
    case Step::HighScore:
        startHighScoreAnimation(then(Step::Experience));
        break;
    case Step::Experience:
        startPlayerLevelAnimation(then(Step::Coins));
        break;
    case Step::Coins:
        startEarnedCreditsAnimation(1, then(Step::RatingAndOk));
        break;
    case Step::RatingAndOk:
        // Comes before the button, so a feedback prompt, a rating prompt or an ad is requested
        // while OK is only starting to fade in.
        displayRating();
        showMenuButton(then(Step::Waiting));
        break;
    default:
        break;
    }
}

// Pops a line in from its large, transparent start and then calls done. The line must be one made
// by build's line helper, as the tween sets only the end values.
void ContentGameOverLevelWin::makeLabelGroupAnimation(const std::shared_ptr<platform::Group>& line,
                                                      std::function<void()> done) {
    sounds::play(*engine_, "kSFXResultsAppear");
    const auto go = once(std::move(done));
    platform::TweenParams pop;
    pop.time = kPopInMs;
    pop.transition = platform::easing::inQuad;
    pop.set("alpha", 1).set("xScale", 1).set("yScale", 1);
    // Cancelling counts as finishing. Skipping works by cancelling this tween, so without onCancel
    // the chain would stop at the first skipped line.
    pop.onComplete = pop.onCancel = [go](mv::Args) {
        go();
        return mv::Value();
    };
    Util::skippableTransitionTo(*this, line, std::move(pop), mv::Value(kPopInTag));
}

void ContentGameOverLevelWin::startScoreAnimation(int line, std::function<void()> done) {
    const std::weak_ptr<ContentGameOverLevelWin> weak =
        std::static_pointer_cast<ContentGameOverLevelWin>(shared_from_this());
    // The value the total should reach after this line, not the amount the line adds.
    const double target = stepOf(params, "scores", line)->number("total");
    makeLabelGroupAnimation(line == 1 ? scoreLine : bonusLine, [weak, line, target, done] {
        const auto self = weak.lock();
        if (!self) return;
        const auto next = self->once([weak, line, done] {
            const auto me = weak.lock();
            if (!me) return;
            me->pauseThen(kLinePauseMs, [weak, line, done] {
                const auto it = weak.lock();
                if (!it) return;
                if (line == 1) {
                    it->startScoreAnimation(2, done);
                } else {
                    done();
                }
            });
        });
        self->countUp(self->totalText, "countTotal", target, next);
    });
}

// Counts the record up only if it was beaten: 900 to 1200 is animated, while 1200 against 1200
// goes straight on.
void ContentGameOverLevelWin::startHighScoreAnimation(std::function<void()> done) {
    const double previous = params->number("previousHighScore");
    const double current = params->number("currentHighScore");
    const std::weak_ptr<ContentGameOverLevelWin> weak =
        std::static_pointer_cast<ContentGameOverLevelWin>(shared_from_this());
    const auto go = once(std::move(done));
    if (previous < current) {
        countUp(highScoreText, "countHighScore", current, [weak, go] {
            if (const auto self = weak.lock()) self->pauseThen(kLinePauseMs, go);
        });
    } else {
        // Hands over from a zero-delay timer, so that done comes through a callback in this branch
        // as in the other.
        startTimer(0, mv::Value([go](mv::Args) {
                       go();
                       return mv::Value();
                   }));
    }
}

// Plays one round for each gained level and calls itself until shownLevel_ reaches finalLevel.
// Going from 3 to 5, the bar fills and shows 4, empties after the overlay, fills and shows 5,
// empties again, and then fills to finalExpFraction. Without a finalLevel, the shown level is
// taken and no level-up plays.
void ContentGameOverLevelWin::startPlayerLevelAnimation(std::function<void()> done) {
    platform::Engine* e = engine_;
    const std::weak_ptr<ContentGameOverLevelWin> weak =
        std::static_pointer_cast<ContentGameOverLevelWin>(shared_from_this());
    const int finalLevel = static_cast<int>(params->number("finalLevel", shownLevel_));
    const auto go = once(std::move(done));
    sounds::play(*e, "kSFXResultsXPBarFillLoop");
    if (shownLevel_ < finalLevel) {
        expBar->setValue(1, true, once([weak, e, go] {
                             const auto self = weak.lock();
                             if (!self) return;
                             sounds::stop(*e, "kSFXResultsXPBarFillLoop");
                             sounds::play(*e, "kSFXResultsXPBarComplete");
                             // Raised before the overlay is built, so the overlay receives the
                             // level just reached, and before the next round compares it with
                             // finalLevel.
                             ++self->shownLevel_;
                             self->levelNumber->setValue(self->shownLevel_);
                             // Given to the overlay as its callback: the next round starts only
                             // when the overlay calls it. The bar goes back to 0 first, so that
                             // the next fill starts from empty.
                             const auto back = self->once([weak, go] {
                                 const auto me = weak.lock();
                                 if (!me) return;
                                 me->expBar->setValue(0);
                                 me->startPlayerLevelAnimation(go);
                             });
                             const mv::Value overlay =
                                 mv::record({{"currentLevel", self->shownLevel_},
                                             {"callback",
                                              [back](mv::Args) {
                                                  back();
                                                  return mv::Value();
                                              }},
                                             {"unlockedInThisPlaythrough",
                                              self->params->get("unlockedInThisPlaythrough")}});
                             if (const auto stack = self->contentStack())
                                 stack->pushContentAndStart(mv::Value(std::string(levelUpContentZekFile)),
                                                            mv::Args(&overlay, 1));
                         }));
        return;
    }
    // The last round, or the only one without a level-up: the bar moves to its final fraction, and
    // the fill sound ends with it.
    expBar->setValue(std::clamp(params->number("finalExpFraction"), 0.0, 1.0), true, once([e, go] {
                         sounds::stop(*e, "kSFXResultsXPBarFillLoop");
                         go();
                     }));
}

void ContentGameOverLevelWin::startEarnedCreditsAnimation(int line, std::function<void()> done) {
    const std::weak_ptr<ContentGameOverLevelWin> weak =
        std::static_pointer_cast<ContentGameOverLevelWin>(shared_from_this());
    const double target = stepOf(params, "earnedCredits", line)->number("total");
    makeLabelGroupAnimation(line == 1 ? coinsLine : coinBonusLine, [weak, line, target, done] {
        const auto self = weak.lock();
        if (!self) return;
        const auto next = self->once([weak, line, done] {
            const auto me = weak.lock();
            if (!me) return;
            me->pauseThen(kLinePauseMs, [weak, line, done] {
                const auto it = weak.lock();
                if (!it) return;
                if (line == 1) {
                    it->startEarnedCreditsAnimation(2, done);
                } else {
                    done();
                }
            });
        });
        sounds::play(*self->engine_, "kSFXResultsCountCoins");
        self->countUp(line == 1 ? self->coinsText : self->coinBonusText,
                      line == 1 ? "countCoins" : "countCoinBonus", target, next);
    });
}

// Moves text from its present value to target over kCountMs and then calls done. Progress comes
// from the clock and not from the number of ticks, so late ticks do not lengthen the count. From
// 200 to 700, a tick after 125 ms has p = 125 / 500 = 0.25 and shows 200 + 500 * 0.25 = 325. If
// both values are equal, it still takes the full time.
void ContentGameOverLevelWin::countUp(const std::shared_ptr<mvlibrary::UpdatableText>& text, const char* tag,
                                      double target, std::function<void()> done) {
    const double from = text->value;
    const double start = engine_->clock().nowMs();
    const auto go = once(std::move(done));
    const std::weak_ptr<mvlibrary::UpdatableText> weakText = text;
    const std::weak_ptr<ContentGameOverLevelWin> weak =
        std::static_pointer_cast<ContentGameOverLevelWin>(shared_from_this());
    const mv::Value id(tag);
    startTimer(id, kCountTick, mv::Value([weak, weakText, from, target, start, go, id](mv::Args) {
                   const auto self = weak.lock();
                   const auto t = weakText.lock();
                   if (!self || !t) return mv::Value();
                   const double p = std::min(1.0, (self->engine_->clock().nowMs() - start) / kCountMs);
                   if (p < 1) {
                       t->setValue(from + (target - from) * p);
                       return mv::Value();
                   }
                   // Sets target itself rather than a computed value, so the final number is
                   // exact. The timer is stopped before go, so this stop cannot end a timer that
                   // go might start under the same tag.
                   t->setValue(target);
                   self->stopTimer(id);
                   go();
                   return mv::Value();
               }),
               0);
}

// Does nothing if the level is unchanged. Otherwise it tries the feedback prompt, then the rating
// prompt, and asks for an interstitial only if neither was performed, so the player meets at most
// one of the three.
void ContentGameOverLevelWin::displayRating() {
    if (params->number("initialLevel") == params->number("finalLevel")) return;
    const auto interactions = mvlibrary::MVInteractionManager::of(*engine_);
    const auto stack = contentStack();
    if (interactions &&
        interactions->perform("feedbackInteraction", mv::record({{"contentStack", mv::Value(stack)}})))
        return;
    if (interactions && interactions->perform("rateInteraction")) return;
    if (const auto ads = mvlibrary::ads::MVAds::of(*engine_))
        ads->showInterstitialIfNoCredits("GameOverScreen");
}

// Turns the button and its text on and fades both in. Only the button's fade carries the callback,
// on completion and on cancelling, so the step is reported once although two tweens run.
void ContentGameOverLevelWin::showMenuButton(std::function<void()> done) {
    const auto go = once(std::move(done));
    okButton->isVisible = true;
    okText->isVisible = true;
    platform::TweenParams fade;
    fade.time = kPopInMs;
    fade.set("alpha", 1);
    fade.onComplete = fade.onCancel = [go](mv::Args) {
        go();
        return mv::Value();
    };
    Util::skippableTransitionTo(*this, okButton, std::move(fade), mv::Value(kOkFadeTag));
    platform::TweenParams fadeText;
    fadeText.time = kPopInMs;
    fadeText.set("alpha", 1);
    Util::skippableTransitionTo(*this, okText, std::move(fadeText), mv::Value(kOkTextFadeTag));
}

// The first tap starts a repeating timer that goes on until onStop. One cancel would not do,
// because later steps create new tweens and pauses; every 30 ms the tick ends those now running.
// Number counts and bar fills have other tags and still take their full time.
void ContentGameOverLevelWin::startSkipping() {
    if (skipping_) return;
    skipping_ = true;
    const std::weak_ptr<ContentGameOverLevelWin> weak =
        std::static_pointer_cast<ContentGameOverLevelWin>(shared_from_this());
    startTimer(mv::Value(kSkipTimer), kSkipTickMs, mv::Value([weak](mv::Args) {
                   const auto self = weak.lock();
                   // Ticks do nothing while the content is not active, but the timer keeps
                   // running, so skipping resumes by itself afterwards.
                   if (!self || !self->active()) return mv::Value();
                   for (const char* tag : {kPopInTag, kOkFadeTag, kOkTextFadeTag})
                       self->cancelTransition(mv::Value(tag));
                   self->skipTimer(mv::Value(kPauseTag));
                   return mv::Value();
               }),
               0);
}

// ------------------------------------------------------------------------------------------ buttons

void ContentGameOverLevelWin::openShop(const char* list) {
    const auto stack = contentStack();
    if (!stack) return;
    stack->pushContentAndStart(mv::Value(std::string(popupBottomZekFile)));
    const mv::Value shopParams = mv::record({{"data", std::string(list)}});
    stack->pushContentAndStart(mv::Value(std::string(shopContentZekFile)), mv::Args(&shopParams, 1));
}

// Gives the x for the left edge of the button: 9 units inside the screen normally, or 81 units
// beyond its left side once the player holds no-ads credits. With screenLeft at 0 these are 9 and
// -81.
double ContentGameOverLevelWin::removeAdsRestX() const {
    const auto s = mvlibrary::screen::currentScreen(*engine_);
    const auto ads = mvlibrary::ads::MVAds::of(*engine_);
    return ads && ads->hasNoAdsCredits() ? s.screenLeft - 81 : s.screenLeft + 9;
}

void ContentGameOverLevelWin::updateRemoveAdsButton(bool animated) {
    const auto ads = mvlibrary::ads::MVAds::of(*engine_);
    const bool held = ads && ads->hasNoAdsCredits();
    const double target = removeAdsRestX();
    Util::slideRemoveAdsButton(*this, removeAdsButton, target, held, animated, mv::Value("removeAdsSlide"));
}

// Drives the button by hand from its touch phases. It moves 10 units to the left while pressed,
// returns when the finger leaves its bounds or the touch is cancelled, and starts the purchase on
// ended.
void ContentGameOverLevelWin::removeAdsButtonEvent(const mv::TablePtr& event) {
    if (!event) return;
    const auto s = mvlibrary::screen::currentScreen(*engine_);
    const std::string phase = event->string("phase");
    const double pressed = s.screenLeft - 1, rest = s.screenLeft + 9;
    if (phase == "began") {
        removeAdsButton->x = pressed;
    } else if (phase == "moved") {
        const auto b = removeAdsInner->contentBounds();
        const double x = event->number("x"), y = event->number("y");
        const bool within = x >= b.xMin && x <= b.xMax && y >= b.yMin && y <= b.yMax;
        removeAdsButton->x = within ? pressed : rest;
    } else if (phase == "cancelled") {
        removeAdsButton->x = rest;
    } else if (phase == "ended") {
        removeAdsButton->x = rest;
        sounds::play(*engine_, "kSFXButton1");
        const auto ads = mvlibrary::ads::MVAds::of(*engine_);
        // Checked again at release, so a player who already holds the credits is not sent to buy
        // them a second time. The purchase also needs both the shop and the product to be
        // available.
        if (ads && ads->hasNoAdsCredits()) return;
        const auto products = mvlibrary::MVProducts::of(*engine_);
        const auto shop = mvlibrary::MVShop::of(*engine_);
        const mv::TablePtr product = products ? products->getProduct("kProductRemoveAds") : nullptr;
        if (shop && product) shop->buy(product, true);
    }
}

// Leaves the screen by way of a black fade. The second argument is an optional callback that runs
// once the content has been hidden and taken off the stack. Without a stack, nothing is pushed and
// the callback does not run.
void ContentGameOverLevelWin::finish(mv::Args args) {
    const mv::Value callback = mv::arg(args, 1);
    step_ = Step::Finishing;
    removeListeners();
    const auto stack = contentStack();
    if (!stack) return;
    const std::weak_ptr<ContentGameOverLevelWin> weak =
        std::static_pointer_cast<ContentGameOverLevelWin>(shared_from_this());
    // Not wrapped in once, so a change of generation does not silence it. The callback is captured
    // by value and runs even if the content no longer exists.
    const mv::Value onFadeIn = [weak, callback](mv::Args) {
        if (const auto self = weak.lock()) {
            self->isVisible = false;
            if (const auto s = self->contentStack()) s->popOrStopContent(self);
        }
        if (callback.isFunction()) callback.call({});
        return mv::Value();
    };
    stack->pushContentAndStart(mv::Value(std::string(fadeContentZekFile)),
                               std::vector<mv::Value>{mv::Value(mv::record(
                                   {{"fadeInTime", 200}, {"fadeOutTime", 200}, {"onFadeIn", onFadeIn}}))});
}

namespace {

// Registers the factory under the content's module name. A first argument that is not a table
// becomes null, which create treats as an empty parameter table.
const platform::RegisterModule kContent(gameOverLevelWinContentZekFile.data(), [](platform::Engine&) {
    return mv::Value(mvlibrary::ContentModule::from(
        [](const std::shared_ptr<mvlibrary::MVContentStack>& stack, mv::Args args) -> mvlibrary::ContentPtr {
            return ContentGameOverLevelWin::create(stack, mv::arg(args, 0).tableOr(nullptr));
        }));
});

// The keys are the words that notifyOwn is called with, and the values are the notification names
// it posts, so a key renamed here must change there too.
const platform::RegisterModule kConstants(kConstantsModule, [](platform::Engine&) {
    return mv::Value(mv::record(
        {{"kGameObjectNotifications", mv::record({{"pause", "kContentGameOverLevelWinPauseObjects"},
                                                  {"resume", "kContentGameOverLevelWinResumeObjects"},
                                                  {"stop", "kContentGameOverLevelWinStopObjects"}})}}));
});

// Only the three score numbers have defaults. The lists scores and earnedCredits must come from
// the caller, or create fails its check. With both high scores left at 0, no record is counted up.
const platform::RegisterModule kDefaultData(kDefaultDataModule, [](platform::Engine&) {
    return mv::Value(mv::record({{"initialScore", 0}, {"previousHighScore", 0}, {"currentHighScore", 0}}));
});

}  // namespace

}  // namespace game::run
