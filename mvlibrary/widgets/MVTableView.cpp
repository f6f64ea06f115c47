/*
 * Shows a scrolling list with a small set of rows that are reused as it moves, and category
 * headers that stick to the top. newList turns the data into `itemData`, a run of header and data
 * items with fixed places, and builds just enough rows to fill the view. Touches enter through
 * handleTouch, which drags the list and starts a fling; frame then carries the fling, the bounce
 * and the delayed highlight. After a move, reuseRows gives rows new entries and placeHeaders sets
 * the headers. The lists of one module share `state_`, whose current list is the newest made.
 */
#include "mvlibrary/widgets/MVTableView.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"
#include "platform/time/Easing.h"

#include <algorithm>
#include <cmath>

namespace mvlibrary {

void TableRow::highlight(bool on) {
    if (defaultImage) defaultImage->isVisible = !on;
    if (overImage) overImage->isVisible = on;
}

// cleanUp sets `step_` to 0, so a step it has already removed is not removed again here.
TableView::~TableView() {
    if (step_) engine_.removeFrameStep(step_);
}

// A linear search by value; `key` starts empty and each call to next puts the following key into
// it.
bool TableView::in_table(const mv::Value& value, const mv::Table& table) {
    mv::Value key, entry;
    while (table.next(key, key, entry))
        if (entry == value) return true;
    return false;
}

std::shared_ptr<MVTableView> MVTableView::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVTableView").as<MVTableView>();
}

// Builds a single row: its two images, then the content from the callback, or a text made from the
// data when the callback is absent or gives no display object. newList calls it for its first
// rows; later changes of entry go through give, which keeps the images.
std::shared_ptr<TableRow> MVTableView::newListItem(const mv::TablePtr& given) {
    const mv::TablePtr o = given ? given : mv::table();
    auto row = std::make_shared<TableRow>();
    row->onRelease = o->get("onRelease");
    row->top = o->number("top");
    row->bottom = o->number("bottom");
    row->offsetX = o->number("offsetX");
    std::int64_t id = 0;
    o->get("id").integer(id);
    // A negative id becomes 0 instead of wrapping to a huge unsigned number; entries count from 1,
    // so 0 names none.
    row->id = static_cast<std::size_t>(std::max<std::int64_t>(id, 0));
    auto image = [&](const char* key) -> std::shared_ptr<platform::DisplayObject> {
        const std::string file = o->string(key);
        if (file.empty()) return nullptr;
        auto made =
            o->get("bgWidth").isNumber() && o->get("bgHeight").isNumber()
                ? engine_.display().newImage(file, o->number("bgWidth"), o->number("bgHeight"), row.get())
                : engine_.display().newImage(file, row.get());
        if (!made) return nullptr;
        made->anchorX = 0;
        made->anchorY = 0.5;
        made->x = row->offsetX;
        made->y = 0;
        return made;
    };
    row->defaultImage = image("default");
    row->overImage = image("over");
    if (row->overImage) row->overImage->isVisible = false;
    const mv::Value callback = o->get("callback");
    const mv::Value data = o->get("data");
    std::shared_ptr<platform::DisplayObject> content;
    if (callback.isFunction()) content = callback(data).as<platform::DisplayObject>();
    if (!content) {
        platform::TextOptions t;
        t.text = data.isString() ? data.string() : data.isNumber() ? mv::Value(data).stringOr("") : "";
        t.font = platform::kSystemFontBold;
        t.fontSize = 16;
        t.parent = row.get();
        auto text = engine_.display().newText(t);
        // Half the width plus 20 puts the left edge of a centred text at 20: a width of 100 gives
        // x = 70 and a text from 20 to 120.
        text->x = std::floor(text->width() / 2) + 20;
        text->y = 24;
        content = text;
    }
    row->insert(content);
    row->content = content;
    if (const mv::TablePtr colour = o->table("backgroundColor")) {
        // Measured once the images and the content are in the row, so the background spans them;
        // the minimum of 1 covers a row without width.
        const double w = std::max(row->contentWidth(), 1.0);
        auto rect = std::make_shared<platform::Rect>(w, o->number("rowSize", 60));
        rect->anchorY = 0;
        rect->x = 0;
        rect->y = 0;
        std::vector<double> c;
        for (const mv::Value& v : colour->items())
            c.push_back(v.numberOr(0));
        rect->fillColor = platform::colorFrom(std::span<const double>(c.data(), c.size()), rect->fillColor);
        row->insert(0, rect);
    }
    return row;
}

