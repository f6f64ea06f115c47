/*
 * Lays a run of display objects along one axis inside a group, and scrolls that group by touch, by
 * tween or by a decaying per-frame speed. Entries record each item's index, section, centre and
 * size, and edge tests, lazy loading and the search for the closest item work from those records
 * rather than from the live objects. Touches land on an invisible rectangle over the items; a drag
 * moves the group, while a tap is handed on to the item beneath. On release the list either locks
 * focus on an item at the centre point or, with focus disabled, coasts between optional borders.
 * The group must be owned by a shared pointer before it is built, because its callbacks hold weak
 * references to it.
 */
#include "mvlibrary/ui/MVScrollList.h"

#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Mask.h"
#include "platform/input/Input.h"
#include "platform/time/Tweens.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace mvlibrary {

namespace {

// Used as a lazy-loading distance that passes the screen-edge test whatever the layout, so just
// the index range ends the loading.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Gives nothing for a missing or non-numeric value, which keeps an unset border distinct from a
// border at 0.
std::optional<double> optionalNumber(const mv::Table& t, const char* key) {
    const mv::Value v = t.get(key);
    if (v.isNumber()) return v.number();
    return std::nullopt;
}

}  // namespace

// Absent entries keep a default or stay empty. Nothing is refused here: a record without numItems
// yields 0, which the constructor of the items group then rejects.
ScrollListParams ScrollListParams::fromTable(const mv::Table& t) {
    ScrollListParams p;
    p.numItems = static_cast<int>(t.number("numItems", 0));
    const mv::Value item = t.get("itemCallback");
    if (item.isFunction()) {
        // The function value is captured by copy, so the callback does not depend on the table
        // once this returns.
        p.itemCallback = [item](int index, int section) {
            return item(index, section).as<platform::DisplayObject>();
        };
    }
    p.centerX = optionalNumber(t, "centerX");
    p.centerY = optionalNumber(t, "centerY");
    p.initialFocus = static_cast<int>(t.number("initialFocus", 1));
    p.disableFocus = t.get("disableFocus").truthy();
    p.disableLazy = t.get("disableLazy").truthy();
    p.scrollMaskFile = t.string("scrollMaskFile");
    p.xOffset = t.number("xOffset", 0);
    p.yOffset = t.number("yOffset", 0);
    p.leftBorder = optionalNumber(t, "leftBorder");
    p.rightBorder = optionalNumber(t, "rightBorder");
    p.topBorder = optionalNumber(t, "topBorder");
    p.bottomBorder = optionalNumber(t, "bottomBorder");
    const mv::Value header = t.get("sectionHeaderCallback");
    if (header.isFunction()) {
        p.sectionHeaderCallback = [header](int section) {
            return header(section).as<platform::DisplayObject>();
        };
    }
    const mv::Value size = t.get("sectionSizeCallback");
    if (size.isFunction()) {
        // A section size that is not a number counts as 0, which leaves that section with a header
        // at most.
        p.sectionSizeCallback = [size](int section) { return static_cast<int>(size(section).numberOr(0)); };
    }
    p.headerPreviousOffSet = t.number("headerPreviousOffSet", 0);
    p.headerNextOffSet = t.number("headerNextOffSet", 0);
    return p;
}

// ------------------------------------------------------------------------------------- items group

ScrollItemsGroup::ScrollItemsGroup(platform::Engine& engine, ScrollListParams params)
    : engine_(engine), params_(std::move(params)) {
    // The centre coordinates are dereferenced later without another test, so both must be present
    // here, even the one across the scrolling axis.
    mv::check(params_.numItems > 0 && params_.itemCallback && params_.centerX && params_.centerY,
              "Error: missing input arguments!");
    // lazyMode_ is the fixed choice made by the options; lazy_ changes as loading proceeds and
    // says whether fewer than numItems entries are loaded.
    lazyMode_ = !params_.disableLazy;
    lazy_ = lazyMode_;
}

// The frame step holds a weak reference and would do nothing after this, but it would stay
// registered with the engine unless removed here.
ScrollItemsGroup::~ScrollItemsGroup() {
    if (momentumStep_) engine_.removeFrameStep(*momentumStep_);
}

// Stops on a null item at the source, since the layout code measures and dereferences the result
// straight away.
std::shared_ptr<platform::DisplayObject> ScrollItemsGroup::makeItem(int index, int section) {
    auto item = params_.itemCallback(index, section);
    mv::check(item != nullptr, "Error: the item callback answered no display object");
    return item;
}

double ScrollItemsGroup::sizeOf(const platform::DisplayObject& o) const {
    return horizontal() ? o.contentWidth() : o.contentHeight();
}

double ScrollItemsGroup::toScreen(double local) const {
    return horizontal() ? localToContent(local, 0).x : localToContent(0, local).y;
}

// Works from the recorded centre and size, so an item still gliding to its place counts as already
// there. A centre of 60 and a size of 100 put the edge at 10 in the group, then converted to the
// screen. There must be at least one entry.
double ScrollItemsGroup::nearEdge() const {
    const Entry& e = entries_.front();
    return toScreen(e.pos - e.size / 2);
}

double ScrollItemsGroup::farEdge() const {
    const Entry& e = entries_.back();
    return toScreen(e.pos + e.size / 2);
}

// A value in the engine's globals wins over the measured screen, so a program can narrow the area
// that lazy loading treats as visible.
double ScrollItemsGroup::screenLow() const {
    auto& g = engine_.globals();
    const platform::ScreenMetrics s = engine_.screen();
    return horizontal() ? g.number("screenLeft", s.originX) : g.number("screenTop", s.originY);
}

