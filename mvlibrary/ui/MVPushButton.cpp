/*
 * Builds a push button from an option record and a theme record and runs its touch handling. make
 * fills gaps from the theme, picks one look (nine pieces, a two-frame sprite, image files, a shape
 * or a bare label) and calls build, which creates the look, then the label, then extra content,
 * and last the touch listener. From then on handleTouch drives the button through setState, which
 * swaps frames, images, colours and scales between "default" and "over". view_ holds the visible
 * object, except for a nine-slice, whose parts are in pieces_, so code that touches either must
 * check look_ first.
 */
#include "mvlibrary/ui/MVPushButton.h"

#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/media/MVUtilImages.h"
#include "mvlibrary/ui/MVStyleFields.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/EmbossedText.h"
#include "platform/display/Image.h"
#include "platform/display/Sprite.h"
#include "platform/input/Input.h"
#include "platform/time/Tweens.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace mvlibrary {

namespace {

std::string fail(std::string_view tail) {
    return "ERROR: " + std::string(Controls::kPushButtonName) + std::string(tail);
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Entries that are not numbers become 0 instead of being skipped, so the coordinates after them
// keep their places in the x, y pairs. A null list gives an empty result.
std::vector<double> numbers(const mv::TablePtr& list) {
    std::vector<double> out;
    if (!list) return out;
    for (const mv::Value& v : list->items())
        out.push_back(v.numberOr(0));
    return out;
}

// The `default` and `over` entries of a colour record; a missing `over` is the `default` one.
std::pair<platform::Color, platform::Color>
colourPair(const mv::TablePtr& record, platform::Color fallbackDefault, platform::Color fallbackOver) {
    // fallbackOver counts only when there is no record at all: a record with neither entry gives
    // fallbackDefault for both states.
    if (!record) return {fallbackDefault, fallbackOver};
    const auto d = style::optionalColor(record->get("default"));
    const auto o = style::optionalColor(record->get("over"));
    const platform::Color def = d.value_or(fallbackDefault);
    return {def, o.value_or(def)};
}

// An axis the record leaves out has scale 1, so a record holding just xScale 2 gives the pair 2,
// 1.
std::pair<double, double> scaleOf(const mv::TablePtr& record) {
    if (!record) return {1, 1};
    return {record->number("xScale", 1), record->number("yScale", 1)};
}

std::string textOf(const mv::Value& v) {
    // Nil is caught before toString, so a missing label becomes empty text, while a number is
    // still shown as text.
    if (v.isString()) return v.string();
    if (v.isNil()) return "";
    return v.toString();
}

}  // namespace

PushButtonOptions PushButtonOptions::from(const mv::TablePtr& record) {
    PushButtonOptions o;
    using table::option;
    option(record, "left", o.left);
    option(record, "top", o.top);
    option(record, "x", o.x);
    option(record, "y", o.y);
    // Both coordinates given: the edges play no part.
    if (o.x.isNumber() && o.y.isNumber()) o.left = o.top = 0;
    option(record, "width", o.width);
    option(record, "height", o.height);
    option(record, "id", o.id);
    option(record, "baseDir", o.baseDir);
    option(record, "label", o.label);
    option(record, "labelColor", o.labelColor);
    option(record, "labelScale", o.labelScale);
    option(record, "font", o.font);
    option(record, "fontSize", o.fontSize);
    option(record, "labelWidth", o.labelWidth);
    option(record, "labelHeight", o.labelHeight);
    option(record, "labelAlign", o.labelAlign);
    option(record, "labelXOffset", o.labelXOffset);
    option(record, "labelYOffset", o.labelYOffset);
    option(record, "emboss", o.emboss);
    option(record, "isEnabled", o.isEnabled);
    option(record, "sheet", o.sheet);
    option(record, "defaultFrame", o.defaultFrame);
    option(record, "overFrame", o.overFrame);
    option(record, "extraContent", o.extraContent);
    option(record, "onPress", o.onPress);
    option(record, "onRelease", o.onRelease);
    option(record, "onDrag", o.onDrag);
    option(record, "onEvent", o.onEvent);
    option(record, "textOnly", o.textOnly);
    option(record, "shape", o.shape);
    option(record, "cornerRadius", o.cornerRadius);
    option(record, "radius", o.radius);
    option(record, "vertices", o.vertices);
    option(record, "fillColor", o.fillColor);
    option(record, "strokeColor", o.strokeColor);
    option(record, "strokeWidth", o.strokeWidth);
    option(record, "defaultFile", o.defaultFile);
    option(record, "overFile", o.overFile);
    // Each piece has two keys: index 0 is its default frame and index 1 its over frame.
    // buildNineSlice reads them in the same order.
    for (std::size_t i = 0; i < kNineSliceKeys.size(); ++i)
        for (std::size_t j = 0; j < 2; ++j)
            option(record, mv::Value(kNineSliceKeys[i][j]), o.nineSlice[i][j]);
    // Callbacks are function values; anything else is no callback.
    for (mv::Value* f : {&o.onPress, &o.onRelease, &o.onDrag, &o.onEvent})
        if (!f->isFunction()) *f = {};
    return o;
}

std::shared_ptr<PushButton> PushButton::make(platform::Engine& engine, const mv::TablePtr& options,
                                             const mv::TablePtr& themeRecord) {
    Controls::requireOptions(options ? mv::Value(options) : mv::Value(), Controls::kPushButtonName);
    const mv::TablePtr theme = themeRecord ? themeRecord : mv::table();
    PushButtonOptions o = PushButtonOptions::from(options);
    // Naming an image file shuts out the theme's width and height, so a file given without a size
    // is loaded without one instead of being stretched to the theme's.
    const bool files = !o.defaultFile.isNil() || !o.overFile.isNil();
    if (!files) {
        if (o.width.isNil()) o.width = theme->get("width");
        if (o.height.isNil()) o.height = theme->get("height");
    }

    // Frames the options lack come from the theme's sheet description.
    Controls lookup(engine);
    // A frame given in the options wins, since the theme is asked only for fields that are still
    // nil. A field the theme cannot fill either stays nil, and the choice of look below depends on
    // that.
    auto resolve = [&](mv::Value& field, std::string_view key) {
        if (!field.isNil()) return;
        if (const auto index = lookup.frameIndex(theme, key)) field = static_cast<double>(*index);
    };
    resolve(o.defaultFrame, "defaultFrame");
    resolve(o.overFrame, "overFrame");
    // Stays true only if all eighteen frames are known, a default and an over one for each of the
    // nine pieces. A single gap rules the nine-slice out.
    bool allNine = true;
    for (std::size_t i = 0; i < kNineSliceKeys.size(); ++i)
        for (std::size_t j = 0; j < 2; ++j) {
            resolve(o.nineSlice[i][j], kNineSliceKeys[i][j]);
            allNine = allNine && !o.nineSlice[i][j].isNil();
        }

    // A default or over frame, an image file or textOnly each rules the nine-slice out, and the
    // frame counts even when it came from the theme.
    const bool nine = o.defaultFrame.isNil() && o.overFrame.isNil() && !files && !o.textOnly && allNine;
    if (nine) {
        mv::check(o.width.isNumber(), fail(": width expected, got nil"));
        mv::check(o.height.isNumber(), fail(": height expected, got nil"));
        // The theme's sheet is built only when the options bring none, and it takes both an image
        // name and frame data. The two-frame look has no such fallback: its sheet must come from
        // the options.
        if (!style::imageSheetOf(o.sheet)) {
            const mv::Value themeSheet = theme->get("sheet"), data = theme->get("data");
            mv::check(themeSheet.isString() && !data.isNil(),
                      fail(": 9 piece frame or default/over frame definition expected, got nil"));
            o.sheet = mv::Value(std::make_shared<style::ImageSheetValue>(
                util::newImageSheet(engine, themeSheet.string(), data).sheet));
        }
    }
    // The test on shape keeps a default frame found in the theme from turning a shape button into
    // a sprite.
    const bool twoFrame = !nine && !o.defaultFrame.isNil() && o.shape.isNil();
    if (twoFrame)
        mv::check(style::imageSheetOf(o.sheet) != nullptr, fail(": sheet definition expected, got nil"));
    if (!nine) {
        // The over frame falls back to the default one first, so the check after it can fail only
        // for an over frame given alone.
        if (!o.defaultFrame.isNil() && o.overFrame.isNil()) o.overFrame = o.defaultFrame;
        mv::check(!(o.overFrame.isNil() == false && o.defaultFrame.isNil()),
                  fail(": defaultFrame definition expected, got nil"));
    }
    if (!nine && !twoFrame) {
        // Files follow the same rule as frames. buildImageFile counts on it, as it loads both
        // names without testing them.
        if (!o.defaultFile.isNil() && o.overFile.isNil()) o.overFile = o.defaultFile;
        mv::check(!(!o.overFile.isNil() && o.defaultFile.isNil()),
                  fail(": defaultFile definition expected, got nil"));
    }
    const bool shape = !o.shape.isNil() && !nine && !twoFrame && !o.textOnly;

    auto button = std::make_shared<PushButton>(engine);
    // The base control is set up before build runs, because build forms its image paths from the
    // button's baseDir.
    Controls::setUpBaseControl(button, o.id.isNil() ? mv::Value(Controls::kPushButtonId) : o.id, "button",
                               o.baseDir);
    // The order settles competing options: a default file comes before textOnly, and shape is
    // already false when textOnly is set. If no branch applies, look_ keeps its initial value.
    if (nine) {
        button->look_ = Look::NineSlice;
    } else if (twoFrame) {
        button->look_ = Look::TwoFrame;
    } else if (!o.defaultFile.isNil() && !shape) {
        button->look_ = Look::ImageFile;
    } else if (shape) {
        button->look_ = Look::Shape;
    } else if (o.textOnly) {
        button->look_ = Look::LabelOnly;
    }
    button->alphaFade_ = theme->boolean("alphaFade");
    // The module may be null here, and the button is then built without the iOS 7 style.
    const auto controls = Controls::of(engine);
    button->build(o, theme, controls && controls->ios7Style);
    // This measures the finished children, so it has to follow build. It also settles the anchors
    // before position places the button.
    button->centreOnLook();
    Controls::position(*button, o.left, o.top, o.x, o.y, o.width, o.height);
    return button;
}

void PushButton::build(const PushButtonOptions& o, const mv::TablePtr& theme, bool ios7) {
    if (look_ == Look::None) return;  // nothing to show and nothing to touch
    ios7_ = ios7;
    isEnabled_ = o.isEnabled;
    onPress = o.onPress;
    onRelease = o.onRelease;
    onDrag = o.onDrag;
    onEvent = o.onEvent;
    labelAlign_ = o.labelAlign;
    labelXOffset_ = o.labelXOffset;
    labelYOffset_ = o.labelYOffset;
    sheet_ = style::imageSheetOf(o.sheet);
    const platform::Color black{0, 0, 0, 1}, white{1, 1, 1, 1};
    platform::Color defaultColour = black;
    // The theme's label colour is used only in the iOS 7 style; otherwise the default is black.
    // Either one gives way to a `default` entry in the labelColor option.
    if (ios7) defaultColour = style::optionalColor(theme->get("labelColor")).value_or(black);
    std::tie(labelColorDefault_, labelColorOver_) = colourPair(o.labelColor, defaultColour, white);
    if (!o.labelColor) labelColorOver_ = white;
    extraRecord_ = o.extraContent;
    labelScaleDefault_ = scaleOf(o.labelScale ? o.labelScale->table("default") : nullptr);
    // Without an over entry the pressed label keeps its default scale. An over entry that names
    // one axis does not inherit the other from default: that one is 1.
    labelScaleOver_ = o.labelScale && o.labelScale->table("over") ? scaleOf(o.labelScale->table("over"))
                                                                  : labelScaleDefault_;

    switch (look_) {
    case Look::TwoFrame:
        buildTwoFrame(o);
        break;
    case Look::NineSlice:
        buildNineSlice(o);
        break;
    case Look::ImageFile:
        buildImageFile(o);
        break;
    case Look::Shape:
        buildShape(o);
        break;
    default:
        break;
    }
    // The label comes after the look and before any placing, because placeLabelX works from the
    // sizes and positions of both.
    makeLabel(o, theme, ios7);
    switch (look_) {
    case Look::TwoFrame:
    case Look::ImageFile:
    case Look::Shape:
        placeLabelX();
        label_->y = view_->height() / 2 + labelYOffset_;
        addExtraContent(view_->x, view_->y);
        break;
    case Look::NineSlice:
        // The pieces must be laid out first, since a left or right label is placed from the x of a
        // corner piece.
        layNineSlice();
        // placeLabelX leaves a centred nine-slice label alone, so its x is set here: a width of
        // 200 and an offset of 5 give 105.
        if (labelAlign_ == "center") label_->x = nineW_ / 2 + labelXOffset_;
        placeLabelX();
        // The label's centre never goes above 15 before the offset: a height of 20 gives 15 rather
        // than 10, and a height of 50 gives 25.
        label_->y = std::max(nineH_ / 2, 15.0) + labelYOffset_;
        addExtraContent(0, 0);
        break;
    case Look::LabelOnly:
        buildLabelOnly();
        addExtraContent(label_->x, label_->y);
        break;
    default:
        break;
    }

    // The listener belongs to the button, so a strong pointer inside it would keep the button
    // alive for good. self() needs a button already owned by a shared_ptr, which is why build is
    // called from make and not from a constructor.
    const std::weak_ptr<PushButton> weak = std::static_pointer_cast<PushButton>(self());
    addEventListener("touch", mv::Value([weak](mv::Args a) -> mv::Value {
                         // Held for the whole handler: a callback may remove the button.
                         const auto button = weak.lock();
                         const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
                         if (!button || !event) return true;
                         return button->handleTouch(event);
                     }));
}

void PushButton::makeLabel(const PushButtonOptions& o, const mv::TablePtr& theme, bool ios7) {
    platform::TextOptions t;
    t.text = textOf(o.label);
    t.width = o.labelWidth.numberOr(0);
    t.height = o.labelHeight.numberOr(0);
    // Font and size are each looked up in the options, then the theme, then a built-in value, so a
    // theme may set one and leave the other. An option of the wrong type is passed over like a
    // missing one.
    const mv::Value themeFont = theme->get("font"), themeSize = theme->get("fontSize");
    t.font = o.font.isString()      ? o.font.string()
             : themeFont.isString() ? themeFont.string()
             : ios7                 ? "HelveticaNeue-Light"
                                    : "";
    t.fontSize = o.fontSize.isNumber() ? o.fontSize.number() : themeSize.numberOr(ios7 ? 17 : 14);
    t.align = labelAlign_ == "left"    ? platform::TextAlign::Left
              : labelAlign_ == "right" ? platform::TextAlign::Right
                                       : platform::TextAlign::Center;
    t.parent = this;
    if (o.emboss) {
        label_ = engine_.display().newEmbossedText(t);
    } else {
        label_ = engine_.display().newText(t);
    }
    label_->x = 0;
    label_->y = 0;
    label_->fillColor = labelColorDefault_;
    label_->xScale = labelScaleDefault_.first;
    label_->yScale = labelScaleDefault_.second;
}

void PushButton::buildTwoFrame(const PushButtonOptions& o) {
    std::int64_t df = 1, of = 1;
    o.defaultFrame.integer(df);
    o.overFrame.integer(of);
    platform::SpriteSequence d, over;
    // These two names must match the ones handed to setState, which passes its argument straight
    // to setSequence.
    d.name = "default";
    d.frames = {static_cast<std::size_t>(df)};
    over.name = "over";
    over.frames = {static_cast<std::size_t>(of)};
    auto sprite = engine_.display().newSprite(sheet_, {d, over}, this);
    // Half the size as position puts the left and top edges at 0 in the button's own coordinates.
    // placeLabelX relies on x being the centre.
    sprite->x = sprite->width() / 2;
    sprite->y = sprite->height() / 2;
    view_ = sprite;
}

// Only creates the pieces, at their frames' own sizes, and stores the target size. layNineSlice
// stretches and places them once the label exists.
void PushButton::buildNineSlice(const PushButtonOptions& o) {
    nineW_ = o.width.numberOr(0);
    nineH_ = o.height.numberOr(0);
    for (std::size_t i = 0; i < kNineSliceKeys.size(); ++i) {
        std::int64_t df = 1, of = 1;
        o.nineSlice[i][0].integer(df);
        o.nineSlice[i][1].integer(of);
        platform::SpriteSequence d, over;
        d.name = "default";
        d.frames = {static_cast<std::size_t>(df)};
        over.name = "over";
        over.frames = {static_cast<std::size_t>(of)};
        pieces_.push_back(engine_.display().newSprite(sheet_, {d, over}, this));
    }
}

// The corners keep their size while the middle column and row take up what is left. With a width
// of 200 and side pieces 20 wide, midW is 160 and the column centres are 10, 100 and 190.
void PushButton::layNineSlice() {
    const double l = pieces_[0]->width(), r = pieces_[3]->width();
    const double t = pieces_[0]->height(), b = pieces_[2]->height();
    const double midW = nineW_ - l - r, midH = nineH_ - t - b;
    // When the side pieces alone fill the width, the middle column is hidden and the right one
    // sits directly against the left. A width of 30 with sides of 20 puts the right centre at 30,
    // so the button shows 40 wide.
    const bool hideColumn = nineW_ <= l + r, hideRow = nineH_ <= t + b;
    const double cols[3] = {l / 2, l + midW / 2, hideColumn ? l + r / 2 : nineW_ - r / 2};
    const double rows[3] = {t / 2, t + midH / 2, hideRow ? t + b / 2 : nineH_ - b / 2};
    // Column and row of each piece, in the order they are made.
    const int at[9][2] = {{0, 0}, {0, 1}, {0, 2}, {2, 0}, {2, 1}, {2, 2}, {1, 0}, {1, 1}, {1, 2}};
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        auto& p = *pieces_[i];
        const int col = at[i][0], row = at[i][1];
        // Only a positive remainder is applied, so a width or height of zero or less is never set
        // on a piece. Such pieces are hidden just below.
        if (col == 1 && midW > 0) p.setWidth(midW);
        if (row == 1 && midH > 0) p.setHeight(midH);
        p.isVisible = !(col == 1 && hideColumn) && !(row == 1 && hideRow);
        p.x = cols[col];
        p.y = rows[row];
        // Recorded after the stretching, because setState puts exactly these sizes back after each
        // frame change.
        pieceSizes_[i] = {p.width(), p.height()};
    }
}

