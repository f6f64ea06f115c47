#pragma once
// The table view: the library's older vertical list, a column of rows of equal height built from a
// list of entries, dragged by the finger, flung with friction after release (the velocity × 0.9 once
// a frame, whatever its length), bounced back at its ends, with a delayed press highlight and an
// optional selection mode. It keeps only as many row objects as fill the view plus two, and reuses
// them while the list scrolls. One module object per engine ("mvlibrary.MVTableView").
//
// It serves one list at a time: its state is module-wide (kept in the module object, one per engine).
// The list made last is the current list; every row's touches and the frame step drive it, so the rows
// of an earlier list drive the new one. The fling velocity, the touch, the press, the highlighted row
// and the selection mode (off until a list turns it on, never turned off) are shared alike. It works on
// the display tree, frame steps and engine tweens.

#include "platform/core/Value.h"
#include "platform/display/Display.h"
#include "platform/time/Tweens.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

inline constexpr double kTableViewTapSlop = 10;         // a touch that moved this far is no tap
inline constexpr double kTableViewHighlightMs = 100;    // a press held longer highlights its row
inline constexpr double kTableViewFriction = 0.9;       // per frame
inline constexpr double kTableViewRestVelocity = 0.01;  // units per ms
inline constexpr double kTableViewBounceMs = 400;

class TableView;
class TableRow;

// The module-wide state of the table views.
struct TableViewState {
    std::weak_ptr<TableView> current;
    double velocity = 0;
    double lastFlingTime = 0, lastSampleTime = 0, lastOffset = 0;
    double startY = 0, prevY = 0, pressTime = 0;
    bool touching = false, sampling = false, flinging = false, delayedHighlight = false;
    std::weak_ptr<TableRow> pressed, highlighted;
    bool selectionMode = false;
};

class TableRow final : public platform::Group {
public:
    std::string_view typeName() const override { return "TableRow"; }
    std::size_t id = 0;  // the 1-based entry it shows
    mv::Value onRelease;
    double top = 0, bottom = 0, offsetX = 0;
    std::shared_ptr<platform::DisplayObject> defaultImage, overImage, content;
    void highlight(bool on);
};

struct TableItem {
    mv::Value objectData;
    std::string typeData = "data";  // or "header"
    double xInit = 0, yInit = 0;
    double height = 0;
};

inline constexpr double kTableViewHeaderHeight = 24;

class TableView final : public platform::Group {
public:
    TableView(platform::Engine& engine, std::shared_ptr<TableViewState> state)
        : engine_(engine), state_(std::move(state)) {}
    ~TableView() override;
    std::string_view typeName() const override { return "TableView"; }

    double top = 20, bottom = 48, rowSize = 60;
    double viewSize = 0;
    std::size_t numRender = 0;
    std::shared_ptr<platform::Group> listItems;
    std::vector<TableItem> itemData;
    mv::TablePtr renderParams;
    std::optional<double> yVal;
    // The row objects, first to last.
    std::vector<std::shared_ptr<TableRow>> rows;

    // Tweens the offset to −y (kept within the list's ends) in `time` ms.
    void scrollTo(double y = 0, double time = 400);
    // A tapped row keeps its highlight, in every list from now on.
    void enableSelected() { state_->selectionMode = true; }
    // Stops the frame step and the bounce tween and removes the children, last first.
    void cleanUp();

    double velocity() const { return state_->velocity; }
    bool flinging() const { return state_->flinging; }
    double offset() const { return listItems ? listItems->y : 0; }
    double totalHeight() const {
        return itemData.empty() ? 0 : itemData.back().yInit + itemData.back().height;
    }
    // The 1-based items that rows show (headers are not rows): the first, the last, the neighbours.
    std::size_t firstEntry() const;
    std::size_t lastEntry() const;
    std::size_t nextEntry(std::size_t item) const;
    std::size_t previousEntry(std::size_t item) const;

    // With categories: the header objects, each with the item it stands for. A header stays in its
    // place while it is in view, pins to the view's top edge once it would leave it, and is pushed up
    // by the next header.
    struct Header {
        std::shared_ptr<platform::Group> object;
        double yInit = 0;
    };
    std::vector<Header> c;
    void placeHeaders();

    static bool in_table(const mv::Value& value, const mv::Table& table);
    // Hands row objects from one end to the other until they cover the view; every drag and fling
    // step runs it, and so may a caller that moved listItems itself.
    void reuseRows();

private:
    friend class MVTableView;
    bool handleTouch(TableRow& row, const mv::TablePtr& event);
    void frame(double now);
    void give(TableRow& row, std::size_t entry);
    void stopFling();
    void bounceTo(double offset);

    platform::Engine& engine_;
    std::size_t step_ = 0;
    platform::TweenPtr tween_;
    std::shared_ptr<TableViewState> state_;
};

class MVTableView final : public mv::Object {
public:
    explicit MVTableView(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVTableView"; }
    static std::shared_ptr<MVTableView> of(platform::Engine& engine);
    // data (required), callback(entry) -> display object, rowSize (60), top (20), bottom (48),
    // default, over, bgWidth, bgHeight, offsetX (0), backgroundColor, onRelease(event); cat, the key
    // of an entry's category, and order, a list of categories to put first: every category gets a
    // 24-unit header before its entries, and rows stand at their items' places.
    std::shared_ptr<TableView> newList(const mv::TablePtr& options);
    // {data, default, over, bgWidth, bgHeight, onRelease, top, bottom, offsetX, backgroundColor,
    // callback, id}
    std::shared_ptr<TableRow> newListItem(const mv::TablePtr& options);
    // The list made last, while it exists.
    std::shared_ptr<TableView> currentList() const { return state_->current.lock(); }

private:
    platform::Engine& engine_;
    std::shared_ptr<TableViewState> state_ = std::make_shared<TableViewState>();
};

}  // namespace mvlibrary
