/*
 * Builds styled display objects for the older interface by completing the caller's options with
 * defaults, checking the style sheet and handing most of the work to the current factory in base_.
 * Builders that need a style record go through resolve, while the text builders pass the completed
 * options on directly. Buttons, state buttons and scroll views are instead built by ControlsV1
 * from parameters prepared here. The default style sheet lives in base_ alone, so both versions
 * see the same one. The default records are set up once in the constructor and read by the
 * builders afterwards.
 */
#include "mvlibrary/old/MVStyleV1.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/core/MVUtil.h"
#include "mvlibrary/media/MVUtilImages.h"
#include "mvlibrary/old/ControlsV1.h"
#include "mvlibrary/old/MVReferencePoint.h"
#include "mvlibrary/ui/MVControlsScrollView.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVScrollList.h"
#include "mvlibrary/ui/MVStateButton.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVStyleIndicators.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <string>

namespace mvlibrary {

using util::injectiveToString;

namespace {

const platform::RegisterModule registration(MVStyleV1::kModuleName.data(), [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVStyleV1>(engine));
});

// A name in a style may be something other than a string, such as a number, while the size lookup
// is given text.
std::string nameText(const mv::Value& v) {
    return v.isString() ? v.string() : v.toString();
}

}  // namespace

MVStyleV1::MVStyleV1(platform::Engine& engine) : engine_(engine) {
    auto& globals = engine.globals();
    // The global is in place before the companion libraries and the current factory are loaded, so
    // whichever of them reads it finds it set.
    globals.set("controls", require(engine, "controls"));
    for (const char* companion : {"MVParallax", "MVText", "MVStateButton"})
        requireLibrary(engine, companion);
    // The current factory serves every builder the two versions share; its default sheet is this
    // version's (configureDefaultStyleSheet sets both at once).
    base_ = std::make_shared<MVStyle>(engine);

    // The records that place a result on the screen are the current factory's.
    const MVStyle::ScreenDefaults placed = MVStyle::ScreenDefaults::of(engine);
    const platform::ScreenMetrics screen = engine.screen();
    // The globals win when they are set; otherwise the centre is worked out from the visible
    // screen. With an origin of -20 and a width of 360, centerX is -20 + 180 = 160.
    const double centerX = globals.number("centerX", screen.originX + screen.screenWidth() / 2);
    const double centerY = globals.number("centerY", screen.originY + screen.screenHeight() / 2);
    textDefaults_ =
        mv::record({{"style", 1}, {"label", ""}, {"x", 0}, {"y", 0}, {"referencePoint", "center"}});
    updatableDefaults_ = mv::record({{"style", 1},
                                     {"value", 0},
                                     {"stringFormat", "%d"},
                                     {"x", 0},
                                     {"y", 0},
                                     {"referencePoint", "center"}});
    gradientDefaults_ = placed.gradient;
    backgroundDefaults_ = placed.background;
    // This is the same record as the background's, not a copy, so a change to one set of defaults
    // shows in the other. The box and border defaults below are shared in the same way.
    parallaxDefaults_ = backgroundDefaults_;
    borderDefaults_ = placed.border;
    boxDefaults_ = borderDefaults_;
    // These defaults serve newButton and also each entry of a state button's list. Single buttons
    // start at the screen centre, whereas a state button starts at 0, 0.
    buttonDefaults_ = mv::record({{"id", "bt"}, {"style", 1}, {"label", ""}, {"x", centerX}, {"y", centerY}});
    stateButtonDefaults_ = mv::record({{"states", mv::table()}, {"initialState", 1}, {"x", 0}, {"y", 0}});
    headerDefaults_ = placed.header;
    scrollViewDefaults_ = placed.scrollView;
    holderDefaults_ = placed.holder;
    levelBarDefaults_ = placed.levelBar;
    tableViewDefaults_ = placed.tableView;
    pageMarkerDefaults_ = placed.pageMarker;
}

std::shared_ptr<MVStyleV1> MVStyleV1::of(platform::Engine& engine) {
    return require(engine, std::string(kModuleName)).as<MVStyleV1>();
}

// ------------------------------------------------------------------------------------------ sheets

mv::TablePtr MVStyleV1::defaultStyleSheet() {
    return base_->defaultStyleSheet();
}