void PushButton::buildImageFile(const PushButtonOptions& o) {
    // A size counts only when both width and height are numbers. With one alone the image is
    // loaded as if neither were given.
    const bool sized = o.width.isNumber() && o.height.isNumber();
    auto image = [&](const mv::Value& file) -> std::shared_ptr<platform::DisplayObject> {
        const std::string path = (baseDir.empty() ? "" : baseDir + "/") + textOf(file);
        std::shared_ptr<platform::Image> made =
            sized ? engine_.display().newImage(path, o.width.number(), o.height.number(), this)
                  : engine_.display().newImage(path, this);
        if (made) return made;
        // An unreadable file still gives the button something to press.
        return engine_.display().newRect(0, 0, sized ? o.width.number() : 1, sized ? o.height.number() : 1,
                                         this);
    };
    // The lambda's fallback rectangle gives both pointers an object even for an unreadable file,
    // so setState can switch their visibility without a null test.
    view_ = image(o.defaultFile);
    overImage_ = image(o.overFile);
    view_->x = view_->width() / 2;
    view_->y = view_->height() / 2;
    overImage_->x = view_->x;
    overImage_->y = view_->y;
    overImage_->isVisible = false;
}

// Creates one shape by its name, in upper or lower case, then applies fill and stroke and, if
// there is one, an over image. An unknown name gives a 150 by 50 rectangle whatever width and
// height say.
void PushButton::buildShape(const PushButtonOptions& o) {
    const std::string name = lower(textOf(o.shape));
    const double w = o.width.numberOr(150), h = o.height.numberOr(50);
    auto& display = engine_.display();
    if (name == "rect" || name == "rectangle") {
        view_ = display.newRect(0, 0, w, h, this);
    } else if (name == "roundedrect" || name == "roundedrectangle") {
        view_ = display.newRoundedRect(0, 0, w, h, o.cornerRadius, this);
    } else if (name == "circle") {
        view_ = display.newCircle(0, 0, o.radius, this);
    } else if (name == "polygon") {
        std::vector<double> v = numbers(o.vertices);
        // The triangle is used only when no vertex list was given; an empty list is passed on as
        // it is.
        if (!o.vertices) v = {-20, -25, 20, 0, -20, 25};
        view_ = display.newPolygon(0, 0, v, this);
    } else {
        view_ = display.newRect(0, 0, 150, 50, this);
    }
    if (o.fillColor) {
        hasFill_ = true;
        // The shape's present colour stands in when the record has no `default` entry. hasFill_
        // tells setState that there are colours to swap; without it the fill is left untouched.
        std::tie(fillDefault_, fillOver_) = colourPair(o.fillColor, view_->fillColor, view_->fillColor);
        view_->fillColor = fillDefault_;
    }
    // A stroke needs both a colour record and a width above 0. Otherwise hasStroke_ is not set
    // here and setState leaves the stroke alone.
    if (o.strokeColor && o.strokeWidth.isNumber() && o.strokeWidth.number() > 0) {
        hasStroke_ = true;
        std::tie(strokeDefault_, strokeOver_) =
            colourPair(o.strokeColor, view_->strokeColor, view_->strokeColor);
        view_->strokeColor = strokeDefault_;
        view_->strokeWidth = o.strokeWidth.number();
    }
    view_->x = view_->width() / 2;
    view_->y = view_->height() / 2;
    if (!o.overFile.isNil()) {
        const std::string path = (baseDir.empty() ? "" : baseDir + "/") + textOf(o.overFile);
        const bool sized = o.width.isNumber() && o.height.isNumber();
        std::shared_ptr<platform::Image> over =
            sized ? display.newImage(path, o.width.number(), o.height.number(), this)
                  : display.newImage(path, this);
        // If the image cannot be made, overImage_ is not set and the shape itself stays visible
        // while pressed, changing only its colours.
        if (over) {
            over->x = view_->x;
            over->y = view_->y;
            over->isVisible = false;
            overImage_ = over;
        }
    }
}

