#pragma once
// The style rig with a small sheet of button frames, a description module for it and helpers that
// touch the stage through the real input.

#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/media/MVUtilImages.h"
#include "mvlibrary/ui/MVControls.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVStyleFields.h"
#include "mvlibrary/ui/StyleRig.h"
#include "platform/DisplayFixtures.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Sprite.h"
#include "platform/input/Input.h"

#include <string>
#include <vector>

// The sheet, 128 × 32 pixels:
//   1 "up"      40 × 20 at (0, 0)        4 "edge"    6 × 8 at (102, 0)
//   2 "down"    50 × 30 at (40, 0)       5 "side"   12 × 6 at (90, 10)
//   3 "corner"  12 × 8 at (90, 0)        6 "middle"  6 × 6 at (108, 0)
class ButtonRig : public StyleRig {
protected:
    ButtonRig() {
        fixtures::writePng(resources / "buttons.png", 128, 32, [](int, int) { return fixtures::kRed; });
        description =
            mv::record({{"frames", mv::list({fixtures::frame(0, 0, 40, 20), fixtures::frame(40, 0, 50, 30),
                                             fixtures::frame(90, 0, 12, 8), fixtures::frame(102, 0, 6, 8),
                                             fixtures::frame(90, 10, 12, 6), fixtures::frame(108, 0, 6, 6)})},
                        {"sheetContentWidth", 128},
                        {"sheetContentHeight", 32}});
        auto index =
            mv::record({{"up", 1}, {"down", 2}, {"corner", 3}, {"edge", 4}, {"side", 5}, {"middle", 6}});
        auto sheet = description;
        info = mv::record({{"getSheet", [sheet](mv::Args) { return sheet; }},
                           {"getFrameIndex", [index](mv::Args a) { return index->get(mv::arg(a, 0)); }},
                           {"frameIndex", index}});
        auto i = info;
        engine.modules().define("assets.Test.Buttons-sheet", [i](platform::Engine&) { return mv::Value(i); });
        controls = mvlibrary::Controls::of(engine);
    }

    mv::Value sheetValue() {
        auto made = mvlibrary::util::newImageSheet(engine, "buttons.png", "assets.Test.Buttons-sheet");
        return mv::Value(std::make_shared<mvlibrary::style::ImageSheetValue>(made.sheet));
    }
    // Options of a two-frame button (frames 1 and 2) with the fields given.
    mv::TablePtr twoFrame(std::initializer_list<std::pair<mv::Value, mv::Value>> fields = {}) {
        auto o = mv::record(fields);
        if (!o->has("sheet")) o->set("sheet", sheetValue());
        if (!o->has("defaultFrame")) o->set("defaultFrame", 1);
        if (!o->has("overFrame")) o->set("overFrame", 2);
        return o;
    }
    // The eighteen nine-slice frames: corners 3, edges 4 (top, bottom), sides 5, centre 6.
    void nineFrames(const mv::TablePtr& o) {
        for (const auto& keys : mvlibrary::kNineSliceKeys) {
            const std::string key(keys[0]);
            const double f = key.find("Middle") != std::string::npos ? 4
                             : key == "middleFrame"                  ? 6
                             : key.rfind("middle", 0) == 0           ? 5
                                                                     : 3;
            o->set(mv::Value(keys[0]), f);
            o->set(mv::Value(keys[1]), f);
        }
    }
    // A button on the stage, centred at (x, y).
    std::shared_ptr<mvlibrary::PushButton> onStage(const mv::TablePtr& options, double x = 100,
                                                   double y = 100) {
        auto b = controls->newButton(options);
        engine.stage()->insert(b);
        b->x = x;
        b->y = y;
        return b;
    }
    bool touch(const char* phase, double x, double y) { return engine.input().touch(phase, x, y, 1); }

    mv::TablePtr description, info;
    std::shared_ptr<mvlibrary::Controls> controls;
};
