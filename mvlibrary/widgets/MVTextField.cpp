/*
 * Draws word-wrapped text as a display group and lets a field swap that drawing for a native text
 * box while the user types. newField builds the record, draws it through updateText and lays a
 * touch rectangle over it; touched opens the box, and the box's events come back to
 * handlerFunction, which stores the text and redraws. A redraw replaces textArea with a new group,
 * so its position, parent and visibility are set again each time. The box, isEditing and the input
 * focus belong together: the paths that close the box also release the focus and clear isEditing.
 */
#include "mvlibrary/widgets/MVTextField.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/device/NativeUI.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Text.h"
#include "platform/input/Input.h"

#include <span>

namespace mvlibrary {

namespace {

// The newline is absent because autoWrappedText splits at newlines before it asks for words. The
// hyphen is included so that a line may break after it.
bool isSpacer(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '-';
}

platform::Color colourOf(const std::vector<double>& c) {
    return platform::colorFrom(std::span<const double>(c.data(), c.size()), platform::Color{});
}

// A value that is no table, or an empty table, gives the fallback. An entry that is no number
// becomes 0, so the components after it keep their places.
std::vector<double> numbers(const mv::Value& v, std::vector<double> fallback) {
    const mv::TablePtr t = v.tableOr(nullptr);
    if (!t || t->length() == 0) return fallback;
    std::vector<double> out;
    for (const mv::Value& c : t->items())
        out.push_back(c.numberOr(0));
    return out;
}

}  // namespace

// Spacers stay with the word before them, so words can be joined again by plain concatenation: "
// well-known fact" gives "well-", "known " and "fact". Leading spacers are dropped, and a
// paragraph of spacers alone gives no words.
std::vector<std::string> MVTextField::words(std::string_view p) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < p.size() && isSpacer(p[i]))
        ++i;
    while (i < p.size()) {
        const std::size_t start = i;
        while (i < p.size() && !isSpacer(p[i]))
            ++i;
        while (i < p.size() && isSpacer(p[i]))
            ++i;
        out.emplace_back(p.substr(start, i - start));
    }
    return out;
}

std::string MVTextField::cutToBytes(const std::string& text, std::size_t max) {
    if (text.size() <= max) return text;
    // The text is longer than max here, so text[end] is in range. For "aé" (bytes 61 C3 A9) and
    // max 2, byte 2 continues a character, so end steps back to 1 and "a" remains.
    std::size_t end = max;
    // Back to the start of the character the cut falls in.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

MVTextField::MVTextField(platform::Engine& engine) : engine_(engine) {
    platform::Engine* e = &engine;
    // The arguments are positional: text, font, size, colour, width, align, background colour. The
    // function captures the engine and looks the module up at each call, so the global holds no
    // pointer to this object.
    engine.globals().set("autoWrappedText", mv::Value([e](mv::Args a) -> mv::Value {
                             const auto module = MVTextField::of(*e);
                             if (!module) return {};
                             const mv::Value size = mv::arg(a, 2), width = mv::arg(a, 4);
                             return mv::Value(module->autoWrappedText(
                                 mv::arg(a, 0).stringOr(""), mv::arg(a, 1).stringOr(""), size.numberOr(12),
                                 numbers(mv::arg(a, 3), {255, 255, 255}),
                                 width.isNumber() ? std::optional<double>(width.number()) : std::nullopt,
                                 mv::arg(a, 5).stringOr("center"), numbers(mv::arg(a, 6), {0, 0, 0, 0})));
                         }));
}

std::shared_ptr<MVTextField> MVTextField::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVTextField").as<MVTextField>();
}

