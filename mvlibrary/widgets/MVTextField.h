#pragma once
// The text field: a text drawn by the display tree that, when touched, lays an editable native text box
// over itself; typing updates the drawn text, a length limit in bytes cuts what is typed (never inside
// a UTF-8 character), and a newline, the keyboard's submit or the next touch anywhere ends the editing.
// One module object per engine ("mvlibrary.MVTextField"), which also sets the global function
// `autoWrappedText`.

#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
class TextBox;
}  // namespace platform

namespace mvlibrary {

// A field is a record of its own, not a display object: its drawn text and touch area go into `group`.
class TextField final : public mv::Object {
public:
    explicit TextField(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVTextField"; }

    double x = 0, y = 0;
    std::weak_ptr<platform::Group> group;
    std::string font;  // empty: the system font
    double size = 12, width = 100;
    std::string align = "center";
    std::vector<double> color{255, 255, 255};
    mv::Value callback;  // called with the new text after each change typed
    std::vector<double> backgroundColor{0, 0, 0, 0};
    std::optional<std::size_t> maxLength;  // bytes
    std::string text;

    std::shared_ptr<platform::Group> textArea;
    std::shared_ptr<platform::Rect> touchArea;
    std::shared_ptr<platform::TextBox> nativeTextField;
    bool isEditing = false;

    void updateText();
    void addEditableTextField();
    void removeEditableTextField();
    void handlerFunction(const mv::TablePtr& event);
    void remove();

private:
    friend class MVTextField;
    bool touched(const mv::Table& event);
    void endEditing();
    platform::Engine& engine_;
    std::optional<std::int64_t> closingTouch_;
};

class MVTextField final : public mv::Object {
public:
    explicit MVTextField(platform::Engine& engine);
    std::string_view typeName() const override { return "MVTextFieldModule"; }
    static std::shared_ptr<MVTextField> of(platform::Engine& engine);

    // Options: x, y (0), group, font, size (12), width (100), align ("center"), color ({255, 255,
    // 255}), callback, backgroundColor ({0, 0, 0, 0}), maxLength, text ("").
    std::shared_ptr<TextField> newField(const mv::TablePtr& options);

    // The text wrapped to width (the content width when absent) over a width × 2·size rectangle of
    // backgroundColor (a missing fourth component is 255), lines 1.3 × size apart from the origin
    // down; a text of one line lies centred on the origin. Made on the stage.
    std::shared_ptr<platform::Group> autoWrappedText(const std::string& text, const std::string& font,
                                                     double size, const std::vector<double>& color,
                                                     std::optional<double> width, const std::string& align,
                                                     std::vector<double> backgroundColor);
    // Words: runs of other than white space and "-", each with the run of those that follows it.
    static std::vector<std::string> words(std::string_view paragraph);
    // The first `max` bytes of `text`, less a UTF-8 character that would be cut.
    static std::string cutToBytes(const std::string& text, std::size_t max);

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
