// Page 5, lists and bars: a lazy carousel of cards with a button in each, a vertical list that coasts,
// the run's hit-point bar driven by buttons, a box of the popups' frame and a holder.

#include "mvlibrary/ui/MVLifeBar.h"
#include "mvlibrary/ui/MVScrollList.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"
#include "tools/gallery/Gallery.h"

#include <functional>
#include <memory>
#include <string>

namespace gallery {

namespace {

// Lays out the list and bar controls at fixed coordinates, using small helpers that build the
// style and image tables the toolkit takes. The two lists are given callbacks that make an item
// for an index, so cards and rows are built by the lists and not here. Touches on the buttons run
// through one shared listener, which then calls the action passed in for that button. Those
// actions and the focus listener reach the texts and the bar they change through weak pointers, so
// they neither keep a control alive nor fail once it is gone.
constexpr const char* kGameSheet = "assets/ScreenGame/ScreenGame-sheet.png";
constexpr const char* kGameInfo = "assets.ScreenGame.ScreenGame-sheet";

mv::TablePtr frame(const char* sheet, const char* info, const char* name) {
    return mv::record({{"name", name}, {"imageSheet", sheet}, {"sheetInfo", info}});
}

mv::TablePtr pixel(double size, mv::TablePtr color) {
    return mv::record({{"font", "minecraftia"}, {"size", size}, {"color", std::move(color)}});
}

// A plain pressable rectangle with a caption: pressed on release inside it. It takes the touch
// focus when pressed, so a list around it leaves that touch to it.
std::shared_ptr<platform::Group> pressable(platform::Engine& engine, double w, double h,
                                           const std::string& caption, std::function<void()> onRelease) {
    const auto style = mvlibrary::MVStyle::of(engine);
    auto group = std::make_shared<platform::Group>();
    auto face = engine.display().newRect(0, 0, w, h, group.get());
    face->setFillColor({0.85, 0.6, 0.15});
    auto label =
        style->newText(mv::record({{"style", pixel(8, mv::list({0.1, 0.1, 0.1, 1}))}, {"label", caption}}));
    group->insert(label);
    platform::Engine* e = &engine;
    // The listener is stored on the face itself, so a strong pointer in it would be a cycle and
    // the face would never be freed.
    std::weak_ptr<platform::Rect> weak = face;
    face->addEventListener(
        "touch", mv::Value([e, weak, onRelease](mv::Args a) -> mv::Value {
            auto self = weak.lock();
            const auto event = mv::arg(a, 0).tableOr(nullptr);
            // Without the face or an event table there is nothing to act on, and the touch is
            // reported as not handled.
            if (!self || !event) return false;
            const std::string phase = event->string("phase");
            const auto id = static_cast<std::int64_t>(event->number("id", 0));
            if (phase == "began") {
                // Focus is taken for this touch id only, so a second finger is not bound to the
                // button. It must be given back under the same id when the touch ends or is
                // cancelled.
                e->input().setFocus(self, id);
                self->setFillColor({1, 0.8, 0.3});
            } else if (phase == "ended" || phase == "cancelled") {
                // Focus and colour are restored before the action runs and on a cancel too, so the
                // button never stays lit or keeps the touch, whatever the action does.
                e->input().setFocus(nullptr, id);
                self->setFillColor({0.85, 0.6, 0.15});
                // The focused face also gets the end of a touch that has slid off it, hence the
                // test of the release point. A cancelled touch never counts as a press.
                if (phase == "ended" && self->hitsContentPoint({event->number("x"), event->number("y")}))
                    onRelease();
            }
            // Phases that change nothing here, such as a move, are reported as handled too.
            return true;
        }));
    return group;
}

// One side of the box's frame. `across` is true for the top and bottom sides, which are shortened
// at their left and right ends; the upright sides are shortened at top and bottom. The 39 units at
// each end leave room for the corner pieces, so on a box 176 wide the top side spans 176 - 78 =
// 98.
mv::TablePtr edge(const char* name, bool across) {
    auto p = mv::record({{"image", frame(kSettings, kSettingsInfo, name)}, {"scaled", true}});
    p->set(across ? "insetLeft" : "insetTop", 39);
    p->set(across ? "insetRight" : "insetBottom", 39);
    return p;
}

}  // namespace

void buildListsPage(platform::Engine& engine, platform::Group& page) {
    const auto style = mvlibrary::MVStyle::of(engine);
    const auto white = mv::list({1, 1, 1, 1});
    auto caption = pixel(8, mv::list({0.6, 0.65, 0.75, 1}));
    // The page covers the index below it on the gallery's stack.
    page.insert(pageBackground(engine, mv::list({0, 0, 0, 1})));

    // The carousel: 30 cards, made as they come near the screen.
    auto focusText = style->newText(
        mv::record({{"style", pixel(16, white)}, {"label", "focus 1"}, {"x", 240}, {"y", 14}}));
    page.insert(focusText);
    // The cards' listeners outlive this function, so they get a weak pointer to the text that the
    // page owns.
    std::weak_ptr<mvlibrary::ShadowText> weakFocus = focusText;
    mvlibrary::ScrollListParams cards;
    cards.numItems = 30;
    cards.centerX = 240;
    cards.centerY = 75;
    cards.xOffset = 10;
    // The borders lie 170 apart, the width of one card, and centre on 240, so a card in the middle
    // fits exactly between them. Change the card's width and these together.
    cards.leftBorder = 155;
    cards.rightBorder = 325;
    // The list calls this after the function has returned, so the style and colour are captured by
    // value. The engine is held by reference and has to outlive the list.
    cards.itemCallback = [&engine, style, white, weakFocus](int index, int) {
        auto card = std::make_shared<platform::Group>();
        auto bg = engine.display().newRect(0, 0, 170, 80, card.get());
        // The green part steps from 0.25 to 0.33 and starts again every five cards, which lets
        // neighbours be told apart while scrolling.
        bg->setFillColor({0.2, 0.25 + 0.02 * (index % 5), 0.4});
        auto title = style->newText(mv::record(
            {{"style", pixel(16, white)}, {"label", "card " + std::to_string(index)}, {"y", -18}}));
        card->insert(title);
        // The count sits behind a shared pointer because the action is a const lambda that may be
        // copied; all copies then raise the same number. Each card made gets its own count,
        // starting at 0.
        auto presses = std::make_shared<int>(0);
        auto count = style->newText(
            mv::record({{"style", pixel(8, white)}, {"label", "pressed 0"}, {"x", 50}, {"y", 20}}));
        card->insert(count);
        std::weak_ptr<mvlibrary::ShadowText> weakCount = count;
        auto button = pressable(engine, 50, 18, "press", [presses, weakCount] {
            if (auto c = weakCount.lock()) c->setText("pressed " + std::to_string(++*presses));
        });
        button->y = 20;
        card->insert(button);
        std::weak_ptr<platform::Group> weakCard = card;
        // Only the "got" phase is used, so the heading goes on naming the last focused card until
        // another card gets the focus.
        card->addEventListener("focus", mv::Value([weakFocus, index](mv::Args a) -> mv::Value {
                                   const auto event = mv::arg(a, 0).tableOr(nullptr);
                                   if (event && event->string("phase") == "got") {
                                       if (auto f = weakFocus.lock())
                                           f->setText("focus " + std::to_string(index));
                                   }
                                   return {};
                               }));
        return card;
    };
    page.insert(mvlibrary::MVScrollList::newHorizontalScrollList(engine, cards));

    // A vertical list that coasts between its borders.
    page.insert(
        style->newText(mv::record({{"style", caption}, {"label", "momentum"}, {"x", 40}, {"y", 132}})));
    mvlibrary::ScrollListParams rows;
    // At 18 high with gaps of 2, the 40 rows take 40 * 18 + 39 * 2 = 798 units, far more than the
    // 172 between the borders, so there is plenty to coast through.
    rows.numItems = 40;
    rows.centerX = 40;
    rows.centerY = 230;
    rows.yOffset = 2;
    // The rows have no focus listener, unlike the cards above.
    rows.disableFocus = true;
    rows.topBorder = 140;
    rows.bottomBorder = 312;
    rows.itemCallback = [&engine, style, white](int index, int) {
        auto row = std::make_shared<platform::Group>();
        auto bg = engine.display().newRect(0, 0, 60, 18, row.get());
        // Even and odd rows differ in green, 0.2 against 0.3, which makes the movement visible.
        bg->setFillColor({0.3, 0.2 + 0.1 * (index % 2), 0.25});
        row->insert(style->newText(
            mv::record({{"style", pixel(8, white)}, {"label", "row " + std::to_string(index)}})));
        return row;
    };
    page.insert(mvlibrary::MVScrollList::newVerticalScrollList(engine, rows));

    // The run's hit-point bar, full at first.
    auto bar = mvlibrary::MVLifeBar::of(engine)->newBar(
        mv::record({{"backgroundImage", frame(kGameSheet, kGameInfo, "hpbar_bg")},
                    {"fillImages", mv::list({frame(kGameSheet, kGameInfo, "hpbar_fill")})},
                    {"mask", false},
                    {"initialValue", 1},
                    {"barValue", 1},
                    {"fillAnchorX", 0},
                    {"fillAnchorY", 0.5},
                    {"fillScale", mv::record({{"x", 34.25}, {"y", 1}})},
                    {"fillOffset", mv::record({{"x", -62}, {"y", 0}})},
                    {"speed", 1},
                    {"animation", std::string(mvlibrary::kLifeBarAnimationScaleFill)},
                    {"x", 190},
                    {"y", 150}}));
    page.insert(bar);
    std::weak_ptr<mvlibrary::LifeBar> weakBar = bar;
    // Values are fractions of a full bar, on the same scale as the bar's initial value of 1.
    const double values[] = {0, 0.3, 1};
    const char* names[] = {"0", "30%", "100%"};
    for (int i = 0; i < 3; ++i) {
        // Copied for the lambda, since the array is gone by the time a button is pressed.
        const double v = values[i];
        auto b = pressable(engine, 40, 18, names[i], [weakBar, v] {
            if (auto target = weakBar.lock()) target->setValue(v, true);
        });
        // The buttons stand at x 140, 190 and 240, so the middle one is right under the bar; at 40
        // wide they leave gaps of 10.
        b->x = 140 + 50 * i;
        b->y = 175;
        page.insert(b);
    }

    // A box of the popups' style: a dark fill inset by 39 under an eight-piece frame.
    auto border = mv::record(
        {{"topBorder", edge("box_border_top", true)},
         {"bottomBorder", edge("box_border_bottom", true)},
         {"leftBorder", edge("box_border_left", false)},
         {"rightBorder", edge("box_border_right", false)},
         {"topLeftCorner", mv::record({{"image", frame(kSettings, kSettingsInfo, "box_corner_topleft")}})},
         {"topRightCorner", mv::record({{"image", frame(kSettings, kSettingsInfo, "box_corner_topright")}})},
         {"bottomRightCorner",
          mv::record({{"image", frame(kSettings, kSettingsInfo, "box_corner_botright")}})},
         {"bottomLeftCorner",
          mv::record({{"image", frame(kSettings, kSettingsInfo, "box_corner_botleft")}})}});
    // The inset matches the 39 by which the frame's sides are shortened. On the 176 box below, the
    // fill comes to 98 by 98; change one of these numbers and the fill no longer lines up with the
    // corners.
    auto bgBox =
        mv::record({{"color", mv::list({0.2549, 0.2314, 0.2314, 1})},
                    {"inset", mv::record({{"left", 39}, {"top", 39}, {"right", 39}, {"bottom", 39}})},
                    {"border", border}});
    page.insert(style->newBox(
        mv::record({{"style", bgBox}, {"x", 384}, {"y", 226}, {"width", 176}, {"height", 176}})));
    // Inserted after the box and at the same centre, so that the text is drawn over the fill.
    page.insert(
        style->newText(mv::record({{"style", caption}, {"label", "bg 176 x 176"}, {"x", 384}, {"y", 226}})));

    // A holder: its label keeps its right edge.
    auto holderStyle = mv::record({{"image", frame(kGameSheet, kGameInfo, "hpbar_bg")},
                                   {"text", pixel(8, white)},
                                   {"anchorX", 1},
                                   {"xOffset", 70}});
    // The style anchors the label at its right end (anchorX 1), so a longer label grows to the
    // left.
    auto holder = style->newHolder(
        mv::record({{"style", holderStyle}, {"label", "holder 42"}, {"x", 190}, {"y", 230}}));
    page.insert(holder);
}

}  // namespace gallery
