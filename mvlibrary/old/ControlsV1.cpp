/*
 * Accepts options tables in an older key scheme and builds today's widgets from them, so callers
 * of the older scheme get PushButton, StateButton and ScrollView objects. Button options pass
 * through one translation, pushButtonOptions, which newButton applies once and newStateButton
 * applies to each entry of its states list. Scroll view options keep their keys; the background
 * and the mask are added after the view is built, since both are sized or placed from its final
 * dimensions.
 */
#include "mvlibrary/old/ControlsV1.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/ui/MVControls.h"
#include "mvlibrary/ui/MVControlsScrollView.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVStateButton.h"
#include "mvlibrary/ui/MVStyleFields.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"

#include <string>

namespace mvlibrary {

namespace {

// data() hands over no length, so kModuleName must view a null-terminated string.
const platform::RegisterModule registration(ControlsV1::kModuleName.data(), [](platform::Engine& engine) {
    return mv::Value(std::make_shared<ControlsV1>(engine));
});

// The keys both generations name alike.
constexpr const char* kShared[] = {"left",    "top",         "x",          "y",      "width",    "height",
                                   "id",      "label",       "labelColor", "font",   "fontSize", "labelWidth",
                                   "emboss",  "onPress",     "onRelease",  "onDrag", "onEvent",  "state",
                                   "baseDir", "labelHeight", "isEnabled"};

// A push button's colour pair {default, over}; nil when neither is a colour.
mv::Value colourPair(const mv::Value& normal, const mv::Value& over) {
    if (!normal.isTable() && !over.isTable()) return {};
    // A missing over colour repeats the normal one; strokeColor relies on this, passing nil so
    // that its outline looks the same in both states.
    return mv::Value(mv::record({{"default", normal}, {"over", over.isNil() ? normal : over}}));
}

}  // namespace

std::shared_ptr<ControlsV1> ControlsV1::of(platform::Engine& engine) {
    return require(engine, std::string(kModuleName)).as<ControlsV1>();
}

// Fills a fresh table and leaves the given one unwritten. Null counts as empty options and gives a
// rounded rectangle with stroke width 1.
mv::TablePtr ControlsV1::pushButtonOptions(const mv::TablePtr& given) {
    const mv::TablePtr from = given ? given : mv::table();
    mv::TablePtr to = mv::table();
    for (const char* key : kShared)
        to->set(key, from->get(key));
    // A sheet takes precedence: with one present, defaultColor, overColor and strokeColor are not
    // read at all.
    if (!from->get("sheet").isNil()) {
        to->set("sheet", from->get("sheet"));
        to->set("defaultFrame", from->get("defaultIndex"));
        to->set("overFrame", from->get("overIndex"));
    } else {
        to->set("shape", "roundedRect");
        to->set("fillColor", colourPair(from->get("defaultColor"), from->get("overColor")));
        to->set("strokeColor", colourPair(from->get("strokeColor"), {}));
        to->set("strokeWidth", 1);
    }
    to->set("labelXOffset", from->get("xOffset"));
    to->set("labelYOffset", from->get("yOffset"));
    return to;
}

std::shared_ptr<PushButton> ControlsV1::newButton(const mv::TablePtr& options) {
    const mv::TablePtr params = pushButtonOptions(options);
    const auto controls = Controls::of(engine_);
    auto button = controls ? controls->newButton(params) : PushButton::make(engine_, params, nullptr);
    // The translation does not carry onReleaseOutside, so it is set on the finished button; values
    // other than functions are ignored.
    if (options) {
        if (const mv::Value outside = options->get("onReleaseOutside"); outside.isFunction())
            button->onReleaseOutside = outside;
    }
    return button;
}

std::shared_ptr<StateButton> ControlsV1::newStateButton(const mv::TablePtr& given) {
    // Copied because "states" is replaced below, and the caller's table must keep its own list.
    const mv::TablePtr options = given ? table::shallowcopy(given) : mv::table();
    const mv::TablePtr mapped = mv::table();
    // An entry that is not a table is translated as empty options instead of being skipped, so
    // later states keep their positions.
    if (const mv::TablePtr states = options->table("states")) {
        for (const mv::Value& entry : states->items())
            mapped->append(pushButtonOptions(entry.tableOr(mv::table())));
    }
    options->set("states", mapped);
    const auto stateButtons = MVStateButton::of(engine_);
    mv::check(stateButtons != nullptr,
              "ERROR : controls : newStateButton - the state buttons cannot be loaded");
    return stateButtons->newButton(options);
}

std::shared_ptr<ScrollView> ControlsV1::newScrollView(const mv::TablePtr& given) {
    const mv::TablePtr options = given ? given : mv::table();
    auto view = ScrollView::create(engine_, options);
    if (!options->boolean("hideBackground")) {
        auto background = std::make_shared<platform::Rect>(view->viewWidth, view->viewHeight);
        background->anchorX = background->anchorY = 0;
        // A bgColor that yields no colour falls back to a default-constructed Color.
        background->fillColor = style::optionalColor(options->get("bgColor")).value_or(platform::Color{});
        view->insert(0, background);
    }
    if (const mv::Value mask = options->get("maskFile"); mask.isString() && !mask.string().empty()) {
        view->mask = engine_.display().newMask(mask.string());
        // Half the view's size: a 300 by 200 view puts the mask at 150, 100.
        view->maskX = view->viewWidth / 2;
        view->maskY = view->viewHeight / 2;
    }
    return view;
}

}  // namespace mvlibrary