void PushButton::buildLabelOnly() {
    // The label doubles as the look, so code that works on view_, such as the recentring in
    // setState, acts on the label too.
    view_ = label_;
    label_->x = label_->width() / 2;
    label_->y = label_->height() / 2;
}

void PushButton::centreOnLook() {
    // The anchors stay at 0.5 when there is no extra content, and also for a nine-slice, which has
    // no view_ to measure.
    anchorX = anchorY = 0.5;
    // The reference point is the centre of what the button shows: extra content (an invisible touch
    // area reaching further down, say) widens what takes touches, not where the button stands.
    if (!extra_ || !view_) return;
    const platform::Bounds all = childrenBounds();
    const platform::Bounds look = view_->boundsThrough(view_->localTransform());
    // Empty or flat bounds would mean dividing by zero below, so the anchors then stay at the
    // middle.
    if (all.empty() || look.empty() || all.width() <= 0 || all.height() <= 0) return;
    // The anchor is the look's centre as a fraction of the whole. If the look spans 0 to 100
    // vertically and the extra content stretches the group to 200, anchorY is 50 / 200 = 0.25.
    anchorX = ((look.xMin + look.xMax) / 2 - all.xMin) / all.width();
    anchorY = ((look.yMin + look.yMax) / 2 - all.yMin) / all.height();
}

