#pragma once
// The tab view: a row (or column) of tab buttons above a content area. Each tab is a two-state button
// (not selected, selected) made from style records; choosing a tab asks a content callback for that
// tab's content, which replaces the content shown. One module object per engine ("mvlibrary.MVTabView").

#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class StateButton;

class TabView final : public platform::Group {
public:
    explicit TabView(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "TabView"; }

    std::shared_ptr<platform::Group> contentView, buttonView;
    std::vector<std::shared_ptr<StateButton>> buttons;
    // {onInsert, onRemove}, called with (tab view, content).
    mv::TablePtr callbacks;
    // function(index) -> the content of that tab, or nothing.
    mv::Value contentCallback;
    bool ignoreReferencePoint = false;

    // Asks the callback; a tab without content leaves everything as it is.
    void setContentIndex(std::size_t index);
    // Shows tab `index` selected and every other one not, without changing the content.
    void selectButton(std::size_t index);
    void deselectAllButtons(std::size_t index) { selectButton(index); }
    void insertTabViewContent(const std::shared_ptr<platform::DisplayObject>& content);
    void removeTabViewContent();
    std::shared_ptr<platform::DisplayObject> getContent() const { return content_; }

private:
    void call(const char* which, const std::shared_ptr<platform::DisplayObject>& content);
    platform::Engine& engine_;
    std::shared_ptr<platform::DisplayObject> content_;
};

class MVTabView final : public mv::Object {
public:
    explicit MVTabView(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVTabView"; }
    static std::shared_ptr<MVTabView> of(platform::Engine& engine);
    // `options` (completed in place, nested records included): buttonViewParams {x, y, orientation
    // "horizontal" or "vertical", zIndex 2, backgroundImage}, contentViewParams {x, y, zIndex 1,
    // backgroundImage}, initialContentIndex (1), buttons (entries {label, defaultStyle, selectedStyle,
    // sound, defaultParams, selectedParams}), buttonOffset {x, y}, contentCallback, callbacks
    // {onInsert, onRemove}, ignoreReferencePoint.
    std::shared_ptr<TabView> newTabView(const mv::TablePtr& options);

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
