#pragma once
// The scroll list: a one-dimensional list of display items dragged along one axis, either a carousel
// whose focused item sits on the list's centre and that snaps to an item on release (focus mode), or a
// free list that coasts after release and stops at its borders (momentum mode). Items are made by a
// callback, lazily by default: only those that come within 100 units of the screen are created, and
// loaded items stay.
//
// Structure: the scroll group (ScrollList, what the builders answer) holds `itemsGroup`, the group
// that moves. Its children are the loaded items, then the header group (section headers), then the
// overlay: an invisible, hit-testable rectangle over the items that receives every touch on the list.
// The overlay answers a touch as handled only once it has dragged the list, so a "began" also reaches
// controls inside the items: a button in a card that takes the touch focus for that touch owns the
// rest of it (its moves and release no longer reach the list), and a drag that begins between
// buttons scrolls the list.
//
// Items learn their focus through the display event "focus" {phase "got" or "lost", target}; during
// "got" the list still answers the previous item as the focused one.

#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Engine;
class Tween;
}  // namespace platform

namespace mvlibrary {

// An item that wants to know its place in the list: the list calls it whenever the item's index
// (within its section, from 1; in a lazy list within the whole list) or section changes.
class ScrollListItem {
public:
    virtual ~ScrollListItem() = default;
    virtual void setScrollListPlace(int index, int section) = 0;
};

using ScrollItemCallback = std::function<std::shared_ptr<platform::DisplayObject>(int index, int section)>;
using ScrollHeaderCallback = std::function<std::shared_ptr<platform::DisplayObject>(int section)>;
using ScrollSizeCallback = std::function<int(int section)>;
// A removal animation: plays on the item, then calls `done` once.
using ScrollAnimation =
    std::function<void(const std::shared_ptr<platform::DisplayObject>& item, std::function<void()> done)>;

struct ScrollListParams {
    int numItems = 0;  // with sections: the number of sections
    ScrollItemCallback itemCallback;
    std::optional<double> centerX, centerY;
    int initialFocus = 1;
    bool disableFocus = false;  // momentum mode
    bool disableLazy = false;
    std::string scrollMaskFile;  // empty: none
    double xOffset = 0, yOffset = 0;
    // Screen coordinates the items' edges may not cross while dragged (and in momentum mode the
    // limits of the coasting); absent borders do not limit.
    std::optional<double> leftBorder, rightBorder, topBorder, bottomBorder;
    // Lists without lazy loading: sections are used only when both are given.
    ScrollHeaderCallback sectionHeaderCallback;
    ScrollSizeCallback sectionSizeCallback;
    double headerPreviousOffSet = 0, headerNextOffSet = 0;
    // Set by the builders: {1, 0} horizontal, {0, 1} vertical.
    double orientationX = 1, orientationY = 0;

    // The record form: the fields above by name; `itemCallback`(index, section),
    // `sectionHeaderCallback`(section) and `sectionSizeCallback`(section) are functions.
    static ScrollListParams fromTable(const mv::Table& record);
};

class ScrollItemsGroup;

// Timings and thresholds of the list's gestures.
inline constexpr double kScrollTimeSensitivityMs = 500;
inline constexpr double kScrollMoveSensitivity = 10;
inline constexpr double kScrollFriction = 0.9;
inline constexpr double kScrollMinMoveSpeed = 0.2;
inline constexpr double kScrollLazyMargin = 100;
inline constexpr double kScrollFocusMs = 100;
inline constexpr double kScrollShiftMs = 250;

// The group that moves, with the list's bookkeeping. Items reach it as their parent.
class ScrollItemsGroup final : public platform::Group {
public:
    ScrollItemsGroup(platform::Engine& engine, ScrollListParams params);
    ~ScrollItemsGroup() override;
    std::string_view typeName() const override { return "ScrollItemsGroup"; }
    // Makes the first items and the overlay; the builders call it once, inside the scroll group.
    void build();

    // Gives the focus to an item (animateMs 0: at once), or to an item number: with `relative` a
    // number of the whole list, else a loaded position (both the same once every item is loaded).
    void focusOnItem(const std::shared_ptr<platform::DisplayObject>& item, double animateMs = 0);
    void focusOnItem(int number, double animateMs = 0, bool relative = false);
    std::shared_ptr<platform::DisplayObject> focusedItem() const { return focused_; }
    std::shared_ptr<platform::DisplayObject> lastFocus() const { return lastFocus_.lock(); }

    // Loads at most one item towards the deltas (screen units the list is about to move towards lower
    // coordinates); answers whether it loaded one.
    bool lazyLoad(double deltaX, double deltaY);
    // The loaded position (from 1) nearest the list's centre along the axis; on a tie the later one.
    // Nothing when no item is loaded.
    std::optional<std::size_t> getClosestItem();
    std::optional<std::size_t> lockOnClosestItem();
    void lockOnNextItem(std::size_t closest, bool next);
    // The first loaded item whose bounds hold the point, else the first header that does.
    std::shared_ptr<platform::DisplayObject> getItemUnderPoint(double x, double y) const;

    // Momentum mode.
    void moveGroup(double dx, double dy, std::optional<double> minBorder, std::optional<double> maxBorder);
    void startMovementWithSpeed(double vx, double vy, std::optional<double> minBorder,
                                std::optional<double> maxBorder);
    void stopMovementWithSpeed();
    bool moving() const { return momentumStep_.has_value(); }

    void removeItemFromList(int index, int section, bool animated, ScrollAnimation animation = {});
    void addItemToList(int index, int section, const std::shared_ptr<platform::DisplayObject>& item,
                       bool animated);
    void alignWithMinBorder();
    void alignWithMaxBorder();

