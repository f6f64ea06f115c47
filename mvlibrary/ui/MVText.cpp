/*
 * Builds and draws labels made of a main text with optional shadow copies behind it. The shadow,
 * plain and updatable builders all go through MVText::fill, which must run before a group's text
 * is set, since ShadowText::setText uses the main text directly. When drawn, a shadowed group
 * tries to keep itself as one picture, valid for as long as its fingerprint stays the same. On top
 * of this, UpdatableText counts towards a value by chained timers, and LineSpacedText stacks lines
 * from a function it is given.
 */
#include "mvlibrary/ui/MVText.h"

#include "mvlibrary/core/MVFormat.h"
#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mvlibrary {

// ------------------------------------------------------------------------------------- ShadowText

void StyledText::draw(platform::Renderer& renderer, const platform::Affine& toPixels, float opacity) const {
    // A copy may borrow the main text's letters only while that text exists and reads the same;
    // otherwise it draws its own.
    const auto like = drawsLike.lock();
    if (!like || like->text() != text()) {
        Text::draw(renderer, toPixels, opacity);
        return;
    }
    // The letters are borrowed but the colour is the copy's own: a fill alpha of 0.5 at opacity
    // 0.5 draws at 0.25.
    platform::Color tint = fillColor;
    tint.a *= opacity;
    like->drawTinted(renderer, toPixels, tint);
}

// A copy's pixels can come from the text it draws like, so that text's identity and version count
// too. Without them a kept picture would outlive a change of the original.
bool StyledText::fingerprint(platform::Fingerprint& f) const {
    if (!Text::fingerprint(f)) return false;
    const auto like = drawsLike.lock();
    f.add(static_cast<const void*>(like.get()));
    if (like) f.add(like->version());
    return true;
}

// Makes the same choice as draw; otherwise the kept picture could be measured for letters other
// than those drawn.
platform::Bounds StyledText::drawnBounds(const platform::Affine& toPixels) const {
    const auto like = drawsLike.lock();
    return like && like->text() == text() ? like->drawnBounds(toPixels) : Text::drawnBounds(toPixels);
}

void ShadowText::draw(platform::Renderer& r, const platform::Affine& m, float opacity) const {
    // Without shadows there is nothing to gain from a kept picture, so the group draws as usual.
    if (shadows_.empty() || !main_ || (!r.saving() && !r.plain())) {
        Group::draw(r, m, opacity);
        return;
    }
    if (r.plain()) {
        // The recorded frame shows the text as one picture, as its kept picture is drawn.
        if (main_->isVisible && main_->alpha > 0 && main_->parent() == this)
            main_->draw(r, m * main_->localTransform() * main_->boxTransform(),
                        opacity * static_cast<float>(std::min(1.0, main_->alpha)));
        return;
    }
    // Every child is one of the texts; the picture covers where each of them draws.
    platform::Bounds drawn;
    // One picture can stand for the children only if each is a text with normal blending and no
    // mask; a single exception sends the group back to ordinary drawing.
    bool texts = true;
    for (const auto& c : drawOrder()) {
        const auto* text = dynamic_cast<const platform::Text*>(c.get());
        if (!text || text->blendMode != platform::BlendMode::Normal || c->mask) {
            texts = false;
            break;
        }
        if (c->isVisible && c->alpha > 0)
            drawn.add(text->drawnBounds(m * c->localTransform() * c->boxTransform()));
    }
    platform::Fingerprint f;
    if (!texts || drawn.empty() || !fingerprint(f) || !r.touchesTarget(drawn)) {
        Group::draw(r, m, opacity);
        return;
    }
    // The callback names Group::draw explicitly: the group's own draw would come back to this
    // point.
    picture_.draw(r, f, m, opacity, drawn, [&](const platform::Affine& at) { Group::draw(r, at, opacity); });
}

// The main text changes first; until a copy has followed, the two differ and StyledText::draw
// falls back to the copy's own letters.
void ShadowText::setText(const std::string& text) {
    main_->setText(text);
    for (const auto& copy : shadows_)
        copy->setText(text);
}

