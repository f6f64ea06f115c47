/*
 * Builds, runs and closes a modal star-rating dialogue on a content stack. create completes the
 * params and builds the display hidden; onStart reveals it under a stack lock and attaches the
 * listeners. Touching a star goes through selectIndex, which keeps the stars, the label and the
 * vote button in step with selectedIndex_. Both answers end in finishWith, which animates the
 * content away, takes it off its stack and only then runs the callback, where a vote opens its
 * star's action.
 */
#include "mvlibrary/engagement/MVContentFeedback.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/engagement/MVAction.h"
#include "mvlibrary/engagement/MVAlertChoice.h"
#include "mvlibrary/engagement/MVInteractionManager.h"
#include "mvlibrary/ui/MVBackKeyListeners.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVStateButton.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVText.h"
#include "mvlibrary/ui/MVTouchLocker.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/time/Clock.h"
#include "platform/time/Easing.h"

#include <string>
#include <utility>

namespace mvlibrary {

namespace {

constexpr double kLockMargin = 8;
// Distance between the centres of neighbouring stars, in the box's units.
constexpr double kStarSpacing = 40;
// Scale of the box before it grows and after it shrinks: practically invisible, yet not zero.
constexpr double kHidden = 0.001;

// Answers an empty table for a missing sheet or category, so callers can look up a style without a
// null check and simply get nil.
mv::TablePtr category(const mv::TablePtr& sheet, const char* name) {
    const mv::TablePtr found = sheet ? sheet->table(name) : nullptr;
    return found ? found : mv::table();
}

}  // namespace

// Exactly one frame shows when both exist. Either image may be missing, and without the lit one
// lit() stays false.
void FeedbackStar::setLit(bool lit) {
    if (on) on->isVisible = lit;
    if (off) off->isVisible = !lit;
}

// Valid only once create has set the pointer, so nothing run by the constructor may call it.
platform::Engine& MVContentFeedback::engine() const {
    return *engine_;
}

std::shared_ptr<MVContentFeedback> MVContentFeedback::create(const std::shared_ptr<MVContentStack>& stack,
                                                             const mv::TablePtr& given) {
    platform::Engine& engine = stack->engine();
    // Construction and building are separate because build calls shared_from_this, which needs an
    // owning pointer, and reads params_, which is filled just before it.
    auto content = addContentFeatures(engine, std::make_shared<MVContentFeedback>(stack));
    content->engine_ = &engine;
    const mv::TablePtr defaults =
        requireLibrary(engine, "MVContents.MVContentFeedback.MVContentFeedbackDefaultData").tableOr(nullptr);
    content->params_ = table::insertDefaultKeys(given ? given : mv::table(), defaults);
    content->build(engine);
    return content;
}

void MVContentFeedback::build(platform::Engine& engine) {
    const auto style = MVStyle::of(engine);
    mv::check(style != nullptr, "ERROR : MVContentFeedback - the style factory cannot be loaded");
    mv::Value sheetValue = params_->get("stylesheet");
    // The stylesheet may be a module path or the table itself; anything else ends as an empty
    // sheet, whose styles are all nil.
    if (sheetValue.isString()) sheetValue = require(engine, sheetValue.string());
    const mv::TablePtr sheet = sheetValue.tableOr(mv::table());
    const screen::ScreenDimensions screen = screen::currentScreen(engine);

    // Lowest layer: nothing under the content is touched while it is there.
    if (const auto locker = MVTouchLocker::of(engine)) locker->lockGlobalTouch(*this, kLockMargin);

    // Inserted in the content and not in the box, so it fades with the content but does not scale.
    background_ =
        style->newBackground(mv::record({{"style", category(sheet, "background")->get("Default")}}));
    if (background_) {
        background_->x = screen.centerX;
        background_->y = screen.centerY;
        insert(background_);
    }

    // Its children are placed relative to the screen centre, which makes the box grow and shrink
    // around that point.
    box_ = std::make_shared<platform::Group>();
    box_->x = screen.centerX;
    box_->y = screen.centerY;
    insert(box_);
    const auto frame = [&](const char* name) {
        return mv::record({{"name", name},
                           {"imageSheet", sheet->get("imageSheet")},
                           {"sheetInfo", sheet->get("sheetInfo")}});
    };
    if (auto image = style->newImage(frame("box_rating"))) box_->insert(image);

    const mv::TablePtr texts = category(sheet, "text");
    title_ = style->newMultilineText(mv::record({{"style", texts->get("Title")},
                                                 {"label", params_->string("title")},
                                                 {"width", 240},
                                                 {"align", "center"},
                                                 {"x", 0},
                                                 {"y", -45}}));
    box_->insert(title_);

    const mv::TablePtr starRecords = params_->table("stars");
    const std::size_t count = starRecords ? starRecords->length() : 0;
    auto row = std::make_shared<platform::Group>();
    row->y = 4;
    box_->insert(row);
    for (std::size_t i = 1; i <= count; ++i) {
        auto star = std::make_shared<FeedbackStar>();
        star->index = i;
        // Centres the row on x = 0 for any count: five stars sit at (1 - 3) * 40 = -80, then -40,
        // 0, 40 and 80; four sit at -60, -20, 20 and 60.
        star->x = (static_cast<double>(i) - (static_cast<double>(count) + 1) / 2) * kStarSpacing;
        star->on = style->newImage(frame("ratingstar_on"));
        star->off = style->newImage(frame("ratingstar_off"));
        if (star->off) star->insert(star->off);
        if (star->on) star->insert(star->on);
        star->setLit(false);
        row->insert(star);
        stars_.push_back(star);
    }
    starText_ =
        style->newText(mv::record({{"style", texts->get("Stars")}, {"label", ""}, {"x", 0}, {"y", 32}}));
    box_->insert(starText_);

    // The content owns the buttons and listeners that capture this, so a strong reference would
    // keep it alive through itself.
    const std::weak_ptr<MVContentFeedback> weak =
        std::static_pointer_cast<MVContentFeedback>(shared_from_this());
    const mv::TablePtr buttons = category(sheet, "button");
    later_ = style->newButton(mv::record({{"style", buttons->get("Later")},
                                          {"label", "Later"},
                                          {"x", -62},
                                          {"y", 62},
                                          {"onRelease", [weak](mv::Args) -> mv::Value {
                                               if (const auto self = weak.lock()) self->later();
                                               return {};
                                           }}}));
    box_->insert(later_);
    // Two looks of one button, keyed by a boolean state that selectIndex sets. Only the true state
    // has an onRelease, so the disabled look has no vote to run.
    confirm_ = style->newStateButton(mv::record({{"states",
                                                  mv::list(
                                                      {mv::record({{"style", buttons->get("ConfirmDisabled")},
                                                                   {"label", "Vote"},
                                                                   {"state", false}}),
                                                       mv::record({{"style", buttons->get("ConfirmEnabled")},
                                                                   {"label", "Vote"},
                                                                   {"state", true},
                                                                   {"onRelease",
                                                                    [weak](mv::Args) -> mv::Value {
                                                                        if (const auto self = weak.lock())
                                                                            self->vote();
                                                                        return {};
                                                                    }}})})},
                                                 {"initialState", false},
                                                 {"x", 62},
                                                 {"y", 62}}));
    box_->insert(confirm_);

    // The phase is not examined, so any touch event delivered to a star selects it, including
    // moves. The event's target tells which star it is, which lets all stars share one listener.
    starListener_ = [weak](mv::Args a) -> mv::Value {
        const auto self = weak.lock();
        const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
        const auto star = event ? event->get("target").as<FeedbackStar>() : nullptr;
        if (self && star) self->selectIndex(star->index);
        return true;
    };
    // Kept as a member because removeListeners must hand back the same value that onStart
    // registered.
    backKeyListener_ = [weak](mv::Args) -> mv::Value {
        if (const auto self = weak.lock()) self->later();
        return true;
    };

    // The hidden state that onStart animates from; alpha and scale here must match what its two
    // transitions expect to raise.
    isVisible = false;
    alpha = 0;
    box_->isVisible = false;
    box_->xScale = box_->yScale = kHidden;
}

void MVContentFeedback::onStart(mv::Args args) {
    Content::onStart(args);
    // Held until the grow ends at 200 + 300 = 500 ms, so no answer can arrive while the box is
    // still opening.
    lockStack();
    isVisible = true;
    platform::TweenParams fade;
    fade.time = 200;
    fade.set("alpha", 1);
    transitionTo(self(), std::move(fade), "alphaTransition");
    box_->isVisible = true;
    platform::TweenParams grow;
    grow.time = 300;
    grow.delay = 200;
    // outBack overshoots the target a little before settling, so the box briefly exceeds scale 1.
    grow.transition = platform::easing::byName("outBack");
    grow.set("xScale", 1).set("yScale", 1);
    const std::weak_ptr<MVContentFeedback> weak =
        std::static_pointer_cast<MVContentFeedback>(shared_from_this());
    grow.onComplete = [weak](mv::Args) {
        if (const auto self = weak.lock()) self->unlockStack();
    };
    transitionTo(box_, std::move(grow), "scaleTransition");

    for (const auto& star : stars_)
        star->addEventListener("touch", starListener_);
    listening_ = true;
    // Starts with every star dark and voting disabled; the label keeps the empty text it was built
    // with.
    selectIndex(0);
    MVInteractionManager::post(engine(), "displayedFeedbackContent", engine().wallClock().now());
    if (const auto keys = MVBackKeyListeners::of(engine())) keys->insertBackKeyListener(backKeyListener_);
}

void MVContentFeedback::onStop(mv::Args args) {
    Content::onStop(args);
}

void MVContentFeedback::removeListeners() {
    // Makes a repeated call, or one before onStart, do nothing. The flag falls before the
    // removals, so a nested call returns here too.
    if (!listening_) return;
    listening_ = false;
    if (const auto keys = MVBackKeyListeners::of(engine())) keys->removeBackKeyListener(backKeyListener_);
    for (const auto& star : stars_)
        star->removeEventListener("touch", starListener_);
}

// Selection is cumulative: index 3 lights stars 1 to 3 and darkens the rest. An index above the
// count lights them all but leaves the label alone.
void MVContentFeedback::selectIndex(std::size_t index) {
    for (const auto& star : stars_)
        star->setLit(star->index <= index);
    if (index >= 1 && index <= stars_.size()) {
        // The "stars" table needs no check here: stars_ was filled from it in build, so an index
        // within range implies it was there.
        const mv::TablePtr record = params_->table("stars")->table(static_cast<double>(index));
        starText_->setText(record ? record->string("label") : std::string());
    }
    confirm_->setState(mv::Value(index > 0));
    selectedIndex_ = index;
}

void MVContentFeedback::later() {
    // finishWith deactivates the content, so a button and the back key pressed in quick succession
    // give one answer, not two events.
    if (!active()) return;
    MVInteractionManager::post(engine(), "cancelFeedback");
    finishWith(nullptr);
    alertChoice::sendGeneralEvent(engine(), "Feedback", "Later");
}

void MVContentFeedback::vote() {
    // Zero means no star was chosen yet; this guards direct calls, which do not pass through the
    // button's state.
    if (!active() || selectedIndex_ == 0) return;
    const mv::TablePtr stars = params_->table("stars");
    const mv::TablePtr star = stars ? stars->table(static_cast<double>(selectedIndex_)) : nullptr;
    // Read before closing and kept by the callback. A star without an action still closes the
    // content and opens nothing.
    const mv::TablePtr action = star ? star->table("action") : nullptr;
    MVInteractionManager::post(engine(), "acceptedFeedback");
    alertChoice::sendGeneralEvent(engine(), "Feedback", "Confirm", static_cast<double>(selectedIndex_));
    // The callback captures the engine and the action but not the content, so it adds no reference
    // to the object that is being closed.
    platform::Engine* e = engine_;
    finishWith([e, action] {
        if (action) action::open(*e, action->get("config"), action->get("params"), "MVContentFeedback");
    });
}

void MVContentFeedback::finish(mv::Args args) {
    // The callback is the second argument; the first, the stack, is not used because the content
    // knows its own.
    const mv::Value callback = mv::arg(args, 1);
    finishWith(callback.isFunction() ? std::function<void()>([callback] { callback(); }) : nullptr);
}

void MVContentFeedback::finishWith(std::function<void()> callback) {
    // Comes first, so that later and vote already refuse further answers while the closing
    // animation runs.
    deactivate();
    lockStack();
    // Shared by the copies of the handler below, which serves both completion and cancellation of
    // the fade, so the content is popped and the callback run at most once.
    const auto ended = std::make_shared<bool>(false);
    const std::weak_ptr<MVContentFeedback> weak =
        std::static_pointer_cast<MVContentFeedback>(shared_from_this());
    const mv::Value end = [weak, ended, callback = std::move(callback)](mv::Args) {
        // The flag is set before the stack is touched: should popping cancel the fade, the nested
        // call returns here.
        if (*ended) return;
        *ended = true;
        const auto self = weak.lock();
        // If the content is gone before the fade ends, the callback is dropped with it.
        if (!self) return;
        self->isVisible = false;
        self->unlockStack();
        // Leaves the stack before the callback runs, so an action that pushes a new content on the
        // same stack does not find this one still there.
        if (const auto stack = self->contentStack()) stack->popOrStopContent(self);
        if (callback) callback();
    };
    platform::TweenParams fade;
    fade.time = 200;
    // Waits for the 150 ms shrink of the box and then fades for 200 ms, so the handler runs 350 ms
    // after the answer.
    fade.delay = 150;
    fade.set("alpha", 0);
    fade.onComplete = end;
    fade.onCancel = end;
    transitionTo(self(), std::move(fade), "alphaTransition");
    platform::TweenParams shrink;
    shrink.time = 150;
    shrink.set("xScale", kHidden).set("yScale", kHidden);
    transitionTo(box_, std::move(shrink), "scaleTransition");
}

std::shared_ptr<ContentModule> MVContentFeedback::module() {
    return ContentModule::from([](const std::shared_ptr<MVContentStack>& stack, mv::Args args) -> ContentPtr {
        // Params that are not a table become null, which create treats as an empty record filled
        // from the defaults.
        return create(stack, mv::arg(args, 0).tableOr(nullptr));
    });
}

namespace {
// The engine argument is ignored because each content takes its engine from the stack it is
// created for. The value is a ContentModule, the kind an action needs when its params name a
// stack.
const platform::RegisterModule registration("mvlibrary.MVContents.MVContentFeedback.MVContentFeedback",
                                            [](platform::Engine&) {
                                                return mv::Value(MVContentFeedback::module());
                                            });
}  // namespace

}  // namespace mvlibrary
