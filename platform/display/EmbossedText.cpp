#include "platform/display/EmbossedText.h"

#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"

namespace platform {

void EmbossedText::draw(Renderer& r, const Affine& m, float opacity) const {
    auto tinted = [opacity](Color c) {
        c.a *= opacity;
        return c;
    };
    drawTinted(r, m * Affine::translate(1, 1), tinted(highlight));
    drawTinted(r, m * Affine::translate(-1, -1), tinted(shadow));
    drawTinted(r, m, tinted(fillColor));
}

std::shared_ptr<EmbossedText> DisplayFactory::newEmbossedText(const TextOptions& options) {
    auto text = std::make_shared<EmbossedText>(engine_.fonts(), options);
    (options.parent ? options.parent : engine_.stage().get())->insert(text);
    return text;
}

}  // namespace platform
