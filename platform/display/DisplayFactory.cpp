/*
 * Builds display objects and hands each one to place, which inserts it into the given group or the
 * engine's stage, so the tree and the caller share ownership. Rects, circles and polygons get
 * their position before they are inserted. Images and texts draw on the engine's texture and font
 * stores. The bitmap font cache is made on the first request, and later calls reuse it.
 */
#include "platform/display/DisplayFactory.h"

#include "platform/app/Engine.h"
#include "platform/io/Files.h"

#include <cstdio>

namespace platform {

// Keeps the concrete type T for the caller, although insert takes a plain DisplayObject pointer.
template <class T>
std::shared_ptr<T> DisplayFactory::place(std::shared_ptr<T> object, Group* parent) {
    (parent ? parent : engine_.stage().get())->insert(object);
    return object;
}

std::shared_ptr<Group> DisplayFactory::newGroup(Group* parent) {
    return place(std::make_shared<Group>(), parent);
}

std::shared_ptr<Rect> DisplayFactory::newRect(double x, double y, double w, double h, Group* parent) {
    auto r = std::make_shared<Rect>(w, h);
    r->x = x;
    r->y = y;
    return place(r, parent);
}

std::shared_ptr<RoundedRect> DisplayFactory::newRoundedRect(double x, double y, double w, double h,
                                                            double radius, Group* parent) {
    auto r = std::make_shared<RoundedRect>(w, h, radius);
    r->x = x;
    r->y = y;
    return place(r, parent);
}

std::shared_ptr<Circle> DisplayFactory::newCircle(double x, double y, double radius, Group* parent) {
    auto c = std::make_shared<Circle>(radius);
    c->x = x;
    c->y = y;
    return place(c, parent);
}

std::shared_ptr<Polygon> DisplayFactory::newPolygon(double x, double y, std::span<const double> vertices,
                                                    Group* parent) {
    // The polygon centres its own vertices: the list 0,0, 10,0, 10,20 has bounds centred on (5,
    // 10), and that point lands on (x, y).
    auto p = std::make_shared<Polygon>(vertices);
    p->x = x;
    p->y = y;
    return place(p, parent);
}

std::shared_ptr<Line> DisplayFactory::newLine(double x1, double y1, double x2, double y2, Group* parent) {
    return place(std::make_shared<Line>(x1, y1, x2, y2), parent);
}

std::shared_ptr<Image> DisplayFactory::newImage(const std::string& path, Group* parent) {
    auto texture = engine_.textures().load(engine_.resourcePath(path));
    // A failed load leaves before place, so the group is not touched.
    if (!texture) {
        std::fprintf(stderr, "WARNING : display : newImage - cannot read image \"%s\"\n", path.c_str());
        return nullptr;
    }
    const double w = texture->width(), h = texture->height();
    return place(std::make_shared<Image>(std::move(texture), w, h, textureFilter), parent);
}

std::shared_ptr<Image> DisplayFactory::newImage(const std::string& path, double w, double h, Group* parent) {
    // The image is already in its group at its natural size when it is resized. A null result has
    // printed its warning and passes straight through.
    auto image = newImage(path, parent);
    if (image) {
        image->setWidth(w);
        image->setHeight(h);
    }
    return image;
}

BitmapFontCache& DisplayFactory::bitmapFonts() {
    // The resource folder is looked up once, when the cache is made.
    if (!bitmapFonts_)
        bitmapFonts_ = std::make_unique<BitmapFontCache>(engine_.fonts(), engine_.textures(),
                                                         engine_.folders().path(Folder::Resource));
    return *bitmapFonts_;
}

std::shared_ptr<BitmapText> DisplayFactory::newBitmapText(const BitmapTextOptions& options) {
    auto font = bitmapFonts().get(options.font, options.doubleSize);
    return place(std::make_shared<BitmapText>(std::move(font), options), options.parent);
}

std::shared_ptr<Text> DisplayFactory::newText(const TextOptions& options) {
    return place(std::make_shared<Text>(engine_.fonts(), options), options.parent);
}

}  // namespace platform
