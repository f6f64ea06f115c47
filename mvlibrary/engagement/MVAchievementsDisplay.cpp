/*
 * Shows completed achievements as banners that slide in and out, one at a time. An "achievements"
 * event reaches the listener, which passes its list on entry by entry; the first entry becomes the
 * box in shown_ and later ones wait in queue_. The end of the way in starts the way out, and the
 * end of the way out removes the box, clears shown_ and takes the next entry from the queue.
 * Displays are built through make, since listening needs a shared pointer to the display and the
 * banner switch needs the manager that listening finds.
 */
#include "mvlibrary/engagement/MVAchievementsDisplay.h"

#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/services/MVAchievementsManager.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVStyleFields.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"

namespace mvlibrary {

namespace {

mv::TablePtr moveTo(double time, double delay, double x, double y) {
    return mv::record({{"animationType", MVAchievementsDisplay::kAnimationTypeMove},
                       {"animationTime", time},
                       {"animationDelay", delay},
                       {"x", x},
                       {"y", y}});
}

}  // namespace

mv::TablePtr MVAchievementsDisplay::defaults(platform::Engine& engine) {
    // The defaults fit each other: a box 50 high with its centre at screenTop - 25 lies just above
    // the screen, and at screenTop + 25 it is just fully inside. Changing boxHeight alone
    // therefore leaves part of the box visible at rest or cut off when shown. The delay of 500 in
    // animateOut is what keeps the banner standing before it leaves.
    const screen::ScreenDimensions s = screen::currentScreen(engine);
    return mv::record({{"displayNotification", true},
                       {"notificationX", s.centerX},
                       {"notificationY", s.screenTop - 25},
                       {"boxStyle", 1},
                       {"boxWidth", 200},
                       {"boxHeight", 50},
                       {"titleStyle", 1},
                       {"titleXOffset", 0},
                       {"titleYOffset", 0},
                       {"titleAnchorX", 0.5},
                       {"titleAnchorY", 0.5},
                       {"descriptionStyle", 1},
                       {"descriptionXOffset", 0},
                       {"descriptionYOffset", 0},
                       {"descriptionAnchorX", 0.5},
                       {"descriptionAnchorY", 0.5},
                       {"imageXOffset", 0},
                       {"imageYOffset", 0},
                       {"anchorX", 0.5},
                       {"anchorY", 0.5},
                       {"animateIn", moveTo(1000, 0, s.centerX, s.screenTop + 25)},
                       {"animateOut", moveTo(1000, 500, s.centerX, s.screenTop - 25)}});
}

namespace {

// A reference point option, when given, sets the anchor pair it stands for.
void applyReferencePoint(const mv::TablePtr& options, const std::string& prefix) {
    // An empty prefix means the content as a whole: "" reads "referencePoint" and sets "anchorX",
    // while "title" reads "titleReferencePoint" and sets "titleAnchorX".
    const std::string pointKey = prefix.empty() ? "referencePoint" : prefix + "ReferencePoint";
    const mv::Value point = options->get(pointKey);
    if (point.isNil()) return;
    const util::Anchor anchor =
        style::anchorOf(*mv::record({{"referencePoint", point}}), "MVAchievementsDisplay");
    options->set(prefix.empty() ? "anchorX" : prefix + "AnchorX", anchor.x);
    options->set(prefix.empty() ? "anchorY" : prefix + "AnchorY", anchor.y);
}

// A method of an object record, called with the record first.
mv::Value callMethod(const mv::Value& object, const char* name, std::vector<mv::Value> args) {
    // Anything that is no record, or lacks the function, answers nil instead of failing, so a
    // manager without setShowBanner or removeEventListener is accepted.
    const mv::TablePtr record = object.tableOr(nullptr);
    const mv::Value fn = record ? record->get(name) : mv::Value();
    if (!fn.isFunction()) return {};
    args.insert(args.begin(), object);
    return fn.call(mv::Args(args));
}

}  // namespace

mv::TablePtr MVAchievementsDisplay::completeOptions(const mv::TablePtr& given, const mv::TablePtr& defaults) {
    // The copy keeps the defaults and anchors written below out of the caller's table. It is
    // shallow, so nested records such as animateIn stay shared and must not be changed through the
    // options.
    const mv::TablePtr options = given ? table::shallowcopy(given) : mv::table();
    table::insertDefaultKeys(options, defaults);
    // Runs once the defaults are in, so a reference point replaces its anchor pair whether that
    // pair was defaulted or given.
    for (const char* prefix : {"", "title", "description"})
        applyReferencePoint(options, prefix);
    return options;
}

MVAchievementsDisplay::MVAchievementsDisplay(platform::Engine& engine, mv::TablePtr options)
    : engine_(engine), options_(std::move(options)) {}

// Expects completed options, not null. The order matters: listen sets the manager that
// setDisplayNotification then tells to show or hide its own banner.
std::shared_ptr<MVAchievementsDisplay> MVAchievementsDisplay::make(platform::Engine& engine,
                                                                   const mv::TablePtr& options) {
    auto display = std::make_shared<MVAchievementsDisplay>(engine, options);
    display->addTransitionControlsToTable(transitionsOf(engine));
    display->listen();
    display->setDisplayNotification(options->get("displayNotification").truthy());
    return display;
}

// Chooses where the events come from. A foreign manager given in the options is listened to
// directly; the library's manager, given or found among the globals, is heard on the runtime bus.
// Either way a "finalize" listener takes the same listener value off again.
void MVAchievementsDisplay::listen() {
    // The listener outlives this call in the hands of the bus or the manager, so it holds the
    // display weakly and does not keep it alive.
    const std::weak_ptr<MVAchievementsDisplay> weak =
        std::static_pointer_cast<MVAchievementsDisplay>(shared_from_this());
    const mv::Value listener([weak](mv::Args a) -> mv::Value {
        const auto self = weak.lock();
        // A display whose group was removed is not used again.
        if (self && !self->removed()) self->achievementsManagerListener(mv::arg(a, 0).tableOr(nullptr));
        return mv::Value();
    });
    const mv::Value given = options_->get("achievementsManager");
    if (!given.isNil()) {
        managerValue_ = given;
        if (const auto manager = given.as<MVAchievementsManager>()) {
            // The library's manager announces on the runtime bus.
            manager_ = manager;
        } else {
            // Checked before the call because callMethod would pass over a missing function
            // silently, leaving a display that never hears anything.
            mv::check(given.isTable() && given.table()->get("addEventListener").isFunction(),
                      "MVAchievementsDisplay : achievementsManager must offer addEventListener");
            (void)callMethod(given, "addEventListener", {mv::Value("achievements"), listener});
            addEventListener(
                "finalize", mv::Value([given, listener](mv::Args) -> mv::Value {
                    (void)callMethod(given, "removeEventListener", {mv::Value("achievements"), listener});
                    return mv::Value();
                }));
            // Leaves before the bus registration below, so a foreign manager's display does not
            // also react to bus events.
            return;
        }
    } else {
        // The global may be nil; the display then still listens on the bus and there is just no
        // banner to switch.
        managerValue_ = engine_.globals().get("MVAchievementsManager");
        manager_ = managerValue_.as<MVAchievementsManager>();
    }
    engine_.runtime().addEventListener("achievements", listener);
    // The closure takes the engine pointer rather than the display, so the display's own listener
    // holds no reference back to it.
    platform::Engine* engine = &engine_;
    addEventListener("finalize", mv::Value([engine, listener](mv::Args) -> mv::Value {
                         engine->runtime().removeEventListener("achievements", listener);
                         return mv::Value();
                     }));
}

// The display and the manager's own banner exclude each other: true here sends false to
// setShowBanner, and the reverse, so an achievement is not announced twice.
void MVAchievementsDisplay::setDisplayNotification(bool flag) {
    displayNotification_ = flag;
    if (const auto manager = manager_.lock()) {
        manager->setShowBanner(!flag);
    } else if (!managerValue_.isNil()) {
        (void)callMethod(managerValue_, "setShowBanner", {mv::Value(!flag)});
    }
}

void MVAchievementsDisplay::achievementsManagerListener(const mv::TablePtr& event) {
    // The flag is tested only for arriving events; entries already in the queue are still shown
    // after it is switched off.
    if (!displayNotification_ || !event || event->string("phase") != "completed") return;
    if (const mv::TablePtr list = event->get("achievements").tableOr(nullptr)) displayAchievements(list);
}

void MVAchievementsDisplay::displayAchievements(const mv::TablePtr& list) {
    if (!list) return;
    // Lists count from 1, and entries that are no records are skipped. With the default animations
    // and nothing on show, a list of three shows the first at once and queues the other two.
    for (std::size_t i = 1; i <= list->length(); ++i)
        if (const mv::TablePtr a = list->get(static_cast<double>(i)).tableOr(nullptr)) displayAchievement(a);
}

// Builds the box without placing it on the display; the caller sets its position and inserts it.
// Fails when the achievement has no info record, while a missing label or image merely leaves that
// part out.
std::shared_ptr<platform::Group>
MVAchievementsDisplay::newNotificationForAchievement(const mv::TablePtr& achievement) {
    const auto style = MVStyle::of(engine_);
    const mv::TablePtr& o = options_;
    auto box = style->newBox(mv::record(
        {{"style", o->get("boxStyle")}, {"width", o->get("boxWidth")}, {"height", o->get("boxHeight")}}));
    auto content = std::make_shared<platform::Group>();
    content->anchorChildren = true;
    content->anchorX = o->number("anchorX", 0.5);
    content->anchorY = o->number("anchorY", 0.5);
    const mv::TablePtr info = achievement ? achievement->get("info").tableOr(nullptr) : nullptr;
    mv::check(info != nullptr, "MVAchievementsDisplay : an achievement to show needs an info record");
    // Option names are put together from the prefix, so "title" reads titleStyle, titleXOffset and
    // so on; a new option must exist for both prefixes.
    for (const auto& [prefix, labelKey] : {std::pair{std::string("title"), "titleLabel"},
                                           std::pair{std::string("description"), "descriptionLabel"}}) {
        const mv::Value label = info->get(labelKey);
        if (label.isNil()) continue;
        const mv::TablePtr text = mv::record({{"style", o->get(prefix + "Style")},
                                              {"label", label},
                                              {"x", o->get(prefix + "XOffset")},
                                              {"y", o->get(prefix + "YOffset")},
                                              {"anchorX", o->get(prefix + "AnchorX")},
                                              {"anchorY", o->get(prefix + "AnchorY")}});
        // Width and height have no defaults, so they are passed on only when the options name
        // them.
        if (o->has(prefix + "Width")) text->set("width", o->get(prefix + "Width"));
        if (o->has(prefix + "Height")) text->set("height", o->get(prefix + "Height"));
        content->insert(style->newText(text));
    }
    if (const mv::Value image = info->get("image"); !image.isNil()) {
        if (auto picture = style->newImage(image)) {
            picture->x = o->number("imageXOffset", 0);
            picture->y = o->number("imageYOffset", 0);
            content->insert(picture);
        }
    }
    content->x = 0;
    content->y = 0;
    box->insert(content);
    return box;
}

void MVAchievementsDisplay::displayAchievement(const mv::TablePtr& achievement) {
    // shown_ stays set until the way out has ended, so entries arriving during either animation
    // wait too.
    if (shown_) {
        enqueueAchievement(achievement);
        return;
    }
    auto box = newNotificationForAchievement(achievement);
    box->x = options_->number("notificationX", 0);
    box->y = options_->number("notificationY", 0);
    insert(box);
    // Must be set before animate: without a move animation the callback runs inside that call, and
    // hideAchievement would find no box to take away.
    shown_ = box;
    const std::weak_ptr<MVAchievementsDisplay> weak =
        std::static_pointer_cast<MVAchievementsDisplay>(shared_from_this());
    animate(box, mv::Value(kTransitionId), options_->get("animateIn").tableOr(nullptr), [weak] {
        if (const auto self = weak.lock(); self && !self->removed()) self->hideAchievement();
    });
}

void MVAchievementsDisplay::hideAchievement() {
    const auto box = shown_;
    if (!box) return;
    const std::weak_ptr<MVAchievementsDisplay> weak =
        std::static_pointer_cast<MVAchievementsDisplay>(shared_from_this());
    const std::weak_ptr<platform::Group> weakBox = box;
    // The box is removed even when the display itself is gone. shown_ has to be cleared before the
    // queue is checked, since checkAchievementsQueue does nothing while a box is on show.
    animate(box, mv::Value(kTransitionId), options_->get("animateOut").tableOr(nullptr), [weak, weakBox] {
        const auto self = weak.lock();
        const auto b = weakBox.lock();
        if (b && !b->removed()) b->removeSelf();
        if (!self || self->removed()) return;
        if (self->shown_ == b) self->shown_.reset();
        self->checkAchievementsQueue();
    });
}

void MVAchievementsDisplay::animate(const std::shared_ptr<platform::DisplayObject>& object,
                                    const mv::Value& id, const mv::TablePtr& animation,
                                    std::function<void()> done) {
    // Without a move animation, done runs at once, before animate returns. A missing animateIn
    // thus goes straight on to the way out, and a missing animateOut removes the box immediately,
    // so the chain does not stall.
    if (!animation || animation->number("animationType", 0) != kAnimationTypeMove) {
        if (done) done();
        return;
    }
    platform::TweenParams move;
    move.time = animation->number("animationTime", 0);
    move.delay = animation->number("animationDelay", 0);
    // A coordinate the animation leaves out defaults to the object's present one, so a record with
    // only y moves the box straight up or down.
    move.set("x", animation->number("x", object->x)).set("y", animation->number("y", object->y));
    move.onComplete = mv::Value([done = std::move(done)](mv::Args) -> mv::Value {
        if (done) done();
        return mv::Value();
    });
    (void)transitionTo(object, std::move(move), id);
}

// Takes the oldest entry first; null means the queue is empty.
mv::TablePtr MVAchievementsDisplay::dequeueAchievement() {
    if (queue_.empty()) return nullptr;
    mv::TablePtr next = queue_.front();
    queue_.pop_front();
    return next;
}

void MVAchievementsDisplay::checkAchievementsQueue() {
    if (shown_) return;
    if (const mv::TablePtr next = dequeueAchievement()) displayAchievement(next);
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVAchievementsDisplay", [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    // Published as a global so that scripts can name the type in their own animateIn and
    // animateOut records.
    engine.globals().set("kachievementsDisplayAnimationTypeMove", MVAchievementsDisplay::kAnimationTypeMove);
    // Computed once, as the screen is when the module loads.
    const mv::TablePtr defaults = MVAchievementsDisplay::defaults(engine);
    // Each call of "new" makes a separate display; an argument that is missing or no table gives
    // one with the defaults throughout. All displays share the one defaults record.
    return mv::Value(mv::record(
        {{"new", mv::Value([e, defaults](mv::Args args) {
              return mv::Value(MVAchievementsDisplay::make(
                  *e, MVAchievementsDisplay::completeOptions(mv::arg(args, 0).tableOr(nullptr), defaults)));
          })}}));
});
}  // namespace

}  // namespace mvlibrary
