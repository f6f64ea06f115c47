/*
 * Builds buttons, labels, wrapped paragraphs, full-screen images and bitmap texts from option
 * tables. The button, label and paragraph makers put an empty group on the stage first and then
 * fill it, back to front. A button keeps its option table, because setText reads it again each
 * time the label is rebuilt. Its touch listener leads to handleTouch, which swaps the two images
 * through setPressed, carries the label pieces along and runs the callbacks. The pure helpers at
 * the top hold the rules for brightness, alignment, wrapping and file names.
 */
#include "mvlibrary/ui/MVUI.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"

#include <span>

namespace mvlibrary::legacyui {

// The mean of the first three components must exceed 127; missing ones count as 0 and a fourth is
// ignored. {255, 255, 0} has mean 170 and is bright, {200, 100, 50} has about 117 and is not.
bool isBright(const std::vector<double>& colour) {
    double sum = 0;
    for (std::size_t i = 0; i < 3; ++i)
        sum += i < colour.size() ? colour[i] : 0;
    return sum / 3 > 127;
}

// Works opposite to shadowAlpha: bright text gets a faint white copy (20/255, about 0.08) and a
// strong black one (128/255, about 0.5), while dark text gets a strong white copy and a faint
// black one.
double highlightAlpha(bool bright) {
    return (bright ? 20.0 : 140.0) / 255.0;
}

double shadowAlpha(bool bright) {
    return (bright ? 128.0 : 20.0) / 255.0;
}

// Returns the x of the text's centre, not of its edge. With left 10, width 100 and a text 40 wide,
// "left" gives 30, "right" gives 90, and any other word centres it at 60.
double labelCentreX(std::string_view align, double left, double width, double textWidth) {
    if (align == "left") return left + textWidth / 2;
    if (align == "right") return left + width - textWidth / 2;
    return left + width / 2;
}

// Splits at spaces, then fills lines greedily; `width` counts bytes, not display units. A line
// break is honoured only when it stands alone between spaces, since it must be a whole word. The
// result has at least one line, so an empty text gives one empty line.
std::vector<std::string> wrapParagraph(std::string_view text, std::size_t width) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t space = text.find(' ', start);
        if (space == std::string_view::npos) {
            if (start < text.size()) words.emplace_back(text.substr(start));
            break;
        }
        // A separator at the very start gives no word; two in a row give an empty one.
        if (space > 0) words.emplace_back(text.substr(start, space - start));
        start = space + 1;
    }
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& word : words) {
        if (word == "\n") {
            lines.push_back(line);
            line.clear();
        } else if (line.size() + word.size() > width) {
            lines.push_back(line);
            line = word + " ";
        } else {
            line += word + " ";
        }
    }
    lines.push_back(line);
    return lines;
}

// The suffix goes before each dot, not just the last: "a.b.png" with "_x" becomes "a_x.b_x.png". A
// name without a dot comes back unchanged.
std::string withSuffixBeforeDots(std::string_view file, std::string_view suffix) {
    std::string out;
    for (char c : file) {
        if (c == '.') out += suffix;
        out += c;
    }
    return out;
}

}  // namespace mvlibrary::legacyui

namespace mvlibrary {

namespace {

// The fallback serves a value that is no table as well as an empty table; an entry that is not a
// number becomes 0 and keeps its place.
std::vector<double> componentsOf(const mv::Value& v, std::vector<double> fallback) {
    const mv::TablePtr t = v.tableOr(nullptr);
    if (!t || t->length() == 0) return fallback;
    std::vector<double> out;
    for (const mv::Value& c : t->items())
        out.push_back(c.numberOr(0));
    return out;
}

platform::Color colourOf(const std::vector<double>& c) {
    return platform::colorFrom(std::span<const double>(c.data(), c.size()), platform::Color{});
}

const std::vector<double> kWhite255 = {255, 255, 255, 255};

std::string fontOf(const mv::Table& o) {
    const std::string font = o.string("font");
    return font.empty() ? platform::kSystemFontBold : font;
}

}  // namespace

std::shared_ptr<MVUI> MVUI::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVUI").as<MVUI>();
}

// One axis with a content scale below 1 is enough. Buttons then make their text at double size and
// show it at half scale.
bool MVUI::highResolution() const {
    const auto in = screen::screenInputsOf(engine_);
    return in.contentScaleX < 1 || in.contentScaleY < 1;
}

// ---- Button

