/*
 * Draws a text as two tinted copies, each shifted by one unit, with the text itself on top.
 * Drawing takes one of three ways: a single unshifted pass for a plain renderer, the copies
 * straight to the target, or the copies through a kept picture. The last needs a fingerprint that
 * also covers the emboss colours.
 */
#include "platform/display/EmbossedText.h"

#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"

#include <cmath>

namespace platform {

namespace {
// The copies' offsets in the text's own units: highlight, shadow, then the text.
constexpr Point kOffsets[] = {{1, 1}, {-1, -1}, {0, 0}};
}  // namespace

bool EmbossedText::fingerprint(Fingerprint& f) const {
    if (!Text::fingerprint(f)) return false;
    for (const Color& c : {highlight, shadow}) {
        for (float v : {c.r, c.g, c.b, c.a})
            f.add(static_cast<double>(v));
    }
    return true;
}

void EmbossedText::drawCopies(Renderer& r, const Affine& m, float opacity) const {
    // Index i pairs a tint with its offset in kOffsets, so both lists must keep the same order;
    // the fill colour comes last to lie on top.
    const Color tints[] = {highlight, shadow, fillColor};
    for (int i = 0; i < 3; ++i) {
        Color c = tints[i];
        c.a *= opacity;
        drawTinted(r, m * Affine::translate(kOffsets[i].x, kOffsets[i].y), c);
    }
}

void EmbossedText::draw(Renderer& r, const Affine& m, float opacity) const {
    if (r.plain()) {
        // The recorded frame shows the text as one picture, as its kept picture is drawn.
        Color c = fillColor;
        c.a *= opacity;
        drawTinted(r, m, c);
        return;
    }
    Bounds drawn;
    for (const Point& o : kOffsets)
        drawn.add(drawnBounds(m * Affine::translate(o.x, o.y)));
    if (drawn.empty()) return;
    Fingerprint f;
    // This test also fills `f`, which is complete only when every part has been passed.
    if (!r.saving() || blendMode != BlendMode::Normal || !fingerprint(f) || !r.touchesTarget(drawn)) {
        drawCopies(r, m, opacity);
        return;
    }
    picture_.draw(r, f, m, opacity, drawn, [&](const Affine& at) { drawCopies(r, at, opacity); });
}

std::shared_ptr<EmbossedText> DisplayFactory::newEmbossedText(const TextOptions& options) {
    auto text = std::make_shared<EmbossedText>(engine_.fonts(), options);
    (options.parent ? options.parent : engine_.stage().get())->insert(text);
    return text;
}

}  // namespace platform
