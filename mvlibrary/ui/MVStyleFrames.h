#pragma once
// The frames of the style factory: borders of up to eight pieces (four edges, four corners) around a
// rectangle, boxes (a filling inside the insets under a border) and holders (a background image with a
// styled label that keeps its anchor point when its text changes).

#include "mvlibrary/ui/MVText.h"
#include "platform/display/Display.h"

#include <memory>
#include <string>
#include <string_view>

namespace mvlibrary {

// Centred on the framed rectangle; the invisible filler first gives it the rectangle's full extent
// whatever the pieces cover.
class Border final : public platform::Group {
public:
    std::string_view typeName() const override { return "Border"; }
    std::shared_ptr<platform::Rect> filler;
};

// Centred on the box; measures the full size when it has a border.
class Box final : public platform::Group {
public:
    std::string_view typeName() const override { return "Box"; }
    std::shared_ptr<platform::DisplayObject> filling;  // null for a box of its border only
    std::shared_ptr<Border> border;
};

class Holder final : public platform::Group {
public:
    Holder() { anchorChildren = true; }
    std::string_view typeName() const override { return "Holder"; }
    std::shared_ptr<platform::DisplayObject> background;
    std::shared_ptr<ShadowText> label;
    // Writes the label and keeps its anchor point: a label anchored at its right edge stays
    // right-aligned there.
    void setValue(const std::string& text);
};

}  // namespace mvlibrary