std::shared_ptr<LegacyButton> MVUI::newButton(const mv::TablePtr& given) {
    const mv::TablePtr o = given ? given : mv::table();
    auto button = std::make_shared<LegacyButton>(engine_);
    engine_.stage()->insert(button);
    // Must be set before setText runs below, which reads its options from here.
    button->options_ = o;
    auto& display = engine_.display();
    // Accepts either a ready display object, which is moved into the button, or a file name. The
    // file is loaded at a given size only when both size options are numbers; any other value
    // gives null, and the button works without that image.
    auto source = [&](const char* src, const char* w,
                      const char* h) -> std::shared_ptr<platform::DisplayObject> {
        const mv::Value v = o->get(src);
        if (auto object = v.as<platform::DisplayObject>()) {
            button->insert(object);
            return object;
        }
        if (!v.isString()) return nullptr;
        if (o->get(w).isNumber() && o->get(h).isNumber())
            return display.newImage(v.string(), o->number(w), o->number(h), button.get());
        return display.newImage(v.string(), button.get());
    };
    button->default_ = source("defaultSrc", "defaultX", "defaultY");
    button->over_ = source("overSrc", "overX", "overY");
    // Hidden until the button is pressed or selected. Its opacity and scale matter beyond the
    // image itself: followShownImage derives the label's look from them.
    if (button->over_) {
        button->over_->isVisible = false;
        if (o->get("overAlpha").isNumber()) button->over_->alpha = o->number("overAlpha");
        if (o->get("overScale").isNumber())
            button->over_->xScale = button->over_->yScale = o->number("overScale");
    }
    // The third letter of the key picks the field: 'P' for onPress, 'R' for onRelease, otherwise
    // onEvent. Values that are not functions are skipped, so the field keeps its default.
    for (const char* key : {"onPress", "onRelease", "onEvent"}) {
        const mv::Value f = o->get(key);
        if (!f.isFunction()) continue;
        (key[2] == 'P' ? button->onPress : key[2] == 'R' ? button->onRelease : button->onEvent) = f;
    }
    button->id = o->get("id");
    if (o->get("x").isNumber()) button->x = o->number("x");
    if (o->get("y").isNumber()) button->y = o->number("y");
    // Comes after the images so that the label lies in front of them. A missing text makes no
    // label at all, while a present one that is no string passes through stringOr.
    if (!o->get("text").isNil()) button->setText(o->get("text").stringOr(""));
    // The listener belongs to the button, so holding the button strongly here would be a cycle
    // that keeps it alive for good.
    std::weak_ptr<LegacyButton> weak = button;
    button->addEventListener("touch", mv::Value([weak](mv::Args a) -> mv::Value {
                                 const auto b = weak.lock();  // a callback may remove the button
                                 const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
                                 if (!b || !event) return false;
                                 return b->handleTouch(event);
                             }));
    return button;
}

// Takes the normal text and its emboss copies out of the button. The bitmap text is spared because
// setText reuses that object instead of making a new one.
void LegacyButton::removeLabel() {
    for (const Piece& p : pieces_)
        if (p.object != bitmapText_) p.object->removeSelf();
    pieces_.clear();
    text.reset();
    shadow.reset();
    highlight.reset();
}

// Records the piece's opacity as it is now, so a caller sets alpha before adding the piece.
void LegacyButton::addPiece(const std::shared_ptr<platform::DisplayObject>& piece, double scale) {
    piece->xScale = piece->yScale = scale;
    pieces_.push_back({piece, piece->alpha, scale});
}

