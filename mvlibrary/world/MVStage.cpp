/*
 * Puts items into a display group when their described place comes into a frame around the screen,
 * and takes them out when they leave a second frame. Waiting items are records in a buffer; each
 * update first removes queued and departed items, then lets a low buffer be refilled, then turns
 * the records that are due into live items. Each step is announced as a "stage" event to the group
 * and to the runtime. Listeners may change the lists while they are being walked, so the loops go
 * over copies and look positions up again. The configuration lives in `fields` and is read anew at
 * each use.
 */
#include "mvlibrary/world/MVStage.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/display/Renderer.h"

#include <algorithm>
#include <utility>

namespace mvlibrary {

// The corners run from the left top to the right top, right bottom and left bottom. Nothing is
// sorted here, so the edges are taken in the order the caller gives them.
math::Rect stageRect(double left, double top, double right, double bottom) {
    math::Rect r;
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    r.v1 = {left, top};
    r.v2 = {right, top};
    r.v3 = {right, bottom};
    r.v4 = {left, bottom};
    return r;
}

// Answers the module's own table, not a copy. A caller that wrote to it would change the defaults
// of stages made later.
mv::TablePtr MVStage::defaultConfiguration(platform::Engine& engine) {
    const mv::Value module = requireLibrary(engine, "MVStage");
    const mv::TablePtr defaults = module.isTable() ? module.table()->table("defaults") : nullptr;
    mv::check(defaults != nullptr, "ERROR : MVStage : new - the stage module cannot be loaded");
    return defaults;
}

std::shared_ptr<MVStage> MVStage::create(platform::Engine& engine, const mv::TablePtr& options) {
    mv::check(options != nullptr, "ERROR : MVStage : new - an options table is expected");
    const mv::TablePtr defaults = defaultConfiguration(engine);
    // A configuration of the caller's own receives the defaults; none at all gets a copy of them,
    // never the defaults themselves.
    if (!options->get("configuration").isTable()) options->set("configuration", table::copy(defaults));
    // Fills only the missing keys, in the caller's own table. The stage then takes a copy, so
    // changes made to that table afterwards do not reach it; `setConfiguration` does.
    table::insertDefaultKeys(options->table("configuration"), defaults);
    auto stage = std::make_shared<MVStage>(engine, options->get("group").as<platform::Group>());
    stage->addItemParamsToBuffer = options->get("addItemParamsToBuffer");
    // This may already dispatch a low buffer event and call the refill function, both of which
    // pass the stage as a shared pointer. It therefore has to wait until the stage is owned by one
    // and cannot move into the constructor.
    stage->setConfiguration(table::copy(options->table("configuration")));
    return stage;
}

MVStage::MVStage(platform::Engine& engine, std::shared_ptr<platform::Group> group_)
    : group(std::move(group_)), engine_(engine) {}

// Without a group the stage works directly in content coordinates, so both conversions leave the
// point as it is.
platform::Point MVStage::toContent(double x, double y) const {
    return group ? group->localToContent(x, y) : platform::Point{x, y};
}

platform::Point MVStage::toLocal(double x, double y) const {
    return group ? group->contentToLocal(x, y) : platform::Point{x, y};
}

// ------------------------------------------------------------------------------------------ update

void MVStage::init() {
    update();
}

void MVStage::update(std::optional<double> given) {
    // A given tick replaces the counter, and later updates without one count on from it: after
    // `update(100)` the next plain update has tick 101.
    tick = given ? *given : tick + 1;
    // The queue is emptied before the removals start, so items that a listener queues meanwhile
    // are kept for the next update.
    const std::vector<StageItem> queued = std::exchange(itemsToRemove, {});
    for (auto it = queued.rbegin(); it != queued.rend(); ++it)
        removeItemFromStage(*it);
    // A removal erases from `items` and calls listeners, so the walk goes over a copy. An item
    // that has already gone by its turn is ignored by `removeItemFromStage`.
    const std::vector<StageItem> live = items;
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
        if (shouldRemoveItem(*it)) removeItemFromStage(*it);
    }
    updateBuffer();
    // The records of this moment, oldest first; those a listener adds meanwhile wait for the next update.
    const std::vector<mv::TablePtr> records = itemParamsBuffer;
    const bool adding = fields->get("shouldAddItemOnUpdate").truthy();
    // New records are put in at the front, so walking backwards takes the oldest first.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        // The position is looked up for each record, because earlier insertions and their
        // listeners shift the buffer. A record no longer in it is skipped.
        const std::optional<std::size_t> at = positionInBuffer(it->get());
        if (!at) continue;
        if (adding && shouldInsertItemWithParams(*it)) {
            addItemFromBuffer(*at);
        } else if (shouldRemoveItemParams(**it)) {
            removeParamsFromBuffer(*at);
        }
    }
}

