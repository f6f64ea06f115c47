/*
 * Assembles the option tables for boxes, texts and buttons, with images named as frames of the
 * sheet the caller passes in. The builders nest: a box holds a border, and a border holds edges
 * and corners made from frames. Only the last function touches a live display object instead of
 * returning a table.
 */
#include "game/common/MenuStyles/MenuStyles.h"

#include "mvlibrary/ui/MVText.h"

namespace game::menuStyles {

namespace {

mv::Value frame(const Sheet& sheet, const char* name) {
    return mv::Value(mv::record({{"name", name}, {"imageSheet", sheet.image}, {"sheetInfo", sheet.info}}));
}

// An edge gets insets along its own length: left and right for the top and bottom borders, top and
// bottom for the side borders.
mv::TablePtr edge(const Sheet& sheet, const char* name, bool across) {
    auto side = mv::record({{"image", frame(sheet, name)}, {"scaled", true}});
    side->set(across ? "insetLeft" : "insetTop", 39);
    side->set(across ? "insetRight" : "insetBottom", 39);
    return side;
}

}  // namespace

mv::TablePtr boxBorder(const Sheet& sheet) {
    return mv::record({{"topBorder", edge(sheet, "box_border_top", true)},
                       {"bottomBorder", edge(sheet, "box_border_bottom", true)},
                       {"rightBorder", edge(sheet, "box_border_right", false)},
                       {"leftBorder", edge(sheet, "box_border_left", false)},
                       {"topLeftCorner", mv::record({{"image", frame(sheet, "box_corner_topleft")}})},
                       {"topRightCorner", mv::record({{"image", frame(sheet, "box_corner_topright")}})},
                       {"bottomRightCorner", mv::record({{"image", frame(sheet, "box_corner_botright")}})},
                       {"bottomLeftCorner", mv::record({{"image", frame(sheet, "box_corner_botleft")}})}});
}

mv::TablePtr box(const Sheet& sheet) {
    // The inset of 39 on each side equals the insets of the edge images; keep the numbers in step
    // when the border art changes.
    return mv::record({{"color", mv::list({0.2549, 0.2314, 0.2314, 1})},
                       {"border", boxBorder(sheet)},
                       {"inset", mv::record({{"left", 39}, {"top", 39}, {"right", 39}, {"bottom", 39}})}});
}

// Builds a new list on each call, so a caller that alters its colour does not change another
// style.
mv::TablePtr white() {
    return mv::list({1, 1, 1, 1});
}

// The shadow repeats the font and size of the main text, in opaque black, and is moved by dx and
// dy; a different size would keep the letters from lining up.
mv::TablePtr text(double size, const mv::TablePtr& colour, double dx, double dy) {
    return mv::record(
        {{"font", "minecraftia"},
         {"size", size},
         {"color", colour},
         {"shadowStyle",
          mv::record({{"font", "minecraftia"}, {"size", size}, {"color", mv::list({0, 0, 0, 1})}})},
         {"shadowOffset", mv::record({{"x", dx}, {"y", dy}})}});
}

mv::TablePtr button(const Sheet& sheet, const std::string& idle, const std::string& pressed,
                    double labelSize) {
    auto style = mv::record({{"imageSheet", sheet.image},
                             {"sheetInfo", sheet.info},
                             {"defaultImage", idle},
                             {"overImage", pressed}});
    // A size of zero or less makes a button of images only, with no label keys in its style.
    if (labelSize > 0) {
        style->set("font", "minecraftia");
        style->set("fontSize", labelSize);
        style->set("labelColor", mv::record({{"default", white()}, {"over", white()}}));
        style->set("labelXOffset", 1);
        style->set("labelYOffset", -1);
    }
    return style;
}

// Copies the group's horizontal anchor to the main text and each shadow copy, so they stay aligned
// with one another. The value is copied once: call this again after changing anchorX. Text without
// a shadow is left as it is, and the vertical anchor is not touched.
void holdLettersToAnchor(platform::DisplayObject& text) {
    auto* shadowed = dynamic_cast<mvlibrary::ShadowText*>(&text);
    if (!shadowed) return;
    if (shadowed->main()) shadowed->main()->anchorX = text.anchorX;
    for (const auto& copy : shadowed->textShadows())
        copy->anchorX = text.anchorX;
}

}  // namespace game::menuStyles