std::shared_ptr<platform::Group>
MVTextField::autoWrappedText(const std::string& text, const std::string& font, double size,
                             const std::vector<double>& color, std::optional<double> givenWidth,
                             const std::string& align, std::vector<double> backgroundColor) {
    const double width = givenWidth.value_or(engine_.display().contentWidth);
    const platform::TextAlign textAlign = align == "left"    ? platform::TextAlign::Left
                                          : align == "right" ? platform::TextAlign::Right
                                                             : platform::TextAlign::Center;
    auto group = engine_.display().newGroup();
    if (backgroundColor.size() == 3) backgroundColor.push_back(255);
    auto background = engine_.display().newRect(0, 0, width, 2 * size, group.get());
    background->fillColor = colourOf(backgroundColor);
    // Builds a text object just to read its width. Font and size must match those of the drawn
    // lines below, or the wrapping would not fit what is shown. It runs once or twice per word.
    auto measure = [&](const std::string& s) {
        platform::TextOptions t;
        t.text = s;
        t.font = font;
        t.fontSize = size;
        return platform::Text(engine_.fonts(), t).width();
    };
    std::vector<double> rgb = color;
    // Exactly three components reach the text: missing ones become 0 and a fourth is dropped.
    rgb.resize(3, 0);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The last paragraph ends at text.size(), which puts start one past it and ends the loop:
    // "a\nb" moves start from 0 to 2 to 4.
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        const std::string paragraph = text.substr(start, nl - start);
        start = nl + 1;
        // Blank lines take no room: "a\n\nb" draws two adjacent lines.
        if (paragraph.empty()) continue;
        std::string line;
        for (const std::string& word : words(paragraph)) {
            if (measure(line + word) <= width) {
                line += word;
                continue;
            }
            // The word does not fit, so the line is closed. If widths simply add up, words of 60,
            // 50 and 120 in a width of 100 give three lines: 60 + 50 is too wide, and the 120 word
            // exceeds the width by itself, so it stands alone, unsplit.
            lines.push_back(line);
            if (measure(word) <= width) {
                line = word;
            } else {
                lines.push_back(word);
                line.clear();
            }
        }
        lines.push_back(line);
    }
    // Empty lines arise when an over-wide word starts or ends a paragraph, or when a paragraph
    // holds only spacers. They must go before drawing, because the index n sets each line's
    // height.
    std::erase_if(lines, [](const std::string& l) { return l.empty(); });
    for (std::size_t n = 0; n < lines.size(); ++n) {
        platform::TextOptions t;
        t.text = lines[n];
        t.font = font;
        t.fontSize = size;
        t.width = width;
        t.align = textAlign;
        t.parent = group.get();
        // With size 10 the lines stand at 0, 13 and 26, while the background stays 20 high however
        // many there are.
        t.y = 1.3 * size * static_cast<double>(n);
        auto drawn = engine_.display().newText(t);
        drawn->fillColor = colourOf(rgb);
    }
    return group;
}

std::shared_ptr<TextField> MVTextField::newField(const mv::TablePtr& given) {
    const mv::TablePtr o = given ? given : mv::table();
    auto f = std::make_shared<TextField>(engine_);
    f->x = o->number("x");
    f->y = o->number("y");
    if (const auto g = o->get("group").as<platform::Group>()) f->group = g;
    f->font = o->string("font");
    if (o->get("size").isNumber()) f->size = o->number("size");
    if (o->get("width").isNumber()) f->width = o->number("width");
    f->align = o->string("align", "center");
    f->color = numbers(o->get("color"), f->color);
    f->callback = o->get("callback");
    f->backgroundColor = numbers(o->get("backgroundColor"), f->backgroundColor);
    // A negative limit is ignored. The limit acts on typed text in handlerFunction; the initial
    // text below is not cut.
    if (o->get("maxLength").isNumber() && o->number("maxLength") >= 0)
        f->maxLength = static_cast<std::size_t>(o->number("maxLength"));
    f->text = o->get("text").stringOr("");
    // The touch rectangle does not exist yet at this first drawing; it is made afterwards, and
    // later redraws bring it to the front again.
    f->updateText();
    const auto parent = f->group.lock();
    f->touchArea = engine_.display().newRect(f->x, f->y, f->width, f->size, parent.get());
    f->touchArea->isVisible = false;
    f->touchArea->isHitTestable = true;
    // The listener must not own the field, or the field and its own touch rectangle would keep
    // each other alive. Once the field is gone, touches are still consumed but do nothing.
    std::weak_ptr<TextField> weak = f;
    f->touchArea->addEventListener("touch", mv::Value([weak](mv::Args a) -> mv::Value {
                                       const auto field = weak.lock();
                                       const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
                                       if (field && event) field->touched(*event);
                                       return true;
                                   }));
    return f;
}

void TextField::updateText() {
    const auto module = MVTextField::of(engine_);
    if (!module) return;
    // Read before the old group goes: a redraw during editing must not bring the drawn text back
    // beneath the native box.
    const bool hidden = textArea && !textArea->isVisible;
    if (textArea) textArea->removeSelf();
    textArea = module->autoWrappedText(text, font, size, color, width, align, backgroundColor);
    textArea->x = x;
    textArea->y = y;
    if (const auto g = group.lock()) g->insert(textArea);
    if (touchArea) touchArea->toFront();
    textArea->isVisible = !hidden;
}