void MVStage::finish() {
    // The callback runs while the items are still on the stage, so it can read them before they
    // are removed.
    const mv::Value onFinish = fields->get("onFinish");
    if (onFinish.isFunction()) onFinish(mv::Value(shared_from_this()));
    removeAllItemsFromStage();
}

// Merges into `fields`: keys that the new configuration does not name keep their old values. The
// buffer check comes last so that it uses the new minimum and the new refill function.
void MVStage::setConfiguration(const mv::TablePtr& configuration) {
    clearBuffer();
    if (configuration)
        configuration->forEach([this](const mv::Value& k, const mv::Value& v) { fields->set(k, v); });
    updateBuffer();
}

// ------------------------------------------------------------------------------------------ buffer

void MVStage::addParamsToBuffer(const mv::TablePtr& record) {
    if (record) itemParamsBuffer.insert(itemParamsBuffer.begin(), record);
}

void MVStage::removeParamsFromBuffer(std::size_t position) {
    if (position < itemParamsBuffer.size())
        itemParamsBuffer.erase(itemParamsBuffer.begin() + static_cast<std::ptrdiff_t>(position));
}

void MVStage::removeParamsFromBuffer(const mv::TablePtr& record) {
    if (const auto at = positionInBuffer(record.get())) removeParamsFromBuffer(*at);
}

// Compares identity, not content: two records with equal fields are different entries. A record
// buffered twice is found at its lower position, the one added later.
std::optional<std::size_t> MVStage::positionInBuffer(const mv::Table* record) const {
    for (std::size_t i = 0; i < itemParamsBuffer.size(); ++i)
        if (itemParamsBuffer[i].get() == record) return i;
    return std::nullopt;
}

void MVStage::updateBuffer() {
    // With a minimum of 3, sizes 0 to 2 ask for more and size 3 does not; with the default of 0
    // even an empty buffer stays quiet. The request is made once per call, not repeated until the
    // minimum is reached.
    if (static_cast<double>(itemParamsBuffer.size()) >= fields->number("minimumBufferSize", 0)) return;
    dispatchLowBufferItemStageEvent();
    const mv::Value refill = fields->get("addNewItemParamsToBuffer");
    if (refill.isFunction()) refill(mv::Value(shared_from_this()));
}

// ------------------------------------------------------------------------------------------- items

void MVStage::removeItemFromStage(const StageItem& item) {
    // An item that is not on the stage is ignored, so an item queued twice is removed and
    // announced once.
    if (!item || std::find(items.begin(), items.end(), item) == items.end()) return;
    const StageItem keep = item;  // a listener may drop the caller's last reference
    dispatchRemoveItemStageEvent(keep);
    // Searched again because a "remove" listener may have changed the list, which would make the
    // earlier position invalid.
    const auto at = std::find(items.begin(), items.end(), keep);
    if (at != items.end()) items.erase(at);
    removeItem(keep);
    dispatchDidRemoveItemStageEvent(keep);
}

void MVStage::removeItemsFromStage(const std::vector<StageItem>& list) {
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        removeItemFromStage(*it);
}

void MVStage::removeAllItemsFromStage() {
    const std::vector<StageItem> live = items;
    for (auto it = live.rbegin(); it != live.rend(); ++it)
        removeItemFromStage(*it);
    // Beyond the live items, the removal queue and the waiting records are dropped too, so a later
    // update does not bring back anything buffered before.
    items.clear();
    itemsToRemove.clear();
    itemParamsBuffer.clear();
}

