/*
 * Keeps contents as the children of one inner group and drives them through their life. A push
 * turns its index into a 1-based position, resolves the config to a ContentModule and inserts what
 * that module makes; a pop stops the content, clears its mark, removes it and carries on while the
 * new top is marked. The group's child order is the sole record of who is on top. Stops may call
 * back into the stack, so popping_ records the pops under way and popOrStopContent consults it
 * first.
 */
#include "mvlibrary/ui/MVContentStack.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/ui/MVDefaultContent.h"
#include "mvlibrary/ui/MVTouchLocker.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"

#include <algorithm>
#include <cstdio>

namespace mvlibrary {

namespace {

// Adapts a plain callable to ContentModule, so a kind of content can be offered without a subclass
// of its own, as MVDefaultContent::module does.
class FunctionContentModule final : public ContentModule {
public:
    explicit FunctionContentModule(Maker make) : make_(std::move(make)) {}
    ContentPtr newContent(const std::shared_ptr<MVContentStack>& stack, mv::Args args) override {
        return make_(stack, args);
    }

private:
    Maker make_;
};

constexpr double kExtentMargin = 8;

}  // namespace

std::shared_ptr<ContentModule> ContentModule::from(Maker make) {
    return std::make_shared<FunctionContentModule>(std::move(make));
}

std::shared_ptr<MVContentStack> MVContentStack::create(platform::Engine& engine,
                                                       ContentStackOptions options) {
    auto s = std::make_shared<MVContentStack>(engine);

    const screen::ScreenDimensions screen = screen::currentScreen(engine);
    const double width = options.width.value_or(screen.screenWidth + 2 * kExtentMargin);
    const double height = options.height.value_or(screen.screenHeight + 2 * kExtentMargin);
    s->extent_ = std::make_shared<platform::Rect>(width, height);
    // The anchor is the share of the width lying left of the stack's origin. With screenLeft 0 and
    // screenWidth 480 the width is 496 and the anchor 8/496, which puts the left edge at -8. A
    // caller's own width keeps that edge, because the anchor is computed from it.
    s->extent_->anchorX = options.anchorX.value_or(-(screen.screenLeft - kExtentMargin) / width);
    s->extent_->anchorY = options.anchorY.value_or(-(screen.screenTop - kExtentMargin) / height);
    s->extent_->isVisible = false;
    s->extent_->isHitTestable = false;
    s->insert(s->extent_);
    s->stack_ = std::make_shared<platform::Group>();
    s->insert(s->stack_);

    // Only start and stop are replaced in this copy; whatever else the caller set passes through
    // unchanged.
    GameObjectCallbacks callbacks = options.callbacks;
    callbacks.onStart = [own = std::move(options.callbacks.onStart)](GameObject& o, mv::Args args) {
        // Renewed before the caller's start runs, so marks made by that start survive.
        dynamic_cast<MVContentStack&>(o).marks_ = table::newWeakDictionary();
        if (own) own(o, args);
    };
    callbacks.onStop = [own = std::move(options.callbacks.onStop)](GameObject& o, mv::Args args) {
        auto& stack = dynamic_cast<MVContentStack&>(o);
        // The caller's stop runs while the contents are still on the stack; they are popped just
        // after it.
        if (own) own(o, args);
        stack.popAllContents(args);
        stack.marks_ = table::newWeakDictionary();
    };
    return MVGameObject::addFeaturesTo(engine, std::move(s), std::move(callbacks),
                                       std::move(options.notifications));
}

std::optional<std::size_t> MVContentStack::getIndexOfContent(const platform::DisplayObject* content) const {
    // Here i is the 1-based position and i - 1 the child index; counting down to 1 keeps the
    // unsigned value from wrapping and ends at once on an empty group.
    for (std::size_t i = stack_->numChildren(); i > 0; --i) {
        if (stack_->child(i - 1).get() == content) return i;
    }
    return std::nullopt;
}

std::size_t MVContentStack::pushPosition(int index) const {
    const auto n = static_cast<long>(count());
    // With 3 contents, 0 gives 4 (a new top), -1 gives 3 (the old top moves up to 4), and 9 or -9
    // is clamped to 4 or 1.
    const long position = index <= 0 ? index + n + 1 : index;
    return static_cast<std::size_t>(std::clamp(position, 1L, n + 1));
}

std::optional<std::size_t> MVContentStack::popPosition(int index) const {
    const auto n = static_cast<long>(count());
    // With 3 contents, 0 gives 3 and -2 gives 1, while -3 gives 0 and so nothing. Unlike a push, a
    // position out of range is not clamped, since that would pick a different content.
    const long position = index <= 0 ? index + n : index;
    if (position < 1 || position > n) return std::nullopt;
    return static_cast<std::size_t>(position);
}

std::shared_ptr<ContentModule> MVContentStack::moduleFor(const mv::Value& config) const {
    mv::Value resolved = config;
    if (resolved.isString()) {
        // The loader prints why a path cannot be loaded; the placeholder then stands in.
        if (mv::Value loaded = require(engine_, resolved.string()); !loaded.isNil()) resolved = loaded;
    }
    // After a failed load `resolved` is still the path string, which is no ContentModule, so it
    // falls through to the placeholder; a path that loads some other kind of value ends there too.
    if (auto module = resolved.as<ContentModule>()) return module;
    return MVDefaultContent::module();
}

// Builds a new list each time and leaves args as it was, so a pop can hand the same args on to the
// next marked content without the stack piling up in front.
std::vector<mv::Value> MVContentStack::withStack(mv::Args args) {
    std::vector<mv::Value> all;
    all.reserve(args.size() + 1);
    all.emplace_back(std::static_pointer_cast<MVContentStack>(shared_from_this()));
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

ContentPtr MVContentStack::pushContentAtIndex(int index, const mv::Value& config, mv::Args args) {
    // Settled from the count as it is before the module runs.
    const std::size_t position = pushPosition(index);
    const auto self = std::static_pointer_cast<MVContentStack>(shared_from_this());
    ContentPtr content = moduleFor(config)->newContent(self, args);
    // Checked before the insert, so that a null content does not enter the group.
    mv::check(content != nullptr,
              "ERROR : MVContentStack : pushContentAtIndex - the content module made no content");
    stack_->insert(position - 1, content);
    return content;
}

void MVContentStack::pushContentAndStart(const mv::Value& config, mv::Args args) {
    const ContentPtr content = pushContent(config, args);
    if (auto* object = dynamic_cast<GameObject*>(content.get())) {
        const std::vector<mv::Value> all = withStack(args);
        object->gameObject_start(mv::Args(all));
    }
}

ContentPtr MVContentStack::pushUnderContent(const platform::DisplayObject* oldContent,
                                            const mv::Value& config, mv::Args args) {
    const auto position = getIndexOfContent(oldContent);
    if (!position) return nullptr;
    // Taking the old content's own position pushes that one up: with it at 2, the new content gets
    // 2 and the old one 3. The position is at least 1, so it is not read as counting from the top.
    return pushContentAtIndex(static_cast<int>(*position), config, args);
}

ContentPtr MVContentStack::peekContent(int index) const {
    const auto position = popPosition(index);
    return position ? stack_->child(*position - 1) : nullptr;
}

ContentPtr MVContentStack::stopContent(const ContentPtr& content, mv::Args args) {
    // A null content, or one that is no GameObject, fails the cast and is answered back without a
    // stop.
    if (auto* object = dynamic_cast<GameObject*>(content.get())) {
        const std::vector<mv::Value> all = withStack(args);
        object->gameObject_stop(mv::Args(all));
    }
    return content;
}

bool MVContentStack::beingPopped(const platform::DisplayObject* content) const {
    return std::find(popping_.begin(), popping_.end(), content) != popping_.end();
}

ContentPtr MVContentStack::popContentAtIndex(int index, mv::Args args) {
    if (isEmpty()) {
        platform::print(engine_,
                        "WARNING : MVContentStack : attempting to popContent on an empty contentStack .");
        return nullptr;
    }
    const auto position = popPosition(index);
    if (!position) {
        // The message shows the resolved position, not the caller's index: -5 on 3 contents is
        // reported as -2.
        const long resolved = index <= 0 ? index + static_cast<long>(count()) : index;
        char message[128];
        std::snprintf(message, sizeof message,
                      "WARNING : MVContentStack : popContentAtIndex : there is no content at index %ld .",
                      resolved);
        throw mv::Error(message);
    }
    // A stop may let go of the stack itself: hold it until the pop is done.
    const auto keep = shared_from_this();
    const ContentPtr content = stack_->child(*position - 1);

    // Must be recorded before the stop, because the stop may end in popOrStopContent for this same
    // content, which would otherwise pop it again.
    popping_.push_back(content.get());
    // Takes the entry out on every way out, an exception from the stop included. `keep` and
    // `content` are declared earlier and so destroyed later, which leaves the list and the pointer
    // valid here.
    struct Done {
        std::vector<const platform::DisplayObject*>& popping;
        const platform::DisplayObject* content;
        ~Done() {
            if (auto it = std::find(popping.begin(), popping.end(), content); it != popping.end())
                popping.erase(it);
        }
    } done{popping_, content.get()};

    stopContent(content, args);
    marks_->set(mv::Value(content), mv::Value());
    // The stop may already have taken the content off the display.
    if (!content->removed()) content->removeSelf();

    // Each content that becomes the top marked goes too, with the same arguments.
    if (const ContentPtr top = peekContent(0); top && willPopContent(top)) popContent(args);
    // The content asked for, not the marked ones that went after it.
    return content;
}

void MVContentStack::popAllContents(mv::Args args) {
    // Emptiness is read again on each round, so contents pushed by a stop during the loop are
    // popped too.
    while (!isEmpty())
        popContent(args);
    marks_ = table::newWeakDictionary();
}

void MVContentStack::setWillPopContent(const ContentPtr& content) {
    if (content) marks_->set(mv::Value(content), true);
}

bool MVContentStack::willPopContent(const ContentPtr& content) const {
    return content && marks_->has(mv::Value(content));
}

// With A under B, finishing A marks and stops it but leaves it at position 1; popping B then makes
// A the top, finds the mark and pops it, which calls its stop once more.
ContentPtr MVContentStack::popOrStopContent(const ContentPtr& content, mv::Args args) {
    // A content whose pop is under way ends there: a finish cancelled by that pop's stop lands here.
    if (beingPopped(content.get())) return content;
    if (content && peekContent(0) == content) return popContent(args);
    // Marked before the stop, so that if the stop pops the content above, this one goes along with
    // it.
    setWillPopContent(content);
    return stopContent(content, args);
}

std::shared_ptr<MVContentStackLibrary> MVContentStackLibrary::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVContentStack").as<MVContentStackLibrary>();
}

namespace {
const platform::RegisterModule kModule("mvlibrary.MVContentStack", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVContentStackLibrary>(engine));
});
}  // namespace

}  // namespace mvlibrary
