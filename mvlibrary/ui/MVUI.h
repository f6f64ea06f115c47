#pragma once
// The library's older display functions ("mvlibrary.MVUI", the global `MVUI`): a two-image button
// with an optional label, a label placed by a bounds box with an optional shadow, a paragraph wrapped
// by a count of bytes, a full-screen image chosen by screen class, the registration of a font under a
// global name and bitmap-font texts; and their layout rules (when a colour counts as bright, the
// emboss and shadow opacities that follow, where a label's text goes, how a paragraph wraps, the
// screen-class file name of a full-screen image).
//
// The four display constructors are the module object's newButton, newLabel, newParagraph and
// newImageAllRect: C++ callers reach them there rather than on the platform's display factory.

#include "platform/core/Value.h"
#include "platform/display/BitmapText.h"
#include "platform/display/Display.h"
#include "platform/display/Image.h"
#include "platform/display/Text.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary::legacyui {

// Components are taken as given, so {1, 1, 1, 1} is dark and {255, 255, 255, 255} bright.
bool isBright(const std::vector<double>& colour);

// Opacity of the white highlight copy under an embossed label.
double highlightAlpha(bool bright);
// Opacity of the black shadow copy under an embossed label or behind a label.
double shadowAlpha(bool bright);

// The x of the text's centre for a text textWidth wide placed in bounds starting at left, width
// wide: "left" and "right" align an edge, anything else centres.
double labelCentreX(std::string_view align, double left, double width, double textWidth);

// The lines of a paragraph: words split at single spaces, a word that is exactly "\n" breaks, a
// word that would take the line past width bytes starts a new line. Every word keeps the space that
// follows it.
std::vector<std::string> wrapParagraph(std::string_view text, std::size_t width);

// The file name with suffix inserted before every ".", folders included.
std::string withSuffixBeforeDots(std::string_view file, std::string_view suffix);

}  // namespace mvlibrary::legacyui

namespace mvlibrary {

// The two-image button: child 1 the default image, child 2 the over image (hidden), then the label
// pieces (highlight, shadow and text with emboss; the text alone; or a bitmap text).
class LegacyButton final : public platform::Group {
public:
    explicit LegacyButton(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "LegacyButton"; }

    bool isActive = true;
    bool isSelected = false;
    bool isFocus = false;
    // The label's text object (a Text, or a BitmapText for a bitmap-font label) and the emboss copies.
    std::shared_ptr<platform::DisplayObject> text;
    std::shared_ptr<platform::Text> shadow, highlight;
    mv::Value id;
    // Each kept only when the option is a function.
    mv::Value onPress, onRelease, onEvent;

    void setText(const std::string& label);
    void setPressed(bool pressed);
    void setSelected(bool selected);
    // The bitmap-font label once one exists.
    std::shared_ptr<platform::BitmapText> getBitmapText() const { return bitmapText_; }
    std::shared_ptr<platform::DisplayObject> defaultImage() const { return default_; }
    std::shared_ptr<platform::DisplayObject> overImage() const { return over_; }

private:
    friend class MVUI;
    struct Piece {
        std::shared_ptr<platform::DisplayObject> object;
        double alpha, scale;
    };
    bool handleTouch(const mv::TablePtr& event);
    mv::TablePtr buttonEvent(const char* phase, const mv::Table& touch);
    void removeLabel();
    void addPiece(const std::shared_ptr<platform::DisplayObject>& piece, double scale);
    void followShownImage(bool pressed);

    platform::Engine& engine_;
    mv::TablePtr options_;
    std::shared_ptr<platform::DisplayObject> default_, over_;
    std::shared_ptr<platform::BitmapText> bitmapText_;
    std::vector<Piece> pieces_;
    std::int64_t focusId_ = 0;
};

// The label: the shadow (when asked for) behind the text, both placed by the bounds.
class LegacyLabel final : public platform::Group {
public:
    std::string_view typeName() const override { return "LegacyLabel"; }
    std::shared_ptr<platform::Text> text, shadow;
    // An absent text changes nothing; otherwise text and shadow change and are placed again.
    void setText(const mv::Value& label);
    // Missing or non-number components count as 255; the shadow keeps its colour.
    void setFillColor(const mv::Value& r, const mv::Value& g, const mv::Value& b, const mv::Value& a);

private:
    friend class MVUI;
    void place();
    double left_ = 0, top_ = 0, width_ = 0, shadowOffsetY_ = 1;
    std::string align_ = "center";
};

// A paragraph: one text object per line; `text` is the lines joined without separators.
class LegacyParagraph final : public platform::Group {
public:
    std::string_view typeName() const override { return "LegacyParagraph"; }
    std::string text;
};

class MVUI final : public mv::Object {
public:
    explicit MVUI(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVUI"; }
    static std::shared_ptr<MVUI> of(platform::Engine& engine);

    // Options as a record (kept: setText reads them again); defaultSrc is required, overSrc before
    // the button is touched. Made on the stage; callers move it where they need it.
    std::shared_ptr<LegacyButton> newButton(const mv::TablePtr& options);
    // Without bounds the label is an empty group.
    std::shared_ptr<LegacyLabel> newLabel(const mv::TablePtr& options);
    // `format`: a size, or {size, lineHeight, font, align, color or textColor}; the colour chosen is
    // written back into the record's `color`.
    std::shared_ptr<LegacyParagraph> newParagraph(const std::string& text, double width,
                                                  const mv::Value& format);
    // Inserted into `group` (the stage when null), centred on the screen's centre.
    std::shared_ptr<platform::Image> newImageAllRect(platform::Group* group, const std::string& file,
                                                     double width, double height);
    // Sets the global named globalName to fontName.
    void registerGlobalFont(const mv::Value& fontName, const std::string& globalName);
    // {fontName, x, y, text}: centred on (x, y), spaced by the font's entry in the global
    // `configBitmapFonts` (its 2x spacing on high-resolution screens, where the text is shown at half
    // scale), or by the font's own spacing.
    std::shared_ptr<platform::BitmapText> createBitmapText(const mv::TablePtr& params);

    // Content scale below 1 on either axis: labels are made at twice their size and shown at half.
    bool highResolution() const;

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
