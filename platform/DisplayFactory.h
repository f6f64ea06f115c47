#pragma once
// The engine's display library: every constructor puts the new object on top of `parent`
// (the stage when null) and answers it.

#include "platform/Display.h"
#include "platform/Image.h"
#include "platform/Text.h"

#include <memory>
#include <span>
#include <string>

namespace platform {

class Engine;

class DisplayFactory {
public:
    explicit DisplayFactory(Engine& engine) : engine_(engine) {}

    std::shared_ptr<Group> newGroup(Group* parent = nullptr);
    // Centred on (x, y) with the default anchor.
    std::shared_ptr<Rect> newRect(double x, double y, double w, double h, Group* parent = nullptr);
    std::shared_ptr<RoundedRect> newRoundedRect(double x, double y, double w, double h, double radius,
                                                Group* parent = nullptr);
    std::shared_ptr<Circle> newCircle(double x, double y, double radius, Group* parent = nullptr);
    // Flat vertex list {x1, y1, x2, y2, ...}, centred on (x, y).
    std::shared_ptr<Polygon> newPolygon(double x, double y, std::span<const double> vertices,
                                        Group* parent = nullptr);
    std::shared_ptr<Line> newLine(double x1, double y1, double x2, double y2, Group* parent = nullptr);
    // An image file (relative paths from the resource folder) at its own size in pixels as units,
    // or at w × h. Null, with a warning, when the file cannot be read.
    std::shared_ptr<Image> newImage(const std::string& path, Group* parent = nullptr);
    std::shared_ptr<Image> newImage(const std::string& path, double w, double h, Group* parent = nullptr);
    std::shared_ptr<Text> newText(const TextOptions& options);

    // Texture filtering of images made from now on (nearest by default).
    TextureFilter textureFilter = TextureFilter::Nearest;

private:
    template <class T>
    std::shared_ptr<T> place(std::shared_ptr<T> object, Group* parent);

    Engine& engine_;
};

}  // namespace platform
