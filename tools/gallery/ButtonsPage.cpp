// Page 3, buttons: push buttons in their looks, a check box, a disabled button, a widened touch area
// and upgrade pips, all from the game's own frames and pixel font.

#include "mvlibrary/ui/MVControls.h"
#include "mvlibrary/ui/MVLevelIndicator.h"
#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVStateButton.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "tools/gallery/Gallery.h"

#include <memory>
#include <string>

namespace gallery {

namespace {

// Puts one of each button look on the page in three columns around x 90, 240 and 390. Styles are
// plain records: helpers fill in the sheet frames and the shared label font, and the style or
// control factory turns a record into a button. Values that a press changes are kept in shared
// objects captured by the callbacks, as these run long after the builder has returned. Controls
// that a callback only needs to reach are captured weakly.
mv::TablePtr labelled(mv::TablePtr style) {
    style->set("font", "minecraftia");
    style->set("fontSize", 8);
    style->set("labelColor",
               mv::record({{"default", mv::list({1, 1, 1})}, {"over", mv::list({1, 0.9, 0.4})}}));
    return style;
}

// Makes a fresh record on each call, so a button can have its style altered without touching
// another's. The first frame is shown at rest, the second while pressed.
mv::TablePtr twoFrameStyle(const char* sheet, const char* info, const std::string& up,
                           const std::string& down) {
    return labelled(
        mv::record({{"imageSheet", sheet}, {"sheetInfo", info}, {"defaultImage", up}, {"overImage", down}}));
}

}  // namespace

// Later inserts lie above earlier ones, so the background goes in first and the outline of the
// touch area before its button.
void buildButtonsPage(platform::Engine& engine, platform::Group& page) {
    const auto style = mvlibrary::MVStyle::of(engine);
    const auto controls = mvlibrary::Controls::of(engine);
    auto caption =
        mv::record({{"font", "minecraftia"}, {"size", 8}, {"color", mv::list({0.6, 0.65, 0.75, 1})}});
    auto title = mv::record({{"font", "minecraftia"}, {"size", 16}, {"color", mv::list({1, 1, 1, 1})}});
    // Returns the text after inserting it, so that a callback can change it later; plain captions
    // ignore the result.
    auto text = [&](const std::string& label, double x, double y, const mv::TablePtr& st) {
        auto t = style->newText(mv::record({{"style", st}, {"label", label}, {"x", x}, {"y", y}}));
        page.insert(t);
        return t;
    };
    auto add = [&](const std::shared_ptr<platform::DisplayObject>& o) {
        page.insert(o);
        return o;
    };

    add(pageBackground(engine, mv::list({0.1, 0.12, 0.18, 1})));
    text("BUTTONS", 240, 20, title);

    // Left column: a counted release, a button that only hears events, a widened touch area.
    text("releases", 90, 44, caption);
    auto count = text("0", 90, 96, caption);
    // On the heap because the callback counts in it after this function has ended; a local int
    // would be gone by then.
    auto releases = std::make_shared<int>(0);
    add(style->newButton(mv::record(
        {{"style", twoFrameStyle(kPreGame, kPreGameInfo, "bt_green_notpressed", "bt_green_pressed")},
         {"label", "PRESS"},
         {"x", 90},
         {"y", 70},
         {"onRelease", [count, releases](mv::Args) -> mv::Value {
              // Counts first and shows the new value, so the first release turns "0" into "1".
              count->setText(std::to_string(++*releases));
              return {};
          }}})));

    text("on event", 90, 120, caption);
    auto phase = text("-", 90, 160, caption);
    add(style->newButton(mv::record(
        {{"style", twoFrameStyle(kPreGame, kPreGameInfo, "bt_upgrade_notpressed", "bt_upgrade_pressed")},
         {"label", "EVENTS"},
         {"x", 90},
         {"y", 140},
         {"onEvent", [phase](mv::Args a) -> mv::Value {
              // This button has no onRelease. Its handler takes the event table from the first
              // argument and shows the phase text in it.
              phase->setText(mv::arg(a, 0).table()->string("phase"));
              return {};
          }}})));

    text("40 x 40 touch area", 90, 190, caption);
    auto area = engine.display().newRect(0, 0, 40, 40);
    // Not drawn, but still open to hit tests: the rectangle takes touches without covering the
    // small button picture.
    area->isVisible = false;
    area->isHitTestable = true;
    auto areaGroup = engine.display().newGroup();
    areaGroup->insert(area);
    // A faint visible copy of the touch area. It repeats the 40 × 40 size and the button's
    // position, so all three have to be changed together.
    auto outline = engine.display().newRect(90, 225, 40, 40);
    outline->setFillColor(1, 1, 1, 0.08);
    add(outline);
    add(style->newButton(mv::record(
        {{"style", twoFrameStyle(kSettings, kSettingsInfo, "bt_checkbox_off", "bt_checkbox_pressed")},
         {"x", 90},
         {"y", 225},
         {"extraContent", mv::record({{"default", mv::record({{"group", areaGroup}})}})}})));

    // Middle column: the check box, the label-only and shape looks, a disabled button.
    text("check box", 240, 44, caption);
    // The check box is two complete buttons, one for each state. They share the pressed frame and
    // differ in the frame at rest; initialState picks the one whose state value is true.
    auto on = mv::record(
        {{"style", twoFrameStyle(kSettings, kSettingsInfo, "bt_checkbox_on", "bt_checkbox_pressed")},
         {"state", true}});
    auto off = mv::record(
        {{"style", twoFrameStyle(kSettings, kSettingsInfo, "bt_checkbox_off", "bt_checkbox_pressed")},
         {"state", false}});
    auto checkbox = style->newStateButton(
        mv::record({{"states", mv::list({on, off})}, {"initialState", true}, {"x", 240}, {"y", 66}}));
    // The handlers are stored in buttons that belong to the check box. A shared pointer in them
    // would make the box own itself and keep it from being freed.
    const std::weak_ptr<mvlibrary::StateButton> weakBox = checkbox;
    // Both member buttons need the handler, since either may be the one that is pressed.
    for (const auto& member : checkbox->buttons) {
        member->onRelease = mv::Value([weakBox](mv::Args) -> mv::Value {
            if (auto box = weakBox.lock()) box->goToNextState();
            return {};
        });
    }
    add(checkbox);

    text("label only", 240, 96, caption);
    // Made by the controls factory, not from a style record, so font, size and colours are all
    // given in place.
    add(controls->newButton(mv::record(
        {{"textOnly", true},
         {"label", "TAP THIS TEXT"},
         {"font", "minecraftia"},
         {"fontSize", 10},
         {"labelColor", mv::record({{"default", mv::list({0.5, 0.9, 1})}, {"over", mv::list({1, 1, 1})}})},
         {"x", 240},
         {"y", 114}})));

    text("shape", 240, 140, caption);
    add(controls->newButton(mv::record({{"shape", "roundedRect"},
                                        {"width", 100},
                                        {"height", 26},
                                        {"cornerRadius", 6},
                                        {"fillColor", mv::record({{"default", mv::list({0.2, 0.45, 0.8})},
                                                                  {"over", mv::list({0.3, 0.6, 1})}})},
                                        {"strokeColor", mv::record({{"default", mv::list({0.9, 0.95, 1})}})},
                                        {"strokeWidth", 2},
                                        {"label", "SHAPE"},
                                        {"font", "minecraftia"},
                                        {"fontSize", 8},
                                        {"labelColor", mv::record({{"default", mv::list({1, 1, 1})}})},
                                        {"x", 240},
                                        {"y", 162}})));

    text("disabled", 240, 196, caption);
    auto disabled = style->newButton(mv::record(
        {{"style", twoFrameStyle(kPreGame, kPreGameInfo, "bt_green_notpressed", "bt_green_pressed")},
         {"label", "NO"},
         {"x", 240},
         {"y", 222}}));
    // Disabling and greying are two separate steps: the fill colour is halved by hand to show the
    // state.
    disabled->setEnabled(false);
    disabled->setFillColor({0.5, 0.5, 0.5});
    add(disabled);

    // Right column: a nine-slice box button and the upgrade pips.
    text("nine slices", 390, 32, caption);
    auto box = mv::record({{"imageSheet", kPreGame}, {"sheetInfo", kPreGameInfo}});
    const char* pieces[][2] = {{"topLeft", "box_corner_topleft"},
                               {"topMiddle", "box_border_top"},
                               {"topRight", "box_corner_topright"},
                               {"middleLeft", "box_border_left"},
                               {"middle", "upgrade_bg"},
                               {"middleRight", "box_border_right"},
                               {"bottomLeft", "box_corner_botleft"},
                               {"bottomMiddle", "box_border_bottom"},
                               {"bottomRight", "box_corner_botright"}};
    // Each piece fills two keys with the same frame, so box_corner_topleft goes into topLeftImage
    // and topLeftOverImage. The box thus looks the same when pressed, and only the label changes
    // colour.
    for (const auto& [piece, frame] : pieces) {
        box->set(std::string(piece) + "Image", frame);
        box->set(std::string(piece) + "OverImage", frame);
    }
    // Changes the record in place, so the returned pointer, which is the same one, can be dropped.
    // It has to run before the button is made from the record.
    labelled(box);
    add(style->newButton(mv::record(
        {{"style", box}, {"label", "BOX"}, {"width", 120}, {"height", 90}, {"x", 390}, {"y", 94}})));

    text("upgrade pips", 390, 160, caption);
    // Empty and full pips use the same frame and differ only in tint: grey 0.25 against full
    // brightness.
    auto pip = [&](double grey) {
        return mv::record({{"name", "upgrade_bar"},
                           {"imageSheet", kPreGame},
                           {"sheetInfo", kPreGameInfo},
                           {"color", mv::list({grey, grey, grey, 1})}});
    };
    auto levels = mv::table();
    // Each level gets its own pair of image records; five levels are listed and the indicator
    // starts at 3.
    for (int i = 0; i < 5; ++i)
        levels->append(mv::record({{"emptyImage", pip(0.25)}, {"fullImage", pip(1)}}));
    auto indicator = mvlibrary::MVLevelIndicator::of(engine)->newDiscreteIndicator(
        mv::record({{"levels", levels}, {"offset", mv::record({{"x", 16}})}, {"initialLevel", 3}}));
    // With 16 units from pip to pip, the third of five lies at 358 + 2 × 16 = 390, the x of the
    // column's other controls.
    indicator->x = 358;
    indicator->y = 196;
    add(indicator);
    const std::weak_ptr<mvlibrary::LevelIndicator> weakPips = indicator;
    add(style->newButton(mv::record(
        {{"style", twoFrameStyle(kPreGame, kPreGameInfo, "bt_upgrade_notpressed", "bt_upgrade_pressed")},
         {"label", "RAISE"},
         {"x", 390},
         {"y", 240},
         {"onRelease", [weakPips](mv::Args) -> mv::Value {
              // Works from the current level, so the first press asks for 4. If the indicator is
              // already gone, the press does nothing.
              if (auto pips = weakPips.lock()) pips->setLevel(pips->level() + 1);
              return {};
          }}})));
}

}  // namespace gallery