void PushButton::addExtraContent(double cx, double cy) {
    if (!extraRecord_) return;
    const mv::TablePtr d = extraRecord_->table("default"), over = extraRecord_->table("over");
    const auto defaultGroup = d ? d->get("group").as<platform::DisplayObject>() : nullptr;
    // An over group without a default group is ignored, because the default one is what the button
    // shows at rest.
    if (!defaultGroup) return;
    extra_ = engine_.display().newGroup(this);
    extra_->x = cx;
    extra_->y = cy;
    // With no over group extraOver_ is not set, and setState then leaves the default group visible
    // in both states.
    if (const auto overGroup = over ? over->get("group").as<platform::DisplayObject>() : nullptr) {
        extra_->insert(overGroup);
        overGroup->x = over->number("xOffset");
        overGroup->y = over->number("yOffset");
        overGroup->isVisible = false;
        extraOver_ = overGroup;
    }
    extra_->insert(defaultGroup);
    defaultGroup->x = d->number("xOffset");
    defaultGroup->y = d->number("yOffset");
    defaultGroup->isVisible = true;
    extraDefault_ = defaultGroup;
}

void PushButton::placeLabelX() {
    if (!label_) return;
    // The scaled width is used, and made positive in case of a mirrored label, so that the label's
    // visible edge lines up. Call this again after a change of text.
    const double w = std::abs(label_->width() * label_->xScale);
    if (look_ == Look::NineSlice) {
        // A left label starts at the centre of the left column, not at the button's edge. With a
        // corner piece 20 wide (x 10) and a label 40 wide, the label's x is 30.
        if (labelAlign_ == "left") label_->x = pieces_[0]->x + w / 2 + labelXOffset_;
        if (labelAlign_ == "right") label_->x = pieces_[3]->x - w / 2 + labelXOffset_;
        return;
    }
    if (!view_ || look_ == Look::LabelOnly) return;
    // Left and right labels keep 10 units from the edge. For a look 150 wide at x 75 and a label
    // 40 wide, left gives 75 - 75 + 20 + 10 = 30 and right gives 120.
    const double half = view_->width() / 2;
    if (labelAlign_ == "center") {
        label_->x = view_->x + labelXOffset_;
    } else if (labelAlign_ == "left") {
        label_->x = view_->x - half + w / 2 + 10 + labelXOffset_;
    } else if (labelAlign_ == "right") {
        label_->x = view_->x + half - w / 2 - 10 + labelXOffset_;
    }
}

