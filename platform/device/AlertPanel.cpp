/*
 * Draws what NativeUI currently holds, be it an alert, a web panel or an activity indicator, as
 * display objects. update() is meant to run repeatedly: it compares NativeUI's state with what was
 * last drawn, rebuilds what changed and brings the groups forward in the order web panel,
 * indicator, alert, so the alert ends on top. Touches and keys go back through answerAlert() and
 * followLink(), and the drawing follows on a later update(). Some listeners hold a plain pointer
 * to the panel, so their groups must be removed before it is destroyed.
 */
#include "platform/device/AlertPanel.h"

#include "platform/app/Engine.h"
#include "platform/device/WebPages.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Image.h"
#include "platform/display/Renderer.h"
#include "platform/time/Clock.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace platform {
namespace {

constexpr double kPanelWidth = 300, kPadding = 14, kButtonHeight = 32, kButtonGap = 8;
constexpr int kSpinnerDots = 8;

}  // namespace

// The screen is passed as a function so that its size is asked for at the moment something is
// built. pages may be null; web panels then show just their frame and address.
AlertPanel::AlertPanel(DisplayFactory& display, NativeUI& ui, const Clock& clock, ScreenSource screen,
                       const WebPages* pages)
    : display_(display), ui_(ui), clock_(clock), screen_(std::move(screen)), pages_(pages) {}

AlertPanel::AlertPanel(Engine& engine, NativeUI& ui)
    : AlertPanel(
          engine.display(), ui, engine.clock(), [&engine] { return engine.screen(); }, &engine.webPages()) {}

AlertPanel::~AlertPanel() {
    // The alert's buttons capture this panel too, so its group has to go here as well.
    clear();
    if (activity_) activity_->removeSelf();
    // The page's listener refers to this panel.
    if (web_) web_->removeSelf();
}

bool AlertPanel::keyDown(std::string_view key) {
    if (!showing()) return false;
    if (key == "back") return ui_.answerAlert(0);
    // The digit is the button's number, counted from 1: '3' - '0' is 3, while 0 is kept for
    // "back". Whether such a button exists is left to answerAlert(), whose result is passed on.
    if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') return ui_.answerAlert(key[0] - '0');
    return false;
}

void AlertPanel::clear() {
    buttons_.clear();
    if (group_) group_->removeSelf();
    group_.reset();
    // 0 stands for no alert, so update() relies on alert ids being other than 0.
    shown_ = 0;
}

void AlertPanel::update() {
    updateWebPanel();
    updateActivity();
    const Alert* alert = ui_.currentAlert();
    if (!alert) {
        clear();
        return;
    }
    if (alert->id != shown_) {
        clear();
        build(*alert);
    }
    group_->toFront();
}

void AlertPanel::updateWebPanel() {
    const std::int64_t id = ui_.topWebPanel();
    // Also runs when one panel gives way to another. pageVersion_ must go back to 0, or a new
    // panel whose page has the same version number as the old one would stay without its picture.
    if (id != webShown_) {
        if (web_) web_->removeSelf();
        web_.reset();
        webFrame_.reset();
        webAddress_.reset();
        webImage_.reset();
        links_.clear();
        pageVersion_ = 0;
        webShown_ = 0;
    }
    if (id == 0) return;
    if (!web_) {
        const mv::TablePtr frame = ui_.webPanelFrame(id);
        const double x = frame ? frame->number("x") : 0, y = frame ? frame->number("y") : 0;
        const double w = frame ? frame->number("width") : 0, h = frame ? frame->number("height") : 0;
        DisplayFactory& d = display_;
        web_ = d.newGroup();
        webShown_ = id;
        webFrame_ = d.newRect(x + w / 2, y + h / 2, w, h, web_.get());
        webFrame_->setFillColor(0.94, 0.94, 0.92);
        webFrame_->strokeWidth = 2;
        webFrame_->setStrokeColor(0.35, 0.35, 0.38);
        // A native view takes the touches that land on it.
        webFrame_->addEventListener("touch", mv::Value([](mv::Args) { return true; }));
        webFrame_->addEventListener("tap", mv::Value([](mv::Args) { return true; }));
        TextOptions t;
        t.width = std::max(0.0, w - 16);
        t.fontSize = 10;
        t.parent = web_.get();
        webAddress_ = d.newText(t);
        webAddress_->anchorX = webAddress_->anchorY = 0;
        webAddress_->x = x + 8;
        webAddress_->y = y + 8;
        webAddress_->setFillColor(0.15, 0.15, 0.2);
    }
    // The version check keeps an unchanged page from being copied into a new texture on every
    // update; until a page arrives, the frame and address stand in for it.
    if (const WebPages::Page* page = pages_ ? pages_->page(id) : nullptr;
        page && page->version != pageVersion_)
        showPage(id);
    const std::string url = ui_.webPanelUrl(id);
    if (webAddress_->text() != url) webAddress_->setText(url.empty() ? " " : url);
    web_->toFront();
}

