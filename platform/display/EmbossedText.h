#pragma once
// Embossed text: the text drawn over a highlight copy one unit below and to the right and a
// shadow copy one unit above and to the left, so it looks pressed into the surface.

#include "platform/display/Text.h"

namespace platform {

class EmbossedText final : public Text {
public:
    using Text::Text;
    std::string_view typeName() const override { return "EmbossedText"; }

    Color highlight{1, 1, 1, 1};
    Color shadow{0, 0, 0, 1};
    void setEmbossColor(Color highlightColor, Color shadowColor) {
        highlight = highlightColor;
        shadow = shadowColor;
    }

    void draw(Renderer& renderer, const Affine& toPixels, float opacity) const override;
};

}  // namespace platform