// Takes "default" or "over" and changes only what is shown: focus and callbacks are handled by the
// callers. Repeating the same state does no harm to the layout, as sizes and positions are set
// outright and not added to.
void PushButton::setState(const std::string& name) {
    const bool over = name == "over";
    switch (look_) {
    case Look::TwoFrame:
        std::static_pointer_cast<platform::Sprite>(view_)->setSequence(name);
        break;
    case Look::NineSlice:
        // A frame change restores the frame's own size: the stretched sizes go back on.
        for (std::size_t i = 0; i < pieces_.size(); ++i) {
            pieces_[i]->setSequence(name);
            pieces_[i]->setWidth(pieceSizes_[i].first);
            pieces_[i]->setHeight(pieceSizes_[i].second);
        }
        break;
    case Look::ImageFile:
        view_->isVisible = !over;
        overImage_->isVisible = over;
        break;
    case Look::Shape:
        if (overImage_) {
            view_->isVisible = !over;
            overImage_->isVisible = over;
        }
        if (hasFill_) view_->fillColor = over ? fillOver_ : fillDefault_;
        if (hasStroke_) view_->strokeColor = over ? strokeOver_ : strokeDefault_;
        break;
    default:
        break;
    }
    if (label_) {
        label_->fillColor = over ? labelColorOver_ : labelColorDefault_;
        const auto& scale = over ? labelScaleOver_ : labelScaleDefault_;
        label_->xScale = scale.first;
        label_->yScale = scale.second;
    }
    if (extraOver_) {
        extraOver_->isVisible = over;
        if (extraDefault_) extraDefault_->isVisible = !over;
    }
    pressedState_ = name;
    // The two frames or label scales may differ in size, so the look is centred again to keep its
    // left and top edges at 0.
    if (look_ != Look::NineSlice && view_) {
        view_->x = view_->width() / 2;
        view_->y = view_->height() / 2;
    }
}