double ScrollItemsGroup::screenHigh() const {
    auto& g = engine_.globals();
    const platform::ScreenMetrics s = engine_.screen();
    return horizontal() ? g.number("screenRight", s.originX + s.screenWidth())
                        : g.number("screenBottom", s.originY + s.screenHeight());
}

std::optional<double> ScrollItemsGroup::minBorder() const {
    return params_.leftBorder ? params_.leftBorder : params_.topBorder;
}

std::optional<double> ScrollItemsGroup::maxBorder() const {
    return params_.rightBorder ? params_.rightBorder : params_.bottomBorder;
}

// Items that implement ScrollListItem are told their place; other display objects are left alone.
// It has to be called again whenever an entry's index changes.
void ScrollItemsGroup::write(Entry& e) {
    if (auto* placed = dynamic_cast<ScrollListItem*>(e.item.get()))
        placed->setScrollListPlace(e.index, e.section);
}

// Creates the first items, the headers and the touch overlay. It needs shared ownership to exist
// already, because the touch listener is built from shared_from_this().
void ScrollItemsGroup::build() {
    const double g = gap();
    double cursor = 0;
    auto place = [&](const std::shared_ptr<platform::DisplayObject>& item, int index, int section) {
        // The child index follows the entry count, so items keep list order, and the headers and
        // overlay inserted later lie above them.
        insert(entries_.size(), item);
        const double size = sizeOf(*item);
        // The gap comes before an item, the first included. With a gap of 10 and items of 100, the
        // centres are 60 and 170 and the cursor ends at 110 and 220.
        const double pos = cursor + size / 2 + g;
        cursor = pos + size / 2;
        axisOf(*item) = pos;
        (horizontal() ? item->y : item->x) = 0;
        entries_.push_back({item, index, section, pos, size});
        write(entries_.back());
    };
    headers_ = std::make_shared<platform::Group>();
    if (lazyMode_) {
        // Lazy lists hold one unbroken run of indexes that starts at lowest_, so an entry's index
        // is lowest_ plus its position. The run starts at the focused item and grows both ways
        // afterwards.
        lowest_ = params_.initialFocus;
        const double limit = screenHigh();
        for (int n = params_.initialFocus; n <= params_.numItems; ++n) {
            place(makeItem(n, 1), n, 1);
            // Enough to reach past the screen's far side while the group still stands at its own
            // origin; the builder loads the rest once the group is placed.
            if (cursor > limit) break;
        }
    } else if (params_.sectionHeaderCallback && params_.sectionSizeCallback) {
        // With headers, numItems counts sections, and the size callback gives the number of items
        // in each one.
        for (int s = 1; s <= params_.numItems; ++s) {
            auto header = params_.sectionHeaderCallback(s);
            if (header) {
                headers_->insert(header);
                const double size = sizeOf(*header);
                // headerPreviousOffSet shifts the header alone, while the header's size and
                // headerNextOffSet push the items on. From a cursor of 110, a header of 20 with
                // offsets 5 and 8 is centred at 125 and the cursor goes to 138.
                axisOf(*header) = cursor + size / 2 + params_.headerPreviousOffSet;
                cursor += size + params_.headerNextOffSet;
                headerList_.push_back({header, s});
            }
            const int count = params_.sectionSizeCallback(s);
            for (int i = 1; i <= count; ++i)
                place(makeItem(i, s), i, s);
        }
    } else {
        for (int n = 1; n <= params_.numItems; ++n)
            place(makeItem(n, 1), n, 1);
    }
    // Inserted even when there are no headers, because adding an item uses this group's move to
    // time its completion.
    insert(headers_);
    // The overlay covers the items as they stand now, anchored at its top-left corner.
    // The items' own union: a group's bounds would also hold the empty header group's origin.
    platform::Bounds b;
    for (const Entry& e : entries_)
        b.add(e.item->contentBounds());
    overlay_ = std::make_shared<platform::Rect>(b.empty() ? 0 : b.width(), b.empty() ? 0 : b.height());
    overlay_->anchorX = 0;
    overlay_->anchorY = 0;
    overlay_->x = b.empty() ? 0 : b.xMin;
    overlay_->y = b.empty() ? 0 : b.yMin;
    // Not drawn, yet still hit by touches, so the overlay receives them in place of the items
    // below it.
    overlay_->isVisible = false;
    overlay_->isHitTestable = true;
    insert(overlay_);
    // The overlay belongs to this group and holds the listener, so a strong reference here would
    // form a cycle that keeps the list alive.
    const std::weak_ptr<ScrollItemsGroup> weak =
        std::static_pointer_cast<ScrollItemsGroup>(shared_from_this());
    overlay_->addEventListener("touch", mv::Value([weak](mv::Args a) -> mv::Value {
                                   auto self = weak.lock();
                                   const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
                                   return self && event && self->touch(event);
                               }));
}

// Compares object identity and visits the entries in order. Positions shift with loading, adding
// and removal, so look one up again instead of keeping it across such a change.
std::optional<std::size_t> ScrollItemsGroup::positionOf(const platform::DisplayObject* item) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].item.get() == item) return i;
    return std::nullopt;
}

// The answer is the recorded index within the item's section, which can differ from its position
// among the entries.
std::optional<int> ScrollItemsGroup::indexOf(const platform::DisplayObject& item) const {
    if (auto p = positionOf(&item)) return entries_[*p].index;
    return std::nullopt;
}

std::optional<int> ScrollItemsGroup::sectionOf(const platform::DisplayObject& item) const {
    if (auto p = positionOf(&item)) return entries_[*p].section;
    return std::nullopt;
}