// Opens the box on a first touch and closes it on the next. Each phase returns true, so the touch
// counts as handled.
bool TextField::touched(const mv::Table& event) {
    const std::string phase = event.string("phase");
    std::int64_t id = 0;
    event.get("id").integer(id);
    if (phase == "ended" || phase == "cancelled") {
        // An empty closingTouch_ equals no id, so only the touch that closed the box gives up its
        // focus here.
        if (closingTouch_ == id) {
            closingTouch_.reset();
            engine_.input().setFocus(nullptr, id);
        }
        return true;
    }
    if (phase != "began") return true;
    if (isEditing) {
        engine_.input().setFocus(nullptr);
        removeEditableTextField();
        isEditing = false;
        // The rest of the touch that closed the box stays here, so none of it reaches what lies below.
        closingTouch_ = id;
        engine_.input().setFocus(touchArea, id);
        return true;
    }
    // Taken without a touch id, unlike the focus of a closing touch, so that later touches come
    // here and can end the editing.
    engine_.input().setFocus(touchArea);
    addEditableTextField();
    isEditing = true;
    return true;
}

void TextField::addEditableTextField() {
    if (nativeTextField || !textArea) return;
    // The native box is placed in content coordinates, so the position inside the parent groups
    // has to be converted.
    const platform::Point at = textArea->localToContent(0, 0);
    nativeTextField = engine_.nativeUI().newTextBox(at.x, at.y, width, 2 * size);
    nativeTextField->setText(text);
    platform::TextBoxLook look;
    look.font = font;
    look.fontSize = size;
    for (std::size_t i = 0; i < 3 && i < color.size(); ++i)
        look.color[i] = color[i];
    look.align = platform::TextBoxAlign::Center;
    look.hasBackground = false;
    nativeTextField->look = look;
    // The field owns the box and the box owns this listener, so a strong pointer would form a
    // cycle. shared_from_this needs a field held by a shared_ptr, as newField makes it.
    std::weak_ptr<TextField> weak = std::static_pointer_cast<TextField>(shared_from_this());
    nativeTextField->setListener([weak](const mv::TablePtr& event) {
        if (const auto f = weak.lock()) f->handlerFunction(event);
    });
    engine_.nativeUI().setKeyboardFocus(nativeTextField);
    textArea->isVisible = false;
}

void TextField::removeEditableTextField() {
    // The member is cleared before the box is touched, so an event raised while the focus drops or
    // the box goes stops at the first check of handlerFunction. The local pointer keeps the box
    // alive until the end, which matters when its own listener led here.
    const auto box = nativeTextField;
    nativeTextField.reset();
    if (box) {
        if (engine_.nativeUI().keyboardFocus() == box) engine_.nativeUI().setKeyboardFocus(nullptr);
        box->remove();
    }
    if (textArea) textArea->isVisible = true;
}

void TextField::endEditing() {
    engine_.input().setFocus(nullptr);
    removeEditableTextField();
    isEditing = false;
}

void TextField::handlerFunction(const mv::TablePtr& event) {
    if (!nativeTextField || !event) return;
    const std::string phase = event->string("phase");
    if (phase == "submitted") {
        endEditing();
        return;
    }
    if (phase != "editing") return;
    std::string typed = nativeTextField->text();
    // Text containing a newline is not stored: the field keeps the last text accepted before it,
    // and the callback is not called.
    if (typed.find('\n') != std::string::npos) {
        endEditing();
        return;
    }
    // With a limit of 5, "héllo" (6 bytes) becomes "héll". The box is corrected too, so that it
    // shows the same text as the field.
    if (maxLength && typed.size() > *maxLength) {
        typed = MVTextField::cutToBytes(typed, *maxLength);
        nativeTextField->setText(typed);
    }
    text = typed;
    updateText();
    textArea->isVisible = false;
    // Called last, when text and drawing already agree.
    if (callback.isFunction()) callback(text);
}

// textArea is cleared first, so removeEditableTextField does not show it again. The null checks
// make a second call harmless to the display objects.
void TextField::remove() {
    if (textArea) textArea->removeSelf();
    textArea.reset();
    if (touchArea) {
        engine_.input().setFocus(nullptr);
        touchArea->removeSelf();
    }
    touchArea.reset();
    removeEditableTextField();
    isEditing = false;
}

namespace {
const platform::RegisterModule kModule("mvlibrary.MVTextField", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVTextField>(engine));
});
}  // namespace

}  // namespace mvlibrary