bool PushButton::inside(const mv::Table& event) const {
    // A shape takes only its own bounds into account, so a label or extra content reaching past it
    // does not count as inside. The other looks use the whole group.
    if (look_ == Look::Shape) return Controls::withinBounds(*view_, event);
    return Controls::withinBounds(*this, event);
}

void PushButton::fadeLabel(double to) {
    if (!ios7_ || !label_) return;
    platform::TweenParams params;
    params.time = 50;
    params.set("alpha", to);
    engine_.tweens().to(label_, std::move(params));
}

// Runs one press from began to ended or cancelled. Later phases act on the button only while
// isFocus_ is set, so a touch that began elsewhere and slides in does not press it. The result is
// true on each path, also for a disabled button.
bool PushButton::handleTouch(const mv::TablePtr& event) {
    event->rawset("target", mv::Value(self()));
    if (!isEnabled_) return true;
    const std::string phase = event->string("phase");
    // onEvent is called only when neither onPress nor onRelease is a function, and the single
    // callbacks run only when onEvent is not one.
    const bool eventOnly = onEvent.isFunction() && !onPress.isFunction() && !onRelease.isFunction();
    const bool callbacks = !onEvent.isFunction();
    // Measured before setState, which may change the size of the look, so the whole handler works
    // with one answer.
    const bool within = inside(*event);
    if (phase == "began") {
        setState("over");
        fadeLabel(0.5);
        if (callbacks && onPress.isFunction()) onPress(event);
        // onPress may have removed the look. In that case no focus is taken, and the following
        // phases of this touch leave the button's state alone.
        const auto main = look_ == Look::NineSlice ? self() : view_;
        if (main && !main->removed()) {
            isFocus_ = true;
            std::int64_t id = 0;
            event->get("id").integer(id);
            focusId_ = id;
            engine_.input().setFocus(self(), id);
        }
    } else if (phase == "moved" && isFocus_) {
        // Sliding off shows the default state but keeps the focus, so sliding back on presses the
        // button again without a new touch.
        if (!within) {
            setState("default");
            fadeLabel(1);
        } else if (pressedState_ != "over") {
            setState("over");
            fadeLabel(0.5);
        }
        if (callbacks && onDrag.isFunction()) {
            event->rawset("withinBounds", within);
            onDrag(event);
        }
    } else if ((phase == "ended" || phase == "cancelled") && isFocus_) {
        // The release callback runs while the button still looks pressed and holds the focus; both
        // are reset right after it. A touch cancelled outside the bounds calls neither callback.
        if (within && callbacks && onRelease.isFunction()) onRelease(event);
        if (!within && phase == "ended" && callbacks && onReleaseOutside.isFunction())
            onReleaseOutside(event);
        setState("default");
        fadeLabel(1);
        isFocus_ = false;
        // Uses the id stored at began, so the focus given up is that of the same touch.
        engine_.input().setFocus(nullptr, focusId_);
    }
    if (eventOnly && onEvent.isFunction()) {
        // An onEvent listener sees a release outside the button as "cancelled", so it can treat
        // "ended" as a real press. The change is made in the event record itself.
        if (phase == "ended" && !within) event->rawset("phase", "cancelled");
        onEvent(event);
    }
    return true;
}