std::vector<std::shared_ptr<platform::DisplayObject>> ScrollItemsGroup::getItems() const {
    std::vector<std::shared_ptr<platform::DisplayObject>> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_)
        out.push_back(e.item);
    return out;
}

// These are recorded centres in the group's own coordinates, so scrolling does not change them. A
// vertical list reports 0 for its items here.
std::vector<double> ScrollItemsGroup::itemsXPositions() const {
    std::vector<double> out;
    for (const Entry& e : entries_)
        out.push_back(horizontal() ? e.pos : 0);
    return out;
}

std::vector<double> ScrollItemsGroup::itemsYPositions() const {
    std::vector<double> out;
    for (const Entry& e : entries_)
        out.push_back(horizontal() ? 0 : e.pos);
    return out;
}

// ---------------------------------------------------------------------------------- lazy loading

bool ScrollItemsGroup::lazyLoad(double deltaX, double deltaY) {
    // Adds at most one item per call and tells whether it did, so callers repeat it until it
    // returns false. A list built in full has nothing to add.
    if (!lazyMode_) return false;
    const int loaded = static_cast<int>(entries_.size());
    lazy_ = loaded < params_.numItems;
    if (!lazy_ || entries_.empty()) return false;
    // Only the axis counts; the other delta is never looked at (an infinite one times 0 is no number).
    const double d = horizontal() ? deltaX * params_.orientationX : deltaY * params_.orientationY;
    // With no distance there is no direction to load in, so nothing is added even if an edge lies
    // inside the margin.
    if (d == 0) return false;
    const double g = gap();
    // The distance is subtracted from the edge, so a positive one favours loading at the far end
    // and a negative one at the near end. With lowest_ at 3 and four items loaded, the next index
    // is 7.
    if (farEdge() - d < screenHigh() + kScrollLazyMargin && lowest_ + loaded <= params_.numItems) {
        const int n = lowest_ + loaded;
        auto item = makeItem(n, 1);
        const double size = sizeOf(*item);
        const Entry& last = entries_.back();
        // The new near edge lies one gap past the last far edge: after a centre of 170 with size
        // 100, a gap of 10 and a size of 60 give 170 + 50 + 10 + 30 = 260.
        const double pos = last.pos + last.size / 2 + g + size / 2;
        insert(entries_.size(), item);
        axisOf(*item) = pos;
        (horizontal() ? item->y : item->x) = 0;
        entries_.push_back({item, n, 1, pos, size});
        write(entries_.back());
        (horizontal() ? overlay_->setWidth(overlay_->width() + size + g)
                      : overlay_->setHeight(overlay_->height() + size + g));
        lazy_ = static_cast<int>(entries_.size()) < params_.numItems;
        return true;
    }
    // Reached when the far end needed nothing. It extends the run downwards and stops at index 1.
    if (nearEdge() - d > screenLow() - kScrollLazyMargin && lowest_ > 1) {
        --lowest_;
        auto item = makeItem(lowest_, 1);
        const double size = sizeOf(*item);
        const Entry& first = entries_.front();
        // Its near edge one gap before the first item's, so nothing else moves.
        const double pos = first.pos - first.size / 2 - g - size / 2;
        insert(0, item);
        axisOf(*item) = pos;
        (horizontal() ? item->y : item->x) = 0;
        entries_.insert(entries_.begin(), Entry{item, lowest_, 1, pos, size});
        write(entries_.front());
        // The overlay is anchored at its near edge, so it moves back by the same amount it grows
        // and its far edge stays where it was.
        axisOf(*overlay_) -= size + g;
        (horizontal() ? overlay_->setWidth(overlay_->width() + size + g)
                      : overlay_->setHeight(overlay_->height() + size + g));
        // The hint is a position among the entries, and the insertion at the front has moved the
        // hinted item up by one.
        ++closestHint_;
        lazy_ = static_cast<int>(entries_.size()) < params_.numItems;
        return true;
    }
    return false;
}

// ------------------------------------------------------------------------------------------ focus

void ScrollItemsGroup::sendFocus(const std::shared_ptr<platform::DisplayObject>& item, const char* phase) {
    // The event goes to the item itself, which is also its target; phase is "got" or "lost".
    item->dispatchEvent(mv::record({{"name", "focus"}, {"phase", phase}, {"target", mv::Value(item)}}));
}

// Turns a number into an entry and focuses it, loading towards it if needed. A number out of range
// stops with an error rather than being clamped.
void ScrollItemsGroup::focusOnItem(int number, double animateMs, bool relative) {
    mv::check(number >= 1 && number <= params_.numItems, " Index out of bounds");
    if (!lazyMode_) {
        mv::check(number <= static_cast<int>(entries_.size()), " Index out of bounds");
        // A list built in full takes the number as a position across the sections, not as an index
        // within one.
        focusAt(static_cast<std::size_t>(number - 1), animateMs);
        return;
    }
    // With relative set, the number is the list index itself; otherwise it counts from the first
    // loaded item. With lowest_ at 5, number 2 means item 2 in the first case and item 6 in the
    // second.
    const int n = relative ? number : number + lowest_ - 1;
    mv::check(n >= 1 && n <= params_.numItems, " Index out of bounds");
    // Positive infinity can load just at the far end and negative infinity just at the near end,
    // so each loop extends the run towards the wanted index and stops when it is covered or no
    // item is left that way.
    while (n >= lowest_ + static_cast<int>(entries_.size()) && lazyLoad(kInfinity, kInfinity)) {
    }
    while (n < lowest_ && lazyLoad(-kInfinity, -kInfinity)) {
    }
    const int position = n - lowest_;
    // Loading may have ended before the index was reached, so the position is tested again before
    // it is used.
    mv::check(position >= 0 && position < static_cast<int>(entries_.size()), " Index out of bounds");
    focusAt(static_cast<std::size_t>(position), animateMs);
}

