// The button builders of the style factory: push-button options from button styles, push buttons
// and state buttons.

#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/core/MVUtil.h"
#include "mvlibrary/media/MVUtilImages.h"
#include "mvlibrary/ui/MVControls.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVStateButton.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"

#include <array>
#include <string>

namespace mvlibrary {

namespace {

// Style field stem -> push-button option stem, in the order the names are resolved.
constexpr std::array<std::string_view, 9> kPieces = {"middle",       "topLeft",     "topMiddle",
                                                     "topRight",     "middleRight", "bottomRight",
                                                     "bottomMiddle", "bottomLeft",  "middleLeft"};

std::string nameText(const mv::Value& v) {
    return v.isString() ? v.string() : v.toString();
}

}  // namespace

// Resolves the style and returns a copy of it, so newButton and newStateButton can write their own
// fields into the result without touching the style. There are three outcomes: without both
// `imageSheet` and `sheetInfo` the copy goes back with no frames resolved; with both
// `defaultImage` and `overImage` it gets two frames; otherwise it gets two frames for each of the
// nine pieces.
mv::TablePtr MVStyle::getButtonParamsForStyle(const mv::Value& styleArg, const mv::Value& styleSheet) {
    const mv::TablePtr st =
        getStyle(styleArg, getStyleSheet(styleSheet, "buttons"), "getButtonParamsForStyle");
    const mv::TablePtr params = table::copy(st);
    const mv::Value sheetValue = st->get("imageSheet"), info = st->get("sheetInfo");
    if (sheetValue.isNil() || info.isNil()) {
        params->set("sheet", sheetValue);
        return params;
    }
    // The style may hold a sheet already made or a path. A made sheet only needs its description,
    // while a path goes through openSheet, which can reuse a sheet that is still alive.
    std::shared_ptr<platform::ImageSheet> sheet = style::imageSheetOf(sheetValue);
    mv::TablePtr description;
    if (sheet) {
        description = util::newImageSheet(engine_, sheet, info).info;
    } else {
        mv::check(sheetValue.isString(), "ERROR : MVStyle : getButtonParamsForStyle - imageSheet " +
                                             util::injectiveToString(sheetValue) +
                                             " is neither a path nor a sheet");
        mv::Value d;
        std::tie(sheet, d) = openSheet(sheetValue.string(), info);
        description = d.tableOr(nullptr);
    }
    const mv::Value lookup = description ? description->get("getFrameIndex") : mv::Value();
    const mv::TablePtr names = description ? description->table("frameIndex") : nullptr;
    // Turns an image name into a frame number, asking the description's `getFrameIndex` function
    // first and its `frameIndex` table only when there is no function. An absent name leaves the
    // index nil and stops at the check, so an image missing from the style is an error and not an
    // empty frame.
    auto frameOf = [&](const mv::Value& name) {
        mv::Value index;
        if (!name.isNil())
            index = lookup.isFunction() ? lookup(name) : names ? names->get(name) : mv::Value();
        mv::check(index.isNumber(), "ERROR : MVStyle : Cant find button image frame\n" + nameText(name));
        return index;
    };
    params->set("sheet", mv::Value(std::make_shared<style::ImageSheetValue>(sheet)));
    const mv::Value defaultImage = st->get("defaultImage"), overImage = st->get("overImage");
    // Both names are needed for the short form. A style with only one of them falls through to the
    // nine pieces, where all eighteen image names must resolve.
    if (!defaultImage.isNil() && !overImage.isNil()) {
        params->set("defaultFrame", frameOf(defaultImage));
        params->set("overFrame", frameOf(overImage));
        // A two-frame button shows its frames at their own size.
        if (const auto size =
                util::imageFromImageSheetSize(engine_, mv::Value(description), nameText(defaultImage))) {
            params->set("width", size->first);
            params->set("height", size->second);
        }
        return params;
    }
    // For the piece "topLeft" this reads `topLeftImage` and `topLeftOverImage` and writes
    // `topLeftFrame` and `topLeftOverFrame`.
    for (std::string_view piece : kPieces) {
        const std::string stem(piece);
        params->set(stem + "Frame", frameOf(st->get(stem + "Image")));
        params->set(stem + "OverFrame", frameOf(st->get(stem + "OverImage")));
    }
    return params;
}

// Goes through the Controls when the engine has them, and otherwise makes the push button
// directly.
std::shared_ptr<PushButton> MVStyle::makeButton(const mv::TablePtr& params) {
    if (const auto controls = Controls::of(engine_)) return controls->newButton(params);
    return PushButton::make(engine_, params, nullptr);
}

std::shared_ptr<PushButton> MVStyle::newButton(const mv::TablePtr& given) {
    const mv::TablePtr options = table::insertDefaultKeys(given ? given : mv::table(), buttonDefaults_);
    const mv::TablePtr params = getButtonParamsForStyle(options->get("style"), options->get("styleSheet"));
    params->set("id", options->get("id"));
    params->set("label", options->get("label"));
    // Sizes are copied only when the options have them, so a style width of 120 or the frame size
    // found above survives when no width is given.
    for (const char* key : {"width", "height", "labelWidth", "labelHeight"})
        if (!options->get(key).isNil()) params->set(key, options->get(key));
    // These are copied even when nil, so a value of the same name in the style never reaches the
    // button.
    for (const char* key : {"labelAlign", "onPress", "onRelease", "onDrag", "onEvent", "extraContent"})
        params->set(key, options->get(key));
    auto button = makeButton(params);
    button->x = options->number("x");
    button->y = options->number("y");
    return button;
}

std::shared_ptr<StateButton> MVStyle::newStateButton(const mv::TablePtr& given) {
    const mv::TablePtr options = table::insertDefaultKeys(given ? given : mv::table(), stateButtonDefaults_);
    const mv::TablePtr entries = options->table("states");
    const mv::TablePtr states = mv::table();
    if (entries) {
        for (const mv::Value& e : entries->items()) {
            // An entry that is not a table is treated as an empty one: it still produces a state,
            // made from the button defaults, so the number of states matches the number of
            // entries.
            const mv::TablePtr entry = table::insertDefaultKeys(e.tableOr(mv::table()), buttonDefaults_);
            const mv::TablePtr params =
                getButtonParamsForStyle(entry->get("style"), entry->get("styleSheet"));
            params->set("id", entry->get("id"));
            params->set("label", entry->get("label"));
            // The precedence is the reverse of newButton: here the style's label size and
            // alignment win, and the entry only fills what the style leaves out.
            for (const char* key : {"labelWidth", "labelHeight", "labelAlign"})
                if (params->get(key).isNil()) params->set(key, entry->get(key));
            for (const char* key : {"onPress", "onRelease", "onDrag", "onEvent", "extraContent", "state"})
                params->set(key, entry->get(key));
            states->append(params);
        }
    }
    // Without a `states` table the list handed on is empty. The position is not part of this
    // record; it is set on the finished button below.
    const mv::TablePtr stateOptions =
        mv::record({{"states", states}, {"initialState", options->get("initialState")}});
    const auto stateButtons = MVStateButton::of(engine_);
    mv::check(stateButtons != nullptr,
              "ERROR : MVStyle : newStateButton - the state buttons cannot be loaded");
    auto button = stateButtons->newButton(stateOptions);
    button->x = options->number("x");
    button->y = options->number("y");
    return button;
}

}  // namespace mvlibrary
