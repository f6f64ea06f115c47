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

    // The three copies are drawn once into a picture of their own, copied while nothing changes.
    void draw(Renderer& renderer, const Affine& toPixels, float opacity) const override;
    bool fingerprint(Fingerprint& f) const override;

private:
    void drawCopies(Renderer& renderer, const Affine& toPixels, float opacity) const;
    mutable KeptPicture picture_;
};

}  // namespace platform