// A null item, or one that is not in the list, is ignored without an error.
void ScrollItemsGroup::focusOnItem(const std::shared_ptr<platform::DisplayObject>& item, double animateMs) {
    if (!item) return;
    if (auto p = positionOf(item.get())) focusAt(*p, animateMs);
}

void ScrollItemsGroup::focusAt(std::size_t position, double animateMs) {
    // Held by pointer because the loading below may insert entries in front and make the position
    // stale.
    const std::shared_ptr<platform::DisplayObject> item = entries_[position].item;
    // Focusing the focused item again sends no events and starts no move, which lets callers
    // repeat a lock freely.
    if (focused_ == item) return;
    if (focused_) {
        lastFocus_ = focused_;
        sendFocus(focused_, "lost");
    }
    const double centre = horizontal() ? *params_.centerX : *params_.centerY;
    // The group position that brings the item's centre to the focus point: with the centre at 160
    // and the item at 260, the group goes to -100.
    double final = centre - axisOf(*item);
    // Loads what the move will uncover before it starts. The distance is the current position less
    // the target, the sign that makes lazyLoad test the edges where they will end up.
    while (lazyLoad(horizontal() ? groupPos() - final : 0, horizontal() ? 0 : groupPos() - final)) {
    }
    final = centre - axisOf(*item);
    // In a free-scrolling list the item is brought as near to the centre as the borders allow, and
    // this needs both borders set.
    if (params_.disableFocus) {
        const std::optional<double> low = horizontal() ? params_.leftBorder : params_.topBorder;
        const std::optional<double> high = horizontal() ? params_.rightBorder : params_.bottomBorder;
        if (low && high) {
            // Borders are screen coordinates; the group moves in its parent's.
            const platform::Point lo =
                parent() ? parent()->contentToLocal(*low, *low) : platform::Point{*low, *low};
            const platform::Point hi =
                parent() ? parent()->contentToLocal(*high, *high) : platform::Point{*high, *high};
            const double extent = entries_.back().pos + entries_.back().size / 2 -
                                  (entries_.front().pos - entries_.front().size / 2);
            // Keeps the group between the two ends. With borders at 0 and 300 and an extent of
            // 500, a target of 40 becomes 0 and a target of -250 becomes -200.
            final = std::min(final, horizontal() ? lo.x : lo.y);
            final = std::max(final, (horizontal() ? hi.x : hi.y) - extent);
        }
    }
    // An earlier focus move still running would write the same coordinate as the new one, so it is
    // cancelled first.
    if (auto running = focusTween_.lock()) engine_.tweens().cancel(running);
    focusTween_.reset();
    if (animateMs > 0) {
        platform::TweenParams p;
        p.time = animateMs;
        p.set(horizontal() ? "x" : "y", final);
        focusTween_ = engine_.tweens().to(std::static_pointer_cast<ScrollItemsGroup>(shared_from_this()), p);
    } else {
        groupPos() = final;
    }
    closestHint_ = position;
    // Sent when the move starts, not when it arrives. focused_ changes after the event, so it
    // still holds its former value while the handlers run.
    sendFocus(item, "got");
    focused_ = item;
}

// Answers a position among the entries, or nothing for an empty list. With centres at 60, 170 and
// 280, the group at 0 and the focus point at 160, the distances are 100, 10 and 120, so a walk
// from the first entry stops at the second.
std::optional<std::size_t> ScrollItemsGroup::getClosestItem() {
    if (entries_.empty()) return std::nullopt;
    const double centre = horizontal() ? *params_.centerX : *params_.centerY;
    const double at = groupPos();
    auto distance = [&](std::size_t i) { return std::abs(entries_[i].pos + at - centre); };
    // Positions grow along the list, so the distances fall and then rise: walking from the last
    // answer finds the same item as a walk from the first, without visiting every item.
    std::size_t k = std::min(closestHint_, entries_.size() - 1);
    double best = distance(k);
    bool forward = false;
    while (k + 1 < entries_.size() && distance(k + 1) <= best) {
        best = distance(++k);
        forward = true;
    }
    if (!forward) {
        while (k > 0 && distance(k - 1) < best)
            best = distance(--k);
        // A tie with the one before goes to the later; a tie with the one after was taken above.
    }
    closestHint_ = k;
    return k;
}

// Glides to the closest item; if that one already has focus, nothing moves.
std::optional<std::size_t> ScrollItemsGroup::lockOnClosestItem() {
    const auto closest = getClosestItem();
    if (closest) focusAt(*closest, kScrollFocusMs);
    return closest;
}

// At either end of the list there is no neighbour and nothing happens, so the caller must still
// settle the focus itself.
void ScrollItemsGroup::lockOnNextItem(std::size_t closest, bool next) {
    if (next && closest + 1 < entries_.size()) {
        focusAt(closest + 1, kScrollFocusMs);
    } else if (!next && closest > 0 && closest < entries_.size()) {
        focusAt(closest - 1, kScrollFocusMs);
    }
}

// Items are tested before headers, so an item wins where the two overlap; among items, the
// earliest in the list wins.
std::shared_ptr<platform::DisplayObject> ScrollItemsGroup::getItemUnderPoint(double x, double y) const {
    for (const Entry& e : entries_)
        if (e.item->contentBounds().contains({x, y})) return e.item;
    for (const Header& h : headerList_)
        if (h.header->contentBounds().contains({x, y})) return h.header;
    return nullptr;
}

// ------------------------------------------------------------------------------------------ touch

