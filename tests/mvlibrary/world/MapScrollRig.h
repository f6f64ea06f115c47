#pragma once
// What the map scrollers' tests share: a map drawn as one rectangle from its top-left corner, touch
// and frame events as the runtime sends them.

#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/display/Display.h"

#include <memory>

namespace testing_support {

// A w × h map whose origin is its top-left corner, not yet on any stage.
inline std::shared_ptr<platform::Group> rectangleMap(double w = 960, double h = 640) {
    auto map = std::make_shared<platform::Group>();
    auto r = std::make_shared<platform::Rect>(w, h);
    r->anchorX = r->anchorY = 0;
    map->insert(r);
    return map;
}

inline mv::TablePtr touchEvent(const char* phase, double x, double y, double time, int id = 1, double xs = 0,
                               double ys = 0) {
    auto e = platform::makeEvent("touch");
    e->set("phase", phase);
    e->set("x", x);
    e->set("y", y);
    e->set("xStart", xs);
    e->set("yStart", ys);
    e->set("time", time);
    e->set("id", id);
    return e;
}

inline void enterFrame(platform::Engine& engine, double time) {
    auto e = platform::makeEvent("enterFrame");
    e->set("time", time);
    engine.runtime().dispatchEvent(e);
}

}  // namespace testing_support