// Colours the main text only; the copies have setShadowTextColor.
void ShadowText::setFillColor(double r, double g, double b, double a) {
    main_->setFillColor(r, g, b, a);
}

void ShadowText::setShadowTextColor(double r, double g, double b, double a) {
    for (const auto& copy : shadows_)
        copy->setFillColor(r, g, b, a);
}

// ---------------------------------------------------------------------------------- UpdatableText

std::string UpdatableText::getLabel(double number) const {
    const mv::Value v(number);
    return format::formatValues(stringFormat, mv::Args(&v, 1));
}

// Counts from the value now shown, and takes the first step at once. From 0 to 100 in 1000 ms with
// ticks of 30, each step adds 3: the 33rd shows 99 and the 34th, after 990 ms, shows 100. A tick
// below 1 or no time gives a single step straight to the target.
void UpdatableText::setValue(double target, double updateTime, double updateTick,
                             std::function<void()> onComplete) {
    const double start = value;
    // Not rounded: 1000 ms in ticks of 30 is 33.3 steps, and the 34th reaches the target.
    const double steps = (updateTick >= 1 && updateTime > 0) ? updateTime / updateTick : 1;
    auto count = std::make_shared<Count>(
        Count{target, (target - start) / steps, steps, start, updateTick, 0, std::move(onComplete)});
    // A count still running stops where it is, without its onComplete.
    stopAllTimers();
    step(count);
}

void UpdatableText::step(const std::shared_ptr<Count>& count) {
    count->counter += 1;
    count->running += count->increment;
    // The last step shows the target itself, not the running sum, so neither an overshoot nor a
    // rounding error remains.
    if (count->counter >= count->steps) {
        setText(getLabel(count->target));
        value = count->target;
        // Called after `value` is set, so it can read the final number or start another count.
        if (count->onComplete) count->onComplete();
        return;
    }
    setText(getLabel(count->running));
    // Kept in step with the label, so a new setValue in mid-count goes on from the number on
    // screen.
    value = count->running;
    // The timer is the text's own: it holds the text weakly, so a text that is gone ends its count.
    std::weak_ptr<mv::Object> weak = weak_from_this();
    startTimer(count->tick, mv::Value([weak, count](mv::Args) {
                   if (auto self = std::static_pointer_cast<UpdatableText>(weak.lock())) self->step(count);
               }));
}

// ------------------------------------------------------------------------------- LineSpacedText

LineSpacedText::LineSpacedText(LineMaker makeLine, double lineSpacing)
    : makeLine_(std::move(makeLine)), lineSpacing_(lineSpacing) {
    anchorChildren = true;
}

// The place follows from the lines already there, so it is set before the push: with a spacing of
// 20 the third line gets y 40.
std::shared_ptr<ShadowText> LineSpacedText::addLine() {
    auto line = makeLine_();
    line->y = lineSpacing_ * static_cast<double>(lines_.size());
    insert(line);
    lines_.push_back(line);
    return line;
}

void LineSpacedText::setLineText(std::size_t index, const std::string& text) {
    if (index == 0) return;
    while (lines_.size() < index)
        addLine();
    const auto& line = lines_[index - 1];
    line->setText(text);
    line->isVisible = true;
}

// The line is hidden, not removed, so the others keep their places and setLineText can show it
// again.
void LineSpacedText::clearLine(std::size_t index) {
    if (index == 0 || index > lines_.size()) return;
    const auto& line = lines_[index - 1];
    line->setText("");
    line->isVisible = false;
}

void LineSpacedText::setText(const std::string& text) {
    std::vector<std::string> shown;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        const std::size_t end = text.find_first_of("\r\n", begin);
        const std::string part =
            text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (!part.empty()) shown.push_back(part);
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        setLineText(i + 1, shown[i]);
    // Lines left from a longer earlier text are emptied and hidden.
    for (std::size_t i = shown.size() + 1; i <= lines_.size(); ++i)
        clearLine(i);
}

