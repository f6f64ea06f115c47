// The style factory's table views, scroll views and parallax groups.

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/core/MVUtil.h"
#include "mvlibrary/ui/MVControlsScrollView.h"
#include "mvlibrary/ui/MVScrollList.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"

#include <string>

namespace mvlibrary {

// Merges the style into the options, since the list is given a single record, and leaves the
// choice of list to newTableViewList.
std::shared_ptr<ScrollList> MVStyle::newTableView(const mv::TablePtr& given) {
    const mv::TablePtr options = table::insertDefaultKeys(given, tableViewDefaults_);
    const mv::TablePtr style = getStyle(
        options->get("style"), getStyleSheet(options->get("styleSheet"), "tableView"), "newTableView");
    // Written into the caller's record: the list reads its options from it.
    options->set("scrollMaskFile", style->get("mask"));
    options->set("xOffset", style->get("xOffset"));
    options->set("yOffset", style->get("yOffset"));
    // Either side can turn focus off; a style that disables it cannot be overruled by the call.
    options->set("disableFocus",
                 options->get("disableFocus").truthy() || style->get("disableFocus").truthy());
    // For borders the caller's value wins and the style only fills gaps. The mask, the offsets and
    // the header offsets around this loop are taken from the style regardless, replacing what the
    // caller gave.
    for (const char* border : {"leftBorder", "rightBorder", "topBorder", "bottomBorder"}) {
        if (options->get(border).isNil()) options->set(border, style->get(border));
    }
    options->set("headerPreviousOffSet", style->get("headerPreviousOffSet"));
    options->set("headerNextOffSet", style->get("headerNextOffSet"));
    return newTableViewList(options, style);
}

// Any orientation other than the two known ones returns null before anything reaches the stage, so
// callers must test the result.
std::shared_ptr<ScrollList> MVStyle::newTableViewList(const mv::TablePtr& options,
                                                      const mv::TablePtr& style) {
    // The call's x and y are handed on as the list's centre.
    options->set("centerX", options->get("x"));
    options->set("centerY", options->get("y"));
    const std::string orientation = style->string("orientation");
    std::shared_ptr<ScrollList> list;
    if (orientation == "horizontal") {
        list = MVScrollList::newHorizontalScrollList(engine_, *options);
    } else if (orientation == "vertical") {
        list = MVScrollList::newVerticalScrollList(engine_, *options);
    } else {
        return nullptr;
    }
    engine_.stage()->insert(list);
    // Applied only when the style gives a number; otherwise the list keeps the value it was built
    // with.
    if (const mv::Value mx = style->get("maskX"); mx.isNumber()) list->maskX = mx.number();
    if (const mv::Value my = style->get("maskY"); my.isNumber()) list->maskY = my.number();
    return list;
}

std::shared_ptr<ScrollView> MVStyle::newScrollView(const mv::TablePtr& given) {
    const mv::TablePtr options = table::insertDefaultKeys(given, scrollViewDefaults_);
    const mv::TablePtr style = getStyle(
        options->get("style"), getStyleSheet(options->get("styleSheet"), "scrollView"), "newScrollView");
    // A copy, because the sizes of this one call are written into it next and must not stay in the
    // style.
    const mv::TablePtr params = table::copy(style);
    // These six come from the options alone: a style's own value is overwritten even when the
    // option is nil.
    for (const char* key : {"top", "left", "width", "height", "scrollWidth", "scrollHeight"})
        params->set(key, options->get(key));
    const auto controls = Controls::of(engine_);
    mv::check(controls != nullptr, "ERROR : MVStyle : newScrollView - the controls library cannot be loaded");
    // The cast is unchecked, so whatever the controls build here has to be a ScrollView.
    auto view = std::static_pointer_cast<ScrollView>(controls->newScrollView(params));
    engine_.stage()->insert(view);
    return view;
}

std::shared_ptr<platform::Group> MVStyle::newParallax(const mv::TablePtr& given) {
    const mv::TablePtr options = given ? given : mv::table();
    // A call that names no style asks getStyle for 1.
    const mv::Value styleArg = options->has("style") ? options->get("style") : mv::Value(1);
    const mv::TablePtr style =
        getStyle(styleArg, getStyleSheet(options->get("styleSheet"), "parallax"), "newParallax");
    // The parallax stands on the world floor, above this one: it is reached by its registered name.
    const mv::Value module = requireLibrary(engine_, "MVParallax");
    // Anything but a table with a function under "new" ends at the check below.
    const mv::Value make = module.isTable() ? module.table()->get("new") : mv::Value();
    mv::check(make.isFunction(), "ERROR : MVStyle : newParallax - the parallax module cannot be loaded");
    // The style record itself, not a copy: the parallax completes it in place.
    auto parallax = make(mv::Value(style)).as<platform::Group>();
    // Checked before the insert, so a result that is no group never reaches the stage.
    mv::check(parallax != nullptr, "ERROR : MVStyle : newParallax - the parallax module made no group");
    engine_.stage()->insert(parallax);
    return parallax;
}

}  // namespace mvlibrary
