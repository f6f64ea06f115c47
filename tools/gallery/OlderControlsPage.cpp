// Page 8, older controls: a table view of 30 rows, a text field of at most 5 bytes, three tabs,
// three radio buttons, a timed button and a button whose alert shows at most three times in all.

#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVText.h"
#include "mvlibrary/widgets/MVAlert.h"
#include "mvlibrary/widgets/MVRadioButtons.h"
#include "mvlibrary/widgets/MVTabView.h"
#include "mvlibrary/widgets/MVTableView.h"
#include "mvlibrary/widgets/MVTextField.h"
#include "mvlibrary/widgets/MVTimedButton.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "tools/gallery/Gallery.h"

#include <memory>
#include <string>

namespace gallery {

namespace {

// The title is also the key of the alert: the call that registers it and the one that displays it
// must use the same text, hence one constant.
constexpr const char* kAlertTitle = "Gallery alert";

// `up` is the frame at rest and `down` the frame while pressed. Passing one name for both gives a
// button whose picture stays the same under the finger, with only the label turning from white to
// yellow.
mv::TablePtr buttonStyle(const char* sheet, const char* info, const char* up, const char* down) {
    return mv::record(
        {{"imageSheet", sheet},
         {"sheetInfo", info},
         {"defaultImage", up},
         {"overImage", down},
         {"font", "minecraftia"},
         {"fontSize", 8},
         {"labelColor", mv::record({{"default", mv::list({1, 1, 1})}, {"over", mv::list({1, 0.9, 0.4})}})}});
}

}  // namespace

void buildOlderControlsPage(platform::Engine& engine, platform::Group& page) {
    const auto style = mvlibrary::MVStyle::of(engine);
    // Every caption and the alert button are made by the style object, so without it the page is
    // left empty, before anything has been inserted.
    if (!style) return;
    // This one table is shared by all captions, including those the callbacks below create later,
    // so a change to it would reach them too.
    auto caption =
        mv::record({{"font", "minecraftia"}, {"size", 8}, {"color", mv::list({0.6, 0.65, 0.75, 1})}});
    // Returns the text so that a caller can rewrite it later. It captures locals by reference and
    // must not be used after this function returns; the stored callbacks take `e` and `caption` by
    // value instead.
    auto text = [&](const std::string& label, double x, double y) {
        auto t = style->newText(mv::record({{"style", caption}, {"label", label}, {"x", x}, {"y", y}}));
        page.insert(t);
        return t;
    };
    page.insert(pageBackground(engine, mv::list({0.1, 0.12, 0.18, 1})));
    // The callbacks keep this plain pointer, so the engine has to outlive the page.
    platform::Engine* e = &engine;

    // A table view of 30 rows; a tap writes the row's name.
    auto tapped = text("tap a row", 320, 300);
    auto data = mv::table();
    for (int i = 1; i <= 30; ++i)
        data->append("row " + std::to_string(i));
    auto list = mvlibrary::MVTableView::of(engine)->newList(
        mv::record({{"data", data},
                    {"rowSize", 40},
                    {"top", 40},
                    {"bottom", 8},
                    {"callback", mv::Value([e, caption](mv::Args a) -> mv::Value {
                         // Builds one row from its data entry, argument 0. The rectangle is
                         // centred at (85, 20) and is 36 high, so it spans 2 to 38 of the row's 40
                         // and leaves a gap of 4 between neighbouring rows.
                         auto row = std::make_shared<platform::Group>();
                         auto back = e->display().newRect(85, 20, 150, 36, row.get());
                         back->setFillColor(0.2, 0.23, 0.32, 1);
                         auto label = mvlibrary::MVStyle::of(*e)->newText(mv::record(
                             {{"style", caption}, {"label", mv::arg(a, 0)}, {"x", 85}, {"y", 20}}));
                         row->insert(label);
                         return mv::Value(row);
                     })},
                    {"onRelease", mv::Value([tapped](mv::Args a) -> mv::Value {
                         // An event that is missing, or whose target is not a table row, leaves
                         // the text as it was; the release still counts as handled.
                         const auto event = mv::arg(a, 0).tableOr(mv::table());
                         if (const auto row = event->get("target").as<mvlibrary::TableRow>())
                             tapped->setText("row " + std::to_string(row->id));
                         return true;
                     })}}));
    page.insert(list);

    // A text field of at most 5 bytes.
    text("text field", 330, 40);
    // The field gets a group of its own, already inserted in the page, so that what it draws there
    // belongs to the page and is placed in the page's coordinates.
    auto fieldGroup = engine.display().newGroup();
    page.insert(fieldGroup);
    auto field = mvlibrary::MVTextField::of(engine)->newField(
        mv::record({{"x", 330},
                    {"y", 62},
                    {"width", 140},
                    {"size", 10},
                    {"maxLength", 5},
                    {"text", ""},
                    {"color", mv::list({1, 1, 1})},
                    {"backgroundColor", mv::list({0.25, 0.27, 0.4, 1})},
                    {"group", mv::Value(fieldGroup)}}));
    // The field is a record, not a display object: the page keeps it while it lives.
    page.addEventListener("finalize", mv::Value([field](mv::Args) -> mv::Value {
                              // Capturing the field by value is what keeps it alive after this
                              // function returns.
                              field->remove();
                              return {};
                          }));

    // Three tabs over their contents.
    auto entries = mv::table();
    // The selected style uses the same frame at rest and pressed, so the open tab does not change
    // its picture when it is touched again.
    for (const char* n : {"1", "2", "3"})
        entries->append(mv::record(
            {{"label", n},
             {"defaultStyle", buttonStyle(kShop, kShopInfo, "bt_share_notpressed", "bt_share_pressed")},
             {"selectedStyle", buttonStyle(kShop, kShopInfo, "bt_buy_pressed", "bt_buy_pressed")}}));
    // The buttons and the contents have separate places: the contents start 26 below the buttons,
    // at 116 against 90.
    auto tabs = mvlibrary::MVTabView::of(engine)->newTabView(
        mv::record({{"buttons", entries},
                    {"buttonOffset", mv::record({{"x", 4}, {"y", 0}})},
                    {"buttonViewParams", mv::record({{"x", 190}, {"y", 90}})},
                    {"contentViewParams", mv::record({{"x", 190}, {"y", 116}})},
                    {"contentCallback", mv::Value([e, caption](mv::Args a) -> mv::Value {
                         // Argument 0 is the number of the tab, read as 0 if it is not a number.
                         // The text is given no position of its own; it is returned for the tab
                         // view to place.
                         const int i = static_cast<int>(mv::arg(a, 0).numberOr(0));
                         auto t = mvlibrary::MVStyle::of(*e)->newText(mv::record(
                             {{"style", caption}, {"label", "content of tab " + std::to_string(i)}}));
                         return mv::Value(t);
                     })}}));
    page.insert(tabs);

    // Three radio buttons.
    text("radio", 240, 180);
    auto radioParams = mv::table();
    // Each radio button is a list of two button records, the one with the "on" frame first and the
    // one with the "off" frame second. Both share the pressed frame, so the picture under the
    // finger is the same in either state.
    for (int i = 0; i < 3; ++i)
        radioParams->append(mv::list(
            {mv::record(
                 {{"style", buttonStyle(kSettings, kSettingsInfo, "bt_checkbox_on", "bt_checkbox_pressed")}}),
             mv::record({{"style", buttonStyle(kSettings, kSettingsInfo, "bt_checkbox_off",
                                               "bt_checkbox_pressed")}})}));
    auto radio = mvlibrary::MVRadioButtons::of(engine)->newRadioButtons(
        mv::record({{"buttonsParams", radioParams}, {"buttonOffset", mv::record({{"x", 40}, {"y", 0}})}}));
    page.insert(radio);
    // The parameters above carry no position, so the finished group is moved into place as a
    // whole.
    radio->x = 200;
    radio->y = 200;

    // A timed button: a tap disables it for a second while its fill rises.
    text("timed", 420, 180);
    // The release callback needs the button, which does not exist until newButton returns. It
    // therefore captures this shared slot, which is filled right after the call; a release before
    // that would find it empty and do nothing. The slot holds a weak pointer, since the button
    // owns the callback and a strong one would keep the button alive for good.
    auto timed = std::make_shared<std::weak_ptr<mvlibrary::TimedButton>>();
    auto made = mvlibrary::MVTimedButton::of(engine)->newButton(mv::record(
        {{"enabledButtonParams",
          mv::record(
              {{"style", buttonStyle(kPreGame, kPreGameInfo, "bt_green_notpressed", "bt_green_pressed")},
               {"label", "WAIT"},
               {"onRelease", mv::Value([timed](mv::Args) -> mv::Value {
                    if (const auto t = timed->lock()) t->delay();
                    return {};
                })}})},
         {"disabledButtonParams",
          mv::record({{"style", buttonStyle(kPreGame, kPreGameInfo, "bt_green_pressed", "bt_green_pressed")},
                      {"label", "..."}})},
         {"fillImage", mv::Value([](mv::Args) -> mv::Value {
              // A new rectangle is made on each call, white at 35 % opacity, so the button stays
              // visible through it.
              auto fill = std::make_shared<platform::Rect>(76, 30);
              fill->setFillColor(1, 1, 1, 0.35);
              return mv::Value(fill);
          })},
         {"fillInitialOffsetY", 0},
         {"fillFinalOffsetY", 0}}));
    *timed = made;
    page.insert(made);
    made->x = 420;
    made->y = 205;

    // A button whose alert shows at most three times in all, once per run.
    const auto alerts = mvlibrary::MVAlert::of(engine);
    // The last argument, 3, is the limit on showings. Registration comes before the button is
    // made, so the title is known by the first tap.
    if (alerts) alerts->addAlert(kAlertTitle, "Shown at most three times.", {"OK"}, {}, 3);
    text("alert", 420, 246);
    page.insert(style->newButton(
        mv::record({{"style", buttonStyle(kPreGame, kPreGameInfo, "bt_green_notpressed", "bt_green_pressed")},
                    {"label", "ALERT"},
                    {"x", 420},
                    {"y", 270},
                    {"onRelease", mv::Value([e](mv::Args) -> mv::Value {
                         // The alert object is looked up again at each tap rather than captured,
                         // and without one the tap does nothing. Only the title is passed; the
                         // text and the limit come from the registration above.
                         if (const auto a = mvlibrary::MVAlert::of(*e)) a->displayAlert(kAlertTitle);
                         return {};
                     })}})));
}

}  // namespace gallery