// Works in a fixed order: item places first, then the number of rows, the rows themselves, the
// headers and last the frame step. The rows and the headers both take their places from
// `itemData`.
std::shared_ptr<TableView> MVTableView::newList(const mv::TablePtr& given) {
    const mv::TablePtr o = given ? given : mv::table();
    auto list = std::make_shared<TableView>(engine_, state_);
    engine_.stage()->insert(list);
    // The newest list takes over: earlier lists of this module get no more touches or frame work,
    // as both go to the current list.
    state_->current = list;
    if (o->get("rowSize").isNumber()) list->rowSize = o->number("rowSize");
    if (o->get("top").isNumber()) list->top = o->number("top");
    if (o->get("bottom").isNumber()) list->bottom = o->number("bottom");
    const auto screen = screen::currentScreen(engine_);
    list->viewSize = screen.screenHeight - list->top - list->bottom;
    const mv::TablePtr data = o->table("data") ? o->table("data") : mv::table();
    const mv::Value cat = o->get("cat");
    if (cat.isNil()) {
        for (std::size_t i = 1; i <= data->length(); ++i)
            list->itemData.push_back({data->get(static_cast<double>(i)), "data", 0,
                                      static_cast<double>(i - 1) * list->rowSize, list->rowSize});
    } else {
        // The categories in order of appearance (one that recurs after another is collected again),
        // those not yet in `order` appended to it; then each category's header and its entries.
        auto order = mv::table();
        if (const mv::TablePtr given = o->table("order"))
            for (const mv::Value& v : given->items())
                order->append(v);
        // `previous` only saves the search for neighbours of the same category; in_table is what
        // keeps a returning category from being added twice.
        mv::Value previous;
        for (std::size_t i = 1; i <= data->length(); ++i) {
            const mv::TablePtr entry = data->table(static_cast<double>(i));
            const mv::Value category = entry ? entry->get(cat) : mv::Value();
            if (category.isNil() || category == previous) continue;
            previous = category;
            if (!TableView::in_table(category, *order)) order->append(category);
        }
        double y = 0;
        // For categories A, B, A the items are header A, entries 1 and 3, header B, entry 2, so
        // item indexes differ from data indexes and row ids are item indexes. An entry without a
        // category gets no item, while a category named only in `order` still gets its header.
        for (const mv::Value& category : order->items()) {
            list->itemData.push_back({category, "header", 0, y, kTableViewHeaderHeight});
            y += kTableViewHeaderHeight;
            for (std::size_t i = 1; i <= data->length(); ++i) {
                const mv::TablePtr entry = data->table(static_cast<double>(i));
                if (!entry || entry->get(cat) != category) continue;
                list->itemData.push_back({mv::Value(entry), "data", 0, y, list->rowSize});
                y += list->rowSize;
            }
        }
    }
    std::size_t entries = 0;
    for (const TableItem& item : list->itemData)
        entries += item.typeData == "data";
    // Two rows beyond those that fill the view give reuseRows room to work: a view of 400 with
    // rows of 60 gives 7 + 2 = 9, or 4 if there are just 4 entries. Headers are not counted. A
    // negative view size counts as 0, which keeps the cast to an unsigned number valid.
    const double fits = std::ceil(std::max(list->viewSize, 0.0) / list->rowSize) + 2;
    list->numRender = std::min(static_cast<std::size_t>(fits), entries);
    list->renderParams = mv::record({{"default", o->get("default")},
                                     {"over", o->get("over")},
                                     {"onRelease", o->get("onRelease")},
                                     {"top", list->top},
                                     {"bottom", list->bottom},
                                     {"bgWidth", o->get("bgWidth")},
                                     {"bgHeight", o->get("bgHeight")},
                                     {"offsetX", o->number("offsetX")},
                                     {"backgroundColor", o->get("backgroundColor")},
                                     {"callback", o->get("callback")},
                                     {"rowSize", list->rowSize}});
    list->y = list->top;
    list->listItems = engine_.display().newGroup(list.get());
    list->listItems->y = 0;
    std::weak_ptr<TableView> weak = list;
    const std::weak_ptr<TableViewState> state = state_;
    std::size_t item = list->firstEntry();
    // nextEntry steps over headers and returns 0 after the last data item, which ends the loop as
    // well.
    for (std::size_t n = 1; n <= list->numRender && item > 0; ++n, item = list->nextEntry(item)) {
        const std::size_t i = item;
        // Each row gets its own copy of the shared parameters, so `data` and `id` never enter
        // `renderParams`, which give reads later.
        auto params = mv::table();
        mv::Value key, value;
        while (list->renderParams->next(key, key, value))
            params->set(key, value);
        params->set("data", list->itemData[i - 1].objectData);
        params->set("id", static_cast<double>(i));
        auto row = newListItem(params);
        list->listItems->insert(row);
        row->x = list->itemData[i - 1].xInit;
        row->y = list->itemData[i - 1].yInit;
        // The listener is held by the row itself, so a strong pointer to the row would keep it
        // alive for good.
        std::weak_ptr<TableRow> weakRow = row;
        // A row's touches drive the current list, whichever list the row belongs to.
        row->addEventListener("touch", mv::Value([state, weakRow](mv::Args a) -> mv::Value {
                                  const auto st = state.lock();
                                  const auto l = st ? st->current.lock() : nullptr;
                                  const auto r = weakRow.lock();
                                  const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
                                  if (!l || !r || !event) return true;
                                  return l->handleTouch(*r, event);
                              }));
        list->rows.push_back(row);
    }
    for (const TableItem& header : list->itemData) {
        if (header.typeData != "header") continue;
        // Headers are children of the list, not of `listItems`, so scrolling does not carry them
        // along; placeHeaders has to move them.
        auto object = engine_.display().newGroup(list.get());
        const double w = screen.screenWidth;
        auto back = engine_.display().newRect(w / 2, kTableViewHeaderHeight / 2, w, kTableViewHeaderHeight,
                                              object.get());
        back->setFillColor(0.25, 0.25, 0.3, 1);
        platform::TextOptions t;
        t.text = header.objectData.isString() ? header.objectData.string()
                                              : mv::Value(header.objectData).stringOr("");
        t.font = platform::kSystemFontBold;
        t.fontSize = 14;
        t.parent = object.get();
        auto text = engine_.display().newText(t);
        text->anchorX = 0;
        text->x = 10;
        text->y = kTableViewHeaderHeight / 2;
        list->c.push_back({object, header.yInit});
    }
    list->placeHeaders();
    // The step holds the list weakly, so it does not prolong the list's life; the destructor or
    // cleanUp takes the step out.
    list->step_ = engine_.addFrameStep(platform::FramePhase::EnterFrame, [weak](double now) {
        if (const auto l = weak.lock()) l->frame(now);
    });
    return list;
}