// Reaches the lines that exist now; one added later has the colour its maker gives it.
void LineSpacedText::setFillColor(double r, double g, double b, double a) {
    for (const auto& line : lines_)
        line->setFillColor(r, g, b, a);
}

// ----------------------------------------------------------------------------------------- MVText

namespace {

// Place, font and size are separate arguments because a shadow copy differs from its main text in
// just these.
platform::TextOptions optionsOf(const TextSpec& spec, double x, double y, const std::string& font,
                                double size) {
    platform::TextOptions o;
    o.text = spec.label;
    o.x = x;
    o.y = y;
    o.width = spec.width;
    o.height = spec.height;
    o.font = font;
    o.fontSize = size;
    if (spec.align) o.align = *spec.align;
    return o;
}

}  // namespace

std::shared_ptr<MVText> MVText::of(platform::Engine& engine) {
    // If the lookup yields no MVText, the caller gets a new one, so the result is never null.
    if (auto module = requireLibrary(engine, "MVText").as<MVText>()) return module;
    return std::make_shared<MVText>(engine);
}

std::shared_ptr<platform::Text> MVText::newText(const TextSpec& spec, platform::Group* parent) {
    auto o = optionsOf(spec, spec.x, spec.y, spec.font, spec.size);
    o.parent = parent;
    return engine_.display().newText(o);
}

void MVText::fill(ShadowText& group, const TextSpec& spec, const ShadowSpec* shadow) {
    auto main =
        std::make_shared<StyledText>(engine_.fonts(), optionsOf(spec, spec.x, spec.y, spec.font, spec.size));
    group.main_ = main;
    group.insert(main);
    // Without a shadow the list of copies stays empty, which ShadowText::draw tests first.
    if (!shadow) return;
    // Only a shadow of the same font and size has the same letter shapes and may be drawn from the
    // main text's.
    const bool sameLetters = shadow->font == spec.font && shadow->size == spec.size;
    for (const style::Offset& offset : shadow->offsets) {
        auto copy = std::make_shared<StyledText>(
            engine_.fonts(),
            optionsOf(spec, spec.x + offset.x, spec.y + offset.y, shadow->font, shadow->size));
        if (sameLetters) copy->drawsLike = main;
        // Each copy goes behind everything already there: the last offset ends up furthest back.
        group.insert(0, copy);
        group.shadows_.push_back(copy);
    }
}

std::shared_ptr<ShadowText> MVText::newShadowText(const TextSpec& spec, const ShadowSpec& shadow) {
    auto group = std::make_shared<ShadowText>();
    engine_.stage()->insert(group);
    fill(*group, spec, &shadow);
    return group;
}

// Returns the same type as newShadowText, so callers can set text and colours without knowing
// whether there is a shadow.
std::shared_ptr<ShadowText> MVText::newPlainText(const TextSpec& spec) {
    auto group = std::make_shared<ShadowText>();
    engine_.stage()->insert(group);
    fill(*group, spec, nullptr);
    return group;
}

std::shared_ptr<UpdatableText> MVText::newUpdatableText(TextSpec spec, double value, std::string stringFormat,
                                                        const ShadowSpec* shadow) {
    auto text = std::make_shared<UpdatableText>();
    text->value = value;
    text->stringFormat = std::move(stringFormat);
    // Replaces any label in the spec by the formatted value; the spec was taken by value, so the
    // caller's stays unchanged.
    spec.label = text->getLabel(value);
    engine_.stage()->insert(text);
    fill(*text, spec, shadow);
    if (auto timers = timersOf(engine_)) text->addTimerControlsToTable(timers);
    return text;
}

namespace {
// Constructing this constant is what registers the module; nothing else refers to it.
const platform::RegisterModule registration("mvlibrary.MVText", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVText>(engine));
});
}  // namespace

}  // namespace mvlibrary