void AlertPanel::showPage(std::int64_t id) {
    const WebPages::Page& page = *pages_->page(id);
    // Noted before anything can fail, so a page without a drawable picture is not tried again on
    // every update. The caller has already checked that page(id) is not null and built web_.
    pageVersion_ = page.version;
    const mv::TablePtr frame = ui_.webPanelFrame(id);
    const double x = frame ? frame->number("x") : 0, y = frame ? frame->number("y") : 0;
    const double w = frame ? frame->number("width") : 0, h = frame ? frame->number("height") : 0;
    if (webImage_) webImage_->removeSelf();
    webImage_.reset();
    links_.clear();
    if (w < 1 || h < 1 || !page.picture) return;
    // The texture gets a copy, because the page goes on owning its picture.
    SDL_Surface* pixels = SDL_DuplicateSurface(page.picture.get());
    if (!pixels) return;
    links_ = page.links;
    webImage_ = std::make_shared<Image>(std::make_shared<Texture>(pixels), w, h, TextureFilter::Linear);
    webImage_->anchorX = webImage_->anchorY = 0;
    webImage_->x = x;
    webImage_->y = y;
    web_->insert(webImage_);
    webFrame_->isVisible = false;
    webAddress_->isVisible = false;
    // A click on a link follows it; every touch on the page stays the page's.
    webImage_->addEventListener("touch", mv::Value([this, id, x, y](mv::Args a) {
                                    const auto event = mv::arg(a, 0).tableOr(nullptr);
                                    if (!event || event->string("phase") != "ended") return true;
                                    // Link boxes are measured from the panel's corner: with x at
                                    // 20, a touch at 50 becomes 30 and hits a link at 25 that is
                                    // 40 wide. The far edges are excluded, so links side by side
                                    // do not share a point.
                                    const double px = event->number("x") - x, py = event->number("y") - y;
                                    // The link drawn last lies on top.
                                    for (auto link = links_.rbegin(); link != links_.rend(); ++link)
                                        if (px >= link->x && py >= link->y && px < link->x + link->width &&
                                            py < link->y + link->height) {
                                            ui_.followLink(id, link->url);
                                            break;
                                        }
                                    return true;
                                }));
    webImage_->addEventListener("tap", mv::Value([](mv::Args) { return true; }));
}

void AlertPanel::updateActivity() {
    if (!ui_.activityIndicator()) {
        if (activity_) activity_->removeSelf();
        activity_.reset();
        spinner_.reset();
        return;
    }
    if (!activity_) {
        DisplayFactory& d = display_;
        const ScreenMetrics screen = screen_();
        const double cx = screen.originX + screen.screenWidth() / 2,
                     cy = screen.originY + screen.screenHeight() / 2;
        activity_ = d.newGroup();
        auto block = d.newRect(cx, cy, screen.screenWidth(), screen.screenHeight(), activity_.get());
        block->setFillColor(0, 0, 0, 0.25);
        block->addEventListener("touch", mv::Value([](mv::Args) { return true; }));
        block->addEventListener("tap", mv::Value([](mv::Args) { return true; }));
        // The dots sit in a group of their own, centred on the screen, so that turning it spins
        // them about the middle and leaves the dimmed block still.
        spinner_ = d.newGroup(activity_.get());
        spinner_->x = cx;
        spinner_->y = cy;
        for (int i = 0; i < kSpinnerDots; ++i) {
            // Angles start at the top: dot 0 lies at (0, -16) and dot 2, a quarter turn on, at
            // (16, 0). Opacity rises from 0.25 for dot 0 to 1 for dot 7, which gives the ring a
            // tail.
            const double a = 2 * std::numbers::pi * i / kSpinnerDots;
            auto dot = d.newCircle(16 * std::sin(a), -16 * std::cos(a), 3.5, spinner_.get());
            dot->setFillColor(1, 1, 1, 0.25 + 0.75 * i / (kSpinnerDots - 1));
        }
    }
    // One dot further every tenth of a second.
    spinner_->rotation = 360.0 / kSpinnerDots * std::floor(clock_.nowMs() / 100);
    activity_->toFront();
}