// Hands a row over to another entry: the content is rebuilt and the id and place follow, while the
// row object, its images and its touch listener stay. An index that is out of range or belongs to
// a header, such as the 0 from nextEntry, changes nothing.
void TableView::give(TableRow& row, std::size_t entry) {
    if (entry < 1 || entry > itemData.size() || itemData[entry - 1].typeData != "data") return;
    if (row.content) row.content->removeSelf();
    row.content.reset();
    const mv::Value callback = renderParams->get("callback");
    const mv::Value data = itemData[entry - 1].objectData;
    std::shared_ptr<platform::DisplayObject> content;
    if (callback.isFunction()) content = callback(data).as<platform::DisplayObject>();
    if (!content) {
        platform::TextOptions t;
        t.text = data.isString() ? data.string() : mv::Value(data).stringOr("");
        t.font = platform::kSystemFontBold;
        t.fontSize = 16;
        t.parent = &row;
        auto text = engine_.display().newText(t);
        text->x = std::floor(text->width() / 2) + 20;
        text->y = 24;
        content = text;
    }
    row.insert(content);
    row.content = content;
    row.id = entry;
    row.x = itemData[entry - 1].xInit;
    row.y = itemData[entry - 1].yInit;
}

// Keeps `rows` in ascending order of entry, so front and back are the ends of the loaded stretch.
// Scrolling on moves front rows to the back, scrolling back does the reverse, and the checks
// against the first and last entry stop the loops at the ends of the data. It needs two rows, as
// it looks at the one before the last.
void TableView::reuseRows() {
    if (rows.size() < 2 || !listItems) return;
    const double off = listItems->y;
    const double bottomEdge = viewSize - off;
    const std::size_t first = firstEntry(), last = lastEntry();
    auto secondLastBottom = [&] { return rows[rows.size() - 2]->y + rowSize; };
    // With a view of 400, rows of 60 and 9 rows from y = 0, the row before the last ends at 480.
    // At a list position of -90 the edge is 490, so the front row becomes entry 10 at y = 540; the
    // new row before the last ends at 540 and the loop stops.
    if (secondLastBottom() < bottomEdge) {
        while (secondLastBottom() < bottomEdge && rows.back()->id < last) {
            auto row = rows.front();
            rows.erase(rows.begin());
            give(*row, nextEntry(rows.back()->id));
            rows.push_back(row);
        }
    } else if (rows.front()->y > -off) {
        while (rows.front()->y > -off && rows.front()->id > first) {
            auto row = rows.back();
            rows.pop_back();
            give(*row, previousEntry(rows.front()->id));
            rows.insert(rows.begin(), row);
        }
    }
}

