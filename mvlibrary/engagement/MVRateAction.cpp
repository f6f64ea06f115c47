/*
 * Runs the store rating as an action: each call looks up the MVRate module afresh, does nothing if
 * that gives null, and returns nil.
 */
#include "mvlibrary/engagement/MVRateAction.h"

#include "mvlibrary/engagement/MVRate.h"
#include "platform/core/Modules.h"

namespace mvlibrary {

mv::Value MVRateAction::newAction(const mv::Value&) {
    if (const auto rate = MVRate::of(engine_)) rate->rate();
    return {};
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVRateAction", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVRateAction>(engine));
});
}  // namespace

}  // namespace mvlibrary
