/*
 * Keeps the table of gallery pages and shows one of them at a time on a content stack. The Gallery
 * constructor puts the stack on the stage, pushes page 1 as its lasting base and shows the
 * requested page above it; digit keys later take the same way through findPage and show. Each page
 * is wrapped in a content that runs its build function, adds a label and handles the back key
 * while it is started. The helpers before that give pages a background, a delayed level bar and a
 * readout that is printed only when it changes.
 */
#include "tools/gallery/Gallery.h"

#include "mvlibrary/ui/Content.h"
#include "mvlibrary/ui/MVBackKeyListeners.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVStyleIndicators.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/display/DisplayFactory.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace gallery {

std::shared_ptr<platform::Text> newReadout(platform::Engine& engine, platform::Group& page, double x,
                                           double y) {
    auto readout = engine.display().newText(
        {.text = "", .x = x, .y = y, .font = "minecraftia", .fontSize = 8, .parent = &page});
    // Anchored at its left edge, so the line starts at the same x whatever its length.
    readout->anchorX = 0;
    return readout;
}

namespace {
// One switch for all pages. It silences the printed lines only; the text on the screen goes on
// changing.
bool printing = true;
}  // namespace

void printReadouts(bool on) {
    printing = on;
}

void showReadout(std::string& last, const std::string& readout, const std::weak_ptr<platform::Text>& text,
                 const char* name, const mv::Value& frameEvent) {
    // The caller keeps the last text between frames, so this can be called every frame at little
    // cost. It is updated even while printing is off, which means that switching printing on does
    // not print an unchanged line.
    if (readout == last) return;
    last = readout;
    if (const auto t = text.lock()) t->setText(readout);
    if (!printing) return;
    std::printf("%s: frame %lld %s\n", name, static_cast<long long>(frameEvent.table()->number("frame")),
                readout.c_str());
    // Output to a pipe or file is normally buffered; flushing lets a script that reads it see the
    // line at once.
    std::fflush(stdout);
}

void fillLevelBarLater(platform::Engine& engine, const std::shared_ptr<mvlibrary::LevelBar>& bar) {
    const std::weak_ptr<mvlibrary::LevelBar> weakBar = bar;
    engine.timers().start(500, mv::Value([weakBar](mv::Args) -> mv::Value {
                              // The page may be left within the half second before the timer
                              // fires. The bar is then either freed or still held somewhere but
                              // removed, and both cases are skipped.
                              if (const auto b = weakBar.lock(); b && !b->removed()) {
                                  b->setPercentComplete(70);
                                  b->levelUp(2);
                              }
                              return {};
                          }));
}

// Sized and centred from the screen globals; where these are not set, it covers 480 by 320 around
// the point 240, 160.
std::shared_ptr<platform::DisplayObject> pageBackground(platform::Engine& engine, const mv::TablePtr& color) {
    const auto& g = engine.globals();
    auto background = mvlibrary::MVStyle::of(engine)->newBackground(
        mv::record({{"style", mv::record({{"color", color}})},
                    {"width", g.number("screenWidth", 480)},
                    {"height", g.number("screenHeight", 320)}}));
    background->x = g.number("centerX", 240);
    background->y = g.number("centerY", 160);
    return background;
}

// Built once on first use and never changed, so references and pointers to its entries stay valid;
// the page modules and pageNumbered rely on that.
const std::vector<Page>& pages() {
    static const std::vector<Page> all = {
        {1, "index", buildIndexPage},
        {2, "texts and images", buildTextsPage},
        {3, "buttons", buildButtonsPage},
        {4, "navigation", buildNavigationPage},
        {5, "lists and bars", buildListsPage},
        {6, "headers and worlds", buildWorldsPage},
        {7, "legacy display", buildLegacyPage},
        {8, "older controls", buildOlderControlsPage},
        {9, "maps", buildMapsPage},
        {10, "big map", buildBigMapPage},
        {11, "latches", buildLatchesPage},
        {12, "effects", buildEffectsPage},
        {13, "controls", buildControlsPage},
        {14, "older factory", buildOlderPage},
        {15, "engagement", buildEngagementPage},
        {16, "video offer", buildVideoOfferPage},
        {17, "ad networks", buildAdNetworksPage},
    };
    return all;
}

// Accepts the exact name or the plain decimal number: "controls" and "13" both give 13, while
// "Controls" and "013" give nothing.
std::optional<int> findPage(std::string_view numberOrName) {
    for (const Page& p : pages()) {
        if (numberOrName == p.name || numberOrName == std::to_string(p.number)) return p.number;
    }
    return std::nullopt;
}

namespace {

// One page as a content of the gallery's stack. Page 1 puts the quit listener at the end of the back
// key's list; every other page puts in front a listener that pops it at once (no fade out: the
// page is gone on the next frame).
class PageContent final : public mvlibrary::Content {
public:
    PageContent(const std::shared_ptr<mvlibrary::MVContentStack>& stack, int number, bool fadeIn)
        : Content(stack), number_(number), fadeIn_(fadeIn) {}

