#pragma once
// The content stack: every scene shows its parts (its first content, the fades between contents,
// popups and the dimming layer under each) as contents on one stack, which creates them from a
// content module or a module path, starts, stops and removes them, and pops by itself a content
// marked to go as soon as it is the top again.
//
// The stack is a display group made a game object. Its children, bottom to top: an invisible
// rectangle that gives it its extent (the screen and 8 units beyond each edge), then the group
// `stack()` of contents, position 1 at the bottom; a touch lock, when there is one, lies above both.
//
// Positions: when pushing, an index of 0 or less counts from the top, position index + count + 1
// (0 on top, −1 under the top); when popping or peeking, position index + count (0 the top, −1 the
// content under it). Valid pop positions are 1 to count and 0 down to 1 − count.
//
// The further arguments of a pop reach the stop of the popped content, as (contentStack, ...), and
// unchanged the stop of every marked content popped after it, all inside the call: the popup
// protocol passes its close hook this way, and the dimming layer under the popup, marked, runs it
// while it still shows, before the popup's close goes on. A content's stop may push and pop.
//
// Marks live in a weak-keyed set made new by each start and dropped by the stop; marks set on a stack
// that is not started are kept until the next start replaces them.

#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/objects/MVGameObject.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVContentStack;
using ContentPtr = std::shared_ptr<platform::DisplayObject>;

// A content module: what a stack creates its contents from. A content is any display object (a
// group for most, a plain rectangle for a dimming layer); one that is a GameObject is started with
// (contentStack, further arguments of the push) and stopped with (contentStack, further arguments
// of the pop), others are only inserted and removed.
class ContentModule : public mv::Object {
public:
    std::string_view typeName() const override { return "ContentModule"; }
    // Makes the content for `stack` from the further arguments of the push.
    virtual ContentPtr newContent(const std::shared_ptr<MVContentStack>& stack, mv::Args args) = 0;

    using Maker = std::function<ContentPtr(const std::shared_ptr<MVContentStack>& stack, mv::Args args)>;
    // A module whose contents `make` makes.
    static std::shared_ptr<ContentModule> from(Maker make);
};

struct ContentStackOptions {
    // The stack's own callbacks; its start and stop wrap them (see MVContentStack).
    GameObjectCallbacks callbacks;
    GameObjectNotifications notifications;
    // The extent rectangle; by default screenWidth + 16 by screenHeight + 16 beginning at
    // (screenLeft − 8, screenTop − 8).
    std::optional<double> width, height, anchorX, anchorY;
};

class MVContentStack final : public platform::Group, public GameObject {
public:
    std::string_view typeName() const override { return "MVContentStack"; }

    // A new stack, not started. Start: the marks are made new, then the caller's onStart runs with
    // (stack, ...). Stop: the caller's onStop, then popAllContents with the stop's arguments, then the
    // marks are dropped. Stopping a stopped stack does nothing. Pause and resume are the stack's own:
    // contents follow their own signals.
    static std::shared_ptr<MVContentStack> create(platform::Engine& engine, ContentStackOptions options = {});

    bool isEmpty() const { return count() == 0; }
    std::size_t count() const { return stack_->numChildren(); }
    // The content's position (1 at the bottom), searched from the top down; nothing when it is not here.
    std::optional<std::size_t> getIndexOfContent(const platform::DisplayObject* content) const;

    // Creates a content at a position and answers it, not started. `config` is a content module, or a
    // module path loaded through the library's loader; anything else (a path that cannot be loaded
    // included) gives the placeholder MVDefaultContent.
    ContentPtr pushContentAtIndex(int index, const mv::Value& config, mv::Args args = {});
    ContentPtr pushContent(const mv::Value& config, mv::Args args = {}) {
        return pushContentAtIndex(0, config, args);
    }
    // On top, then started with (stack, args...) when it is a game object.
    void pushContentAndStart(const mv::Value& config, mv::Args args = {});
    // Directly under `oldContent`; nothing is created when it is not on the stack.
    ContentPtr pushUnderContent(const platform::DisplayObject* oldContent, const mv::Value& config,
                                mv::Args args = {});

    // The content at a position (0: the top); null on an empty stack or where there is none.
    ContentPtr peekContent(int index = 0) const;
    // Stops the content with (stack, args...) when it is a game object; answers it.
    ContentPtr stopContent(const ContentPtr& content, mv::Args args = {});

    // Stops and removes the content at a position, then pops the top for as long as it is marked,
    // with the same arguments; answers the removed content. On an empty stack it prints a warning and
    // answers null; a position without a content raises mv::Error.
    ContentPtr popContentAtIndex(int index, mv::Args args = {});
    ContentPtr popContent(mv::Args args = {}) { return popContentAtIndex(0, args); }
    // Pops the top until the stack is empty, then the marks start empty.
    void popAllContents(mv::Args args = {});

    // Marks the content to be popped as soon as it is the top after a pop.
    void setWillPopContent(const ContentPtr& content);
    bool willPopContent(const ContentPtr& content) const;
    // The top: popContent(args). A covered content is marked, stopped with (stack, args...) and left
    // in place; answers it.
    ContentPtr popOrStopContent(const ContentPtr& content, mv::Args args = {});

    const std::shared_ptr<platform::Group>& stack() const { return stack_; }
    const std::shared_ptr<platform::Rect>& extent() const { return extent_; }
    platform::Engine& engine() const { return engine_; }

    explicit MVContentStack(platform::Engine& engine) : engine_(engine) {}

private:
    std::size_t pushPosition(int index) const;
    std::optional<std::size_t> popPosition(int index) const;
    std::shared_ptr<ContentModule> moduleFor(const mv::Value& config) const;
    std::vector<mv::Value> withStack(mv::Args args);
    bool beingPopped(const platform::DisplayObject* content) const;

    platform::Engine& engine_;
    std::shared_ptr<platform::Rect> extent_;
    std::shared_ptr<platform::Group> stack_;
    std::shared_ptr<table::WeakMap> marks_ = table::newWeakDictionary();
    // Contents whose pop is under way: their own stop may end in popOrStopContent on them again.
    std::vector<const platform::DisplayObject*> popping_;
};

// The module object ("mvlibrary.MVContentStack"): stacks by `new`, as MVContentStack::create makes them.
class MVContentStackLibrary final : public mv::Object {
public:
    explicit MVContentStackLibrary(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVContentStackLibrary"; }
    static std::shared_ptr<MVContentStackLibrary> of(platform::Engine& engine);
    std::shared_ptr<MVContentStack> newStack(ContentStackOptions options = {}) {
        return MVContentStack::create(engine_, std::move(options));
    }

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
