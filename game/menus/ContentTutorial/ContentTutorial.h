#pragma once
// The tutorial ("Screens.ContentTutorial.ContentTutorial"): a slide show of full-screen pages (the
// list of ContentTutorialData, "01", "02", "03") over the menu pattern, one step per touch, driven by
// its page machine TutorialStateMachine ("Screens.ContentTutorial.TutorialStateMachine").
//
// It opens through a fade (200 + 200 ms) and takes touches only from the fade's half-way point, while
// the stack stays locked through both halves, so the first ~400 ms of touches are swallowed; the first
// page and its sound come at once, under the fade. A touch ends ("ended") one page; after the last
// the end state sounds once more and the tutorial leaves through a second fade, which at black hides
// it, takes it off the stack and runs the owner's callback, when one was given.

#include "mvlibrary/core/MVStateMachine.h"
#include "mvlibrary/ui/Content.h"
#include "platform/core/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace game {

class ContentTutorial;

// States 1..n are the pages (each entered with kSFXTutorialNext and its page), n + 1 the end
// (kSFXTutorialNext, then onEnd); "Next" steps from every page state, nothing leaves the end.
class TutorialStateMachine final : public mvlibrary::StateMachine {
public:
    struct Params {
        std::vector<std::string> pages;  // frame names of the tutorial sheet
        std::weak_ptr<ContentTutorial> content;
        std::function<void(TutorialStateMachine&)> onEnd;
    };
    TutorialStateMachine(platform::Engine& engine, Params params);

    // The current page goes, the page's frame comes, at the art scale, centred, on top of the content.
    void addPage(const std::string& imageName);
    void removePage();
    const std::shared_ptr<platform::DisplayObject>& page() const { return page_; }
    std::size_t pageCount() const { return params_.pages.size(); }

private:
    platform::Engine& engine_;
    Params params_;
    std::shared_ptr<platform::DisplayObject> page_;
};

class ContentTutorial final : public mvlibrary::Content {
public:
    std::string_view typeName() const override { return "ContentTutorial"; }

    // params: {callback = a function without arguments}, optional.
    static std::shared_ptr<ContentTutorial> create(const std::shared_ptr<mvlibrary::MVContentStack>& stack,
                                                   const mv::Value& params);

    void finish(mv::Args args = {}) override;
    TutorialStateMachine& stateMachine() { return *machine_; }
    bool listening() const { return listening_; }

    explicit ContentTutorial(const std::shared_ptr<mvlibrary::MVContentStack>& stack) : Content(stack) {}

private:
    void onStart(mv::Args args) override;
    void onStop(mv::Args args) override;
    void removeListeners() override;

    platform::Engine* engine_ = nullptr;
    mv::Value callback_;
    std::unique_ptr<TutorialStateMachine> machine_;
    mv::Value touchListener_;
    bool listening_ = false;
};

}  // namespace game