    // Wraps a page as a factory that is run with the stack the content will belong to. It captures
    // the page by reference, which is sound because the entries of the table last for the whole
    // program.
    static std::shared_ptr<mvlibrary::ContentModule> module(const Page& page, bool fadeIn) {
        return mvlibrary::ContentModule::from([&page, fadeIn](
                                                  const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                                                  mv::Args) -> mvlibrary::ContentPtr {
            platform::Engine& engine = stack->engine();
            auto content =
                addContentFeatures(engine, std::make_shared<PageContent>(stack, page.number, fadeIn));
            // The page is built before the label and its plate are added, so these two lie on top
            // of it.
            page.build(engine, *content);
            // The page's number and name on every page, near the bottom in the middle (clear of the
            // lists at the left and the scroll bars along the edges), on a dark plate that keeps it
            // readable over any picture.
            const auto style = mvlibrary::MVStyle::of(engine);
            auto label =
                style->newText(mv::record({{"style", mv::record({{"font", "minecraftia"},
                                                                 {"size", 8},
                                                                 {"color", mv::list({0.8, 0.85, 0.95, 1})}})},
                                           {"label", std::to_string(page.number) + "  " + page.name},
                                           {"x", engine.globals().number("centerX", 240)},
                                           {"y", engine.globals().number("screenBottom", 320) - 18}}));
            // The label is made first because the plate takes its size: a text 60 wide gets a
            // plate of 68, 4 more on each side. The plate enters the content at once and the label
            // only afterwards, which puts the text in front.
            auto plate = engine.display().newRect(label->x, label->y, label->contentWidth() + 8,
                                                  label->contentHeight() + 2, content.get());
            plate->setFillColor(0.05, 0.05, 0.08);
            content->insert(label);
            return content;
        });
    }

protected:
    void onStart(mv::Args args) override {
        Content::onStart(args);
        const auto stack = contentStack();
        if (!stack) return;
        if (const auto keys = mvlibrary::MVBackKeyListeners::of(stack->engine())) {
            if (number_ == 1) {
                keys->addHomeBackKeyListener();
            } else {
                // This content stores the listener in backListener_, so a strong pointer inside it
                // would make the content keep itself alive.
                const std::weak_ptr<PageContent> weak = std::static_pointer_cast<PageContent>(self());
                backListener_ = [weak](mv::Args) {
                    const auto page = weak.lock();
                    if (!page) return;
                    if (const auto s = page->contentStack()) s->popOrStopContent(page);
                };
                keys->insertBackKeyListener(backListener_);
            }
        }
        if (fadeIn_) {
            // Set to invisible first, so the tween has the whole way to 1 to go.
            alpha = 0;
            platform::TweenParams fade;  // the engine's default duration
            fade.set("alpha", 1);
            animateUnderLock(std::move(fade));
        }
    }
    // The counterpart of onStart, making the same choice by page number. If the stack is already
    // gone, there is no engine to reach the key list through, and nothing is done.
    void removeListeners() override {
        const auto stack = contentStack();
        if (!stack) return;
        if (const auto keys = mvlibrary::MVBackKeyListeners::of(stack->engine())) {
            if (number_ == 1)
                keys->removeHomeBackKeyListener();
            else
                keys->removeBackKeyListener(backListener_);
        }
    }

private:
    int number_;
    bool fadeIn_;
    // The same value is used for inserting and removing; it stays empty on page 1, which uses the
    // home listener.
    mv::Value backListener_;
};

const Page* pageNumbered(int number) {
    for (const Page& p : pages())
        if (p.number == number) return &p;
    return nullptr;
}

}  // namespace

// The stack is on the stage and started before anything is pushed. Page 1 goes in without a fade,
// and when the first page asked for is 1, the call to show adds nothing.
Gallery::Gallery(platform::Engine& engine, int first)
    : engine_(engine), stack_(mvlibrary::MVContentStack::create(engine)) {
    engine.stage()->insert(stack_);
    stack_->gameObject_start();
    if (const Page* index = pageNumbered(1))
        stack_->pushContentAndStart(mv::Value(PageContent::module(*index, false)));
    current_ = 1;
    show(first, false);
    engine.runtime().addEventListener("key", mv::Value([this](mv::Args a) -> mv::Value {
                                          const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
                                          if (!event || event->string("phase") != "down") return false;
                                          const std::string key = event->string("keyName");
                                          // Only single digits from 1 to 9 count, so the keys
                                          // reach pages 1 to 9; a key named "f1" or "0" is left to
                                          // other listeners, as is everything but the phase
                                          // "down".
                                          if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') {
                                              if (const auto number = findPage(key)) {
                                                  show(*number);
                                                  return true;
                                              }
                                          }
                                          return false;
                                      }));
}

void Gallery::show(int number, bool fadeIn) {
    // Whatever lies above page 1 goes: the page shown and anything it opened over itself.
    while (stack_->count() > 1)
        stack_->popContent();
    current_ = number;
    // Page 1 was never popped, so it is visible again without a push. Going from page 12 to 5 pops
    // 12 and pushes 5; a number that is not in the table leaves page 1 showing.
    if (number == 1) return;
    if (const Page* page = pageNumbered(number))
        stack_->pushContentAndStart(mv::Value(PageContent::module(*page, fadeIn)));
}

}  // namespace gallery
