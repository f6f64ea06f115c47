/*
 * Builds the engine's configuration record and, when the module "config" is loaded, puts it into
 * the engine's globals as `application`. The module itself answers an empty value, so a reader has
 * to take the record from the globals.
 */
#include "game/config.h"

#include "platform/Engine.h"
#include "platform/Modules.h"

namespace game {

mv::TablePtr makeApplicationRecord() {
    auto content = mv::record({
        {"width", 320},
        {"height", 480},
        {"bgWidth", 512},
        {"bgHeight", 384},
        {"scale", "letterbox"},
        {"xAlign", "center"},
        {"yAlign", "center"},
        {"fps", 60},
        {"imageSuffix", mv::record({{"-ipad", 1.5}, {"-ipadhd", 4}})},
        {"imageFactor", mv::record({{"-ipad", 2}, {"-ipadhd", 4}})},
    });
    auto notification = mv::record({{"iphone", mv::record({{"types", mv::list({"badge", "sound", "alert"})}})}});
    // Written by the build tooling; the program never reads it.
    auto metadata = mv::record({{"appName", "ZAVRU"}, {"mode", "distribution"}});
    return mv::record({{"content", content}, {"notification", notification}, {"metadata", metadata}});
}

namespace {

// Registration happens in the constructor of this constant, during static initialisation; the
// record is only built when the engine runs the lambda.
const platform::RegisterModule registration("config", [](platform::Engine& engine) {
    engine.globals().set("application", makeApplicationRecord());
    return mv::Value();
});

}  // namespace

}  // namespace game
