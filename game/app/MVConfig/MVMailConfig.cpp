// The game's feedback mail: to the maker's feedback address (the setting feedbackMailAddress of
// configMV), with the HTML body of system information formatted once, when the record is loaded.

#include "mvlibrary/engagement/MVMail.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

namespace {

const platform::RegisterModule registration("MVConfig.MVMailConfig", [](platform::Engine& engine) {
    return mv::Value(
        mv::record({{"Feedback", mvlibrary::MVMail::feedbackMail(engine, "ZAVRU - Feedback Mail")}}));
});

}  // namespace