bool ScrollItemsGroup::touch(const mv::TablePtr& event) {
    const std::string phase = event->string("phase");
    const auto id = static_cast<std::int64_t>(event->number("id", 0));
    const double x = event->number("x"), y = event->number("y");
    platform::Input& input = engine_.input();
    if (phase == "began") {
        // Ties this touch to the overlay, so its later phases still arrive when the finger leaves
        // it.
        input.setFocus(overlay_, id);
        hasStart_ = true;
        dragging_ = false;
        startX_ = lastX_ = x;
        startY_ = lastY_ = y;
        startTime_ = event->number("time", engine_.clock().nowMs());
        // Putting a finger down catches a list that is still coasting.
        if (params_.disableFocus) stopMovementWithSpeed();
        return false;
    }
    if (phase == "moved") {
        input.setFocus(overlay_, id);
        double dx = 0, dy = 0;
        // A move without a recorded start has nothing to measure from, so both distances stay 0
        // and the list is left where it is.
        if (hasStart_) {
            dx = (x - lastX_) * params_.orientationX;
            dy = (y - lastY_) * params_.orientationY;
        } else {
            dragging_ = false;
        }
        lazyLoad(dx, dy);
        if (!hasStart_) return false;
        if (!dragging_ && std::abs(axis(dx, dy)) > kScrollMoveSensitivity) dragging_ = true;
        // lastX_ and lastY_ stay at the starting point until the threshold is passed, so a slow
        // drag adds up across events and its travel is applied in full once dragging begins.
        if (!dragging_) return false;
        if (!entries_.empty()) {
            const double near = nearEdge(), far = farEdge();
            // A reference, so that setting it to 0 at a border also changes the step applied
            // below; the distance on the other axis is already 0.
            double& d = horizontal() ? dx : dy;
            const std::optional<double> low = horizontal() ? params_.leftBorder : params_.topBorder;
            const std::optional<double> high = horizontal() ? params_.rightBorder : params_.bottomBorder;
            // A step that would reach or cross the border is dropped whole. With the near edge at
            // -5 and the border at 0, a step of 8 does nothing while a step of 3 is taken.
            if (d > 0 && low && near + d >= *low) d = 0;
            if (d < 0 && high && far + d <= *high) d = 0;
        }
        // The local x and y hide the group's own coordinates, hence the explicit this.
        this->x += dx;
        this->y += dy;
        lastX_ = x;
        lastY_ = y;
        if (focused_) {
            // Dragging takes the focus away. lastFocus_ remembers which item had it, which the
            // release needs to recognise a flick.
            auto lost = focused_;
            lastFocus_ = lost;
            sendFocus(lost, "lost");
            focused_.reset();
        }
        return true;
    }
    // Ended or cancelled.
    input.setFocus(nullptr, id);
    // A touch that never became a drag counts as a tap, even if the finger moved a little.
    const bool dragged = dragging_ && hasStart_;
    hasStart_ = false;
    dragging_ = false;
    if (!dragged) {
        // The overlay took the touch, so the final event is passed on here; this is how an item or
        // header under the finger hears of a tap.
        if (auto under = getItemUnderPoint(x, y)) under->dispatchEvent(event);
        return false;
    }
    const double duration = event->number("time", engine_.clock().nowMs()) - startTime_;
    // Measured from the start of the touch with its sign kept: negative means a drag towards the
    // near side, which asks for the next item.
    const double distance = axis(x - startX_, y - startY_);
    if (!params_.disableFocus) {
        if (auto closest = getClosestItem()) {
            // A short, fast flick may leave the item that had focus still closest to the centre.
            // Locking on it would undo the gesture, so the list steps on to its neighbour instead.
            if (duration < kScrollTimeSensitivityMs && std::abs(distance) > kScrollMoveSensitivity &&
                entries_[*closest].item == lastFocus_.lock()) {
                lockOnNextItem(*closest, distance < 0);
            }
            // Covers slow drags, drags that reached another item, and flicks past either end, none
            // of which have set a focus yet.
            if (!focused_) lockOnClosestItem();
        }
    } else if (duration > 0) {
        // A release in the same moment as its start has no speed to coast with.
        const double speed = distance / (duration / 1000) / 50;
        // The speed is a distance per frame: a drag of 200 in 400 ms gives 200 / 0.4 / 50 = 10.
        // Multiplying by the orientation leaves it on the scrolling axis alone.
        startMovementWithSpeed(speed * params_.orientationX, speed * params_.orientationY, minBorder(),
                               maxBorder());
    }
    return true;
}

// --------------------------------------------------------------------------------------- momentum

void ScrollItemsGroup::moveGroup(double dx, double dy, std::optional<double> minBorder,
                                 std::optional<double> maxBorder) {
    while (lazyLoad(dx, dy)) {
    }
    if (entries_.empty()) return;
    double d = axis(dx * params_.orientationX, dy * params_.orientationY);
    if (d == 0) return;
    // Measured after the loading above, so items just added count towards the edges and the
    // borders hold the real ends of the list.
    const double near = nearEdge(), far = farEdge();
    // A list that fits wholly between its borders has nowhere to scroll, so any coasting ends
    // here.
    if (minBorder && maxBorder && *minBorder <= near && far <= *maxBorder) {
        stopMovementWithSpeed();
        return;
    }
    // Shortens the step so the edge lands on the border. With the far edge at 320, a border of 300
    // and a step of -30, the step becomes -20.
    if (maxBorder && far + d < *maxBorder) d = *maxBorder - far;
    if (minBorder && near + d > *minBorder) d = *minBorder - near;
    groupPos() += d;
}

