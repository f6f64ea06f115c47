/*
 * Resolves style arguments against style sheets and builds the styled text objects from the
 * result. A text builder first completes the caller's options with a defaults record, then picks
 * the "text" category of the sheet, resolves the style and perhaps a shadow style in it, fills a
 * text spec, has MVText create the object, and last applies colour, anchor and position. The
 * defaults records are made once in the constructor, the screen-dependent ones from the globals
 * and metrics of that moment. The default sheet is shared state: it is fetched on first need or
 * set by configuration, and each lookup without a sheet of its own reads it.
 */
#include "mvlibrary/ui/MVStyle.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/core/MVUtil.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Renderer.h"

#include <string>
#include <utility>

namespace mvlibrary {

using util::injectiveToString;

namespace {

// The messages are joined with +, which std::string does not offer for a string_view, hence the
// copy.
std::string op(std::string_view operation) {
    return std::string(operation);
}

// A text option that may also be given as a number.
std::string labelOf(const mv::Value& v) {
    // Nil is caught before toString, so a missing label becomes an empty text; a label given as
    // the number 12 is turned into text by toString.
    if (v.isString()) return v.string();
    if (v.isNil()) return "";
    return v.toString();
}

}  // namespace

// The order matters: the controls global and the companion modules are in place before MVText is
// fetched. Everything after that only fills defaults records, which the builders read and must not
// write, since one record serves every later call.
MVStyle::MVStyle(platform::Engine& engine) : engine_(engine) {
    auto& globals = engine.globals();
    // The global handle of the controls library, fetched again: the loader answers the library's
    // own copy where the configuration redirects the name.
    globals.set("controls", require(engine, "controls"));
    // The results are dropped here; the loop is run for the loading itself. MVText alone is needed
    // as an object and is fetched below.
    for (const char* companion : {"MVParallax", "MVText", "MVStateButton", "MVScrollList"}) {
        requireLibrary(engine, companion);
    }
    text_ = MVText::of(engine);

    textDefaults_ = mv::record({{"style", 1},
                                {"label", ""},
                                {"x", 0},
                                {"y", 0},
                                {"align", "left"},
                                {"anchorX", 0.5},
                                {"anchorY", 0.5}});
    // There is no "align" key here, unlike in the record above, so a multi-line text without the
    // option keeps its alignment unset instead of being forced to the left.
    multilineDefaults_ =
        mv::record({{"style", 1}, {"label", ""}, {"x", 0}, {"y", 0}, {"anchorX", 0.5}, {"anchorY", 0.5}});
    // This is the same table under a second name, not a copy: a key added to one would turn up in
    // the other. Sharing works as long as the defaults are only read.
    alignedDefaults_ = multilineDefaults_;
    updatableDefaults_ = mv::record({{"style", 1},
                                     {"value", 0},
                                     {"stringFormat", "%d"},
                                     {"x", 0},
                                     {"y", 0},
                                     {"anchorX", 0.5},
                                     {"anchorY", 0.5}});
    lineSpacedDefaults_ = mv::record({{"style", 1},
                                      {"label", ""},
                                      {"x", 0},
                                      {"y", 0},
                                      {"anchorX", 0.5},
                                      {"anchorY", 0.5},
                                      {"lineSpacing", 20}});
    tiledDefaults_ = mv::record({{"image", mv::table()},
                                 {"tileOffsetX", 0},
                                 {"tileOffsetY", 0},
                                 {"width", 0},
                                 {"height", 0},
                                 {"horizontalTiles", 0},
                                 {"verticalTiles", 0},
                                 {"constrainScale", false}});
    tiledSpriteDefaults_ = mv::record({{"tileOffsetX", 0}, {"tileOffsetY", 0}, {"width", 0}, {"height", 0}});
    // The defaults keep the screen as it is now: the start-up loads this module after the metrics.
    const ScreenDefaults placed = ScreenDefaults::of(engine);
    // These records hold plain numbers, so a later change of the screen globals does not reach
    // them; a caller that needs current values has to call ScreenDefaults::of again.
    gradientDefaults_ = placed.gradient;
    backgroundDefaults_ = placed.background;
    borderDefaults_ = placed.border;
    // Boxes and borders share one record, with the same rule as the aligned texts above: a default
    // meant for boxes alone needs a table of its own.
    boxDefaults_ = borderDefaults_;
    holderDefaults_ = placed.holder;
    // A header's default style is made per call: it is completed in place.
    headerDefaults_ = placed.header;
    levelBarDefaults_ = placed.levelBar;
    pageMarkerDefaults_ = placed.pageMarker;
    tableViewDefaults_ = placed.tableView;
    scrollViewDefaults_ = placed.scrollView;
}

// Each measure is taken from its global on its own, with the metrics as fallback. The fallbacks
// are worked out from the metrics alone: if only the global screenWidth is set, centerX still
// comes from the metrics' width, so the globals should be set as a group.
MVStyle::ScreenDefaults MVStyle::ScreenDefaults::of(platform::Engine& engine) {
    auto& globals = engine.globals();
    const platform::ScreenMetrics screen = engine.screen();
    const double screenWidth = globals.number("screenWidth", screen.screenWidth());
    const double screenHeight = globals.number("screenHeight", screen.screenHeight());
    // The origin counts because the visible screen need not start at 0: with an originX of -20 and
    // a width of 360 the centre is -20 + 180 = 160, and the right edge is 340.
    const double centerX = globals.number("centerX", screen.originX + screen.screenWidth() / 2);
    const double centerY = globals.number("centerY", screen.originY + screen.screenHeight() / 2);
    const double screenLeft = globals.number("screenLeft", screen.originX);
    const double screenTop = globals.number("screenTop", screen.originY);
    const double screenRight = globals.number("screenRight", screen.originX + screen.screenWidth());
    const double screenBottom = globals.number("screenBottom", screen.originY + screen.screenHeight());
    ScreenDefaults d;
    d.gradient = mv::record({{"style", 1}, {"width", screenWidth}, {"height", screenHeight}});
    d.background = mv::record({{"style", 1}});
    d.border = mv::record(
        {{"style", 1}, {"x", centerX}, {"y", centerY}, {"width", screenWidth}, {"height", screenHeight}});
    d.holder = mv::record({{"style", 1}, {"label", ""}, {"x", screenRight}, {"y", screenTop}});
    d.header = mv::record({{"label", ""}, {"x", centerX}, {"y", screenTop}});
    // With these values the level text starts as "LEVEL 01", as the format pads the number to two
    // digits.
    d.levelBar = mv::record({{"style", 1},
                             {"levelStringFormat", "LEVEL %02d"},
                             {"initialLevel", 1},
                             {"initialPercent", 0},
                             {"x", centerX},
                             {"y", centerY},
                             {"xOffset", 5},
                             {"yOffset", -3},
                             {"minX", 0},
                             {"maxX", 0}});
    d.pageMarker = mv::record({{"style", 1},
                               {"pageNumber", 0},
                               {"x", centerX},
                               {"y", screenBottom},
                               {"xOffset", 10},
                               {"yOffset", 0}});
    d.tableView = mv::record({{"style", 1},
                              {"numItems", 0},
                              {"initialFocus", 1},
                              {"disableFocus", false},
                              {"x", centerX},
                              {"y", centerY}});
    d.scrollView = mv::record({{"style", 1},
                               {"top", screenTop},
                               {"left", screenLeft},
                               {"width", screenWidth},
                               {"height", screenHeight}});
    return d;
}

std::shared_ptr<MVStyle> MVStyle::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVStyle").as<MVStyle>();
}

