#pragma once
// Draws the native UI's alert as a modal panel on top of the display tree and answers it from the
// window: a touch or click on a button, a number key for the button of that number, the back key
// (Escape) to cancel. While it shows, a dimming layer over the whole screen takes every touch, and
// the input layer offers it keys before the program's key listeners. It also draws the activity
// indicator: a turning ring over a layer that takes every touch, below the alert; and the web panel on
// screen, below both: its page as WebPages loaded and drew it at the picture's resolution, a click on
// a link's area following that link (the panel's listener decides); until a page is ready, a filled
// frame showing the panel's address.

#include "platform/device/HtmlPage.h"
#include "platform/device/NativeUI.h"
#include "platform/display/Display.h"
#include "platform/display/Text.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace platform {

class Clock;
class DisplayFactory;
class Engine;
struct ScreenMetrics;
class Image;
class WebPages;

class AlertPanel {
public:
    // Where the content area lies now (it moves when the window is resized).
    using ScreenSource = std::function<ScreenMetrics()>;
    // Draws with `display`, centred on the screen as `screen` answers it; the spinner turns on `clock`;
    // web panels show the pages of `pages` (none: only their frames).
    AlertPanel(DisplayFactory& display, NativeUI& ui, const Clock& clock, ScreenSource screen,
               const WebPages* pages = nullptr);
    // The engine's display, clock and screen.
    AlertPanel(Engine& engine, NativeUI& ui);
    ~AlertPanel();
    AlertPanel(const AlertPanel&) = delete;
    AlertPanel& operator=(const AlertPanel&) = delete;

    // Once a frame, before drawing: shows the alert on screen, changes to the next one, or hides; shows,
    // turns or hides the activity indicator.
    void update();
    bool showing() const { return group_ != nullptr; }
    bool showingActivity() const { return activity_ != nullptr; }
    // The frame drawn for the web panel on screen; null when none is open.
    const std::shared_ptr<Group>& webPanel() const { return web_; }
    // The page drawn in it; null while none is.
    const std::shared_ptr<Image>& webPage() const { return webImage_; }
    // A key pressed: answers whether the panel took it.
    bool keyDown(std::string_view keyName);
    // The panel's buttons, in order (for the input script and tests).
    const std::vector<std::shared_ptr<RoundedRect>>& buttons() const { return buttons_; }

private:
    void build(const Alert& alert);
    void clear();
    void updateActivity();
    void updateWebPanel();
    void showPage(std::int64_t id);

    DisplayFactory& display_;
    NativeUI& ui_;
    const Clock& clock_;
    ScreenSource screen_;
    std::shared_ptr<Group> group_;
    std::vector<std::shared_ptr<RoundedRect>> buttons_;
    std::int64_t shown_ = 0;
    std::shared_ptr<Group> activity_;
    std::shared_ptr<Group> spinner_;
    std::shared_ptr<Group> web_;
    std::shared_ptr<Rect> webFrame_;
    std::shared_ptr<Text> webAddress_;
    std::int64_t webShown_ = 0;
    const WebPages* pages_ = nullptr;
    std::shared_ptr<Image> webImage_;
    std::vector<HtmlPage::Link> links_;  // of the page drawn
    std::uint64_t pageVersion_ = 0;
};

}  // namespace platform