void ScrollItemsGroup::startMovementWithSpeed(double vx, double vy, std::optional<double> minBorder,
                                              std::optional<double> maxBorder) {
    // One frame step at most may run per list; starting another without this would lose the old
    // step's id and move the group twice a frame.
    stopMovementWithSpeed();
    vx_ = vx;
    vy_ = vy;
    momentumMin_ = minBorder;
    momentumMax_ = maxBorder;
    const std::weak_ptr<ScrollItemsGroup> weak =
        std::static_pointer_cast<ScrollItemsGroup>(shared_from_this());
    // The step applies its speed once per frame and ignores the time it is passed, so the distance
    // covered depends on the frame rate.
    momentumStep_ = engine_.addFrameStep(platform::FramePhase::EnterFrame, [weak](double) {
        auto self = weak.lock();
        if (!self || !self->momentumStep_) return;
        // Ends when the list has left the stage or when both speeds are too small to matter.
        // Friction only shrinks the speed by a factor and would not bring it to a stop soon by
        // itself.
        if (!self->onStage() ||
            (std::abs(self->vx_) < kScrollMinMoveSpeed && std::abs(self->vy_) < kScrollMinMoveSpeed)) {
            self->stopMovementWithSpeed();
            return;
        }
        self->moveGroup(self->vx_, self->vy_, self->momentumMin_, self->momentumMax_);
        self->vx_ *= kScrollFriction;
        self->vy_ *= kScrollFriction;
    });
}

void ScrollItemsGroup::stopMovementWithSpeed() {
    if (!momentumStep_) return;
    engine_.removeFrameStep(*momentumStep_);
    // Forgetting the id keeps a second stop, or the destructor, from removing the same step again.
    momentumStep_.reset();
}

// -------------------------------------------------------------------------- removal and insertion

void ScrollItemsGroup::moveAlong(const std::shared_ptr<platform::DisplayObject>& o, double by, double ms,
                                 std::function<void()> done) {
    // Without a duration the move and the completion both happen before this returns, so callers
    // must be ready for the completion to run in the middle of their own work.
    if (ms <= 0) {
        axisOf(*o) += by;
        if (done) done();
        return;
    }
    platform::TweenParams p;
    p.time = ms;
    p.set(horizontal() ? "x" : "y", axisOf(*o) + by);
    if (done)
        p.onComplete = [done = std::move(done)](mv::Args) -> mv::Value {
            done();
            return {};
        };
    engine_.tweens().to(o, std::move(p));
}

// Removes the item with this index and section, or does nothing if it is not loaded. A caller's
// own animation must call the function it is given, because the entry leaves the list just at that
// moment.
void ScrollItemsGroup::removeItemFromList(int index, int section, bool animated, ScrollAnimation animation) {
    std::optional<std::size_t> position;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].index == index && entries_[i].section == section) position = i;
    if (!position) return;
    auto item = entries_[*position].item;
    if (focused_ == item) focused_.reset();
    if (!animated) {
        finishRemoval(*position, false);
        return;
    }
    if (!animation) {
        // The default animation shrinks the item to nothing. It is called within this method, so
        // capturing this is enough.
        animation = [this](const std::shared_ptr<platform::DisplayObject>& o, std::function<void()> done) {
            platform::TweenParams p;
            p.time = kScrollShiftMs;
            p.set("xScale", 0).set("yScale", 0);
            p.onComplete = [done = std::move(done)](mv::Args) -> mv::Value {
                done();
                return {};
            };
            engine_.tweens().to(o, std::move(p));
        };
    }
    const std::weak_ptr<ScrollItemsGroup> weak =
        std::static_pointer_cast<ScrollItemsGroup>(shared_from_this());
    const std::weak_ptr<platform::DisplayObject> weakItem = item;
    // Other items may come or go while the animation runs, so the position is looked up again at
    // its end; an item already removed by then is skipped.
    animation(item, [weak, weakItem] {
        auto self = weak.lock();
        auto gone = weakItem.lock();
        if (!self || !gone) return;
        if (auto p = self->positionOf(gone.get())) self->finishRemoval(*p, true);
    });
}

void ScrollItemsGroup::finishRemoval(std::size_t position, bool animated) {
    // A copy, because the erase below would invalidate a reference while the size, index and
    // section are still needed.
    const Entry removed = entries_[position];
    const double shift = removed.size + gap();
    if (focused_ == removed.item) focused_.reset();
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
    removed.item->removeSelf();
    const std::weak_ptr<ScrollItemsGroup> weak =
        std::static_pointer_cast<ScrollItemsGroup>(shared_from_this());
    const double ms = animated ? kScrollShiftMs : 0;
    for (std::size_t i = position; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        // Just the later items of the same section are renumbered: removing 2 from 1 to 4 turns 3
        // and 4 into 2 and 3, and other sections keep their numbers.
        if (e.section == removed.section && e.index >= removed.index) {
            --e.index;
            write(e);
        }
        // The record takes the final place at once while the object may still be gliding, so edge
        // tests already see the closed gap.
        e.pos -= shift;
        // The lock waits for the glide because focusAt reads the item's live position. It runs
        // once per moved item, and repeats do nothing while the closest item stays focused.
        moveAlong(e.item, -shift, ms,
                  animated ? std::function<void()>([weak] {
                      if (auto self = weak.lock()) self->lockOnClosestItem();
                  })
                           : std::function<void()>());
    }
    // Headers of this section and earlier ones lie before the gap and stay where they are.
    for (const Header& h : headerList_)
        if (h.section > removed.section) moveAlong(h.header, -shift, ms, {});
    (horizontal() ? overlay_->setWidth(std::max(0.0, overlay_->width() - shift))
                  : overlay_->setHeight(std::max(0.0, overlay_->height() - shift)));
    if (closestHint_ >= entries_.size()) closestHint_ = entries_.empty() ? 0 : entries_.size() - 1;
    if (!animated) lockOnClosestItem();
}

