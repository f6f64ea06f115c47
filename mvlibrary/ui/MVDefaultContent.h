#pragma once
// The placeholder content and the model of the content protocol: what a content stack creates when a
// content module cannot be loaded. A 100 × 100 violet square with the two-line text
// "ContentStack\nDefault Content" in the middle of the screen; it fades in when it starts and, touched,
// fades out and leaves the stack, each fade with the engine tween's default duration and under the
// stack's touch lock.

#include "mvlibrary/ui/Content.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "platform/core/Value.h"

#include <memory>

namespace mvlibrary {

class MVDefaultContent final : public Content {
public:
    std::string_view typeName() const override { return "MVDefaultContent"; }

    // Made invisible, transparent, at (0, 0), not started.
    static std::shared_ptr<MVDefaultContent> create(const std::shared_ptr<MVContentStack>& stack,
                                                    mv::Args args = {});
    // The module whose contents these are.
    static std::shared_ptr<ContentModule> module();

    explicit MVDefaultContent(const std::shared_ptr<MVContentStack>& stack) : Content(stack) {}

protected:
    void onStart(mv::Args args) override;
    void removeListeners() override;

private:
    mv::Value touchListener_;
};

}  // namespace mvlibrary