// No copy of the sheet is kept here, so the change holds at once for this version and for the
// current factory.
void MVStyleV1::configureDefaultStyleSheet(const mv::Value& pathOrSheet) {
    base_->configureDefaultStyleSheet(pathOrSheet);
}

// A path or a table is looked up by the current factory. Any other value, nil included, selects
// the default sheet, whose category must be a table; the error text names the sheet, the value
// found and the category.
mv::TablePtr MVStyleV1::getStyleSheet(const mv::Value& styleSheet, std::string_view category) {
    if (styleSheet.isString() || styleSheet.isTable()) return base_->getStyleSheet(styleSheet, category);
    const mv::TablePtr sheet = defaultStyleSheet();
    const mv::Value name(category);
    const mv::Value found = sheet ? sheet->get(name) : mv::Value();
    mv::check(found.isTable(), "ERROR : MVStyle : getStyleSheet - default style sheet " +
                                   injectiveToString(sheet ? mv::Value(sheet) : mv::Value()) +
                                   " has the value " + injectiveToString(found) + " in the field " +
                                   injectiveToString(name) + ", expected a table instead");
    return found.table();
}

// Prepares one call in three parts: options is the caller's record completed with defaults, style
// is the record that its style names, and forward is a copy of the options holding that record as
// its style. For {style = 2, x = 10}, options keeps 2 and x = 10, while forward carries the style
// record and x = 10.
MVStyleV1::Resolved MVStyleV1::resolve(const mv::TablePtr& given, const mv::TablePtr& defaults,
                                       std::string_view category, std::string_view operation) {
    Resolved r;
    r.options = table::insertDefaultKeys(given ? given : mv::table(), defaults);
    // The sheet first: its category must exist even for a style given as a record.
    const mv::TablePtr found = getStyleSheet(r.options->get("styleSheet"), category);
    r.style = base_->getStyle(r.options->get("style"), found, operation);
    // The copy keeps the resolved record out of options, where style stays as the caller gave it.
    // It is shallow, so nested tables are still shared with the caller.
    r.forward = table::shallowcopy(r.options);
    r.forward->set("style", r.style);
    return r;
}

// Checks the default sheet for a nested part of a style, such as a header's text, before anything
// is built. The sheet argument is left empty on purpose, so the default sheet is checked even if
// the options name another one. A part the style does not mention needs no category.
void MVStyleV1::requireDefaultCategory(const mv::TablePtr& style, std::string_view field,
                                       std::string_view category) {
    if (!style->get(field).isNil()) (void)getStyleSheet({}, category);
}

mv::TablePtr MVStyleV1::getCellStyle(const mv::Value& style, const mv::Value& styleSheet) {
    return base_->getStyle(style, getStyleSheet(styleSheet, "cell"), "getCellStyle");
}

// ------------------------------------------------------------------------------------------- texts
// The text builders complete the caller's options, check the sheet and hand the same record on: the
// shadow style is looked up in the same category, so the current factory resolves both alike.

std::shared_ptr<ShadowText> MVStyleV1::newText(const mv::TablePtr& given) {
    // Keys the caller has set are kept and the missing ones filled in; without a record, a fresh
    // one is used, so the shared defaults are not handed out.
    const mv::TablePtr options = table::insertDefaultKeys(given ? given : mv::table(), textDefaults_);
    (void)getStyleSheet(options->get("styleSheet"), "text");
    return base_->newText(options);
}

std::shared_ptr<ShadowText> MVStyleV1::newMultilineText(const mv::TablePtr& given) {
    const mv::TablePtr options = table::insertDefaultKeys(given ? given : mv::table(), textDefaults_);
    (void)getStyleSheet(options->get("styleSheet"), "text");
    return base_->newMultilineText(options);
}

std::shared_ptr<ShadowText> MVStyleV1::newAlignedText(const mv::TablePtr& given) {
    const mv::TablePtr options = table::insertDefaultKeys(given ? given : mv::table(), textDefaults_);
    (void)getStyleSheet(options->get("styleSheet"), "text");
    return base_->newAlignedText(options);
}

std::shared_ptr<UpdatableText> MVStyleV1::newUpdatableText(const mv::TablePtr& given) {
    // Updatable texts have defaults of their own: they start from a value of 0 and the format "%d"
    // where the other texts start from an empty label.
    const mv::TablePtr options = table::insertDefaultKeys(given ? given : mv::table(), updatableDefaults_);
    (void)getStyleSheet(options->get("styleSheet"), "text");
    return base_->newUpdatableText(options);
}