mv::Value MVStyle::loadModule(const std::string& path) {
    return require(engine_, path);
}

// ------------------------------------------------------------------------------------------ sheets

mv::TablePtr MVStyle::defaultStyleSheet() {
    // A global that is absent leaves default_ null, so the next call looks again. Once a table is
    // found it is kept, and putting another table into the global has no effect after that.
    if (!default_) default_ = engine_.globals().table("configMVStyle");
    return default_;
}

// The sheet is assigned only after its check, so a bad path or value leaves the previous default
// in place. The record itself is kept, not a copy, so later edits to it are seen by later lookups.
void MVStyle::configureDefaultStyleSheet(const mv::Value& pathOrSheet) {
    if (pathOrSheet.isString()) {
        const mv::Value sheet = loadModule(pathOrSheet.string());
        mv::check(sheet.isTable(), "ERROR : MVStyle : configureDefaultStyleSheet - module path " +
                                       injectiveToString(pathOrSheet) + " returned " +
                                       injectiveToString(sheet) + " instead of a table");
        default_ = sheet.table();
        return;
    }
    mv::check(pathOrSheet.isTable(),
              "ERROR : MVStyle : configureDefaultStyleSheet - expected a table or a path, got " +
                  injectiveToString(pathOrSheet) + " instead");
    default_ = pathOrSheet.table();
}

