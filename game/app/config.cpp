#include "game/app/config.h"

#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/display/Text.h"
#include "platform/io/Files.h"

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
    auto notification =
        mv::record({{"iphone", mv::record({{"types", mv::list({"badge", "sound", "alert"})}})}});
    // Written by the build tooling; the program never reads it.
    auto metadata = mv::record({{"appName", "ZAVRU"}, {"mode", "distribution"}});
    return mv::record({{"content", content}, {"notification", notification}, {"metadata", metadata}});
}

namespace {

// The game's font names ("minecraftia") and the files behind them, a platform setting like the content area.
void registerFonts(platform::Engine& engine) {
    const std::string path = engine.resourcePath(kFontTable);
    const auto text = platform::files::read(path);
    if (!text) return;  // without game data every text is in the system font
    const auto table = mv::json::decode(*text);
    if (!table || !table->isTable()) {
        platform::print(engine, "WARNING : config : the font table " + path + " is not JSON");
        return;
    }
    // A name maps to a file, or to {file, pixelGrid} for a pixel font drawn on its grid.
    table->table()->forEach([&](const mv::Value& name, const mv::Value& entry) {
        if (!name.isString()) return;
        if (entry.isString()) {
            engine.fonts()->alias(name.string(), entry.string());
            return;
        }
        const mv::TablePtr record = entry.tableOr(nullptr);
        if (!record || !record->get("file").isString()) return;
        engine.fonts()->alias(name.string(), record->get("file").string());
        engine.fonts()->setPixelGrid(name.string(), static_cast<int>(record->number("pixelGrid", 0)));
    });
}

const platform::RegisterModule registration("config", [](platform::Engine& engine) {
    engine.globals().set("application", makeApplicationRecord());
    registerFonts(engine);
    return mv::Value();
});

}  // namespace

}  // namespace game