    // Loaded items in display order.
    std::vector<std::shared_ptr<platform::DisplayObject>> getItems() const;
    std::size_t numItemsLoaded() const { return entries_.size(); }
    int lowestItemLoaded() const { return lowest_; }
    int targetNumItems() const { return params_.numItems; }
    bool lazy() const { return lazy_; }
    // The index and section the list keeps for a loaded item; nothing for another object.
    std::optional<int> indexOf(const platform::DisplayObject& item) const;
    std::optional<int> sectionOf(const platform::DisplayObject& item) const;
    // Recorded positions of the loaded items along each axis, within this group.
    std::vector<double> itemsXPositions() const;
    std::vector<double> itemsYPositions() const;
    const std::shared_ptr<platform::Rect>& overlay() const { return overlay_; }
    const std::shared_ptr<platform::Group>& headerGroup() const { return headers_; }
    const ScrollListParams& params() const { return params_; }

private:
    friend class ScrollList;
    struct Entry {
        std::shared_ptr<platform::DisplayObject> item;
        int index, section;
        double pos;   // along the axis, within this group
        double size;  // along the axis
    };
    struct Header {
        std::shared_ptr<platform::DisplayObject> header;
        int section;
    };
    std::shared_ptr<platform::DisplayObject> makeItem(int index, int section);
    double sizeOf(const platform::DisplayObject& o) const;
    double gap() const { return params_.orientationX != 0 ? params_.xOffset : params_.yOffset; }
    bool horizontal() const { return params_.orientationX != 0; }
    double axis(double x, double y) const { return horizontal() ? x : y; }
    double& axisOf(platform::DisplayObject& o) const { return horizontal() ? o.x : o.y; }
    // The group's position along the axis, in its parent's coordinates.
    double& groupPos() { return axisOf(*this); }
    // The items' near and far edges in screen coordinates, from the recorded positions.
    double toScreen(double local) const;
    double nearEdge() const;
    double farEdge() const;
    double screenLow() const;
    double screenHigh() const;
    void write(Entry& e);
    void sendFocus(const std::shared_ptr<platform::DisplayObject>& item, const char* phase);
    std::optional<std::size_t> positionOf(const platform::DisplayObject* item) const;
    void focusAt(std::size_t position, double animateMs);
    void moveAlong(const std::shared_ptr<platform::DisplayObject>& o, double by, double ms,
                   std::function<void()> done);
    void finishRemoval(std::size_t position, bool animated);
    bool touch(const mv::TablePtr& event);
    std::optional<double> minBorder() const;
    std::optional<double> maxBorder() const;

    platform::Engine& engine_;
    ScrollListParams params_;
    std::vector<Entry> entries_;
    std::vector<Header> headerList_;
    std::shared_ptr<platform::Group> headers_;
    std::shared_ptr<platform::Rect> overlay_;
    bool lazyMode_ = true;  // the list loads lazily
    bool lazy_ = true;      // items remain to be loaded
    int lowest_ = 1;
    std::shared_ptr<platform::DisplayObject> focused_;
    std::weak_ptr<platform::DisplayObject> lastFocus_;
    std::weak_ptr<platform::Tween> focusTween_;  // the tween holds the group: no cycle
    std::size_t closestHint_ = 0;

    // The touch being followed.
    bool hasStart_ = false, dragging_ = false;
    double startX_ = 0, startY_ = 0, startTime_ = 0, lastX_ = 0, lastY_ = 0;

    std::optional<std::size_t> momentumStep_;
    double vx_ = 0, vy_ = 0;
    std::optional<double> momentumMin_, momentumMax_;
};

// The scroll group.
class ScrollList final : public platform::Group {
public:
    std::string_view typeName() const override { return "ScrollList"; }
    std::shared_ptr<ScrollItemsGroup> itemsGroup;

    // Item numbers given here are numbers of the whole list while items remain to be loaded.
    void focusOnItem(int number, double animateMs = 0);
    void focusOnItem(const std::shared_ptr<platform::DisplayObject>& item, double animateMs = 0);
    std::shared_ptr<platform::DisplayObject> getFocusedItem() const;
    std::vector<std::shared_ptr<platform::DisplayObject>> getItems() const;
    void removeItemFromList(int index, int section = 1, bool animated = false,
                            ScrollAnimation animation = {});
    void addItemToList(int index, int section, const std::shared_ptr<platform::DisplayObject>& item,
                       bool animated = false);
    void alignWithMinBorder();
    void alignWithMaxBorder();
    // Momentum mode: the items group's move between its min and max borders.
    void moveGroup(double dx, double dy);
};

namespace MVScrollList {
// Build a list; the list's initial focus is given before they answer.
std::shared_ptr<ScrollList> newHorizontalScrollList(platform::Engine& engine, ScrollListParams params);
std::shared_ptr<ScrollList> newVerticalScrollList(platform::Engine& engine, ScrollListParams params);
std::shared_ptr<ScrollList> newHorizontalScrollList(platform::Engine& engine, const mv::Table& params);
std::shared_ptr<ScrollList> newVerticalScrollList(platform::Engine& engine, const mv::Table& params);
// The positional form: the four values are written into `params`.
std::shared_ptr<ScrollList> newHorizontalScrollList(platform::Engine& engine, int numItems,
                                                    ScrollItemCallback itemCallback,
                                                    std::string scrollMaskFile, ScrollListParams params,
                                                    bool disableFocus = false);
std::shared_ptr<ScrollList> newVerticalScrollList(platform::Engine& engine, int numItems,
                                                  ScrollItemCallback itemCallback, std::string scrollMaskFile,
                                                  ScrollListParams params, bool disableFocus = false);
}  // namespace MVScrollList

}  // namespace mvlibrary