void AlertPanel::build(const Alert& alert) {
    DisplayFactory& d = display_;
    const ScreenMetrics screen = screen_();
    const double cx = screen.originX + screen.screenWidth() / 2,
                 cy = screen.originY + screen.screenHeight() / 2;
    group_ = d.newGroup();
    shown_ = alert.id;

    auto dim = d.newRect(cx, cy, screen.screenWidth(), screen.screenHeight(), group_.get());
    dim->setFillColor(0, 0, 0, 0.5);
    dim->addEventListener("touch", mv::Value([](mv::Args) { return true; }));
    dim->addEventListener("tap", mv::Value([](mv::Args) { return true; }));

    const double inner = kPanelWidth - 2 * kPadding;
    // The height of 100 is provisional; the real one depends on how the texts wrap, which is known
    // only after they are made.
    auto panel = d.newRoundedRect(cx, cy, kPanelWidth, 100, 10, group_.get());
    panel->setFillColor(0.94, 0.94, 0.95);
    auto title = d.newText({.text = alert.title,
                            .width = inner,
                            .font = "bold",
                            .fontSize = 16,
                            .align = TextAlign::Center,
                            .parent = group_.get()});
    title->setFillColor(0.1, 0.1, 0.1);
    auto message = d.newText({.text = alert.message,
                              .width = inner,
                              .fontSize = 13,
                              .align = TextAlign::Center,
                              .parent = group_.get()});
    message->setFillColor(0.2, 0.2, 0.2);

    // An empty text counts as 0 whatever height its object reports, so no room is left for it.
    const double titleH = alert.title.empty() ? 0 : title->height();
    const double messageH = alert.message.empty() ? 0 : message->height();
    // With a title 20 high, a message 32 high and buttons, this is 14 + 20 + 6 + 32 + 14 + 32 + 14
    // = 132. Working down from the top then puts the title's centre at cy - 42, the message's at
    // cy - 10 and the buttons' at cy + 36, which leaves 14 under them.
    const double height = kPadding + titleH + (titleH > 0 ? 6 : 0) + messageH + kPadding +
                          (alert.buttons.empty() ? 0 : kButtonHeight + kPadding);
    panel->setHeight(height);
    double top = cy - height / 2 + kPadding;
    title->x = message->x = cx;
    title->y = top + titleH / 2;
    top += titleH + (titleH > 0 ? 6 : 0);
    message->y = top + messageH / 2;
    top += messageH + kPadding;

    const std::size_t n = alert.buttons.size();
    if (n == 0) return;
    // Two buttons share the inner 272 as (272 - 8) / 2 = 132 each, centred at cx - 70 and cx + 70.
    // The return above for n == 0 keeps n - 1 from wrapping and the division from having a zero
    // divisor.
    const double w = (inner - kButtonGap * static_cast<double>(n - 1)) / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double bx = cx - inner / 2 + w / 2 + static_cast<double>(i) * (w + kButtonGap);
        auto button = d.newRoundedRect(bx, top + kButtonHeight / 2, w, kButtonHeight, 6, group_.get());
        button->setFillColor(0.22, 0.45, 0.85);
        const int number = static_cast<int>(i) + 1;
        button->addEventListener("touch", mv::Value([this, number](mv::Args a) {
                                     const auto event = mv::arg(a, 0).tableOr(nullptr);
                                     if (event && event->string("phase") == "ended") ui_.answerAlert(number);
                                     return true;
                                 }));
        auto label = d.newText({.text = alert.buttons[i],
                                .width = w - 6,
                                .fontSize = 13,
                                .align = TextAlign::Center,
                                .parent = group_.get()});
        label->x = bx;
        label->y = top + kButtonHeight / 2;
        buttons_.push_back(button);
    }
}

}  // namespace platform
