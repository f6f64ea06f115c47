#include "game/app/Constants.h"

#include "platform/core/Modules.h"

namespace {

// The constants are compiled in; loading the module sets no globals and answers nothing.
const platform::RegisterModule registration("Constants", [](platform::Engine&) { return mv::Value(); });

}  // namespace
