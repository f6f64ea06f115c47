#pragma once
// The five-star feedback content: a modal content that dims the screen and shows a box with a
// question, five stars, the label of the chosen star, a "Later" button and a "Vote" button. "Later"
// (or the back key) closes it; "Vote" closes it and then runs the action of the chosen star, 350 ms
// after the vote, once the content has left its stack. It posts "displayedFeedbackContent" (the time)
// when it starts, "cancelFeedback" on "Later" and "acceptedFeedback" on "Vote" on the interaction
// centre, and sends "MV-General" / "Feedback" / "Later" or "Confirm" (with the number of stars).
//
// Its params (`title`, `stars` of {label, action}, `stylesheet`) are completed from the default data
// "mvlibrary.MVContents.MVContentFeedback.MVContentFeedbackDefaultData", entry by entry, so a short
// `stars` list takes the missing stars, and a star without an action the default star's action. The
// stack is locked against touch while the content grows and while it leaves, so a second answer
// reaches nothing; the back-key and star listeners go at the first answer.

#include "mvlibrary/ui/Content.h"
#include "platform/core/Value.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class StateButton;
class PushButton;
class ShadowText;

// A star of the row: its lit and dark frames, one of them shown.
class FeedbackStar final : public platform::Group {
public:
    std::string_view typeName() const override { return "FeedbackStar"; }
    // From 1.
    std::size_t index = 0;
    std::shared_ptr<platform::DisplayObject> on, off;
    bool lit() const { return on && on->isVisible; }
    void setLit(bool lit);
};

class MVContentFeedback final : public Content {
public:
    std::string_view typeName() const override { return "MVContentFeedback"; }
    static constexpr const char* kModule = "MVContents.MVContentFeedback.MVContentFeedback";

    // `new(contentStack, params)`: built hidden (invisible, transparent, the box at scale 0.001).
    static std::shared_ptr<MVContentFeedback> create(const std::shared_ptr<MVContentStack>& stack,
                                                     const mv::TablePtr& params);
    static std::shared_ptr<ContentModule> module();

    explicit MVContentFeedback(const std::shared_ptr<MVContentStack>& stack) : Content(stack) {}

    // Stars 1 to `index` lit, the others dark; the label becomes that star's (0 leaves it); "Vote" is
    // enabled from 1.
    void selectIndex(std::size_t index);
    std::size_t selectedIndex() const { return selectedIndex_; }
    // Closes the content (deactivated, the stack locked, faded out and popped or stopped), then runs
    // `callback`.
    void finishWith(std::function<void()> callback);
    // finish(contentStack, callback): the callback a function value.
    void finish(mv::Args args = {}) override;
    // What "Later" and "Vote" do (also what their buttons run).
    void later();
    void vote();

    const mv::TablePtr& params() const { return params_; }
    const std::vector<std::shared_ptr<FeedbackStar>>& stars() const { return stars_; }
    const std::shared_ptr<ShadowText>& starText() const { return starText_; }
    const std::shared_ptr<ShadowText>& titleText() const { return title_; }
    const std::shared_ptr<StateButton>& confirmButton() const { return confirm_; }
    const std::shared_ptr<PushButton>& laterButton() const { return later_; }
    const std::shared_ptr<platform::Group>& boxGroup() const { return box_; }
    const std::shared_ptr<platform::DisplayObject>& background() const { return background_; }

protected:
    void onStart(mv::Args args) override;
    void onStop(mv::Args args) override;
    void removeListeners() override;

private:
    void build(platform::Engine& engine);
    platform::Engine& engine() const;

    mv::TablePtr params_;
    std::vector<std::shared_ptr<FeedbackStar>> stars_;
    std::shared_ptr<ShadowText> title_, starText_;
    std::shared_ptr<StateButton> confirm_;
    std::shared_ptr<PushButton> later_;
    std::shared_ptr<platform::Group> box_;
    std::shared_ptr<platform::DisplayObject> background_;
    std::size_t selectedIndex_ = 0;
    mv::Value backKeyListener_, starListener_;
    bool listening_ = false;
    platform::Engine* engine_ = nullptr;
};

}  // namespace mvlibrary