// Inserts an item and pushes the later ones along by its size and one gap. The place is chosen by
// rules tried in order, and the end of the list is used when none of them fits.
void ScrollItemsGroup::addItemToList(int index, int section,
                                     const std::shared_ptr<platform::DisplayObject>& item, bool animated) {
    if (!item) return;
    std::optional<std::size_t> place;
    bool sameIndex = false;
    for (std::size_t i = 0; i < entries_.size() && !place; ++i)
        if (entries_[i].index == index && entries_[i].section == section) place = i, sameIndex = true;
    // When the index is not taken, the item goes just before the first item of the next section,
    // which makes it the last of its own.
    for (std::size_t i = 0; i < entries_.size() && !place; ++i)
        if (entries_[i].index == 1 && entries_[i].section == section + 1) place = i;
    // In a lazy list an index at or below the loaded run goes before the first loaded item of its
    // section.
    if (!place && lazyMode_ && index <= lowest_ && !entries_.empty()) {
        for (std::size_t i = 0; i < entries_.size() && !place; ++i)
            if (entries_[i].section == section) place = i;
    }
    const double size = sizeOf(*item);
    const double g = gap();
    const double shift = size + g;
    double pos;
    std::size_t at;
    if (place) {
        const Entry& displaced = entries_[*place];
        // Keeps the near edge of the item it displaces. For a centre of 170 and size 100 that edge
        // is 120, and a new size of 60 gives a centre of 150 with the same edge.
        pos = displaced.pos + (size - displaced.size) / 2;
        at = *place;
    } else if (!entries_.empty()) {
        const Entry& last = entries_.back();
        pos = last.pos + last.size / 2 + g + size / 2;
        at = entries_.size();
    } else {
        pos = size / 2 + g;
        at = 0;
    }
    insert(at, item);
    axisOf(*item) = pos;
    (horizontal() ? item->y : item->x) = 0;
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at),
                    Entry{item, index, section, pos, size});
    write(entries_[at]);
    // The hinted entry has moved up by one, unless the new item was appended and displaced
    // nothing.
    if (at <= closestHint_ && at < entries_.size() - 1) ++closestHint_;

    const std::weak_ptr<ScrollItemsGroup> weak =
        std::static_pointer_cast<ScrollItemsGroup>(shared_from_this());
    const std::weak_ptr<platform::DisplayObject> weakItem = item;
    auto complete = [weak, weakItem, sameIndex, index, section, shift] {
        auto self = weak.lock();
        if (!self) return;
        auto added = weakItem.lock();
        // Renumbering is needed just when the index was taken: adding a new 2 to 1, 2, 3 turns the
        // old 2 and 3 into 3 and 4. The added item is left out by identity.
        if (sameIndex) {
            for (Entry& e : self->entries_) {
                if (e.item != added && e.section == section && e.index >= index) {
                    ++e.index;
                    self->write(e);
                }
            }
        }
        (self->horizontal() ? self->overlay_->setWidth(self->overlay_->width() + shift)
                            : self->overlay_->setHeight(self->overlay_->height() + shift));
        // The pushed items kept their old recorded centres until now, so the records are read back
        // from the objects.
        for (Entry& e : self->entries_)
            e.pos = self->axisOf(*e.item);
    };
    const double ms = animated ? kScrollShiftMs : 0;
    for (std::size_t i = at + 1; i < entries_.size(); ++i)
        moveAlong(entries_[i].item, shift, ms, {});
    // The header group's move is started last, so it ends after the items' in the same frame and the
    // recorded positions are read once every item has arrived.
    moveAlong(headers_, shift, ms, complete);
    // The move of the header group carries every header with it, so those up to this section are
    // set back by the same shift and end where they started.
    for (const Header& h : headerList_)
        if (h.section <= section) axisOf(*h.header) -= shift;
    // In a list with focus the added item takes it at once, without a glide.
    if (!params_.disableFocus) focusAt(at, 0);
}

void ScrollItemsGroup::alignWithMinBorder() {
    if (entries_.empty()) return;
    const std::optional<double> low = horizontal() ? params_.leftBorder : params_.topBorder;
    // Adds the distance still missing: with the border at 20 and the near edge at -35, the group
    // moves by 55. Without a border on this axis nothing happens.
    if (low) groupPos() += *low - nearEdge();
}

void ScrollItemsGroup::alignWithMaxBorder() {
    if (entries_.empty()) return;
    const std::optional<double> high = horizontal() ? params_.rightBorder : params_.bottomBorder;
    if (high) groupPos() += *high - farEdge();
}

// ------------------------------------------------------------------------------------ scroll group

void ScrollList::focusOnItem(int number, double animateMs) {
    // What lazy() answers decides whether a lazily loaded list reads the number as a list index or
    // counts it from the first loaded item.
    itemsGroup->focusOnItem(number, animateMs, itemsGroup->lazy());
}

void ScrollList::focusOnItem(const std::shared_ptr<platform::DisplayObject>& item, double animateMs) {
    itemsGroup->focusOnItem(item, animateMs);
}

std::shared_ptr<platform::DisplayObject> ScrollList::getFocusedItem() const {
    return itemsGroup->focusedItem();
}

std::vector<std::shared_ptr<platform::DisplayObject>> ScrollList::getItems() const {
    return itemsGroup->getItems();
}

void ScrollList::removeItemFromList(int index, int section, bool animated, ScrollAnimation animation) {
    itemsGroup->removeItemFromList(index, section, animated, std::move(animation));
}

