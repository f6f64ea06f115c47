/*
 * Fills the display with shapes, text and a draggable image, then animates two of them from a
 * frame listener. Creation order is drawing order, so backgrounds come first and later objects
 * cover earlier ones. After the build, only the touch and enterFrame listeners change the scene,
 * and they reach the chopper and the clock through weak pointers.
 */
#include "DemoScene.h"

#include "platform/core/Events.h"
#include "platform/display/Display.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Image.h"
#include "platform/display/Renderer.h"
#include "platform/display/Text.h"
#include "platform/input/Input.h"

#include <cmath>
#include <cstdio>

namespace zavru {

using namespace platform;

void buildDemoScene(Engine& engine) {
    DisplayFactory& d = engine.display();
    const ScreenMetrics m = engine.screen();

    // The whole visible area, letterbox bars included, then the content area itself.
    auto sky = d.newRect(m.originX, m.originY, m.screenWidth(), m.screenHeight());
    // Anchor 0 puts the rect's top left corner at the given origin. The next rect keeps the centre
    // anchor, so 480 by 320 at (240, 160) covers x 0 to 480 and y 0 to 320.
    sky->anchorX = sky->anchorY = 0;
    sky->setFillColor(0.10, 0.12, 0.25);
    auto content = d.newRect(240, 160, 480, 320);
    content->setFillColor(0.35, 0.60, 0.90);

    // Pairs of x and y, from the bottom left along the ridge to the bottom right. The outline is
    // 60 high, so centred on y 290 it spans 260 to 320, the foot of the content area.
    const double hills[] = {0, 60, 80, 0, 160, 40, 260, 10, 360, 50, 480, 20, 480, 60};
    auto ground = d.newPolygon(240, 290, hills);
    ground->setFillColor(0.20, 0.55, 0.25);
    ground->setStrokeColor(0.10, 0.30, 0.10);
    ground->strokeWidth = 2;

    // The wider glow is made before the solid disc, which then covers its middle and leaves a
    // halo.
    auto glow = d.newCircle(420, 50, 36);
    glow->setFillColor(0.5, 0.35, 0.0, 0.6);
    glow->blendMode = BlendMode::Additive;
    d.newCircle(420, 50, 22)->setFillColor(1, 0.85, 0.2);

    auto rope = d.newLine(20, 20, 120, 60);
    rope->append(200, 30);
    rope->setStrokeColor(1, 1, 1, 0.8);
    rope->strokeWidth = 2;

    // A button: a rounded rect and a label in one group, anchored as a whole.
    auto button = d.newGroup();
    // Positions inside the group are relative to it, so face and label share the centre (0, 0).
    // The face goes in first to stay behind the text.
    auto face = d.newRoundedRect(0, 0, 140, 36, 10, button.get());
    face->setFillColor(0.95, 0.45, 0.15);
    face->setStrokeColor(1, 1, 1);
    face->strokeWidth = 2;
    TextOptions label;
    label.text = "Drag the chopper";
    label.fontSize = 14;
    label.parent = button.get();
    d.newText(label);
    button->anchorChildren = true;
    button->x = 110;
    button->y = 250;

    TextOptions info;
    info.text = "ZAVRU\nplatform demo";
    info.fontSize = 18;
    info.align = TextAlign::Center;
    info.x = 240;
    info.y = 40;
    d.newText(info)->setFillColor(1, 1, 1);

    TextOptions clockText;
    clockText.fontSize = 12;
    clockText.x = 420;
    clockText.y = 300;
    auto clock = d.newText(clockText);

    auto chopper = d.newImage("assets/demo/chopper.png", 96, 48);
    if (chopper) {
        chopper->x = 240;
        chopper->y = 150;
        // Dragging moves it; the touch keeps it while the finger moves (focus).
        chopper->addEventListener("touch", [&engine, weak = std::weak_ptr<Image>(chopper)](mv::Args a) {
            auto self = weak.lock();
            if (!self) return false;
            auto e = mv::arg(a, 0).table();
            const std::string phase = e->string("phase");
            if (phase == "began") engine.input().setFocus(self, static_cast<std::int64_t>(e->number("id")));
            // A cancelled touch must give up the focus as well, or the chopper would go on holding
            // that touch id.
            if (phase == "ended" || phase == "cancelled")
                engine.input().setFocus(nullptr, static_cast<std::int64_t>(e->number("id")));
            self->x = e->number("x");
            self->y = e->number("y");
            return true;
        });
    }

    engine.runtime().addEventListener("enterFrame", [weakChopper = std::weak_ptr<Image>(chopper),
                                                     weakClock = std::weak_ptr<Text>(clock)](mv::Args a) {
        const double t = mv::arg(a, 0).table()->number("time");
        // The time is in milliseconds: the tilt swings between -8 and 8, once in about 1.9 s (300
        // times 2 pi). If the image failed to load, the lock fails and only the clock runs.
        if (auto c = weakChopper.lock()) c->rotation = 8 * std::sin(t / 300);
        if (auto c = weakClock.lock()) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.1f s", t / 1000);
            c->setText(buffer);
        }
    });
}

}  // namespace zavru