// ------------------------------------------------------------------------------------------ images

std::optional<std::pair<double, double>> MVStyleV1::getImageSize(const mv::Value& ref) {
    return base_->getImageSize(ref);
}

std::shared_ptr<platform::DisplayObject> MVStyleV1::newImage(const mv::Value& ref) {
    // A table must describe a frame with both imageSheet and sheetInfo, or a size with both width
    // and height as numbers. A table with only a width of 64 gives null and never reaches the
    // current factory. Other values, such as a path, skip this test.
    if (ref.isTable()) {
        const mv::Table& r = *ref.table();
        const bool sheet = !r.get("imageSheet").isNil() && !r.get("sheetInfo").isNil();
        const bool sized = r.get("width").isNumber() && r.get("height").isNumber();
        if (!sheet && !sized) return nullptr;
    }
    return base_->newImage(ref);
}

std::shared_ptr<platform::DisplayObject> MVStyleV1::newBackgroundImage(const mv::Value& ref) {
    return base_->newBackgroundImage(ref);
}

std::shared_ptr<TiledImage> MVStyleV1::newTiledImage(const mv::TablePtr& options) {
    // Tiled images take no style here, so no defaults or sheet check apply; a missing record
    // simply becomes an empty one.
    return base_->newTiledImage(options ? options : mv::table());
}

std::shared_ptr<TiledSprite> MVStyleV1::newTiledSprite(const mv::TablePtr& options) {
    return base_->newTiledSprite(options ? options : mv::table());
}

std::shared_ptr<platform::Rect> MVStyleV1::newGradient(const mv::TablePtr& given) {
    // The current factory receives forward, whose style is already a record, so it has no style
    // name left to look up.
    return base_->newGradient(resolve(given, gradientDefaults_, "gradient", "newGradient").forward);
}

std::shared_ptr<platform::DisplayObject> MVStyleV1::newBackground(const mv::TablePtr& given) {
    return base_->newBackground(resolve(given, backgroundDefaults_, "background", "newBackground").forward);
}

std::shared_ptr<platform::Group> MVStyleV1::newParallax(const mv::TablePtr& given) {
    return base_->newParallax(resolve(given, parallaxDefaults_, "parallax", "newParallax").forward);
}

// ---------------------------------------------------------------------------------- frames, buttons

std::shared_ptr<Border> MVStyleV1::newBorder(const mv::TablePtr& given) {
    return base_->newBorder(resolve(given, borderDefaults_, "border", "newBorder").forward);
}

// Turns a button style into the parameters the older controls take. A style with both imageSheet
// and sheetInfo also gets the opened sheet, the frame numbers of its two images and the size of
// the default image.
mv::TablePtr MVStyleV1::getButtonParamsForStyle(const mv::Value& styleArg, const mv::Value& styleSheet) {
    const mv::TablePtr st =
        base_->getStyle(styleArg, getStyleSheet(styleSheet, "buttons"), "getButtonParamsForStyle");
    // The keys added below go into a copy, so the style record in the sheet stays as it was
    // written.
    const mv::TablePtr params = table::shallowcopy(st);
    const mv::Value sheetValue = st->get("imageSheet"), info = st->get("sheetInfo");
    // A style without a complete sheet description is passed on as it stands, with no frame
    // numbers or measured size.
    if (sheetValue.isNil() || info.isNil()) return params;
    util::SheetWithInfo opened;
    // The style may hold a sheet that is already open or the path of one; anything else stops with
    // the error below.
    if (const auto made = style::imageSheetOf(sheetValue)) {
        opened = util::newImageSheet(engine_, made, info);
    } else {
        mv::check(sheetValue.isString(), "ERROR : MVStyle : getButtonParamsForStyle - imageSheet " +
                                             injectiveToString(sheetValue) +
                                             " is neither a path nor a sheet");
        opened = util::newImageSheet(engine_, sheetValue.string(), info);
    }
    params->set("sheet", mv::Value(std::make_shared<style::ImageSheetValue>(opened.sheet)));
    // A name the description lacks leaves its frame number out.
    auto frameOf = [&](const char* key) -> mv::Value {
        // A name may stand for several frames, and a button state shows one, so the first is
        // taken.
        const auto frames = util::frameIndexesFromImageSheetByName(opened.info, st->get(key));
        return frames.empty() ? mv::Value() : mv::Value(static_cast<double>(frames.front()));
    };
    params->set("defaultIndex", frameOf("defaultImage"));
    params->set("overIndex", frameOf("overImage"));
    if (const mv::Value name = st->get("defaultImage"); !name.isNil()) {
        // The size of the default image replaces any width and height written in the style. When
        // the lookup finds no size, the style's own values stay.
        if (const auto size =
                util::imageFromImageSheetSize(engine_, mv::Value(opened.info), nameText(name))) {
            params->set("width", size->first);
            params->set("height", size->second);
        }
    }
    return params;
}

