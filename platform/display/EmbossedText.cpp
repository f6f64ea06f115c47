#include "platform/display/EmbossedText.h"

#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"

#include <cmath>

namespace platform {

namespace {
// The copies' offsets in the text's own units: highlight, shadow, then the text.
constexpr Point kOffsets[] = {{1, 1}, {-1, -1}, {0, 0}};
// A picture larger than this is not worth keeping (nor is a text turned into a long diagonal).
constexpr int kLargestPicture = 2048;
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
    if (!r.saving() || blendMode != BlendMode::Normal || !fingerprint(f) || !r.touchesTarget(drawn)) {
        drawCopies(r, m, opacity);
        return;
    }
    // Kept by what it shows, its scale and turn and its fraction of a pixel: moved by whole pixels,
    // the same picture is copied elsewhere.
    for (double v :
         {m.a, m.b, m.c, m.d, m.tx - std::floor(m.tx), m.ty - std::floor(m.ty), static_cast<double>(opacity)})
        f.add(v);
    const int x0 = static_cast<int>(std::floor(drawn.xMin)) - 1,
              y0 = static_cast<int>(std::floor(drawn.yMin)) - 1;
    const int w = static_cast<int>(std::ceil(drawn.xMax)) + 1 - x0,
              h = static_cast<int>(std::ceil(drawn.yMax)) + 1 - y0;
    f.add(static_cast<std::uint64_t>(w) << 32 | static_cast<std::uint32_t>(h));
    const std::uint64_t key = f.value();
    if (!picture_.ready(key)) {
        if (w > kLargestPicture || h > kLargestPicture || !picture_.wanted(key) ||
            !r.beginLayer({x0, y0, w, h})) {
            drawCopies(r, m, opacity);
            return;
        }
        drawCopies(r, Affine::translate(-x0, -y0) * m, opacity);
        picture_.keep(key, r.endCapture(nullptr));
        if (!picture_.ready(key)) {
            drawCopies(r, m, opacity);
            return;
        }
    }
    picture_.show(r, x0, y0, BlendMode::Normal);
}

std::shared_ptr<EmbossedText> DisplayFactory::newEmbossedText(const TextOptions& options) {
    auto text = std::make_shared<EmbossedText>(engine_.fonts(), options);
    (options.parent ? options.parent : engine_.stage().get())->insert(text);
    return text;
}

}  // namespace platform
