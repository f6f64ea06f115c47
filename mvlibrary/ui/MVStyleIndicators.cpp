// Headers, level bars, page markers and state images, and the style factory's builders of them.

#include "mvlibrary/ui/MVStyleIndicators.h"

#include "mvlibrary/core/MVFormat.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/core/MVUtil.h"
#include "mvlibrary/media/MVAudio.h"
#include "mvlibrary/media/MVUtilImages.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Mask.h"

#include <span>
#include <string>
#include <utility>

namespace mvlibrary {

using util::injectiveToString;

namespace {

// A label's new text keeps its anchor and place.
void keepPlace(ShadowText& label, const std::string& text) {
    // All four are read before the new text goes in, since setText may lay the label out afresh.
    const double ax = label.anchorX, ay = label.anchorY, lx = label.x, ly = label.y;
    label.setText(text);
    label.anchorX = ax;
    label.anchorY = ay;
    label.x = lx;
    label.y = ly;
}

// An image of a builder that must have one: a failure or no image stops with `message` and the reason.
std::shared_ptr<platform::DisplayObject> requiredImage(MVStyle& style, const mv::Value& ref,
                                                       const std::string& message) {
    std::shared_ptr<platform::DisplayObject> image;
    try {
        // newImage can fail in two ways, by throwing or by returning null; both leave here as one
        // kind of error that starts with the builder's own message.
        image = style.newImage(ref);
    } catch (const mv::Error& e) {
        throw mv::Error(message + e.what());
    }
    mv::check(image != nullptr, message + "no image");
    return image;
}

// A mask named without an extension is the PNG of that name.
std::string maskFile(const std::string& name) {
    // A dot counts as an extension only after the last slash: "art.v2/bar" becomes
    // "art.v2/bar.png", while "masks/bar.jpg" stays as it is.
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? name + ".png" : name;
}

// A nil sound or an absent audio library ends quietly and the result is dropped, so an animation
// runs the same with or without sound.
void playSound(platform::Engine& engine, const mv::Value& sound, double volume) {
    if (sound.isNil()) return;
    if (const auto audio = MVAudio::of(engine)) (void)audio->playSound(sound, volume);
}

// No channel is kept from playSound: the sound value itself tells the audio library what to stop.
void stopSound(platform::Engine& engine, const mv::Value& sound) {
    if (sound.isNil()) return;
    if (const auto audio = MVAudio::of(engine)) (void)audio->stopSound(sound);
}

}  // namespace

// ------------------------------------------------------------------------------------------ header

void Header::setText(const std::string& text) {
    if (label) label->setText(text);
}

// --------------------------------------------------------------------------------------- level bar

std::weak_ptr<LevelBar> LevelBar::weakSelf() {
    // Needs a bar already owned by a shared_ptr, as newLevelBar makes it. Queued calls and tween
    // callbacks hold this weak pointer, because a strong one stored inside the bar would keep the
    // bar alive for ever.
    return std::static_pointer_cast<LevelBar>(shared_from_this());
}

// Until freezeAnchor has run the box is empty and the live children decide. Afterwards the frozen
// box does: from x -60 to 140 with anchorX 0.5 the offset is -60 + 0.5 * 200 = 40, wherever the
// fill stands.
platform::Point LevelBar::anchorOffset() const {
    if (frozen_.empty()) return Group::anchorOffset();
    return {frozen_.xMin + anchorX * frozen_.width(), frozen_.yMin + anchorY * frozen_.height()};
}

// Measures the label and the background only, starting from an empty box so that a second call
// measures afresh. A later level text of another width does not shift the bar until this is called
// again.
void LevelBar::freezeAnchor() {
    frozen_ = platform::Bounds();
    // The cast gives both entries of the braced list one type, without which the loop could not
    // deduce it.
    for (const auto& part : {std::static_pointer_cast<platform::DisplayObject>(levelTextLabel), background}) {
        if (!part) continue;
        // In the bar's own coordinates: the part's box through its own transform.
        frozen_.add(part->boundsThrough(part->localTransform()));
    }
}

// The span covers just the caller's one value and is used only during the call. With the default
// format, level 7 reads "LEVEL 07".
std::string LevelBar::levelString(const mv::Value& level) const {
    return format::formatValues(levelStringFormat, std::span<const mv::Value>(&level, 1));
}

void LevelBar::setLevelString(const mv::Value& level) {
    if (levelTextLabel) keepPlace(*levelTextLabel, levelString(level));
}

// The call leaves the queue before anyone runs it, so if it has to wait again it joins at the
// back. An empty function tests as false, which is how the completion in setPercentComplete sees
// that nothing waits.
std::function<void()> LevelBar::getCallbackFromActionBuffer() {
    if (actionBuffer.empty()) return {};
    std::function<void()> oldest = std::move(actionBuffer.front());
    actionBuffer.erase(actionBuffer.begin());
    return oldest;
}

// Marks the bar busy, works out the fill's target and hands one shared completion either to a
// tween or, without animation, to an immediate call. That completion is what frees the bar again,
// so every path that sets isBusy must reach it.
void LevelBar::setPercentComplete(const mv::Value& arg, const mv::Value& callbackArg) {
    if (isBusy) {
        const auto weak = weakSelf();
        // The waiting call comes back through this function with its original arguments, so the
        // starting percentage is the one in force when it runs, not when it was queued.
        addCallbackToActionBuffer([weak, arg, callbackArg] {
            if (const auto self = weak.lock()) self->setPercentComplete(arg, callbackArg);
        });
        return;
    }
    const mv::TablePtr o = arg.isTable() ? arg.table() : nullptr;
    const double percent = o ? o->number("percent", 0) : arg.numberOr(0);
    // A callback inside the record wins over the second argument.
    mv::Value callback = o ? o->get("callback") : mv::Value();
    if (callback.isNil()) callback = callbackArg;
    const mv::Value sound = o ? o->get("sound") : mv::Value();
    const double soundVolume = o ? o->number("soundVolume", 1) : 1;
    const bool notAnimated = o && o->get("notAnimated").truthy();
    const double timeFactor = o ? o->number("timeFactor", kTimeFactor) : kTimeFactor;
    const mv::Value onStart = o ? o->get("onStart") : mv::Value();

    // Set before onStart runs, so a bar call made from onStart is queued instead of starting a
    // second fill inside this one.
    isBusy = true;
    if (onStart.isFunction()) onStart();
    // Linear between the two ends: with fillMinX -100 and fillMaxX 0, 25 % gives -100 + 0.25 * 100
    // = -75.
    const double target = fillMinX + percent / 100 * (fillMaxX - fillMinX);
    // This comes after onStart, so timers and transitions that onStart put under the bar's own
    // controls are ended here too.
    cancelAllImprovedTransitions();
    stopAllTimers();
    // Must be read before currentPercent is overwritten below. The first call has no earlier
    // percentage, so the difference is 0 and the tween takes no time.
    const double previous = currentPercent.value_or(percent);
    const auto weak = weakSelf();
    // If the bar is gone, nothing here runs, not even the caller's callback.
    auto completion = [weak, target, callback, sound] {
        const auto self = weak.lock();
        if (!self) return;
        if (self->fill) self->fill->x = target;
        // Cleared before the callback or the next waiting call, either of which may start a new
        // fill; still busy, the bar would only queue it again.
        self->isBusy = false;
        // With a callback the waiting calls are left alone; they move on when an animation without
        // a callback ends. levelUp relies on this to keep its two fills together.
        if (callback.isFunction()) {
            callback();
        } else if (const auto next = self->getCallbackFromActionBuffer()) {
            next();
        }
        stopSound(self->engine_, sound);
    };
    // The percentage and the sound come before a completion that runs at once, so that it stops the
    // sound it would otherwise leave playing, and a waiting call it starts sees this percentage.
    currentPercent = percent;
    if (!sound.isNil()) {
        // Remembered so that pause, resume and stopAllSounds can reach it later.
        sounds.push_back(sound);
        playSound(engine_, sound, soundVolume);
    }
    // Without a fill there is nothing to tween, so the call ends at once, as with notAnimated.
    if (notAnimated || !fill) {
        completion();
        return;
    }
    // The duration grows with the distance: at the default 12 ms per point, 20 to 70 takes 600 ms,
    // while 100 to 0 gives -1200, which is raised to 0.
    TweenOptions tween;
    tween.x = target;
    // Zero or less ends on the next frame: a falling percentage jumps.
    tween.time = std::max(0.0, timeFactor * (percent - previous));
    tween.onComplete = mv::Value([completion](mv::Args) -> mv::Value {
        completion();
        return {};
    });
    // The fixed id files the tween among the bar's own transitions, the ones that pause, resume
    // and stop act on.
    startImprovedTransition(kFillTransition, improvedTransitionsOf(engine_)->to(fill, std::move(tween)));
}

// Chains two fills: up to 100 % with `finish` as the callback, then `finish` shows the new level
// and sends the fill back to 0. From 40 % the first takes 60 * 12 = 720 ms. The bar ends at 0 %,
// so a remainder has to be asked for with a further setPercentComplete.
void LevelBar::levelUp(const mv::Value& arg, const mv::Value& callbackArg) {
    if (isBusy) {
        const auto weak = weakSelf();
        // Queued whole, so the label does not change until the calls ahead have had their turn.
        addCallbackToActionBuffer([weak, arg, callbackArg] {
            if (const auto self = weak.lock()) self->levelUp(arg, callbackArg);
        });
        return;
    }
    const mv::TablePtr o = arg.isTable() ? arg.table() : nullptr;
    const mv::Value level = o ? o->get("level") : arg;
    mv::Value callback = o ? o->get("callback") : mv::Value();
    if (callback.isNil()) callback = callbackArg;
    const mv::Value sound = o ? o->get("sound") : mv::Value();
    const double soundVolume = o ? o->number("soundVolume", 1) : 1;
    const mv::Value onStart = o ? o->get("onStart") : mv::Value();
    if (onStart.isFunction()) onStart();
    const auto weak = weakSelf();
    // Runs from the completion of the first fill, when isBusy is already clear, so its own
    // setPercentComplete starts at once instead of queueing behind the waiting calls.
    auto finish = mv::Value([weak, level, callback, sound, soundVolume](mv::Args) -> mv::Value {
        const auto self = weak.lock();
        if (!self) return {};
        playSound(self->engine_, sound, soundVolume);
        self->setLevelString(level);
        // From 100 % the fill returns on the next frame; that call, having no callback, then runs the
        // next waiting call.
        self->setPercentComplete(0);
        // The bar is busy again with the return to 0, so a bar call made in this callback joins
        // the back of the queue.
        if (callback.isFunction()) callback();
        return {};
    });
    auto fillUp = mv::record({{"percent", 100}, {"callback", finish}});
    // barSound travels with the fill: it is recorded in `sounds` and stopped when the fill reaches
    // 100 %. `sound` is played by `finish`, at the moment the level changes.
    if (o && o->has("barSound")) {
        fillUp->set("sound", o->get("barSound"));
        fillUp->set("soundVolume", o->number("barSoundVolume", 1));
    }
    setPercentComplete(mv::Value(fillUp));
}

// isBusy is left as it is, so calls made while a fill is paused still wait. The audio library is
// asked for only when some sound was played.
void LevelBar::pause() {
    pauseAllTimers();
    pauseAllImprovedTransitions();
    if (const auto audio = sounds.empty() ? nullptr : MVAudio::of(engine_))
        for (const auto& s : sounds)
            audio->pauseSound(s);
}

// Continues the paused fill from where it stood; its completion, and with it the queue, goes on
// from there.
void LevelBar::resume() {
    resumeAllTimers();
    resumeAllImprovedTransitions();
    if (const auto audio = sounds.empty() ? nullptr : MVAudio::of(engine_))
        for (const auto& s : sounds)
            audio->resumeSound(s);
}

// Neither isBusy nor the queue is touched. Only a bar stopped in mid-fill stays busy; one that was
// idle still accepts later calls.
void LevelBar::stop() {
    stopAllTimers();
    cancelAllImprovedTransitions();
    stopAllSounds();
}

// The list keeps its entries, so a later call goes through all of them again.
void LevelBar::stopAllSounds() {
    for (const auto& s : sounds)
        stopSound(engine_, s);
}

// ------------------------------------------------------------------------------------- page marker

platform::Point PageMarker::anchorOffset() const {
    // Uses the live children until freezeAnchor has run, then the frozen box, by the same sum as
    // in LevelBar.
    if (frozen_.empty()) return Group::anchorOffset();
    return {frozen_.xMin + anchorX * frozen_.width(), frozen_.yMin + anchorY * frozen_.height()};
}

// Takes in every child, the current marker too, so it belongs after the last insert, while that
// marker still stands on the first page.
void PageMarker::freezeAnchor() {
    frozen_ = childrenBounds();
}

void PageMarker::setIndex(int index) {
    // The size is cast to int to keep the comparison signed. A marker without pages ignores every
    // index.
    if (index < 1 || index > static_cast<int>(markers.size()) || !currentMarker) return;
    // Pages count from 1 and the vector from 0: index 2 reads markers[1]. The page's own image
    // stays where it is, with the current marker in front of it.
    const auto& page = markers[static_cast<std::size_t>(index - 1)];
    currentMarker->x = page->x;
    currentMarker->y = page->y;
}

// ------------------------------------------------------------------------------------- state image

void StateImage::setImageState(const mv::Value& state) {
    // The lookup comes before any change, so an unknown state leaves both the sprite and
    // imageState as they were.
    const mv::Value name = stateToSequenceKey->get(state);
    mv::check(name.isString() && sprite != nullptr,
              "ERROR : MVStyle : setImageState - no frame for the state " + injectiveToString(state));
    sprite->setSequence(name.string());
    imageState = state;
}

// ---------------------------------------------------------------------------------------- builders

std::shared_ptr<Header> MVStyle::newHeader(const mv::TablePtr& given) {
    // Builds from back to front: the background at the group's origin, then the label placed from
    // there by the style's offsets.
    const mv::TablePtr options = table::insertDefaultKeys(given, headerDefaults_);
    // The default style is a record of its own for every call: it is completed in place.
    if (options->get("style").isNil()) options->set("style", mv::record({{"xOffset", 0}, {"yOffset", 0}}));
    const mv::TablePtr style =
        getStyle(options->get("style"), getStyleSheet(options->get("styleSheet"), "header"), "newHeader");
    // The result is not needed, because the style record itself receives the missing offsets.
    table::insertDefaultKeys(style, mv::record({{"xOffset", 0}, {"yOffset", 0}}));
    const std::string failure = "ERROR : MVStyle : newHeader - Cant find header background image\n";

    auto header = std::make_shared<Header>();
    engine_.stage()->insert(header);
    // `tiled` goes before `image`: the style record then describes the tiles itself. A style with
    // neither leaves the background null, which the check below reports with the same message.
    if (style->get("tiled").truthy()) {
        // A copy with the call's size, so the style keeps its own.
        auto tiled = table::shallowcopy(style);
        if (options->has("width")) tiled->set("width", options->get("width"));
        if (options->has("height")) tiled->set("height", options->get("height"));
        try {
            header->background = newTiledImage(tiled);
        } catch (const mv::Error& e) {
            throw mv::Error(failure + e.what());
        }
    } else if (style->has("image")) {
        header->background = requiredImage(*this, style->get("image"), failure);
    }
    mv::check(header->background != nullptr, failure + "no image");
    header->background->x = header->background->y = 0;
    header->insert(header->background);

    mv::TablePtr text = mv::record({{"label", options->get("label")},
                                    {"style", style->get("text")},
                                    {"x", style->number("xOffset", 0)},
                                    {"y", style->number("yOffset", 0)}});
    // Each optional key is passed on only if the style has it, so a missing one stays absent from
    // the text's record.
    if (style->has("shadowText")) text->set("shadowStyle", style->get("shadowText"));
    if (style->has("shadowOffset")) text->set("shadowOffset", style->get("shadowOffset"));
    if (style->has("textWidth")) text->set("width", style->get("textWidth"));
    if (style->has("textHeight")) text->set("height", style->get("textHeight"));
    if (style->has("textAlign")) text->set("align", style->get("textAlign"));
    header->label = newText(text);
    // Inserted after the background, so the label is drawn in front of it.
    header->insert(header->label);
    header->x = options->number("x", 0);
    header->y = options->number("y", 0);
    return header;
}

// The order matters: the label is the origin the background is placed from, the background places
// the fill, and the anchor is frozen only once the level text is in.
std::shared_ptr<LevelBar> MVStyle::newLevelBar(const mv::TablePtr& given) {
    const mv::TablePtr options = table::insertDefaultKeys(given, levelBarDefaults_);
    const mv::TablePtr style =
        getStyle(options->get("style"), getStyleSheet(options->get("styleSheet"), "levelBar"), "newLevelBar");
    auto bar = std::make_shared<LevelBar>(engine_);
    engine_.stage()->insert(bar);
    bar->levelStringFormat = options->string("levelStringFormat", "LEVEL %02d");

    // Anchored at its right edge at x 0, the text grows to the left, away from the bar, when a
    // level needs more digits.
    bar->levelTextLabel =
        newText(mv::record({{"style", style->get("text")}, {"label", ""}, {"anchorX", 1}, {"anchorY", 0.5}}));
    bar->levelTextLabel->x = bar->levelTextLabel->y = 0;
    bar->insert(bar->levelTextLabel);

    bar->background = requiredImage(*this, style->get("background"),
                                    "ERROR : MVStyle : newLevelBar - Cant find level bar background\n");
    // Half the width is added because x is the background's middle: 200 wide with an xOffset of 5,
    // it stands at 105 and its left edge 5 past the label.
    bar->background->x =
        bar->levelTextLabel->x + bar->background->width() / 2 + options->number("xOffset", 5);
    bar->background->y = bar->levelTextLabel->y + options->number("yOffset", -3);
    bar->insert(bar->background);

    bar->fill = requiredImage(*this, style->get("fill"),
                              "ERROR : MVStyle : newLevelBar - Cant find level bar fill\n");
    // The mask sits on this group and not on the fill, so it stays in place while the fill slides
    // beneath it.
    bar->fillGroup = std::make_shared<platform::Group>();
    bar->fill->x = bar->fill->y = 0;
    bar->fillGroup->insert(bar->fill);
    const mv::Value mask = style->get("mask");
    // A style without a mask name leaves the fill unmasked.
    if (mask.isString() && !mask.string().empty())
        bar->fillGroup->mask = engine_.display().newMask(maskFile(mask.string()));
    // With the group on the background, fillMinX and fillMaxX count from the background's
    // position.
    bar->fillGroup->x = bar->background->x;
    bar->fillGroup->y = bar->background->y;
    bar->insert(bar->fillGroup);

    bar->fillMinX = options->number("minX", 0);
    bar->fillMaxX = options->number("maxX", 0);
    bar->fill->x = bar->fillMinX;
    // Both sets of controls must be attached before the first setPercentComplete, which cancels
    // transitions and timers through them.
    bar->addTimerControlsToTable(timersOf(engine_));
    bar->addImprovedTransitionControlsToTable(improvedTransitionsOf(engine_));
    bar->x = options->number("x", 0);
    bar->y = options->number("y", 0);

    // Goes before freezeAnchor: the label was made empty, and its width would be missing from the
    // frozen box.
    bar->setLevelString(options->get("initialLevel"));
    bar->freezeAnchor();
    // Using the ordinary call records currentPercent, from which the next fill measures its
    // duration. Being notAnimated it completes at once, so the bar is returned idle.
    bar->setPercentComplete(
        mv::Value(mv::record({{"percent", options->get("initialPercent")}, {"notAnimated", true}})));
    return bar;
}

std::shared_ptr<PageMarker> MVStyle::newPageMarker(const mv::TablePtr& given) {
    const mv::TablePtr options = table::insertDefaultKeys(given, pageMarkerDefaults_);
    const mv::TablePtr style = getStyle(
        options->get("style"), getStyleSheet(options->get("styleSheet"), "pageMarker"), "newPageMarker");
    auto marker = std::make_shared<PageMarker>();
    engine_.stage()->insert(marker);
    // The cast drops a fraction: 3.7 makes three pages. Zero or less makes none.
    const int pages = static_cast<int>(options->number("pageNumber", 0));
    const double dx = options->number("xOffset", 10), dy = options->number("yOffset", 0);
    for (int i = 1; i <= pages; ++i) {
        auto page = newImage(style->get("defaultImage"));
        mv::check(page != nullptr, "ERROR : MVStyle : newPageMarker - could not create the page image");
        // The first page stands at the origin; with an xOffset of 10 the third is at 20.
        page->x = (i - 1) * dx;
        page->y = (i - 1) * dy;
        marker->insert(page);
        marker->markers.push_back(page);
    }
    // Made last to lie in front, and put at the origin, which is the first page's place.
    marker->currentMarker = newImage(style->get("overImage"));
    mv::check(marker->currentMarker != nullptr,
              "ERROR : MVStyle : newPageMarker - could not create the current page image");
    marker->currentMarker->x = marker->currentMarker->y = 0;
    marker->insert(marker->currentMarker);
    marker->freezeAnchor();
    marker->x = options->number("x", 0);
    marker->y = options->number("y", 0);
    return marker;
}

std::shared_ptr<StateImage> MVStyle::newStateImage(const mv::TablePtr& given) {
    const mv::TablePtr options = given ? given : mv::table();
    const mv::Value sheetValue = options->get("imageSheet"), infoValue = options->get("sheetInfo");
    std::shared_ptr<platform::ImageSheet> sheet;
    mv::TablePtr info;
    // Two names are opened together as one sheet; any other pair is taken as a sheet and a
    // description and converted separately.
    if (sheetValue.isString() && infoValue.isString()) {
        const auto opened = openSheet(sheetValue.string(), infoValue);
        sheet = opened.first;
        info = opened.second.tableOr(nullptr);
    } else {
        sheet = style::imageSheetOf(sheetValue);
        info = util::sheetInfoOf(engine_, infoValue,
                                 "ERROR : MVStyle : newStateImage - sheetInfo " +
                                     injectiveToString(infoValue) + " is not a sheet description");
    }
    mv::check(sheet != nullptr && info != nullptr, "ERROR : MVStyle : newStateImage - no image sheet");
    auto image = std::make_shared<StateImage>();
    std::vector<platform::SpriteSequence> sequences;
    const mv::TablePtr states = options->table("states");
    if (states) {
        states->forEach([&](const mv::Value& state, const mv::Value& frameName) {
            // A name may match several frames; only the first is used.
            const auto frames = util::frameIndexesFromImageSheetByName(info, frameName);
            mv::check(!frames.empty(),
                      "ERROR : MVStyle : newStateImage - cant find image " + injectiveToString(frameName));
            platform::SpriteSequence s;
            // The injective name keeps the states true and "true" apart, as they would otherwise
            // share one sequence name.
            s.name = injectiveToString(state);
            s.frames = {frames.front()};
            s.time = 0;
            s.loopCount = 1;
            image->stateToSequenceKey->set(state, s.name);
            sequences.push_back(std::move(s));
        });
    }
    // Missing `states` end here as well as an empty record.
    mv::check(!sequences.empty(), "ERROR : MVStyle : newStateImage - no states");
    // Until a state is shown, the first state's frame.
    image->sprite = engine_.display().newSprite(sheet, std::move(sequences));
    image->insert(image->sprite);
    engine_.stage()->insert(image);
    const mv::Value initial = options->get("initialState");
    // Without an initial state imageState stays nil, although the sprite already shows a frame.
    if (initial.truthy()) image->setImageState(initial);
    return image;
}

}  // namespace mvlibrary
