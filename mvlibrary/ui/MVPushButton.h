#pragma once
// The push button: a control group with one look (two sheet frames, nine sheet slices, a vector
// shape, two image files or its label alone), a label, optional extra content, the states "default"
// and "over", and touch handling that calls its owner's callbacks. Made through the controls
// library's button entry (Controls::newButton).

#include "mvlibrary/ui/MVControls.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"
#include "platform/display/ImageSheet.h"
#include "platform/display/Text.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
class Sprite;
}  // namespace platform

namespace mvlibrary {

// The nine-slice frame keys, default and over frame of each piece, pieces in the order they are made:
// top-left, left edge, bottom-left, top-right, right edge, bottom-right, top edge, centre, bottom edge.
inline constexpr std::array<std::array<std::string_view, 2>, 9> kNineSliceKeys = {{
    {"topLeftFrame", "topLeftOverFrame"},
    {"middleLeftFrame", "middleLeftOverFrame"},
    {"bottomLeftFrame", "bottomLeftOverFrame"},
    {"topRightFrame", "topRightOverFrame"},
    {"middleRightFrame", "middleRightOverFrame"},
    {"bottomRightFrame", "bottomRightOverFrame"},
    {"topMiddleFrame", "topMiddleOverFrame"},
    {"middleFrame", "middleOverFrame"},
    {"bottomMiddleFrame", "bottomMiddleOverFrame"},
}};

// The options a push button reads; everything else a record brings along is ignored. Callbacks are
// function values called with the touch event.
struct PushButtonOptions {
    mv::Value left = 0, top = 0, x, y, width, height;
    mv::Value id;
    std::string baseDir;
    mv::Value label = "";
    mv::TablePtr labelColor, labelScale;
    mv::Value font, fontSize, labelWidth, labelHeight;
    std::string labelAlign = "center";
    double labelXOffset = 0, labelYOffset = 0;
    bool emboss = false;
    bool isEnabled = true;
    mv::Value sheet;  // a platform::ImageSheet
    mv::Value defaultFrame, overFrame;
    mv::TablePtr extraContent;
    mv::Value onPress, onRelease, onDrag, onEvent;
    bool textOnly = false;
    mv::Value shape;
    double cornerRadius = 4, radius = 50;
    mv::TablePtr vertices, fillColor, strokeColor;
    mv::Value strokeWidth;
    mv::Value defaultFile, overFile;
    // By kNineSliceKeys.
    std::array<std::array<mv::Value, 2>, 9> nineSlice;

    static PushButtonOptions from(const mv::TablePtr& record);
};

class PushButton final : public BaseControl {
public:
    enum class Look { None, TwoFrame, NineSlice, ImageFile, Shape, LabelOnly };

    // Stops with "ERROR: PushButton: …" when the options name a look they cannot build.
    static std::shared_ptr<PushButton> make(platform::Engine& engine, const mv::TablePtr& options,
                                            const mv::TablePtr& theme);
    explicit PushButton(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "PushButton"; }

    void setLabel(const mv::Value& text);
    std::string getLabel() const;
    void setEnabled(bool enabled) { isEnabled_ = enabled; }
    bool isEnabled() const { return isEnabled_; }
    void loseFocus();
    // Tints the look, never the label (except in the label-only look, whose look is its label).
    void setFillColor(std::initializer_list<double> colour);
    // The shape look's stroke colour (shape and over image).
    void setStrokeColor(std::initializer_list<double> colour);

    Look look() const { return look_; }
    const std::string& pressedState() const { return pressedState_; }
    bool hasFocus() const { return isFocus_; }
    // The touch the button took last.
    std::int64_t focusId() const { return focusId_; }
    // The look's main object (the sprite of the two-frame look; the button itself for nine slices).
    std::shared_ptr<platform::DisplayObject> view() const;
    std::shared_ptr<platform::Text> label() const { return label_; }
    const std::shared_ptr<platform::ImageSheet>& imageSheet() const { return sheet_; }
    // The nine pieces, in the order kNineSliceKeys lists them.
    const std::vector<std::shared_ptr<platform::Sprite>>& pieces() const { return pieces_; }
    std::shared_ptr<platform::DisplayObject> overImage() const { return overImage_; }

    // Callbacks the owner may clear or replace; a cleared one is no longer called.
    mv::Value onPress, onRelease, onDrag, onEvent;
    // Called instead of onRelease when the touch ends off the button (no options key sets it: the
    // first-generation controls do).
    mv::Value onReleaseOutside;
    // Set by a state button on its members.
    std::weak_ptr<mv::Object> stateButton;
    mv::Value state;

    void finalizeControl() override { sheet_.reset(); }
    void loseFocusControl() override { loseFocus(); }

private:
    void build(const PushButtonOptions& o, const mv::TablePtr& theme, bool ios7);
    void makeLabel(const PushButtonOptions& o, const mv::TablePtr& theme, bool ios7);
    void buildTwoFrame(const PushButtonOptions& o);
    void buildNineSlice(const PushButtonOptions& o);
    void buildImageFile(const PushButtonOptions& o);
    void buildShape(const PushButtonOptions& o);
    void buildLabelOnly();
    void centreOnLook();
    void addExtraContent(double cx, double cy);
    void placeLabelX();
    void layNineSlice();
    void setState(const std::string& name);
    bool handleTouch(const mv::TablePtr& event);
    bool inside(const mv::Table& event) const;
    void fadeLabel(double to);

    platform::Engine& engine_;
    Look look_ = Look::None;
    bool ios7_ = false;
    bool isEnabled_ = true, isFocus_ = false;
    std::int64_t focusId_ = 0;
    std::string pressedState_ = "default";
    std::shared_ptr<platform::DisplayObject> view_;
    std::shared_ptr<platform::Text> label_;
    std::shared_ptr<platform::ImageSheet> sheet_;
    std::shared_ptr<platform::DisplayObject> overImage_;
    std::vector<std::shared_ptr<platform::Sprite>> pieces_;
    std::array<std::pair<double, double>, 9> pieceSizes_{};
    mv::TablePtr extraRecord_;
    std::shared_ptr<platform::Group> extra_;
    std::shared_ptr<platform::DisplayObject> extraDefault_, extraOver_;
    platform::Color labelColorDefault_{0, 0, 0, 1}, labelColorOver_{1, 1, 1, 1};
    std::pair<double, double> labelScaleDefault_{1, 1}, labelScaleOver_{1, 1};
    std::string labelAlign_ = "center";
    double labelXOffset_ = 0, labelYOffset_ = 0;
    double nineW_ = 0, nineH_ = 0;
    platform::Color fillDefault_, fillOver_, strokeDefault_, strokeOver_;
    bool hasFill_ = false, hasStroke_ = false;
    bool alphaFade_ = false;
};

}  // namespace mvlibrary
