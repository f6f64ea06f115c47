/*
 * Shows a value as one or more fill images, completed segment after segment, by sliding the fills,
 * sliding the mask over them or scaling them. The module methods complete the options, build the
 * display tree and set the first value. setValue turns a value into a segment and a fraction, puts
 * some segments right at once and queues the rest as steps; each step calls the chosen animation,
 * whose done callback starts the next. The tweens belong to the bar, so stop, pause and resume
 * reach them, and the labelled bar passes the same calls on to its text.
 */
#include "mvlibrary/ui/MVLifeBar.h"

#include "mvlibrary/core/MVFormat.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVStyleFields.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Mask.h"

#include <cmath>
#include <utility>

namespace mvlibrary {

namespace {

double nonZeroScale(double s) {
    return s == 0 ? kLifeBarZeroScale : s;
}

// The folder is put straight before the mask name, so it has to bring its own slash. With the
// default barValue of 0, segmentFor answers an empty first segment for every value, and the empty
// fillImages list makes build fail, so a caller has to give both to see a fill.
mv::TablePtr barDefaults(const std::string& folder) {
    return mv::record({{"fillImages", mv::table()},
                       {"mask", folder + "mask_life_bar"},
                       {"initialValue", 0},
                       {"barValue", 0},
                       {"x", 0},
                       {"y", 0},
                       {"fillInset", mv::record({{"left", 0}, {"top", 0}, {"right", 0}, {"bottom", 0}})},
                       {"fillOffset", mv::record({{"x", 0}, {"y", 0}})},
                       {"fillScale", mv::record({{"x", 1}, {"y", 1}})},
                       {"fillAnchorX", 0.5},
                       {"fillAnchorY", 0.5},
                       {"speed", 1},
                       {"orientation", mv::record({{"x", 1}, {"y", 0}})},
                       {"animation", std::string(kLifeBarAnimationMove)},
                       {"transition", "linear"}});
}

mv::TablePtr labeledDefaults(const std::string& folder) {
    return mv::record({{"mask", folder + "mask_loading_bar"},
                       {"totalValue", 0},
                       {"labelStyle", 1},
                       {"labelOffset", mv::record({{"x", 0}, {"y", 0}})},
                       {"labelFormat", "%s/%s"},
                       {"valueLabelFormat", "%d"},
                       {"totalLabelFormat", "%d"},
                       {"anchorX", 0.5},
                       {"anchorY", 0.5}});
}

// A mask named without an extension is the PNG of that name.
std::string maskFile(const std::string& name) {
    // A dot counts as an extension only after the last slash: ui.v2/mask becomes ui.v2/mask.png,
    // while mask.jpg stays as it is.
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ".png";
    return name;
}

LifeBarAnimation animationOf(const mv::Value& v) {
    if (v.isFunction()) {
        // A script function gets the same five arguments as a built-in step. It has to call the
        // callback once it has arrived, since the next step and the bar's completion wait for
        // that.
        return [v](LifeBar& bar, int segment, double fraction, bool animated, std::function<void()> done) {
            const mv::Value barValue(std::static_pointer_cast<mv::Object>(bar.shared_from_this()));
            const mv::Value callback([done](mv::Args) -> mv::Value {
                if (done) done();
                return {};
            });
            v(barValue, segment, fraction, animated, callback);
        };
    }
    const std::string name = v.stringOr(std::string(kLifeBarAnimationMove));
    if (name == kLifeBarAnimationMoveMask) return &LifeBar::moveMask;
    if (name == kLifeBarAnimationScaleFill) return &LifeBar::scaleFill;
    mv::check(name == kLifeBarAnimationMove, "ERROR : MVLifeBar : new - unknown animation " + name);
    return &LifeBar::move;
}

template <class Bar>
std::shared_ptr<Bar> build(platform::Engine& engine, const mv::TablePtr& options) {
    const auto style = MVStyle::of(engine);
    auto bar = std::make_shared<Bar>(engine);
    auto& o = *options;
    const mv::TablePtr fills = o.get("fillImages").tableOr(nullptr);
    mv::check(fills && fills->length() > 0, "ERROR : MVLifeBar : new - a bar needs at least one fill image");

    mv::TablePtr anchorRecord =
        mv::record({{"anchorX", o.number("fillAnchorX", 0.5)}, {"anchorY", o.number("fillAnchorY", 0.5)}});
    if (o.has("fillReferencePoint")) anchorRecord->set("referencePoint", o.get("fillReferencePoint"));
    const util::Anchor anchor = style::anchorOf(*anchorRecord, "MVLifeBar");
    bar->fillAnchorX = anchor.x;
    bar->fillAnchorY = anchor.y;

    if (auto bg = style->newImage(o.get("backgroundImage"))) {
        bg->x = bg->y = 0;
        bar->insert(bg);
    }
    const mv::TablePtr scale = o.get("fillScale").tableOr(mv::table());
    bar->fillXScale = scale->number("x", 1);
    bar->fillYScale = scale->number("y", 1);
    bar->fillGroup = std::make_shared<platform::Group>();
    for (std::size_t i = 1; i <= fills->length(); ++i) {
        auto image = style->newImage(fills->get(static_cast<double>(i)));
        mv::check(image != nullptr, "ERROR : MVLifeBar : new - cant make fill image " + std::to_string(i));
        image->anchorX = bar->fillAnchorX;
        image->anchorY = bar->fillAnchorY;
        image->xScale = bar->fillXScale;
        image->yScale = bar->fillYScale;
        image->x = image->y = 0;
        bar->fillGroup->insert(image);
        bar->fillImages.push_back(image);
    }
    const mv::Value mask = o.get("mask");
    // An empty name gives a bar without a mask; leaving the option out gives the default one.
    if (mask.isString() && !mask.string().empty())
        bar->fillGroup->mask = engine.display().newMask(maskFile(mask.string()));
    const mv::TablePtr offset = o.get("fillOffset").tableOr(mv::table());
    bar->fillGroup->x = offset->number("x", 0);
    bar->fillGroup->y = offset->number("y", 0);
    bar->insert(bar->fillGroup);
    if (auto fg = style->newImage(o.get("foregroundImage"))) {
        fg->x = fg->y = 0;
        bar->insert(fg);
    }

    const mv::TablePtr orientation = o.get("orientation").tableOr(mv::table());
    bar->xOrientation = orientation->number("x", 1);
    bar->yOrientation = orientation->number("y", 0);
    // The travel: from the left (top) inset, less one fill size in the direction of filling, to
    // minus the right (bottom) inset.
    const mv::TablePtr inset = o.get("fillInset").tableOr(mv::table());
    // The last fill image, measured after its scale is set, fixes the travel for all of them. With
    // a width of 200, no insets and xOrientation 1, x runs from -200 to 0, and a fraction of 0.25
    // stands at -150.
    const auto& last = *bar->fillImages.back();
    const double fillW = last.contentWidth(), fillH = last.contentHeight();
    bar->initialX = inset->number("left", 0);
    bar->finalX = -inset->number("right", 0);
    if (bar->xOrientation > 0) bar->initialX -= fillW;
    if (bar->xOrientation < 0) bar->initialX += fillW;
    bar->initialY = inset->number("top", 0);
    bar->finalY = -inset->number("bottom", 0);
    if (bar->yOrientation > 0) bar->initialY -= fillH;
    if (bar->yOrientation < 0) bar->initialY += fillH;

    bar->barValue = o.number("barValue", 0);
    if (o.get("totalValue").isNumber()) bar->totalValue = o.number("totalValue");
    bar->speed = o.number("speed", 0);
    bar->animation = animationOf(o.get("animation"));
    bar->transition = o.string("transition", "linear");
    bar->addImprovedTransitionControlsToTable(improvedTransitionsOf(engine));
    bar->x = o.number("x", 0);
    bar->y = o.number("y", 0);
    // No value is set here, because a labelled bar has no label yet and its setValue uses one.
    return bar;
}

}  // namespace

// ------------------------------------------------------------------------------------------- bar

std::pair<int, double> LifeBar::segmentFor(double value, double barValue, std::size_t segments) {
    // Written as a negated test so that NaN ends here too, along with zero and negative values.
    if (!(value > 0 && barValue > 0)) return {1, 0};
    // Rounding up lets an exact multiple fill its segment instead of opening the next: with a
    // barValue of 10 and 3 segments, 20 gives {2, 1}, 25 gives {3, 0.5} and 35 is capped at {3,
    // 1}.
    const int s = static_cast<int>(std::ceil(value / barValue));
    if (s > static_cast<int>(segments)) return {static_cast<int>(segments), 1};
    return {s, (value - (s - 1) * barValue) / barValue};
}

double LifeBar::moveDuration(double distance) const {
    if (distance == 0) return 0;
    if (speed == 0) return kLifeBarFixedMoveMs;
    return distance / speed;
}

void LifeBar::tween(const std::shared_ptr<platform::PropertyTarget>& target, TweenOptions options,
                    std::function<void()> done) {
    options.transition = transition;
    options.onComplete = mv::Value([done = std::move(done)](mv::Args) -> mv::Value {
        if (done) done();
        return {};
    });
    startImprovedTransition(improvedTransitionsOf(engine_)->to(target, std::move(options)));
}

void LifeBar::move(LifeBar& bar, int segment, double fraction, bool animated, std::function<void()> done) {
    auto& image = bar.fillImages[static_cast<std::size_t>(segment - 1)];
    image->anchorX = bar.fillAnchorX;
    image->anchorY = bar.fillAnchorY;
    const double tx = bar.xAt(fraction), ty = bar.yAt(fraction);
    const double distance = std::hypot(tx - image->x, ty - image->y);
    // A fill already in place finishes within the call instead of through a tween, so a chain
    // passes over it without delay.
    if (!animated || distance == 0) {
        image->x = tx;
        image->y = ty;
        if (done) done();
        return;
    }
    TweenOptions o;
    o.x = tx;
    o.y = ty;
    o.time = bar.moveDuration(distance);
    bar.tween(image, std::move(o), std::move(done));
}

// The segment number is ignored because the group has a single mask: the mask slides and the fill
// images stay where they are.
void LifeBar::moveMask(LifeBar& bar, int, double fraction, bool animated, std::function<void()> done) {
    auto& group = *bar.fillGroup;
    const double tx = bar.xAt(fraction), ty = bar.yAt(fraction);
    const double distance = std::hypot(tx - group.maskX, ty - group.maskY);
    if (!animated || distance == 0) {
        group.maskX = tx;
        group.maskY = ty;
        if (done) done();
        return;
    }
    TweenOptions o;
    o.maskX = tx;
    o.maskY = ty;
    o.time = bar.moveDuration(distance);
    bar.tween(bar.fillGroup, std::move(o), std::move(done));
}

void LifeBar::scaleFill(LifeBar& bar, int segment, double fraction, bool animated,
                        std::function<void()> done) {
    auto& image = bar.fillImages[static_cast<std::size_t>(segment - 1)];
    // An axis is scaled only when its orientation is at least 0.01 either way; the other keeps its
    // full scale. With orientation (1, 0), fillXScale 2 and fraction 0.25, sx is 0.5 and sy stays
    // at fillYScale; fraction 0 gives the tiny scale from nonZeroScale.
    const double sx =
        nonZeroScale(std::abs(bar.xOrientation) >= 0.01 ? fraction * bar.fillXScale : bar.fillXScale);
    const double sy =
        nonZeroScale(std::abs(bar.yOrientation) >= 0.01 ? fraction * bar.fillYScale : bar.fillYScale);
    if (!animated) {
        image->xScale = sx;
        image->yScale = sy;
        if (done) done();
        return;
    }
    // Whatever the distance: the tween engine's default time.
    TweenOptions o;
    o.xScale = sx;
    o.yScale = sy;
    o.time = kLifeBarScaleFillMs;
    bar.tween(image, std::move(o), std::move(done));
}

void LifeBar::runSteps(std::vector<std::pair<int, double>> steps, std::function<void()> onComplete) {
    // Each step starts when the one before has arrived; the last one's arrival is the completion.
    auto shared = std::make_shared<std::vector<std::pair<int, double>>>(std::move(steps));
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    const std::weak_ptr<LifeBar> weak = std::static_pointer_cast<LifeBar>(shared_from_this());
    const std::weak_ptr<std::function<void(std::size_t)>> weakNext = next;
    // The bar holds the chain's only lasting strong reference and the lambda knows itself weakly,
    // so there is no cycle. Replacing or resetting animated_ frees the chain, and a late done call
    // from an old step finds nothing to run.
    animated_ = next;
    *next = [weak, weakNext, shared, onComplete = std::move(onComplete), this](std::size_t i) {
        // Both locks last for the whole call: an animation or onComplete may set a new value,
        // which replaces animated_ while this very function is still running.
        auto self = weak.lock();
        auto chain = weakNext.lock();
        if (!self || !chain) return;
        if (i >= shared->size()) {
            if (onComplete) onComplete();
            return;
        }
        const auto [segment, fraction] = (*shared)[i];
        animation(*this, segment, fraction, animating_, [weakNext, i] {
            if (auto c = weakNext.lock()) (*c)(i + 1);
        });
    };
    (*next)(0);
}

void LifeBar::setValue(double newValue, bool animated, std::function<void()> onComplete) {
    cancelAllImprovedTransitions();
    // The value last asked for counts here, not what an interrupted animation had reached; before
    // the first call it is 0.
    const double previous = value.value_or(0);
    const auto [s, f] = segmentFor(newValue, barValue, fillImages.size());
    value = newValue;
    const int n = static_cast<int>(fillImages.size());
    std::vector<std::pair<int, double>> steps;
    animating_ = false;
    // Each segment is handled once, either right away or as a step. Going from 5 to 25 with a
    // barValue of 10 and 3 segments queues (1, 1), (2, 1), (3, 0.5); going back queues (3, 0), (2,
    // 0), (1, 0.5), so the bar empties from its far end. An equal value takes the falling branch.
    if (previous < newValue) {
        for (int i = n; i > s; --i)
            animation(*this, i, 0, false, {});
        for (int i = 1; i < s; ++i)
            steps.emplace_back(i, 1);
    } else {
        for (int i = 1; i < s; ++i)
            animation(*this, i, 1, false, {});
        for (int i = n; i > s; --i)
            steps.emplace_back(i, 0);
    }
    steps.emplace_back(s, f);
    // Read by each step as it starts, so it has to be set before the chain runs.
    animating_ = animated;
    runSteps(std::move(steps), std::move(onComplete));
}

void LifeBar::stop() {
    // Dropped before the tweens are cancelled, so that nothing set off by cancelling can start
    // another step; the waiting onComplete goes with it.
    animated_.reset();
    cancelAllImprovedTransitions();
}

void LifeBar::pause() {
    pauseAllImprovedTransitions();
}

void LifeBar::resume() {
    resumeAllImprovedTransitions();
}

// ------------------------------------------------------------------------------------ labelled bar

double LabeledLifeBar::countTime(double delta) const {
    if (speed == 0) return 200;
    // The distance the fill travels for this change, counted at one and a half times the bar's
    // speed. A delta of 5 with a barValue of 10, a travel of 200 and speed 1 is 100 units, so the
    // text counts for about 67 ms while a moving fill takes 100. hypot drops the sign, so a fall
    // takes as long as a rise.
    const double tx = barValue == 0 ? 0 : delta * (finalX - initialX) / barValue;
    const double ty = barValue == 0 ? 0 : delta * (finalY - initialY) / barValue;
    return std::hypot(tx, ty) / (speed * 1.5);
}

void LabeledLifeBar::setValue(double newValue, bool animated, std::function<void()>) {
    if (animated) {
        // Worked out before LifeBar::setValue, which overwrites the old value that the delta is
        // taken from.
        const double time = countTime(newValue - value.value_or(0));
        label->setValue(newValue, time, time / 20);
    } else {
        label->setValue(newValue);
    }
    LifeBar::setValue(newValue, animated);
}

void LabeledLifeBar::stop() {
    label->stop();
    LifeBar::stop();
}

void LabeledLifeBar::pause() {
    label->pause();
    LifeBar::pause();
}

void LabeledLifeBar::resume() {
    label->resume();
    LifeBar::resume();
}

std::shared_ptr<MVLifeBar> MVLifeBar::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVLifeBar").as<MVLifeBar>();
}