void TableView::stopFling() {
    state_->flinging = false;
}

// The fling has to stop and the older tween has to go first, since they would all write the same
// `y`.
void TableView::bounceTo(double target) {
    state_->velocity = 0;
    stopFling();
    if (tween_) engine_.tweens().cancel(tween_);
    platform::TweenParams p;
    p.time = kTableViewBounceMs;
    p.transition = platform::easing::outQuad;
    p.set("y", target);
    tween_ = engine_.tweens().to(listItems, std::move(p));
}

void TableView::scrollTo(double y, double time) {
    yVal = y;
    // The upper limit of 0 also keeps the range valid for std::clamp when the list is shorter than
    // the view. With a view of 400 and a total of 1000, y = 250 leads to -250 and y = 900 to -600.
    const double lowest = std::min(0.0, std::ceil(viewSize - totalHeight()));
    const double target = std::clamp(-y, lowest, 0.0);
    state_->velocity = 0;
    stopFling();
    if (tween_) engine_.tweens().cancel(tween_);
    platform::TweenParams p;
    p.time = time;
    p.transition = platform::easing::outQuad;
    p.set("y", target);
    tween_ = engine_.tweens().to(listItems, std::move(p));
}

// Runs one touch from began to ended or cancelled, keeping its progress in the shared state.
// Between the two, frame samples the velocity, and at the end it takes over the fling.
bool TableView::handleTouch(TableRow& row, const mv::TablePtr& event) {
    const std::string phase = event->string("phase");
    const double ty = event->number("y"), now = event->number("time");
    std::int64_t id = 0;
    event->get("id").integer(id);
    if (phase == "began") {
        state_->touching = true;
        state_->startY = state_->prevY = ty;
        state_->velocity = 0;
        // A touch catches a moving list: both the tween and the fling stop, or they would pull
        // against the finger.
        if (tween_) engine_.tweens().cancel(tween_);
        tween_.reset();
        stopFling();
        state_->sampling = true;
        state_->lastOffset = offset();
        state_->lastSampleTime = now;
        // The row is only remembered here; frame highlights it once the press has lasted long
        // enough, and a move before that calls it off.
        if (row.overImage) {
            state_->pressed = std::static_pointer_cast<TableRow>(row.self());
            state_->pressTime = now;
            state_->delayedHighlight = true;
        }
        // With the focus on this row, later phases reach it even when the finger has left it; the
        // end of the touch gives the focus back.
        engine_.input().setFocus(row.self(), id);
        return true;
    }
    // Later phases of a touch that did not begin on a row.
    if (!state_->touching) return true;
    if (phase == "moved") {
        state_->delayedHighlight = false;
        if (!state_->selectionMode) row.highlight(false);
        double delta = ty - state_->prevY;
        const bool atStart = !rows.empty() && rows.front()->id == firstEntry() && offset() > top;
        const bool atEnd = !rows.empty() && rows.back()->id == lastEntry() && offset() < bottom;
        // In these two cases the list resists: 10 of finger travel moves it by 5.
        if (atStart || atEnd) delta /= 2;
        listItems->y += delta;
        // Each step is measured from the last one, not from the start of the touch, so the travel
        // is not applied twice.
        state_->prevY = ty;
        reuseRows();
        placeHeaders();
        return true;
    }
    if (phase != "ended" && phase != "cancelled") return true;
    state_->touching = false;
    state_->sampling = false;
    state_->flinging = true;
    // The fling counts its time from the release, so its first frame moves only by what has passed
    // since.
    state_->lastFlingTime = now;
    mv::Value result = true;
    const platform::Bounds b = row.contentBounds();
    const double tx = event->number("x");
    const bool within = tx >= b.xMin && tx <= b.xMax && ty >= b.yMin && ty <= b.yMax;
    const double moved = ty - state_->startY;
    // A tap must end inside the row and within the slop of where it began, up or down. Only then
    // does onRelease run and its answer become the result; without an onRelease the result is
    // false, and after a drag it stays true.
    if (within && moved > -kTableViewTapSlop && moved < kTableViewTapSlop) {
        const auto remembered = state_->highlighted.lock();
        if (remembered && remembered->defaultImage != row.defaultImage &&
            remembered->overImage != row.overImage) {
            row.highlight(true);
            remembered->highlight(false);
            state_->highlighted = std::static_pointer_cast<TableRow>(row.self());
        }
        result = row.onRelease.isFunction() ? row.onRelease(event) : mv::Value();
    }
    if (!state_->selectionMode) row.highlight(false);
    state_->delayedHighlight = false;
    engine_.input().setFocus(nullptr, id);
    return result.truthy();
}