void ScrollList::addItemToList(int index, int section, const std::shared_ptr<platform::DisplayObject>& item,
                               bool animated) {
    itemsGroup->addItemToList(index, section, item, animated);
}

void ScrollList::alignWithMinBorder() {
    itemsGroup->alignWithMinBorder();
}

void ScrollList::alignWithMaxBorder() {
    itemsGroup->alignWithMaxBorder();
}

void ScrollList::moveGroup(double dx, double dy) {
    // A list that locks focus keeps an item at its centre, so free movement from outside is
    // ignored there.
    if (!itemsGroup->params().disableFocus) return;
    itemsGroup->moveGroup(dx, dy, itemsGroup->minBorder(), itemsGroup->maxBorder());
}

namespace MVScrollList {

namespace {

// The order matters: the group needs its shared owner before build(), must be placed before the
// screen-edge loading, and is focused last, when the items around the start exist.
std::shared_ptr<ScrollList> build(platform::Engine& engine, ScrollListParams params) {
    auto list = std::make_shared<ScrollList>();
    auto items = std::make_shared<ScrollItemsGroup>(engine, std::move(params));
    list->itemsGroup = items;
    list->insert(items);
    items->build();
    // The parameters were moved into the group, so they are read back from there.
    const ScrollListParams& p = items->params();
    items->x = *p.centerX;
    items->y = *p.centerY;
    if (!p.scrollMaskFile.empty()) {
        // The mask is centred on the focus point and belongs to the outer list, so it stays still
        // while the items group scrolls under it.
        list->mask = engine.display().newMask(p.scrollMaskFile);
        list->maskX = *p.centerX;
        list->maskY = *p.centerY;
    }
    if (!p.disableLazy) {
        const platform::ScreenMetrics s = engine.screen();
        const double halfW = engine.globals().number("screenWidth", s.screenWidth()) / 2;
        const double halfH = engine.globals().number("screenHeight", s.screenHeight()) / 2;
        // Fills the far side and then the near side, treating the screen as half its size larger.
        // Both distances are passed because lazyLoad picks the one for its axis.
        while (items->lazyLoad(halfW, halfH)) {
        }
        while (items->lazyLoad(-halfW, -halfH)) {
        }
    }
    // Loading on the near side may have lowered lowest_, so a lazy list must pass the start as a
    // list index. With a start of 5 and lowest_ now 3, counting from the first loaded item would
    // focus item 7.
    items->focusOnItem(p.initialFocus, 0, !p.disableLazy);
    return list;
}

// Exactly one factor is 1 and the other 0, so multiplying a distance by them drops movement across
// the list.
ScrollListParams oriented(ScrollListParams p, bool horizontal) {
    p.orientationX = horizontal ? 1 : 0;
    p.orientationY = horizontal ? 0 : 1;
    return p;
}

}  // namespace

std::shared_ptr<ScrollList> newHorizontalScrollList(platform::Engine& engine, ScrollListParams params) {
    return build(engine, oriented(std::move(params), true));
}

std::shared_ptr<ScrollList> newVerticalScrollList(platform::Engine& engine, ScrollListParams params) {
    return build(engine, oriented(std::move(params), false));
}

std::shared_ptr<ScrollList> newHorizontalScrollList(platform::Engine& engine, const mv::Table& params) {
    return newHorizontalScrollList(engine, ScrollListParams::fromTable(params));
}

std::shared_ptr<ScrollList> newVerticalScrollList(platform::Engine& engine, const mv::Table& params) {
    return newVerticalScrollList(engine, ScrollListParams::fromTable(params));
}

std::shared_ptr<ScrollList> newHorizontalScrollList(platform::Engine& engine, int numItems,
                                                    ScrollItemCallback itemCallback,
                                                    std::string scrollMaskFile, ScrollListParams params,
                                                    bool disableFocus) {
    // The separate arguments replace the same fields in params, whatever those held.
    params.numItems = numItems;
    params.itemCallback = std::move(itemCallback);
    params.scrollMaskFile = std::move(scrollMaskFile);
    params.disableFocus = disableFocus;
    return newHorizontalScrollList(engine, std::move(params));
}

std::shared_ptr<ScrollList> newVerticalScrollList(platform::Engine& engine, int numItems,
                                                  ScrollItemCallback itemCallback, std::string scrollMaskFile,
                                                  ScrollListParams params, bool disableFocus) {
    params.numItems = numItems;
    params.itemCallback = std::move(itemCallback);
    params.scrollMaskFile = std::move(scrollMaskFile);
    params.disableFocus = disableFocus;
    return newVerticalScrollList(engine, std::move(params));
}

}  // namespace MVScrollList

namespace {
// For code that holds only values: the record forms of the two builders.
const platform::RegisterModule kModule("mvlibrary.MVScrollList", [](platform::Engine& engine) {
    // The returned functions keep a reference to the engine, so they must not be called after it
    // is gone.
    auto builder = [&engine](bool horizontal) {
        return mv::Value([&engine, horizontal](mv::Args a) -> mv::Value {
            const mv::Value& params = mv::arg(a, 0);
            // Just the argument's type is tested here; missing fields in the table are caught when
            // the items group is constructed.
            if (!params.isTable()) throw mv::Error("ERROR : MVScrollList : new - a params table is expected");
            return horizontal ? mv::Value(MVScrollList::newHorizontalScrollList(engine, *params.table()))
                              : mv::Value(MVScrollList::newVerticalScrollList(engine, *params.table()));
        });
    };
    return mv::Value(
        mv::record({{"newHorizontalScrollList", builder(true)}, {"newVerticalScrollList", builder(false)}}));
});
}  // namespace

}  // namespace mvlibrary