// A sheet the caller names must have the category, or the call stops. The default sheet may lack
// it, or be missing altogether; the answer is then null, which getStyle treats like a category
// without entries.
mv::TablePtr MVStyle::getStyleSheet(const mv::Value& styleSheet, std::string_view category) {
    const mv::Value name(category);
    if (styleSheet.isString()) {
        const mv::Value sheet = loadModule(styleSheet.string());
        mv::check(sheet.isTable(), "ERROR : MVStyle : getStyleSheet - module path " +
                                       injectiveToString(styleSheet) + " returned " +
                                       injectiveToString(sheet) + " instead of a table");
        const mv::TablePtr found = sheet.table()->table(name);
        mv::check(found != nullptr, "ERROR : MVStyle : getStyleSheet - style sheet loaded from module " +
                                        injectiveToString(styleSheet) + " has no field " +
                                        injectiveToString(name));
        return found;
    }
    if (styleSheet.isTable()) {
        const mv::TablePtr found = styleSheet.table()->table(name);
        mv::check(found != nullptr, "ERROR : MVStyle : getStyleSheet - style sheet " +
                                        injectiveToString(styleSheet) + " has no field " +
                                        injectiveToString(name));
        return found;
    }
    // Nil ends up here, and so does any value that is neither a string nor a table, such as a
    // number.
    const mv::TablePtr sheet = defaultStyleSheet();
    return sheet ? sheet->table(name) : nullptr;
}

// The kinds are tried in a fixed order: nil, table, function, id. A table or function is used
// directly and does not touch the category, so those styles work even when the category is null.
mv::TablePtr MVStyle::getStyle(const mv::Value& style, const mv::TablePtr& category,
                               std::string_view operation, bool absenceAllowed) {
    if (style.isNil()) {
        mv::check(absenceAllowed,
                  "ERROR : MVStyle : " + op(operation) + " - Trying to apply a style with ID nil");
        return nullptr;
    }
    if (style.isTable()) return style.table();
    // The builder is called without arguments and its result is not resolved further: a function
    // answering an id or another function stops here. absenceAllowed does not soften this, so a
    // builder may not answer nil either.
    if (style.isFunction()) {
        const mv::Value made = style();
        mv::check(made.isTable(), "ERROR : MVStyle : " + op(operation) + " - Style builder " +
                                      injectiveToString(style) + " returned " + injectiveToString(made) +
                                      " instead of a table!");
        return made.table();
    }
    // Any other value is an id. A category the sheet lacks has no entry for it either.
    const mv::Value entry = category ? category->get(style) : mv::Value();
    // Only a missing entry is forgiven. An id that leads to a string or a number still stops at
    // the check below, even where absence is allowed.
    if (entry.isNil() && absenceAllowed) {
        platform::print(engine_, "WARNING : MVStyle : " + op(operation) + " - Style Id " +
                                     injectiveToString(style) + " gave rise to non-table style nil");
        return nullptr;
    }
    // When absence is not allowed, an unknown id arrives here as nil and is reported as a
    // non-table style too.
    mv::check(entry.isTable(), "ERROR : MVStyle : " + op(operation) + " - Style ID " +
                                   injectiveToString(style) + " gave rise to non-table style " +
                                   injectiveToString(entry));
    return entry.table();
}

// Absence is not allowed here, so a nil style or an unknown cell id stops instead of giving null.
mv::TablePtr MVStyle::getCellStyle(const mv::Value& style, const mv::Value& styleSheet) {
    return getStyle(style, getStyleSheet(styleSheet, "cell"), "getCellStyle");
}