StageItem MVStage::addItem(const mv::TablePtr& record) {
    // The record makes its own item: `newItem` receives the record it is stored in, so one
    // function can serve many records that differ in their fields.
    const mv::Value make = record->get("newItem");
    mv::check(make.isFunction(), "ERROR : MVStage : addItem - the item parameters have no newItem function");
    StageItem item = make(mv::Value(record)).as<platform::DisplayObject>();
    mv::check(item != nullptr, "ERROR : MVStage : addItem - newItem answered no display object");
    // Without a group the item stays wherever `newItem` has put it.
    if (group) group->insert(item);
    return item;
}

void MVStage::addItemToStage(const mv::TablePtr& record) {
    StageItem item = addItem(record);
    items.insert(items.begin(), item);
    // Sent last, so a listener finds the item already in the list and in the group.
    dispatchAddItemStageEvent(item);
}

void MVStage::addItemFromBuffer(std::size_t position) {
    if (position >= itemParamsBuffer.size()) return;
    const mv::TablePtr record = itemParamsBuffer[position];
    addItemToStage(record);
    // Removed by identity and not by `position`, since the "add" listeners may have put new
    // records in front and moved this one.
    removeParamsFromBuffer(record);
}

void MVStage::removeItem(const StageItem& item) {
    // A listener may already have taken the object out of the display, hence the test.
    if (item && !item->removed()) item->removeSelf();
}

// ------------------------------------------------------------------------------------------ frames

