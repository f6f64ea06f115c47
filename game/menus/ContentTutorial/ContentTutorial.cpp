/*
 * Runs the tutorial as a numbered state machine fed by touches. The machine's constructor turns
 * the page list into states, onStart() resets it to the first one, and a finished touch sends it
 * the "Next" input until the end state calls back into finish(). The content owns the machine and
 * the touch listener, so both refer back to it through weak pointers. Opening and closing each
 * push a fade content on the same stack, and the fade's onFadeIn callback does the visible switch:
 * showing the tutorial and attaching the listener, or hiding and popping it.
 */
#include "game/menus/ContentTutorial/ContentTutorial.h"

#include "game/app/Constants.h"
#include "game/common/Backgrounds/Backgrounds.h"
#include "game/common/GameSounds/GameSounds.h"
#include "game/common/Util/Util.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <string>

namespace game {

namespace {

constexpr const char* kDataModule = "Screens.ContentTutorial.ContentTutorialData";
constexpr const char* kStylesheet = "Screens.ContentTutorial.ContentTutorialStylesheet";
// The machine's single input: the touch listener sends it, and each page state's transition table
// is keyed by it.
constexpr const char* kNext = "Next";

// A missing data module or "pages" list gives an empty result, and entries that are not tables are
// skipped. With no pages the machine holds just the end state, under key 1.
std::vector<std::string> pagesOf(platform::Engine& engine) {
    std::vector<std::string> pages;
    const mv::TablePtr data = mvlibrary::require(engine, kDataModule).tableOr(nullptr);
    const mv::TablePtr list = data ? data->table("pages") : nullptr;
    if (list)
        for (const mv::Value& page : list->items())
            if (const mv::TablePtr p = page.tableOr(nullptr)) pages.push_back(p->string("imageName"));
    return pages;
}

}  // namespace

TutorialStateMachine::TutorialStateMachine(platform::Engine& engine, Params params)
    : engine_(engine), params_(std::move(params)) {
    auto states = std::make_shared<mvlibrary::StateMap>();
    const std::size_t n = params_.pages.size();
    // State keys count from 1 while the vector counts from 0. With three pages, states 1, 2 and 3
    // show "01", "02" and "03", and "Next" in state 3 leads to 4, the end state added after the
    // loop.
    for (std::size_t i = 1; i <= n; ++i) {
        mvlibrary::StateRecord page;
        const std::string name = params_.pages[i - 1];
        // The name is captured by copy because the handler outlives the loop. The cast holds
        // because these states are added to this machine alone.
        page.onEnter = [name](mvlibrary::StateMachine& m, const mv::Value&) {
            auto& self = static_cast<TutorialStateMachine&>(m);
            sounds::play(self.engine_, "kSFXTutorialNext");
            self.addPage(name);
        };
        page.transitionTable.emplace(mv::Value(kNext),
                                     mvlibrary::Transition(mv::Value(static_cast<double>(i + 1))));
        states->emplace(mv::Value(static_cast<double>(i)), std::move(page));
    }
    mvlibrary::StateRecord end;
    // The end state leaves page_ alone, so the last page stays in view while the closing fade
    // covers it.
    end.onEnter = [](mvlibrary::StateMachine& m, const mv::Value&) {
        auto& self = static_cast<TutorialStateMachine&>(m);
        sounds::play(self.engine_, "kSFXTutorialNext");
        if (self.params_.onEnd) self.params_.onEnd(self);
    };
    states->emplace(mv::Value(static_cast<double>(n + 1)), std::move(end));
    addStateMachine({mv::Value(1), mv::Value(), states});
}

// The old page goes before the content is checked, so page_ is null, not stale, when the content
// no longer exists.
void TutorialStateMachine::addPage(const std::string& imageName) {
    removePage();
    const auto content = params_.content.lock();
    if (!content) return;
    page_ = frameImage(engine_, std::string(tutorialContentResourcesFolder) + "ContentTutorial-sheet.png",
                       std::string(tutorialContentResourcesPath) + "ContentTutorial-sheet", imageName);
    Util::fixScale(*page_);
    const auto screen = mvlibrary::screen::currentScreen(engine_);
    // Screen coordinates serve as local ones because create() places the content at 0, 0.
    page_->x = screen.centerX;
    page_->y = screen.centerY;
    content->insert(page_);
}

// Harmless when there is no page, as on the first addPage().
void TutorialStateMachine::removePage() {
    if (page_) page_->removeSelf();
    page_ = nullptr;
}

std::shared_ptr<ContentTutorial>
ContentTutorial::create(const std::shared_ptr<mvlibrary::MVContentStack>& stack, const mv::Value& params) {
    platform::Engine& engine = stack->engine();
    auto content = addContentFeatures(engine, std::make_shared<ContentTutorial>(stack));
    content->engine_ = &engine;
    if (const mv::TablePtr p = params.tableOr(nullptr)) content->callback_ = p->get("callback");
    // The background goes in before any page, so the pages lie above it.
    content->insert(BackgroundMenus::create(engine));
    const std::weak_ptr<ContentTutorial> weak = content;
    content->machine_ = std::make_unique<TutorialStateMachine>(
        engine, TutorialStateMachine::Params{pagesOf(engine), weak, [weak](TutorialStateMachine&) {
                                                 if (const auto self = weak.lock()) self->finish();
                                             }});
    // Kept in a member because removeListeners() must pass the same value that was added. Every
    // phase returns true while the tutorial lives, but just "ended" advances, so one press with
    // its moves counts as one step.
    content->touchListener_ = [weak](mv::Args a) {
        const auto self = weak.lock();
        if (!self) return mv::Value(false);
        const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
        if (event && event->string("phase") == "ended" && self->listening_)
            self->machine_->transitionWithInput(mv::Value(kNext));
        return mv::Value(true);
    };
    content->x = content->y = 0;
    // Stays hidden until the opening fade reaches onFadeIn.
    content->isVisible = false;
    return content;
}

void ContentTutorial::onStart(mv::Args args) {
    Content::onStart(args);
    const std::weak_ptr<ContentTutorial> weak = std::static_pointer_cast<ContentTutorial>(shared_from_this());
    if (const auto stack = contentStack()) {
        const mv::Value onFadeIn = [weak](mv::Args) {
            const auto self = weak.lock();
            // finish() deactivates the content, so a tutorial left before this point is neither
            // shown again nor given a listener.
            if (!self || !self->active()) return mv::Value();
            self->isVisible = true;
            self->addEventListener("touch", self->touchListener_);
            self->listening_ = true;
            return mv::Value();
        };
        stack->pushContentAndStart(
            mv::Value(std::string(fadeContentZekFile)),
            std::vector<mv::Value>{
                mv::Value(mv::record({{"fadeInTime", 200}, {"fadeOutTime", 200}, {"onFadeIn", onFadeIn}}))});
    }
    // Comes after the fade is pushed, so the first page is put in place while the content is still
    // hidden.
    machine_->resetState();
}

// The flag makes this safe to repeat, and to call before the fade has attached the listener.
void ContentTutorial::removeListeners() {
    if (!listening_) return;
    removeEventListener("touch", touchListener_);
    listening_ = false;
}

// Deactivates at once but stays on the stack until the closing fade's callback. Without a stack it
// ends after deactivating, and the owner's callback is not run.
void ContentTutorial::finish(mv::Args) {
    deactivate();
    const auto stack = contentStack();
    if (!stack) return;
    const std::weak_ptr<ContentTutorial> weak = std::static_pointer_cast<ContentTutorial>(shared_from_this());
    const mv::Value onFadeIn = [weak](mv::Args) {
        const auto self = weak.lock();
        if (!self) return mv::Value();
        self->isVisible = false;
        // Copied out before the pop, so the call below does not depend on the state of the content
        // being stopped. The callback runs last and finds the tutorial already taken off the
        // stack.
        const mv::Value callback = self->callback_;
        if (const auto s = self->contentStack()) s->popOrStopContent(self);
        if (callback.isFunction()) callback.call({});
        return mv::Value();
    };
    stack->pushContentAndStart(mv::Value(std::string(fadeContentZekFile)),
                               std::vector<mv::Value>{mv::Value(mv::record(
                                   {{"fadeInTime", 200}, {"fadeOutTime", 200}, {"onFadeIn", onFadeIn}}))});
}

void ContentTutorial::onStop(mv::Args args) {
    Content::onStop(args);
}

namespace {

const platform::RegisterModule kTutorial(tutorialContentZekFile.data(), [](platform::Engine&) {
    return mv::Value(mvlibrary::ContentModule::from(
        [](const std::shared_ptr<mvlibrary::MVContentStack>& stack, mv::Args args) -> mvlibrary::ContentPtr {
            return ContentTutorial::create(stack, mv::arg(args, 0));
        }));
});

const platform::RegisterModule kData(kDataModule, [](platform::Engine&) {
    auto pages = mv::table();
    // Order here is display order. The machine sizes itself from this list, so another name adds
    // another state and moves the end state up by one.
    for (const char* name : {"01", "02", "03"})
        pages->append(mv::record({{"imageName", name}}));
    return mv::Value(mv::record({{"pages", pages}}));
});

const platform::RegisterModule kTutorialStylesheet(kStylesheet, [](platform::Engine&) {
    return mv::Value(
        mv::record({{"imageSheet", std::string(tutorialContentResourcesFolder) + "ContentTutorial-sheet.png"},
                    {"sheetInfo", std::string(tutorialContentResourcesPath) + "ContentTutorial-sheet"}}));
});

// Nothing loads it; it is the tutorial's record of constants, empty.
const platform::RegisterModule kConstants("Screens.ContentTutorial.ContentTutorialConstants",
                                          [](platform::Engine&) { return mv::Value(mv::table()); });

}  // namespace

}  // namespace game
