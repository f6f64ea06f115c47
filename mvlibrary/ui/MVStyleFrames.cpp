// Borders, boxes and holders of the style factory.

#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"

#include <cmath>
#include <string>

namespace mvlibrary {

namespace {

constexpr const char* kPieceFailure = "ERROR : MVStyle : newBorder - cant find border image\n";

mv::TablePtr zeroInsets() {
    return mv::record({{"insetLeft", 0}, {"insetRight", 0}, {"insetTop", 0}, {"insetBottom", 0}});
}

}  // namespace

// The anchor and position are read before the text changes and written back after it, so the label
// ends at the same point whatever setText does to them. newHolder sets the values that are kept
// here.
void Holder::setValue(const std::string& text) {
    const double ax = label->anchorX, ay = label->anchorY, lx = label->x, ly = label->y;
    label->setText(text);
    label->anchorX = ax;
    label->anchorY = ay;
    label->x = lx;
    label->y = ly;
}

// Builds one edge or corner from the record copied by newBorder. A tiled piece takes its size from
// the record while it is built; a plain image is built first and then, if `scaled`, fitted to the
// record's width and height. An error from either builder is thrown again with the border's own
// message in front, and a null image stops with the same prefix.
std::shared_ptr<platform::DisplayObject> MVStyle::borderPiece(const mv::TablePtr& p) {
    std::shared_ptr<platform::DisplayObject> piece;
    try {
        if (p->boolean("tiled")) {
            piece = newTiledImage(p);
        } else {
            piece = newImage(p->get("image"));
            if (piece && p->boolean("scaled")) {
                // The axis that lies across the screen is x unless the frame is turned a quarter.
                const long turns = std::lround(piece->rotation / 90);
                // Adding 2 before the second remainder handles negative turns: a rotation of -90
                // gives -1, then 1, which counts as a quarter, while 180 gives 2, then 0, which
                // does not.
                const bool quarter = ((turns % 2) + 2) % 2 == 1;
                const double across = piece->contentWidth(), down = piece->contentHeight();
                // The factor is the wanted size over the measured one, so an image 20 wide with a
                // width of 200 gets a scale of 10. An image that measures 0 keeps its scale, which
                // avoids a division by zero.
                if (const auto w = style::number(*p, "width"); w && across > 0) {
                    (quarter ? piece->yScale : piece->xScale) = *w / across;
                }
                if (const auto h = style::number(*p, "height"); h && down > 0) {
                    (quarter ? piece->xScale : piece->yScale) = *h / down;
                }
            }
        }
    } catch (const mv::Error& e) {
        throw mv::Error(std::string(kPieceFailure) + e.what());
    }
    mv::check(piece != nullptr, std::string(kPieceFailure) + "no image");
    // Multiplied onto the fitted scale and not assigned, so an `xScale` of -1 flips a fitted piece
    // and keeps its size.
    piece->xScale *= p->number("xScale", 1);
    piece->yScale *= p->number("yScale", 1);
    return piece;
}

// Lays the pieces out in coordinates whose origin is the centre of the rectangle, with y growing
// downwards: the left edge is at -W/2 and the top at -H/2. Edges go in first and corners after
// them. Each piece is optional, and a key without a table is passed over.
std::shared_ptr<Border> MVStyle::newBorder(const mv::TablePtr& given) {
    const mv::TablePtr options = table::insertDefaultKeys(given, borderDefaults_);
    const mv::TablePtr style =
        getStyle(options->get("style"), getStyleSheet(options->get("styleSheet"), "border"), "newBorder");
    const double W = options->number("width", 0), H = options->number("height", 0);
    auto border = std::make_shared<Border>();
    engine_.stage()->insert(border);
    border->filler = std::make_shared<platform::Rect>(W, H);
    border->filler->isVisible = false;
    border->insert(border->filler);

    // A copy of each piece, so the style's record keeps its own fields.
    auto copyOf = [&](const char* key) -> mv::TablePtr {
        // borderPiece and newTiledImage work on this record and the loops below write sizes into
        // it, so using the style's own record would carry one border's size into the next. The
        // copy is shallow: nested tables such as the image are still shared.
        const mv::TablePtr piece = style->get(key).tableOr(nullptr);
        if (!piece) return nullptr;
        return table::insertDefaultKeys(table::shallowcopy(piece), zeroInsets());
    };
    auto place = [&](const std::shared_ptr<platform::DisplayObject>& piece, double x, double y) {
        piece->x = x;
        piece->y = y;
        border->insert(piece);
    };
    for (const char* key : {"topBorder", "bottomBorder"}) {
        const mv::TablePtr p = copyOf(key);
        if (!p) continue;
        const double iL = p->number("insetLeft"), iR = p->number("insetRight");
        // A width in the record wins; otherwise the edge fills what the insets leave. With W 200,
        // a left inset of 10 and no right inset, the width is 190.
        const double width = p->has("width") ? p->number("width") : W - iL - iR;
        p->set("width", width);
        auto piece = borderPiece(p);
        // Measured only after the piece is built, because its thickness depends on the image and
        // its scales. With H 100 and a thickness of 10, the top edge is centred at -45 and the
        // bottom one at 45, both just inside the rectangle.
        const double h = piece->contentHeight();
        const double y = key == std::string("topBorder") ? -H / 2 + h / 2 : H / 2 - h / 2;
        double x = 0;
        // The left inset is tried first, and the right one counts only when the left is 0. With W
        // 200, a width of 190 and a left inset of 10, x is -100 + 95 + 10 = 5. Without insets the
        // edge stays centred.
        if (iL != 0) {
            x = -W / 2 + width / 2 + iL;
        } else if (iR != 0) {
            x = W / 2 - width / 2 - iR;
        }
        place(piece, x, y);
    }
    for (const char* key : {"leftBorder", "rightBorder"}) {
        const mv::TablePtr p = copyOf(key);
        if (!p) continue;
        const double iT = p->number("insetTop"), iB = p->number("insetBottom");
        // The same scheme turned on its side: the insets now shorten the height, and the top inset
        // takes precedence over the bottom one.
        const double height = p->has("height") ? p->number("height") : H - iT - iB;
        p->set("height", height);
        auto piece = borderPiece(p);
        const double w = piece->contentWidth();
        const double x = key == std::string("leftBorder") ? -W / 2 + w / 2 : W / 2 - w / 2;
        double y = 0;
        if (iT != 0) {
            y = -H / 2 + height / 2 + iT;
        } else if (iB != 0) {
            y = H / 2 - height / 2 - iB;
        }
        place(piece, x, y);
    }
    struct Corner {
        const char* key;
        int sx, sy;  // -1: left or top
    };
    for (const Corner c : {Corner{"topLeftCorner", -1, -1}, Corner{"topRightCorner", 1, -1},
                           Corner{"bottomRightCorner", 1, 1}, Corner{"bottomLeftCorner", -1, 1}}) {
        // No size is derived for a corner, so a `scaled` one is fitted only along the axes its
        // record gives.
        const mv::TablePtr p = copyOf(c.key);
        if (!p) continue;
        auto piece = borderPiece(p);
        const double w = piece->contentWidth(), h = piece->contentHeight();
        // Each corner uses just the insets of its own two sides, which push it towards the centre.
        // With W 200, a corner 20 wide and a right inset of 5, x is 100 - 10 - 5 = 85.
        const double x =
            c.sx < 0 ? -W / 2 + w / 2 + p->number("insetLeft") : W / 2 - w / 2 - p->number("insetRight");
        const double y =
            c.sy < 0 ? -H / 2 + h / 2 + p->number("insetTop") : H / 2 - h / 2 - p->number("insetBottom");
        place(piece, x, y);
    }
    border->x = options->number("x", 0);
    border->y = options->number("y", 0);
    return border;
}

// Builds the filling for the area inside the insets and the border for the full size, and inserts
// the filling first so that the border lies over it.
std::shared_ptr<Box> MVStyle::newBox(const mv::TablePtr& given) {
    const mv::TablePtr options = table::insertDefaultKeys(given, boxDefaults_);
    const mv::TablePtr style =
        getStyle(options->get("style"), getStyleSheet(options->get("styleSheet"), "box"), "newBox");
    // Written into the style itself: every later box of this style sees the completed insets.
    mv::TablePtr inset = style->get("inset").tableOr(nullptr);
    if (!inset) {
        inset = mv::table();
        style->set("inset", inset);
    }
    table::insertDefaultKeys(inset, mv::record({{"left", 0}, {"top", 0}, {"right", 0}, {"bottom", 0}}));
    const double W = options->number("width", 0), H = options->number("height", 0);
    const double l = inset->number("left"), t = inset->number("top"), r = inset->number("right"),
                 b = inset->number("bottom");
    const double innerW = W - l - r, innerH = H - t - b;
    auto box = std::make_shared<Box>();
    engine_.stage()->insert(box);
    if (style->has("background")) {
        // A `background` takes precedence over `color`, even when newBackground can make nothing
        // from it and returns null; the colour is not tried then.
        box->filling = newBackground(
            mv::record({{"style", style->get("background")}, {"width", innerW}, {"height", innerH}}));
    } else if (const auto color = style::optionalColor(style->get("color"))) {
        auto rect = std::make_shared<platform::Rect>(innerW, innerH);
        rect->fillColor = *color;
        box->filling = rect;
    }
    // Neither a colour nor a background: the box is its border alone.
    if (box->filling) {
        // Uneven insets move the middle of the inner area. With W 200, left 10 and right 30, the
        // filling is 160 wide at x -10, so it runs from -90 to 70 and leaves exactly those gaps.
        box->filling->x = (l - r) / 2;
        box->filling->y = (t - b) / 2;
        box->insert(box->filling);
    }
    if (style->has("border")) {
        box->border = newBorder(
            mv::record({{"style", style->get("border")}, {"x", 0}, {"y", 0}, {"width", W}, {"height", H}}));
        box->insert(box->border);
    }
    box->x = options->number("x", 0);
    box->y = options->number("y", 0);
    return box;
}

// Puts the background at the holder's origin and the label over it, with the label's offsets
// measured from that origin.
std::shared_ptr<Holder> MVStyle::newHolder(const mv::TablePtr& given) {
    const mv::TablePtr options = table::insertDefaultKeys(given, holderDefaults_);
    const mv::TablePtr style =
        getStyle(options->get("style"), getStyleSheet(options->get("styleSheet"), "holder"), "newHolder");
    // The defaults are written into the style record itself, so later holders of the same style
    // find them there.
    table::insertDefaultKeys(
        style, mv::record({{"anchorX", 0.5}, {"anchorY", 0.5}, {"xOffset", 0}, {"yOffset", 0}}));
    auto holder = std::make_shared<Holder>();
    engine_.stage()->insert(holder);
    try {
        holder->background = newImage(style->get("image"));
    } catch (const mv::Error& e) {
        throw mv::Error(std::string("ERROR : MVStyle : newHolder - Cant find holder background\n") +
                        e.what());
    }
    mv::check(holder->background != nullptr,
              "ERROR : MVStyle : newHolder - Cant find holder background\nno image");
    holder->background->x = holder->background->y = 0;
    holder->insert(holder->background);
    // Read from the style and not from the caller's options. A `referencePoint` in the style
    // overrides the anchors filled in above.
    const util::Anchor anchor = style::anchorOf(*style, "newHolder");
    mv::TablePtr text = mv::record({{"label", options->get("label")}, {"style", style->get("text")}});
    // The optional fields are passed on only when the style has them, so newText sees an absent
    // field as absent. Some change name on the way: `shadowText` becomes `shadowStyle`, and
    // `textWidth` becomes `width`.
    if (style->has("shadowText")) text->set("shadowStyle", style->get("shadowText"));
    if (style->has("shadowOffset")) text->set("shadowOffset", style->get("shadowOffset"));
    if (style->has("textWidth")) text->set("width", style->get("textWidth"));
    if (style->has("textHeight")) text->set("height", style->get("textHeight"));
    if (style->has("align")) text->set("align", style->get("align"));
    holder->label = newText(text);
    // Anchor and position are set on the finished label; they are the values setValue later keeps.
    holder->label->anchorX = anchor.x;
    holder->label->anchorY = anchor.y;
    holder->label->x = style->number("xOffset", 0);
    holder->label->y = style->number("yOffset", 0);
    holder->insert(holder->label);
    holder->x = options->number("x", 0);
    holder->y = options->number("y", 0);
    return holder;
}

}  // namespace mvlibrary