void PushButton::setLabel(const mv::Value& text) {
    if (!label_) return;
    label_->setText(textOf(text));
    // A centred nine-slice label stays at the same x whatever its width, so only the other cases
    // are placed again.
    if (look_ == Look::NineSlice && labelAlign_ == "center") return;
    placeLabelX();
}

std::string PushButton::getLabel() const {
    return label_ ? label_->text() : std::string();
}

// Ends a press from outside, for example when another object takes over the touch. No callback is
// called, so neither a release nor a cancel is reported.
void PushButton::loseFocus() {
    if (look_ == Look::None) return;
    setState("default");
    isFocus_ = false;
    engine_.input().setFocus(nullptr, focusId_);
    // setState restores the label's colour and scale but not its alpha, so a faded label is
    // brought back to full alpha here.
    if (look_ == Look::Shape && alphaFade_ && label_) {
        platform::TweenParams params;
        params.time = 50;
        params.set("alpha", 1);
        engine_.tweens().to(label_, std::move(params));
    }
}

void PushButton::setFillColor(std::initializer_list<double> colour) {
    // A nine-slice is coloured piece by piece, and the over image gets the same colour as the
    // default one so that a press does not show the old tint.
    switch (look_) {
    case Look::NineSlice:
        for (const auto& p : pieces_)
            p->setFillColor(colour);
        break;
    case Look::ImageFile:
    case Look::Shape:
        view_->setFillColor(colour);
        if (overImage_) overImage_->setFillColor(colour);
        break;
    case Look::TwoFrame:
    case Look::LabelOnly:
        view_->setFillColor(colour);
        break;
    default:
        break;
    }
}

void PushButton::setStrokeColor(std::initializer_list<double> colour) {
    if (look_ != Look::Shape) return;
    view_->setStrokeColor(colour);
    if (overImage_) overImage_->setStrokeColor(colour);
}

std::shared_ptr<platform::DisplayObject> PushButton::view() const {
    // A nine-slice has no single object for its look, so the button itself is returned. The const
    // cast is needed because this method is const while the result may be changed by the caller.
    if (look_ == Look::NineSlice)
        return std::const_pointer_cast<PushButton>(
            std::static_pointer_cast<const PushButton>(shared_from_this()));
    return view_;
}

}  // namespace mvlibrary