// ------------------------------------------------------------------------------------------- texts

struct MVStyle::TextParts {
    // The style is set after resolveText, while a null shadowStyle means the text has no shadow;
    // the offset is read only when there is one.
    mv::TablePtr options, style, shadowStyle;
    mv::Value shadowOffset;
};

// The options pointer is taken by reference so that the caller goes on with the completed record.
// Defaults go in before the lookup because the style id itself may come from them: options without
// a style get id 1.
MVStyle::TextParts MVStyle::resolveText(mv::TablePtr& options, const mv::TablePtr& defaults,
                                        std::string_view operation, bool withShadow) {
    options = table::insertDefaultKeys(options, defaults);
    TextParts parts;
    parts.options = options;
    const mv::TablePtr category = getStyleSheet(options->get("styleSheet"), "text");
    parts.style = getStyle(options->get("style"), category, operation);
    if (withShadow) {
        mv::Value shadowArg = options->get("shadowStyle");
        // The call's own shadow goes before the one named by the text style, and only nil falls
        // through to the style. The offset below follows the same rule separately, so a call can
        // move the style's shadow without naming a shadow style.
        if (shadowArg.isNil()) shadowArg = parts.style->get("shadowStyle");
        // Shadow ids are looked up in the same "text" category as the style. Absence is allowed:
        // no shadow style at all passes quietly, while an unknown id prints a warning, and both
        // give a plain text.
        parts.shadowStyle = getStyle(shadowArg, category, op(operation) + " (shadow)", true);
        parts.shadowOffset = options->get("shadowOffset");
        if (parts.shadowOffset.isNil()) parts.shadowOffset = parts.style->get("shadowOffset");
    }
    return parts;
}

namespace {

// Label and box come from the call, font and size from the style, so a font or size among the
// options has no effect. A style without a size keeps the one TextSpec starts with. Alignment is
// left to the builders, which differ on it.
TextSpec specOf(const mv::Table& options, const mv::Table& style) {
    TextSpec spec;
    spec.label = labelOf(options.get("label"));
    spec.width = options.number("width", 0);
    spec.height = options.number("height", 0);
    spec.font = style.string("font");
    spec.size = style.number("size", spec.size);
    return spec;
}

// The shadow's colour is not part of this record; the builders set it on the finished text from
// the same shadow style.
MVText::ShadowSpec shadowSpecOf(const mv::Table& shadowStyle, const mv::Value& offset) {
    MVText::ShadowSpec shadow;
    shadow.font = shadowStyle.string("font");
    shadow.size = shadowStyle.number("size", shadow.size);
    // A shadow style without an offset draws its copy right under the text.
    shadow.offsets = offset.isNil() ? std::vector<style::Offset>{style::Offset{}} : style::offsetList(offset);
    return shadow;
}

}  // namespace

// The last step shared by the builders, with or without a shadow. The fill colour is read from the
// style alone, anchor and position from the options alone, so a style cannot move a text and a
// call cannot recolour it here.
void MVStyle::finishText(ShadowText& text, const TextParts& parts, std::string_view operation) {
    text.setFillColor(style::requiredColor(parts.style->get("color"), operation, "the text style"));
    const util::Anchor anchor = style::anchorOf(*parts.options, operation);
    text.anchorX = anchor.x;
    text.anchorY = anchor.y;
    text.x = parts.options->number("x", 0);
    text.y = parts.options->number("y", 0);
}

std::shared_ptr<ShadowText> MVStyle::styledText(const mv::TablePtr& given, std::string_view operation,
                                                bool multiline) {
    // A second pointer to the same record, needed because resolveText takes a reference it can
    // assign to.
    mv::TablePtr options = given;
    const TextParts parts =
        resolveText(options, multiline ? multilineDefaults_ : textDefaults_, operation, true);
    TextSpec spec = specOf(*options, *parts.style);
    spec.align = style::alignOf(options->get("align"), operation);
    // A single line ends up with an alignment in every case; for a multi-line text an unset one is
    // passed on as it is.
    if (!multiline && !spec.align) spec.align = platform::TextAlign::Left;

    std::shared_ptr<ShadowText> text;
    // The test is on the resolved style, not on the option, so a shadow id that was not found
    // takes the plain branch.
    if (parts.shadowStyle) {
        text = text_->newShadowText(spec, shadowSpecOf(*parts.shadowStyle, parts.shadowOffset));
        text->setShadowTextColor(style::requiredColor(parts.shadowStyle->get("color"),
                                                      op(operation) + " (shadow)", "the shadow style"));
    } else {
        text = text_->newPlainText(spec);
    }
    finishText(*text, parts, operation);
    return text;
}