std::shared_ptr<PushButton> MVStyleV1::newButton(const mv::TablePtr& given) {
    const mv::TablePtr options = table::insertDefaultKeys(given ? given : mv::table(), buttonDefaults_);
    const mv::TablePtr params = getButtonParamsForStyle(options->get("style"), options->get("styleSheet"));
    // These keys belong to the caller and override the style. One that the caller leaves out is
    // set to nil as well, so a labelWidth written in the style does not come through.
    for (const char* key : {"id", "label", "labelWidth", "labelHeight", "onPress", "onRelease",
                            "onReleaseOutside", "onDrag", "onEvent"})
        params->set(key, options->get(key));
    const auto controls = ControlsV1::of(engine_);
    mv::check(controls != nullptr,
              "ERROR : MVStyle : newButton - the first-generation controls cannot be loaded");
    auto button = controls->newButton(params);
    // The position is not among the keys copied to params, so it is applied once the button
    // exists.
    button->x = options->number("x");
    button->y = options->number("y");
    // The chosen point of the label goes where the button put the label.
    const mv::Value point = params->get("labelReferencePoint");
    if (const auto label = button->label(); label && !point.isNil()) {
        // setReferencePoint moves x and y so that the label stays in place, and putting the old
        // values back makes the label move instead. An unscaled label 100 wide, centred on x = 50,
        // gets x = 0 when its point becomes topLeft; restored to 50, its left edge lies where its
        // centre was.
        const double lx = label->x, ly = label->y;
        old::setReferencePoint(*label, point);
        label->x = lx;
        label->y = ly;
    }
    return button;
}

std::shared_ptr<StateButton> MVStyleV1::newStateButton(const mv::TablePtr& given) {
    const mv::TablePtr options = table::insertDefaultKeys(given ? given : mv::table(), stateButtonDefaults_);
    const mv::TablePtr states = mv::table();
    if (const mv::TablePtr entries = options->table("states")) {
        // Each entry is turned into button parameters in the order given, which is the order of
        // the states. An entry that is not a table counts as an empty one and takes the button
        // defaults.
        for (const mv::Value& e : entries->items()) {
            const mv::TablePtr entry = table::insertDefaultKeys(e.tableOr(mv::table()), buttonDefaults_);
            const mv::TablePtr params =
                getButtonParamsForStyle(entry->get("style"), entry->get("styleSheet"));
            // No onReleaseOutside: a state button's members pass none.
            for (const char* key : {"id", "label", "labelWidth", "labelHeight", "onPress", "onRelease",
                                    "onDrag", "onEvent", "state"})
                params->set(key, entry->get(key));
            states->append(params);
        }
    }
    // The prepared list replaces the described one in the options as well, so a caller's record
    // holds finished parameters after the call.
    options->set("states", states);
    const auto controls = ControlsV1::of(engine_);
    mv::check(controls != nullptr,
              "ERROR : MVStyle : newStateButton - the first-generation controls cannot be loaded");
    // Only the states and the initial state are passed on; of the other options, x and y are
    // applied below.
    auto button = controls->newStateButton(
        mv::record({{"states", states}, {"initialState", options->get("initialState")}}));
    button->x = options->number("x");
    button->y = options->number("y");
    return button;
}

