#pragma once
// The texts of the style factory: a shadowed text (copies of the text drawn behind it at offsets,
// in their own font, size and colour), the counting text that steps from one number to another on
// timers, and the text of spaced lines. The module value of "mvlibrary.MVText" makes them; the
// style factory (MVStyle) turns text styles into them.

#include "mvlibrary/objects/MVTimer.h"
#include "mvlibrary/ui/MVStyleFields.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"
#include "platform/display/Text.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

// What one text is made from. A box width makes the text wrap; 0 means no box in that direction.
struct TextSpec {
    std::string label;
    double x = 0, y = 0;
    double width = 0, height = 0;
    std::string font;  // empty: the system font
    double size = 14;
    std::optional<platform::TextAlign> align;  // none: the display layer's own
};

// A text of a ShadowText. A shadow copy in the main text's font and size draws the main text's
// pixels in its own colour instead of rendering the same letters again.
class StyledText final : public platform::Text {
public:
    using Text::Text;
    std::string_view typeName() const override { return "Text"; }
    void draw(platform::Renderer& renderer, const platform::Affine& toPixels, float opacity) const override;
    bool fingerprint(platform::Fingerprint& f) const override;
    platform::Bounds drawnBounds(const platform::Affine& toPixels) const override;
    std::weak_ptr<const StyledText> drawsLike;
};

// A group of the main text in front and its shadow copies behind it, the copy of the last offset
// furthest back. Without copies it is the plain text of the style factory. The group's anchor
// applies to the joint bounds of all its texts. With copies, the texts are drawn once into a picture
// of their own, copied while nothing of them changes.
class ShadowText : public platform::Group {
public:
    ShadowText() { anchorChildren = true; }
    std::string_view typeName() const override { return "ShadowText"; }
    void draw(platform::Renderer& renderer, const platform::Affine& toPixels, float opacity) const override;

    const std::shared_ptr<platform::Text>& main() const { return main_; }
    // In the order of their offsets.
    const std::vector<std::shared_ptr<platform::Text>>& textShadows() const { return shadows_; }
    // The copy of the last offset; null without copies.
    std::shared_ptr<platform::Text> shadow() const { return shadows_.empty() ? nullptr : shadows_.back(); }

    // Writes the main text and every copy.
    void setText(const std::string& text);
    const std::string& text() const { return main_->text(); }
    // The main text only.
    void setFillColor(double r, double g, double b, double a = 1);
    void setFillColor(const platform::Color& c) { setFillColor(c.r, c.g, c.b, c.a); }
    // Every copy.
    void setShadowTextColor(double r, double g, double b, double a = 1);
    void setShadowTextColor(const platform::Color& c) { setShadowTextColor(c.r, c.g, c.b, c.a); }

private:
    friend class MVText;
    std::shared_ptr<platform::Text> main_;
    std::vector<std::shared_ptr<platform::Text>> shadows_;
    mutable platform::KeptPicture picture_;
};

// A text that shows its number through its format ("%d", "LEVEL %02d") and counts to a new number
// on its own anonymous timers, one pending at a time.
class UpdatableText final : public ShadowText, public TimerControls {
public:
    std::string_view typeName() const override { return "UpdatableText"; }

    // The number shown; fractional while counting.
    double value = 0;
    std::string stringFormat = "%d";

    // Counts to `target` over `updateTime` ms in steps every `updateTick` ms, then calls
    // `onComplete`. A running count is cancelled first (its onComplete never runs). Without a time,
    // or with a tick below 1, the target shows at once and onComplete runs before this returns.
    void setValue(double target, double updateTime = 0, double updateTick = 20,
                  std::function<void()> onComplete = {});
    std::string getLabel(double number) const;
    void pause() { pauseAllTimers(); }
    void resume() { resumeAllTimers(); }
    // Leaves the text and value at the last step shown.
    void stop() { stopAllTimers(); }

private:
    struct Count {
        double target, increment, steps, running;
        double tick;
        int counter = 0;
        std::function<void()> onComplete;
    };
    void step(const std::shared_ptr<Count>& count);
};

// A group of one text per line, spaced `lineSpacing` apart; lines once made are reused.
class LineSpacedText final : public platform::Group {
public:
    using LineMaker = std::function<std::shared_ptr<ShadowText>()>;
    LineSpacedText(LineMaker makeLine, double lineSpacing);
    std::string_view typeName() const override { return "LineSpacedText"; }

    const std::vector<std::shared_ptr<ShadowText>>& lines() const { return lines_; }
    double lineSpacing() const { return lineSpacing_; }

    std::shared_ptr<ShadowText> addLine();
    // 1-based; makes the lines up to `index` when there are fewer, and shows the line.
    void setLineText(std::size_t index, const std::string& text);
    // Empties and hides the line; nothing when there is none.
    void clearLine(std::size_t index);
    // One line per non-empty line of `text` (line breaks and carriage returns separate lines, empty
    // lines are dropped); every later line is cleared.
    void setText(const std::string& text);
    void setFillColor(double r, double g, double b, double a = 1);

private:
    LineMaker makeLine_;
    double lineSpacing_;
    std::vector<std::shared_ptr<ShadowText>> lines_;
};

// The module "mvlibrary.MVText". Every text is made on top of the stage, like the display layer's
// own objects.
class MVText final : public mv::Object {
public:
    explicit MVText(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVText"; }
    static std::shared_ptr<MVText> of(platform::Engine& engine);

    // A display-layer text.
    std::shared_ptr<platform::Text> newText(const TextSpec& spec, platform::Group* parent = nullptr);
    std::shared_ptr<platform::Text> newAutoAlignText(const TextSpec& spec,
                                                     platform::Group* parent = nullptr) {
        return newText(spec, parent);
    }
    // The main text of `spec` and one copy per offset, in the shadow font and size.
    struct ShadowSpec {
        std::string font;
        double size = 14;
        std::vector<style::Offset> offsets;
    };
    std::shared_ptr<ShadowText> newShadowText(const TextSpec& spec, const ShadowSpec& shadow);
    // A style-factory text with no copies.
    std::shared_ptr<ShadowText> newPlainText(const TextSpec& spec);
    // The counting texts, plain or shadowed; the label is `stringFormat` of `value`.
    std::shared_ptr<UpdatableText> newUpdatableText(TextSpec spec, double value, std::string stringFormat,
                                                    const ShadowSpec* shadow = nullptr);

private:
    void fill(ShadowText& text, const TextSpec& spec, const ShadowSpec* shadow);
    platform::Engine& engine_;
};

}  // namespace mvlibrary