std::shared_ptr<ShadowText> MVStyle::newText(const mv::TablePtr& options) {
    return styledText(options, "newText", false);
}

std::shared_ptr<ShadowText> MVStyle::newMultilineText(const mv::TablePtr& options) {
    return styledText(options, "newMultilineText", true);
}

// The shadow is switched off in resolveText, so a shadowStyle in the options or the style is not
// looked up and cannot cause a warning.
std::shared_ptr<ShadowText> MVStyle::newAlignedText(const mv::TablePtr& given) {
    mv::TablePtr options = given;
    const TextParts parts = resolveText(options, alignedDefaults_, "newAlignedText", false);
    // A missing side of a given box is 0; no box at all without either.
    auto text = text_->newPlainText(specOf(*options, *parts.style));
    finishText(*text, parts, "newAlignedText");
    return text;
}

// The option "label" is not among these defaults: the shown text is made from value and
// stringFormat, so with neither given it starts from 0 and "%d".
std::shared_ptr<UpdatableText> MVStyle::newUpdatableText(const mv::TablePtr& given) {
    mv::TablePtr options = given;
    const TextParts parts = resolveText(options, updatableDefaults_, "newUpdatableText", true);
    TextSpec spec = specOf(*options, *parts.style);
    spec.align = style::alignOf(options->get("align"), "newUpdatableText");
    const double value = options->number("value", 0);
    const std::string format = options->string("stringFormat", "%d");
    std::shared_ptr<UpdatableText> text;
    if (parts.shadowStyle) {
        const MVText::ShadowSpec shadow = shadowSpecOf(*parts.shadowStyle, parts.shadowOffset);
        text = text_->newUpdatableText(spec, value, format, &shadow);
        text->setShadowTextColor(style::requiredColor(parts.shadowStyle->get("color"),
                                                      "newUpdatableText (shadow)", "the shadow style"));
    } else {
        text = text_->newUpdatableText(spec, value, format);
    }
    finishText(*text, parts, "newUpdatableText");
    return text;
}

std::shared_ptr<LineSpacedText> MVStyle::newLineSpacedText(const mv::TablePtr& given) {
    // These defaults hold every key of the multi-line defaults, so building a line later adds
    // nothing more to the record.
    mv::TablePtr options = table::insertDefaultKeys(given, lineSpacedDefaults_);
    // Every line is a multi-line text of the builder's own options: one style, box, shadow and anchor.
    std::weak_ptr<mv::Object> weak = weak_from_this();
    auto text = std::make_shared<LineSpacedText>(
        [weak, options]() -> std::shared_ptr<ShadowText> {
            // The cast back is sound because the pointer was taken from an MVStyle. The check
            // covers a text that outlives its factory and then asks for a new line: it stops with
            // a message instead of using a null pointer.
            const auto self = std::static_pointer_cast<MVStyle>(weak.lock());
            mv::check(self != nullptr, "ERROR : MVStyle : newLineSpacedText - the style factory is gone");
            return self->newMultilineText(options);
        },
        options->number("lineSpacing", 20));
    engine_.stage()->insert(text);
    // The label is set last, once the object has its line builder and is on the stage; labelOf
    // lets it be a number or missing here too.
    text->setText(labelOf(options->get("label")));
    return text;
}

namespace {
// The factory runs when the module is made for an engine, not at registration. It has to create
// the object with make_shared: newLineSpacedText relies on weak_from_this, which is empty for an
// object no shared pointer owns, and each line would then fail its check.
const platform::RegisterModule registration("mvlibrary.MVStyle", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVStyle>(engine));
});
}  // namespace

}  // namespace mvlibrary