std::shared_ptr<Header> MVStyleV1::newHeader(const mv::TablePtr& given) {
    const mv::TablePtr options = table::insertDefaultKeys(given ? given : mv::table(), headerDefaults_);
    // A header can do without a named style: if neither the caller nor the defaults give one, a
    // record with zero offsets stands in. The sheet must still have the header category, since
    // resolve checks it first.
    if (options->get("style").isNil()) options->set("style", mv::record({{"xOffset", 0}, {"yOffset", 0}}));
    const Resolved r = resolve(options, headerDefaults_, "header", "newHeader");
    // The style in r.forward is this same record, so offsets filled in here reach the current
    // factory too.
    table::insertDefaultKeys(r.style, mv::record({{"xOffset", 0}, {"yOffset", 0}}));
    // Both the text and its shadow are looked up in the text category, hence the same name twice.
    requireDefaultCategory(r.style, "text", "text");
    requireDefaultCategory(r.style, "shadowText", "text");
    return base_->newHeader(r.forward);
}

std::shared_ptr<ScrollView> MVStyleV1::newScrollView(const mv::TablePtr& given) {
    const Resolved r = resolve(given, scrollViewDefaults_, "scrollView", "newScrollView");
    // The style decides these three keys. They are written even when the style has no value for
    // them, so a maskFile or bgColor given in the options is lost.
    for (const char* key : {"hideBackground", "maskFile", "bgColor"})
        r.options->set(key, r.style->get(key));
    const auto controls = ControlsV1::of(engine_);
    mv::check(controls != nullptr,
              "ERROR : MVStyle : newScrollView - the first-generation controls cannot be loaded");
    // The view gets the options, with the style's keys now merged in, and not the forward copy
    // that the current factory takes.
    auto view = controls->newScrollView(r.options);
    engine_.stage()->insert(view);
    return view;
}

std::shared_ptr<Box> MVStyleV1::newBox(const mv::TablePtr& given) {
    const Resolved r = resolve(given, boxDefaults_, "box", "newBox");
    // The parts are checked before the box is built, so a missing category stops the call with no
    // half-made box left behind.
    requireDefaultCategory(r.style, "background", "background");
    requireDefaultCategory(r.style, "border", "border");
    return base_->newBox(r.forward);
}

std::shared_ptr<Holder> MVStyleV1::newHolder(const mv::TablePtr& given) {
    const Resolved r = resolve(given, holderDefaults_, "holder", "newHolder");
    // Gaps in the style are filled after resolve and before the build, so a style that says
    // nothing about placement puts the content at the centre with no offset.
    table::insertDefaultKeys(r.style,
                             mv::record({{"referencePoint", "center"}, {"xOffset", 0}, {"yOffset", 0}}));
    requireDefaultCategory(r.style, "text", "text");
    requireDefaultCategory(r.style, "shadowText", "text");
    auto holder = base_->newHolder(r.forward);
    // The holder's own origin is where x and y put it: a longer label never moves the background.
    holder->anchorChildren = false;
    return holder;
}

// ---------------------------------------------------------------------------- indicators and lists

std::shared_ptr<LevelBar> MVStyleV1::newLevelBar(const mv::TablePtr& given) {
    const Resolved r = resolve(given, levelBarDefaults_, "levelBar", "newLevelBar");
    // Only the text part is checked here; the bar's own category has been checked by resolve.
    requireDefaultCategory(r.style, "text", "text");
    return base_->newLevelBar(r.forward);
}

std::shared_ptr<PageMarker> MVStyleV1::newPageMarker(const mv::TablePtr& given) {
    return base_->newPageMarker(resolve(given, pageMarkerDefaults_, "pageMarker", "newPageMarker").forward);
}

std::shared_ptr<StateImage> MVStyleV1::newStateImage(const mv::TablePtr& options) {
    return base_->newStateImage(options ? options : mv::table());
}

std::shared_ptr<ScrollList> MVStyleV1::newTableView(const mv::TablePtr& given) {
    const Resolved r = resolve(given, tableViewDefaults_, "tableView", "newTableView");
    const mv::TablePtr& options = r.options;
    const mv::TablePtr& style = r.style;
    // Written into the caller's record, which the list reads; the style's borders win.
    options->set("scrollMaskFile", style->get("mask"));
    // A border the style leaves out is written as nil, so a value given by the caller does not
    // survive.
    for (const char* key : {"xOffset", "yOffset", "leftBorder", "rightBorder", "topBorder", "bottomBorder"})
        options->set(key, style->get(key));
    // The list takes the options and the style record as two arguments, so the forward copy is not
    // needed.
    return base_->newTableViewList(options, style);
}

}  // namespace mvlibrary
