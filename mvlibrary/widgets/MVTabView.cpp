/*
 * Builds a tab view and switches its content. newTabView lays out a content area and a button
 * area, then makes one button for each tab entry, whose release handler calls setContentIndex.
 * That asks contentCallback for the content, marks the tab through selectButton and hands the
 * content to insertTabViewContent, which first takes out the old content. The content on show is
 * held in `content_`, and the onInsert and onRemove callbacks are told of each exchange.
 */
#include "mvlibrary/widgets/MVTabView.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/media/MVAudio.h"
#include "mvlibrary/ui/MVStateButton.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"

#include <algorithm>

namespace mvlibrary {

void TabView::call(const char* which, const std::shared_ptr<platform::DisplayObject>& content) {
    const mv::Value f = callbacks ? callbacks->get(which) : mv::Value();
    if (f.isFunction()) f(mv::Value(self()), mv::Value(content));
}

void TabView::selectButton(std::size_t index) {
    // The comparison gives the state itself, since the tab states are keyed by true and false. An
    // index that matches no tab, such as 0, leaves every tab unselected.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setState(i + 1 == index);
        // The selected tab is drawn over its neighbours where they overlap; this alters the
        // drawing order only, not the order of `buttons`, on which the indexes rest.
        if (i + 1 == index) buttons[i]->toFront();
    }
}

void TabView::setContentIndex(std::size_t index) {
    if (!contentCallback.isFunction()) return;
    // The content is fetched before anything changes, so when the callback gives none, both the
    // selected tab and the old content stay.
    const auto content = contentCallback(static_cast<double>(index)).as<platform::DisplayObject>();
    if (!content) return;
    selectButton(index);
    insertTabViewContent(content);
}

// `content` must not be null; setContentIndex checks that before it calls. The old content leaves
// first, so onRemove for it comes before onInsert for the new one, which is already in place by
// then.
void TabView::insertTabViewContent(const std::shared_ptr<platform::DisplayObject>& content) {
    removeTabViewContent();
    // With the anchor at 0 the content's top left corner meets that of the area;
    // ignoreReferencePoint keeps the content's own anchor instead.
    if (!ignoreReferencePoint) content->anchorX = content->anchorY = 0;
    contentView->insert(content);
    content->x = content->y = 0;
    content_ = content;
    call("onInsert", content);
}

void TabView::removeTabViewContent() {
    if (!content_) return;
    // The local pointer keeps the object alive until it is out of the group. onRemove runs while
    // the content is still shown and getContent still returns it.
    const auto content = content_;
    call("onRemove", content);
    content->removeSelf();
    content_.reset();
}

std::shared_ptr<MVTabView> MVTabView::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVTabView").as<MVTabView>();
}

std::shared_ptr<TabView> MVTabView::newTabView(const mv::TablePtr& given) {
    const mv::TablePtr o = table::insertDefaultKeys(
        given ? given : mv::table(),
        mv::record({{"buttonViewParams",
                     mv::record({{"x", 0}, {"y", 0}, {"orientation", "horizontal"}, {"zIndex", 2}})},
                    {"contentViewParams", mv::record({{"x", 0}, {"y", 0}, {"zIndex", 1}})},
                    {"initialContentIndex", 1},
                    {"buttons", mv::table()},
                    {"buttonOffset", mv::record({{"x", 0}, {"y", 0}})},
                    {"ignoreReferencePoint", false}}));
    const auto style = MVStyle::of(engine_);
    mv::check(style != nullptr, "ERROR : MVTabView : new - the style factory cannot be loaded");
    auto view = std::make_shared<TabView>(engine_);
    engine_.stage()->insert(view);
    view->callbacks = o->table("callbacks");
    view->contentCallback = o->get("contentCallback");
    view->ignoreReferencePoint = o->get("ignoreReferencePoint").truthy();

    const mv::TablePtr bp = o->table("buttonViewParams"), cp = o->table("contentViewParams");
    auto area = [&](const mv::TablePtr& p) {
        auto g = std::make_shared<platform::Group>();
        g->x = p->number("x");
        g->y = p->number("y");
        if (auto bg = style->newImage(p->get("backgroundImage"))) {
            bg->anchorX = bg->anchorY = 0;
            bg->x = bg->y = 0;
            g->insert(bg);
        }
        return g;
    };
    view->contentView = area(cp);
    view->buttonView = area(bp);
    // The two children in the order of their zIndex, 1 at the bottom.
    if (cp->number("zIndex", 1) <= bp->number("zIndex", 2)) {
        view->insert(view->contentView);
        view->insert(view->buttonView);
    } else {
        view->insert(view->buttonView);
        view->insert(view->contentView);
    }

    std::int64_t initial = 0;
    o->get("initialContentIndex").integer(initial);
    const bool vertical = bp->string("orientation") == "vertical";
    const mv::TablePtr offset = o->table("buttonOffset") ? o->table("buttonOffset") : mv::table();
    const mv::TablePtr entries = o->table("buttons") ? o->table("buttons") : mv::table();
    // The view owns the buttons and their handlers refer back to it, so the reference is weak to
    // avoid a cycle.
    std::weak_ptr<TabView> weak = view;
    double px = 0, py = 0;
    for (std::size_t i = 1; i <= entries->length(); ++i) {
        const mv::TablePtr entry = entries->table(static_cast<double>(i));
        if (!entry) continue;
        const mv::Value sound = entry->get("sound");
        auto notSelected = mv::record(
            {{"state", false}, {"style", entry->get("defaultStyle")}, {"label", entry->get("label")}});
        platform::Engine* engine = &engine_;
        // The audio module is looked up when the tab is released, not when it is built, and only
        // for a tab that has a sound.
        notSelected->set("onRelease", mv::Value([weak, i, sound, engine](mv::Args) -> mv::Value {
                             if (!sound.isNil())
                                 if (const auto audio = MVAudio::of(*engine)) (void)audio->playSound(sound);
                             if (const auto v = weak.lock()) v->setContentIndex(i);
                             return mv::Value();
                         }));
        auto selected = mv::record(
            {{"state", true}, {"style", entry->get("selectedStyle")}, {"label", entry->get("label")}});
        if (const mv::TablePtr extra = entry->table("defaultParams"))
            table::insertDefaultKeys(notSelected, extra);
        if (const mv::TablePtr extra = entry->table("selectedParams"))
            table::insertDefaultKeys(selected, extra);
        auto button =
            style->newStateButton(mv::record({{"states", mv::list({notSelected, selected})},
                                              {"initialState", static_cast<std::int64_t>(i) == initial}}));
        mv::check(button != nullptr, "ERROR : MVTabView : new - cant make tab " + std::to_string(i));
        view->buttonView->insert(button);
        button->anchorX = button->anchorY = 0;
        button->x = px;
        button->y = py;
        view->buttons.push_back(button);
        // The next tab starts after this one's size plus the offset: in a row, a width of 80 and
        // an offset of 5 give x = 0, 85, 170. Both offsets add up in either orientation, so a row
        // with a y offset descends in steps.
        px += offset->number("x");
        py += offset->number("y");
        if (vertical) {
            py += button->contentHeight();
        } else {
            px += button->contentWidth();
        }
    }
    // The content is set once all tabs exist, so that selectButton reaches them. A negative index
    // is held back because the cast would turn it into a huge one; 0 is still passed to the
    // callback.
    if (initial >= 0) view->setContentIndex(static_cast<std::size_t>(initial));
    return view;
}

namespace {
const platform::RegisterModule kModule("mvlibrary.MVTabView", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVTabView>(engine));
});
}  // namespace

}  // namespace mvlibrary