void TableView::frame(double now) {
    // The frame step drives the current list only.
    if (!listItems || removed() || state_->current.lock().get() != this) return;
    // One row is highlighted at a time: the one remembered from before is switched off ahead of
    // the pressed one.
    if (state_->delayedHighlight && now - state_->pressTime > kTableViewHighlightMs) {
        if (const auto before = state_->highlighted.lock()) before->highlight(false);
        if (const auto p = state_->pressed.lock()) {
            p->highlight(true);
            state_->highlighted = p;
        }
        state_->delayedHighlight = false;
    }
    if (state_->sampling) {
        // A sample over no time keeps the velocity: it would divide by nothing.
        if (now > state_->lastSampleTime)
            state_->velocity = (offset() - state_->lastOffset) / (now - state_->lastSampleTime);
        state_->lastOffset = offset();
        state_->lastSampleTime = now;
    }
    if (state_->flinging) {
        bool stopAfter = false;
        // A fling at rest still passes through the edge checks below once, so a list let go slowly
        // beyond an edge gets its bounce.
        if (std::abs(state_->velocity) < kTableViewRestVelocity) {
            state_->velocity = 0;
            stopAfter = true;
        }
        const double elapsed = now - state_->lastFlingTime;
        state_->lastFlingTime = now;
        state_->velocity *= kTableViewFriction;
        // Velocity is distance per unit of time, so the step follows the length of the frame,
        // while the friction is applied once per frame.
        listItems->y = std::floor(listItems->y + state_->velocity * elapsed);
        reuseRows();
        if (stopAfter) stopFling();
        const bool firstShown = !rows.empty() && rows.front()->id == firstEntry();
        const bool lastShown = !rows.empty() && rows.back()->id == lastEntry();
        if (firstShown && offset() > 0) {
            bounceTo(0);
        } else if (lastShown && offset() < 0) {
            const double total = totalHeight();
            // With a view of 400, a total of 1000 and rows of 60, the bounce starts below -630 and
            // leads back to -600; a list shorter than the view returns to 0.
            if (total > viewSize && offset() < viewSize - total - rowSize / 2) {
                bounceTo(std::ceil(viewSize - total));
            } else if (total < viewSize) {
                bounceTo(0);
            }
        }
    }
    // Rows follow a bounce or a scroll tween too.
    if (tween_ && tween_->active()) reuseRows();
    placeHeaders();
}