math::Rect MVStage::getItemParamsRect(const mv::Table& record) const {
    // The trigger point is the centre of the rectangle: with `triggerX` 100 and `triggerWidth` 40
    // it reaches from 80 to 120 in the group's coordinates. The edges are sorted after the
    // conversion because a group with a negative scale swaps them.
    const double x = record.number("triggerX", 0), y = record.number("triggerY", 0);
    const double w = record.number("triggerWidth", 0), h = record.number("triggerHeight", 0);
    const platform::Point a = toContent(x - w / 2, y - h / 2), b = toContent(x + w / 2, y + h / 2);
    return stageRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

math::Rect MVStage::getItemRect(const StageItem& item) const {
    const platform::Bounds b = item->contentBounds();
    return stageRect(b.xMin, b.yMin, b.xMax, b.yMax);
}

// The "offsets" are the edges themselves in content coordinates, not distances. Each exit edge
// that is not configured falls back to its insert edge, so without any exit keys both frames are
// the same.
math::Rect MVStage::frame(bool exit) const {
    const auto edge = [&](const char* insertKey, const char* exitKey) {
        const double insert = fields->number(insertKey, 0);
        return exit ? fields->number(exitKey, insert) : insert;
    };
    return stageRect(
        edge("stageOffsetLeft", "stageExitOffsetLeft"), edge("stageOffsetTop", "stageExitOffsetTop"),
        edge("stageOffsetRight", "stageExitOffsetRight"), edge("stageOffsetBottom", "stageExitOffsetBottom"));
}

math::Rect MVStage::getInsertFrameAbsolute() const {
    return frame(false);
}

math::Rect MVStage::getRemoveFrameAbsolute() const {
    return frame(true);
}

// The absolute frame expressed in the group's coordinates, so its numbers change as the group
// moves while the absolute one stays.
math::Rect MVStage::getInsertFrame() const {
    const math::Rect f = frame(false);
    const platform::Point a = toLocal(f.left, f.top), b = toLocal(f.right, f.bottom);
    return stageRect(a.x, a.y, b.x, b.y);
}

math::Rect MVStage::getRemoveFrame() const {
    const math::Rect f = frame(true);
    const platform::Point a = toLocal(f.left, f.top), b = toLocal(f.right, f.bottom);
    return stageRect(a.x, a.y, b.x, b.y);
}

bool MVStage::rectIsInFrame(const math::Rect& rect) const {
    return math::rectIntersectsRect(rect, getInsertFrameAbsolute());
}

bool MVStage::rectIsOutOfFrame(const math::Rect& rect) const {
    // Being outside the remove frame is not enough. If that frame is configured smaller than the
    // insert frame, an item between the two would otherwise be removed right after it was
    // inserted.
    return !math::rectIntersectsRect(rect, getRemoveFrameAbsolute()) && !rectIsInFrame(rect);
}

bool MVStage::shouldInsertItemWithParams(const mv::TablePtr& record) {
    const bool inFrame = rectIsInFrame(getItemParamsRect(*record));
    const mv::Value triggerTick = record->get("triggerTick");
    if (!triggerTick.isNumber()) return inFrame;
    if (!inFrame) return false;
    // The first update that sees the record in frame starts its count, and the start stays.
    if (!record->get("startingTick").isNumber()) record->set("startingTick", tick);
    // With `triggerTick` 5 and the record first seen in frame at tick 10, it is due from tick 15
    // on. Leaving the frame does not restart the count, but the record must be in frame again to
    // be inserted.
    return tick - record->number("startingTick") >= triggerTick.number();
}

bool MVStage::shouldRemoveItemParams(const mv::Table& record) const {
    // Without this flag a record stays buffered however far out of frame it is, and can still be
    // inserted if its place comes back into view.
    if (record.get("isRemovable") != mv::Value(true)) return false;
    return rectIsOutOfFrame(getItemParamsRect(record));
}

bool MVStage::shouldRemoveItem(const StageItem& item) const {
    return rectIsOutOfFrame(getItemRect(item));
}

platform::Point MVStage::getStageOffset() const {
    return toLocal(0, 0);
}

// ------------------------------------------------------------------------------------------ events

void MVStage::dispatchStageEvent(const mv::TablePtr& event) {
    event->set("name", "stage");
    event->set("target", mv::Value(shared_from_this()));
    // A group that is gone no longer dispatches; the program-wide listeners still hear the stage.
    if (group && !group->removed()) group->dispatchEvent(event);
    engine_.runtime().dispatchEvent(event);
}

void MVStage::itemEvent(const char* phase, const StageItem& item) {
    dispatchStageEvent(mv::record({{"phase", phase}, {"item", mv::Value(item)}}));
}

void MVStage::dispatchAddItemStageEvent(const StageItem& item) {
    itemEvent("add", item);
}

// Sent while the item is still in `items` and in the display, whereas "didRemove" follows when it
// has left both.
void MVStage::dispatchRemoveItemStageEvent(const StageItem& item) {
    itemEvent("remove", item);
}

void MVStage::dispatchDidRemoveItemStageEvent(const StageItem& item) {
    itemEvent("didRemove", item);
}

void MVStage::dispatchLowBufferItemStageEvent() {
    dispatchStageEvent(mv::record({{"phase", "lowBuffer"}}));
}

namespace {
// The default frames keep the screen of the moment the module loads, 30 units beyond it on every side.
const platform::RegisterModule registration("mvlibrary.MVStage", [](platform::Engine& engine) {
    const auto& g = engine.globals();
    const platform::ScreenMetrics s = engine.screen();
    // Screen edges set as globals win over the engine's metrics. With a screen from 0 to 320 the
    // default frame reaches from −30 to 350.
    const double left = g.number("screenLeft", s.originX), top = g.number("screenTop", s.originY);
    const double right = g.number("screenRight", s.originX + s.screenWidth());
    const double bottom = g.number("screenBottom", s.originY + s.screenHeight());
    constexpr double kMargin = 30;
    auto defaults = mv::record({{"shouldAddItemOnUpdate", true},
                                {"minimumBufferSize", 0},
                                {"maximumBufferSize", 20},
                                {"stageOffsetLeft", left - kMargin},
                                {"stageOffsetRight", right + kMargin},
                                {"stageOffsetTop", top - kMargin},
                                {"stageOffsetBottom", bottom + kMargin}});
    platform::Engine* e = &engine;
    auto make = mv::Value([e](mv::Args a) -> mv::Value {
        const mv::TablePtr options = mv::arg(a, 0).tableOr(nullptr);
        mv::check(options != nullptr, "ERROR : MVStage : new - an options table is expected");
        return mv::Value(MVStage::create(*e, options));
    });
    // The record under `defaults` is the one `defaultConfiguration` answers, so a change a script
    // makes to it applies to stages created afterwards.
    return mv::Value(mv::record({{"defaults", defaults}, {"new", make}}));
});
}  // namespace

}  // namespace mvlibrary