// Two paths: a bitmap label is made once and then only gets new text, while a normal label is
// thrown away and rebuilt with its emboss copies.
void LegacyButton::setText(const std::string& label) {
    const mv::Table& o = *options_;
    const bool hiRes = MVUI::of(engine_) ? MVUI::of(engine_)->highResolution() : false;
    const double offsetX = o.number("offsetX"), offsetY = o.number("offsetY");
    if (o.get("isBitmapFont").truthy()) {
        if (bitmapText_) {
            bitmapText_->setText(label);
        } else {
            const auto ui = MVUI::of(engine_);
            if (!ui) return;
            bitmapText_ = ui->createBitmapText(
                mv::record({{"fontName", fontOf(o)}, {"x", 0}, {"y", 0}, {"text", label}}));
            if (o.get("fontScale").isNumber()) bitmapText_->setTextScale(o.number("fontScale"));
            insert(bitmapText_);
            bitmapText_->x = offsetX;
            bitmapText_->y = offsetY;
            text = bitmapText_;
        }
        // The same object is added again on each call; without the clearing it would be listed
        // twice and followShownImage would scale it twice.
        pieces_.clear();
        addPiece(bitmapText_, hiRes ? 0.5 : 1);
        return;
    }
    removeLabel();
    // At high resolution the default size 20 is made as 40 and shown at scale 0.5, which takes the
    // same room with finer letters.
    const double size = (o.get("size").isNumber() ? o.number("size") : 20) * (hiRes ? 2 : 1);
    const std::vector<double> colour = componentsOf(o.get("textColor"), kWhite255);
    const bool bright = legacyui::isBright(colour);
    auto make = [&](double px, double py) {
        platform::TextOptions t;
        t.text = label;
        t.font = fontOf(o);
        t.fontSize = size;
        t.x = px;
        t.y = py;
        t.parent = this;
        return engine_.display().newText(t);
    };
    const double scale = hiRes ? 0.5 : 1;
    // White copy first, black copy second, the text itself last, so the text covers both and they
    // show only at its edges, shifted by +1.5 and -1.
    if (o.get("emboss").truthy()) {
        highlight = make(offsetX + 1.5, offsetY + 1.5);
        highlight->setFillColor(1, 1, 1);
        highlight->alpha = legacyui::highlightAlpha(bright);
        addPiece(highlight, scale);
        shadow = make(offsetX - 1, offsetY - 1);
        shadow->setFillColor(0, 0, 0);
        shadow->alpha = legacyui::shadowAlpha(bright);
        addPiece(shadow, scale);
    }
    auto t = make(offsetX, offsetY);
    t->fillColor = colourOf(colour);
    addPiece(t, scale);
    text = t;
}

void LegacyButton::followShownImage(bool) {
    const auto resting = isSelected ? over_ : default_;
    const auto pressedImage = isSelected ? default_ : over_;
    const double restAlpha = resting ? resting->alpha : 1;
    // Every call, a repeated one too, multiplies each piece's scale by the resting image's scale over
    // the pressed image's, and gives each piece the resting image's opacity.
    auto ratio = [](double rest, double pressed) { return pressed != 0 ? rest / pressed : 1; };
    // The factor stays 1 when one of the images is missing or the pressed one has scale 0, so a
    // button with a single image leaves its label's size alone.
    const double rx = resting && pressedImage ? ratio(resting->xScale, pressedImage->xScale) : 1;
    const double ry = resting && pressedImage ? ratio(resting->yScale, pressedImage->yScale) : 1;
    for (const Piece& p : pieces_) {
        p.object->alpha = restAlpha;
        p.object->xScale *= rx;
        p.object->yScale *= ry;
    }
}

// Selection swaps the roles: a selected button rests on the over image and shows the default image
// while pressed.
void LegacyButton::setPressed(bool pressed) {
    const auto resting = isSelected ? over_ : default_;
    const auto pressedImage = isSelected ? default_ : over_;
    if (pressedImage) pressedImage->isVisible = pressed;
    if (resting) resting->isVisible = !pressed;
    followShownImage(pressed);
}

// Switches the resting image without going through followShownImage, so the label's opacity and
// scale stay as they are.
void LegacyButton::setSelected(bool selected) {
    isSelected = selected;
    if (over_) over_->isVisible = selected;
    if (default_) default_->isVisible = !selected;
}

// Positions are relative to the top-left corner of the button's content bounds: a touch at x 130
// on a button starting at 100 reports 30. The id is added only when the button has one.
mv::TablePtr LegacyButton::buttonEvent(const char* phase, const mv::Table& touch) {
    const platform::Bounds b = contentBounds();
    auto e = mv::record({{"isActive", isActive},
                         {"target", mv::Value(self())},
                         {"phase", phase},
                         {"x", touch.number("x") - b.xMin},
                         {"y", touch.number("y") - b.yMin}});
    if (!id.isNil()) e->set("id", id);
    return e;
}

