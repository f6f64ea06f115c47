#pragma once
// The streaming stage: fills a display group with items as the part of the world that the screen
// shows moves, and empties it behind. The owner keeps a buffer of item parameter records, each with a
// trigger rectangle in the group's coordinates (`triggerX`, `triggerY` its centre, `triggerWidth`,
// `triggerHeight`), an optional delay in update ticks (`triggerTick`) and a constructor callback
// (`newItem`, called with the record). Every update turns the records whose rectangle meets the insert
// frame (the screen widened by a margin) into items, removes the items that meet neither the insert
// nor the remove frame, and reports each step as a "stage" event {name, target (the stage), phase
// "lowBuffer" | "add" | "remove" | "didRemove", item}, first to the group's listeners, then to the
// runtime's.
//
// The replaceable operations are virtual: a subclass (the grid controller) replaces update, addItem
// and removeItem, and the other operations then call the replacement. Frames are in content
// coordinates; rectangles meet when they overlap or touch.

#include "mvlibrary/core/MVMath.h"
#include "platform/core/Geometry.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

using StageItem = std::shared_ptr<platform::DisplayObject>;

class MVStage : public mv::Object {
public:
    // The options {group, configuration, addItemParamsToBuffer} are completed in place: the caller's
    // configuration record gains every default key it lacks. The stage works on a deep copy of it.
    static std::shared_ptr<MVStage> create(platform::Engine& engine, const mv::TablePtr& options);
    // The defaults of a configuration: the insert frame 30 units beyond the screen as it was when the
    // module loaded. Never written.
    static mv::TablePtr defaultConfiguration(platform::Engine& engine);

    MVStage(platform::Engine& engine, std::shared_ptr<platform::Group> group);
    ~MVStage() override = default;
    std::string_view typeName() const override { return "MVStage"; }

    std::shared_ptr<platform::Group> group;
    std::vector<StageItem> items;                // live items, the newest first
    std::vector<StageItem> itemsToRemove;        // removed at the next update
    std::vector<mv::TablePtr> itemParamsBuffer;  // records waiting, the newest first
    double tick = 0;
    // Every key of the configuration applied last, as the stage reads it.
    mv::TablePtr fields = mv::table();
    // Kept as given; no operation calls it (the refill hook is the configuration's
    // `addNewItemParamsToBuffer`).
    mv::Value addItemParamsToBuffer;

    // One update without a tick of its own.
    void init();
    // One step: the tick given, else the previous one plus one.
    virtual void update(std::optional<double> tick = std::nullopt);
    // `onFinish`, then every item leaves.
    void finish();
    void setConfiguration(const mv::TablePtr& configuration);

    void clearBuffer() { itemParamsBuffer.clear(); }
    void addParamsToBuffer(const mv::TablePtr& record);
    // By position (0: the newest) or by identity; anything else is left alone.
    void removeParamsFromBuffer(std::size_t position);
    void removeParamsFromBuffer(const mv::TablePtr& record);

    // The oldest and the newest live item; null when there is none.
    StageItem firstItem() const { return items.empty() ? nullptr : items.back(); }
    StageItem lastItem() const { return items.empty() ? nullptr : items.front(); }

    void removeItemOnUpdate(const StageItem& item) { itemsToRemove.push_back(item); }
    // "remove", out of `items`, removeItem, "didRemove"; nothing for an item that is not live.
    void removeItemFromStage(const StageItem& item);
    void removeItemsFromStage(const std::vector<StageItem>& list);
    void removeAllItemsFromStage();
    // Makes the record's item and puts it on top of the group.
    virtual StageItem addItem(const mv::TablePtr& record);
    void addItemToStage(const mv::TablePtr& record);
    void addItemFromBuffer(std::size_t position);
    // Takes the item off the display.
    virtual void removeItem(const StageItem& item);
    // With fewer records than `minimumBufferSize`: "lowBuffer", then the refill hook.
    void updateBuffer();

    // The record's trigger rectangle in content coordinates.
    math::Rect getItemParamsRect(const mv::Table& record) const;
    // An item's rectangle in content coordinates: its content bounds.
    virtual math::Rect getItemRect(const StageItem& item) const;
    math::Rect getInsertFrameAbsolute() const;
    math::Rect getRemoveFrameAbsolute() const;
    // The frames with their corners in the group's coordinates.
    math::Rect getInsertFrame() const;
    math::Rect getRemoveFrame() const;
    bool rectIsInFrame(const math::Rect& rect) const;
    bool rectIsOutOfFrame(const math::Rect& rect) const;
    bool shouldInsertItemWithParams(const mv::TablePtr& record);
    bool shouldRemoveItemParams(const mv::Table& record) const;
    bool shouldRemoveItem(const StageItem& item) const;
    // The point of the group's coordinates that lies at the content origin.
    platform::Point getStageOffset() const;

    void dispatchStageEvent(const mv::TablePtr& event);
    void dispatchAddItemStageEvent(const StageItem& item);
    void dispatchRemoveItemStageEvent(const StageItem& item);
    void dispatchDidRemoveItemStageEvent(const StageItem& item);
    void dispatchLowBufferItemStageEvent();

protected:
    platform::Engine& engine() const { return engine_; }
    platform::Point toContent(double x, double y) const;
    platform::Point toLocal(double x, double y) const;

private:
    std::optional<std::size_t> positionInBuffer(const mv::Table* record) const;
    math::Rect frame(bool exit) const;
    void itemEvent(const char* phase, const StageItem& item);

    platform::Engine& engine_;
};

// A rectangle from its four edges.
math::Rect stageRect(double left, double top, double right, double bottom);

}  // namespace mvlibrary