std::shared_ptr<LifeBar> MVLifeBar::newBar(const mv::TablePtr& params) {
    platform::Engine& engine = engine_;
    const std::string folder = engine.globals().string("generalResourcesFolder", "");
    const mv::TablePtr options = table::insertDefaultKeys(params, barDefaults(folder));
    auto bar = build<LifeBar>(engine, options);
    bar->setValue(options->number("initialValue", 0));
    return bar;
}

std::shared_ptr<LabeledLifeBar> MVLifeBar::newLabeled(const mv::TablePtr& params) {
    platform::Engine& engine = engine_;
    const std::string folder = engine.globals().string("generalResourcesFolder", "");
    // The labelled defaults go in first and win: the mask is already mask_loading_bar when
    // barDefaults offers its own.
    mv::TablePtr options = table::insertDefaultKeys(params, labeledDefaults(folder));
    options = table::insertDefaultKeys(options, barDefaults(folder));
    auto bar = build<LabeledLifeBar>(engine, options);
    auto& o = *options;
    bar->labelFormat = o.string("labelFormat", "%s/%s");
    // The total is formatted once; the value's conversion stays in the label's format.
    const mv::Value total[] = {o.get("totalValue")};
    // The value's conversion is put in as plain text to survive this pass: with a total of 100,
    // %s/%s becomes %d/100, and the label fills in the %d as it counts.
    const mv::Value parts[] = {mv::Value(o.string("valueLabelFormat", "%d")),
                               mv::Value(format::formatValues(o.string("totalLabelFormat", "%d"), total))};
    const std::string format = format::formatValues(bar->labelFormat, parts);
    mv::TablePtr textOptions = mv::record({{"style", o.get("labelStyle")},
                                           {"value", 0},
                                           {"stringFormat", format},
                                           {"anchorX", o.number("anchorX", 0.5)},
                                           {"anchorY", o.number("anchorY", 0.5)}});
    if (o.has("labelReferencePoint")) textOptions->set("referencePoint", o.get("labelReferencePoint"));
    const mv::TablePtr offset = o.get("labelOffset").tableOr(mv::table());
    textOptions->set("x", offset->number("x", 0));
    textOptions->set("y", offset->number("y", 0));
    // The label has to exist before the setValue below, which calls it directly; inserted last, it
    // lies above the images.
    bar->label = MVStyle::of(engine)->newUpdatableText(textOptions);
    bar->insert(bar->label);
    bar->x = o.number("x", 0);
    bar->y = o.number("y", 0);
    bar->setValue(o.number("initialValue", 0));
    return bar;
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVLifeBar", [](platform::Engine& engine) {
    for (const auto name : {kLifeBarAnimationMove, kLifeBarAnimationMoveMask, kLifeBarAnimationScaleFill})
        engine.globals().set(std::string(name), std::string(name));
    return mv::Value(std::make_shared<MVLifeBar>(engine));
});
}  // namespace

}  // namespace mvlibrary