// Indexes count from 1, so 0 can serve both as the start of a walk and as "none left".
std::size_t TableView::nextEntry(std::size_t item) const {
    for (std::size_t i = item + 1; i <= itemData.size(); ++i)
        if (itemData[i - 1].typeData == "data") return i;
    return 0;
}

std::size_t TableView::previousEntry(std::size_t item) const {
    // `i - 2` is the place in the vector of entry `i - 1`, and the loop ends at 1 so it cannot
    // fall below 0. For 5 items lastEntry passes 6, and the first item looked at is entry 5.
    for (std::size_t i = item; i > 1; --i)
        if (itemData[i - 2].typeData == "data") return i - 1;
    return 0;
}

std::size_t TableView::firstEntry() const {
    return nextEntry(0);
}

std::size_t TableView::lastEntry() const {
    return previousEntry(itemData.size() + 1);
}

void TableView::placeHeaders() {
    if (c.empty() || !listItems) return;
    const double off = listItems->y;
    for (std::size_t i = 0; i < c.size(); ++i) {
        // A header follows its place in the list but stops at the top, until the next one pushes
        // it out. If headers were 30 high, one whose successor has reached 15 would sit at -15,
        // half out of view.
        double y = std::max(c[i].yInit + off, 0.0);
        if (i + 1 < c.size()) y = std::min(y, c[i + 1].yInit + off - kTableViewHeaderHeight);
        c[i].object->y = y;
        // Brought forward on every pass so that the rows slide beneath the headers.
        c[i].object->toFront();
    }
}

// The frame step and the tween go first, so neither works on a list that is being emptied.
// Children are taken from the end until none is left, their listeners with them. With `listItems`
// empty, frame, reuseRows and placeHeaders return at once.
void TableView::cleanUp() {
    if (step_) engine_.removeFrameStep(step_);
    step_ = 0;
    if (tween_) engine_.tweens().cancel(tween_);
    tween_.reset();
    while (numChildren() > 0) {
        const auto child = this->child(numChildren() - 1);
        child->removeAllEventListeners();
        child->removeSelf();
    }
    rows.clear();
    c.clear();
    listItems.reset();
}

namespace {
// Defined at namespace scope, so the factory is registered during static initialisation; the
// module object it makes holds the state that its lists share.
const platform::RegisterModule kModule("mvlibrary.MVTableView", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVTableView>(engine));
});
}  // namespace

}  // namespace mvlibrary