// A press takes the input focus at "began", follows the finger during "moved" and gives the focus
// back at "ended" or "cancelled". onEvent wins over onPress and onRelease; it gets an event built
// by buttonEvent, while the other two get the touch event itself. The callback's result decides
// whether the touch counts as handled, and without a callback the answer is false.
bool LegacyButton::handleTouch(const mv::TablePtr& event) {
    if (!isActive) return false;
    const std::string phase = event->string("phase");
    mv::Value result = false;
    if (phase == "began") {
        setPressed(true);
        if (onEvent.isFunction()) {
            result = onEvent(buttonEvent("press", *event));
        } else if (onPress.isFunction()) {
            result = onPress(event);
        }
        std::int64_t touchId = 0;
        event->get("id").integer(touchId);
        focusId_ = touchId;
        // The callback above may have removed the button, and a removed object must not take the
        // focus.
        if (!removed()) engine_.input().setFocus(self(), touchId);
        isFocus = true;
        return result.truthy();
    }
    // Ignores the later phases of a touch that did not begin on this button.
    if (!isFocus) return false;
    const platform::Bounds b = contentBounds();
    const double tx = event->number("x"), ty = event->number("y");
    const bool inside = tx >= b.xMin && tx <= b.xMax && ty >= b.yMin && ty <= b.yMax;
    if (phase == "moved") {
        // Sliding off the button shows the resting image and sliding back shows the pressed one
        // again; the focus is kept throughout.
        setPressed(inside);
    } else if (phase == "ended" || phase == "cancelled") {
        setPressed(false);
        // A cancelled touch, or one that ends outside the bounds, returns the button to rest
        // without a callback.
        if (phase == "ended" && inside) {
            if (onEvent.isFunction()) {
                result = onEvent(buttonEvent("release", *event));
            } else if (onRelease.isFunction()) {
                result = onRelease(event);
            }
        }
        // Uses the id stored at "began", so the focus is released for the same touch that took it.
        engine_.input().setFocus(nullptr, focusId_);
        isFocus = false;
    }
    return result.truthy();
}

// ---- Label

std::shared_ptr<LegacyLabel> MVUI::newLabel(const mv::TablePtr& given) {
    const mv::TablePtr o = given ? given : mv::table();
    auto label = std::make_shared<LegacyLabel>();
    engine_.stage()->insert(label);
    const mv::TablePtr bounds = o->table("bounds");
    // Without bounds the label stays an empty group with no text; setText, setFillColor and place
    // then return without doing anything.
    if (!bounds) return label;
    // The bounds list counts from 1: left, top, width.
    label->left_ = bounds->number(1);
    label->top_ = bounds->number(2);
    label->width_ = bounds->number(3);
    label->align_ = o->string("align", "center");
    if (o->get("shadowOffSetY").isNumber()) label->shadowOffsetY_ = o->number("shadowOffSetY");
    const std::vector<double> colour = componentsOf(o->get("textColor"), kWhite255);
    platform::TextOptions t;
    t.text = o->get("text").stringOr("");
    t.font = fontOf(*o);
    t.fontSize = o->get("size").isNumber() ? o->number("size") : 20;
    t.parent = label.get();
    // Made before the main text so that it lies behind it. Its opacity follows the brightness of
    // the main text's colour.
    if (o->get("shadow").truthy()) {
        label->shadow = engine_.display().newText(t);
        label->shadow->setFillColor(0, 0, 0);
        label->shadow->alpha = legacyui::shadowAlpha(legacyui::isBright(colour));
    }
    label->text = engine_.display().newText(t);
    label->text->fillColor = colourOf(colour);
    // Comes last because the alignment needs the widths of the finished texts.
    label->place();
    return label;
}

// Must run again whenever the text changes, as setText does: the centre of a left- or
// right-aligned text moves with its width.
void LegacyLabel::place() {
    if (!text) return;
    text->x = legacyui::labelCentreX(align_, left_, width_, text->width());
    text->y = top_;
    if (shadow) {
        shadow->x = legacyui::labelCentreX(align_, left_, width_, shadow->width());
        shadow->y = top_ + shadowOffsetY_;
    }
}

// Nil leaves the shown text as it is; it does not empty the label.
void LegacyLabel::setText(const mv::Value& label) {
    if (label.isNil() || !text) return;
    const std::string s = label.isString() ? label.string() : label.stringOr("");
    text->setText(s);
    if (shadow) shadow->setText(s);
    place();
}

void LegacyLabel::setFillColor(const mv::Value& r, const mv::Value& g, const mv::Value& b,
                               const mv::Value& a) {
    if (!text) return;
    text->setFillColor(r.numberOr(255), g.numberOr(255), b.numberOr(255), a.numberOr(255));
}

// ---- Paragraph

std::shared_ptr<LegacyParagraph> MVUI::newParagraph(const std::string& text, double width,
                                                    const mv::Value& format) {
    // A bare number is short for a table holding just the size.
    const mv::TablePtr f = format.isNumber() ? mv::record({{"size", format}}) : format.tableOr(mv::table());
    const double size = f->number("size");
    const double lineHeight = f->get("lineHeight").isNumber() ? f->number("lineHeight") : 1;
    const std::string align = f->string("align", "left");
    // "color" wins over "textColor", and white is used when both are missing. The chosen colour is
    // then written into the format table, which is the caller's own when a table was passed.
    mv::Value colour = f->get("color");
    if (colour.isNil()) colour = f->get("textColor");
    if (colour.isNil()) colour = mv::list({255, 255, 255});
    f->set("color", colour);
    std::vector<double> c = componentsOf(colour, {255, 255, 255});
    // Exactly three components remain: an opacity is dropped and missing ones become 0.
    c.resize(3, 0);

    auto paragraph = std::make_shared<LegacyParagraph>();
    engine_.stage()->insert(paragraph);
    // The width is a number of bytes per line. Zero or less becomes 0, since a negative number
    // can't be converted to an unsigned size; each word then gets a line of its own.
    const auto lines = legacyui::wrapParagraph(text, width > 0 ? static_cast<std::size_t>(width) : 0);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        platform::TextOptions t;
        t.text = lines[n];
        t.font = f->string("font");
        t.fontSize = size;
        // The first line sits one full step down, not at 0: size 20 with line height 1.5 puts the
        // lines at 30, 60, 90.
        t.y = size * lineHeight * static_cast<double>(n + 1);
        t.parent = paragraph.get();
        auto line = engine_.display().newText(t);
        line->fillColor = colourOf(c);
        // Pins the line's left or right edge to the paragraph's x = 0; other alignments keep the
        // anchor the text was made with.
        if (align == "left") {
            line->anchorX = 0;
        } else if (align == "right") {
            line->anchorX = 1;
        }
        if (align == "left" || align == "right" || align == "center" || align == "centered" ||
            align == "middle")
            line->anchorY = 0.5;
        // Joins the wrapped lines without line breaks; the space that ends each word keeps them
        // apart.
        paragraph->text += lines[n];
    }
    return paragraph;
}

// ---- Full-screen image, fonts, bitmap texts

std::shared_ptr<platform::Image> MVUI::newImageAllRect(platform::Group* group, const std::string& file,
                                                       double width, double height) {
    const mv::TablePtr device = engine_.globals().table("platform");
    const bool android = device && device->get("android").truthy();
    const bool iPad = device && device->get("iPad").truthy();
    platform::Group* parent = group ? group : engine_.stage().get();
    std::shared_ptr<platform::Image> image;
    // These devices load a file of their own, "bg_960x540.png" for "bg.png" on Android, and ignore
    // width and height; Android wins if both flags are set. The scale brings 540 pixels of height
    // to 320 units on Android, and 1024 pixels of width to 480 units on iPad.
    if (android || iPad) {
        image = engine_.display().newImage(
            legacyui::withSuffixBeforeDots(file, android ? "_960x540" : "_1024x768"), parent);
        if (image) image->xScale = image->yScale = android ? 320.0 / 540.0 : 480.0 / 1024.0;
    } else {
        image = engine_.display().newImage(file, width, height, parent);
    }
    // An image that could not be made gives null, and nothing is positioned.
    if (!image) return nullptr;
    const auto d = screen::currentScreen(engine_);
    image->x = d.centerX;
    image->y = d.centerY;
    return image;
}

void MVUI::registerGlobalFont(const mv::Value& fontName, const std::string& globalName) {
    engine_.globals().set(globalName, fontName);
}

// Leaves inserting to the caller, as LegacyButton::setText does.
std::shared_ptr<platform::BitmapText> MVUI::createBitmapText(const mv::TablePtr& given) {
    const mv::TablePtr p = given ? given : mv::table();
    const bool hiRes = screen::screenInputsOf(engine_).contentScaleX < 1;
    platform::BitmapTextOptions o;
    o.font = p->string("fontName");
    o.text = p->get("text").stringOr("");
    o.x = p->number("x");
    o.y = p->number("y");
    o.doubleSize = hiRes;
    const mv::TablePtr config = engine_.globals().table("configBitmapFonts");
    // Spacing can be set per font in the global table, with separate entries for double size. A
    // font without an entry, or a value that is not a number, keeps the defaults of the options.
    if (const mv::TablePtr entry = config ? config->table(o.font) : nullptr) {
        const mv::Value spacing = entry->get(hiRes ? "charSpacing2x" : "charSpacing");
        const mv::Value space = entry->get(hiRes ? "spaceWidth2x" : "spaceWidth");
        if (spacing.isNumber()) o.charSpacing = spacing.number();
        if (space.isNumber()) o.spaceWidth = space.number();
    }
    auto text = engine_.display().newBitmapText(o);
    // Halves the double-size letters, so the text takes the same room at either resolution.
    if (hiRes) text->xScale = text->yScale = 0.5;
    return text;
}

namespace {
const platform::RegisterModule kModule("mvlibrary.MVUI", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVUI>(engine));
});
}  // namespace

}  // namespace mvlibrary
