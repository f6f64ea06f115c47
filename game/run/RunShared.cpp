/*
 * Gives the entities of a run their common helpers: reading a body's identity, remembering which
 * bodies were met, taking images from one sheet, playing sounds and posting signals. The sheet
 * sits in a registered module that RunSheet::of requires and hands out by reference, and image()
 * goes through frame() to turn a name into a picture. HUD effects and in-run signals leave through
 * the default notification centre. An unknown sound or frame quietly yields nothing, but a missing
 * sheet fails a check.
 */
#include "game/run/RunShared.h"

#include "game/app/Constants.h"
#include "game/run/ScreenGameConstants.h"
#include "mvlibrary/core/MVNotification.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/media/MVAudio.h"
#include "mvlibrary/media/MVUtilImages.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/ImageSheet.h"

#include <algorithm>

namespace game::run {

// The cast goes sideways from the display object to RunBody, so it finds an identity only in
// classes that derive from both. A null object casts to null and gives the empty view too.
std::string_view bodyIdOf(const platform::DisplayObject* object) {
    const auto* body = dynamic_cast<const RunBody*>(object);
    return body ? body->bodyId() : std::string_view{};
}

bool CollisionsTracker::meet(const std::shared_ptr<platform::DisplayObject>& object) {
    if (contains(object.get())) return true;
    // Dead entries are dropped only when a new body is noted, which keeps the list from growing
    // with bullets and obstacles that are long gone.
    std::erase_if(met_, [](const auto& w) { return w.expired(); });
    met_.push_back(object);
    return false;
}

bool CollisionsTracker::contains(const platform::DisplayObject* object) const {
    return std::any_of(met_.begin(), met_.end(), [object](const auto& w) {
        // Locking first means an address is compared only while its object lives, so a new object
        // at a reused address is not taken for the old one.
        const auto o = w.lock();
        return o && o.get() == object;
    });
}

namespace {

// The run's sheet, loaded once per engine and kept while the engine lives.
struct RunSheetModule final : mv::Object {
    RunSheet value;
};

const platform::RegisterModule sheetRegistration("Screens.ScreenGame.RunSheet", [](platform::Engine& engine) {
    auto module = std::make_shared<RunSheetModule>();
    const std::string path = std::string(gameScreenResourcesFolder) + "ScreenGame-sheet.png";
    const std::string info = std::string(gameScreenResourcesPath) + "ScreenGame-sheet";
    // The image goes in as a file path with its extension, the description as a name without one,
    // because the two are loaded in different ways.
    auto made = mvlibrary::util::newImageSheet(engine, path, mv::Value(info));
    module->value.sheet = made.sheet;
    module->value.info = made.info;
    return mv::Value(module);
});

}  // namespace

// The reference points into the module, not into the local pointer, so it stays good for as long
// as the engine keeps the module loaded.
const RunSheet& RunSheet::of(platform::Engine& engine) {
    auto module = mvlibrary::require(engine, "Screens.ScreenGame.RunSheet").as<RunSheetModule>();
    mv::check(module != nullptr && module->value.sheet != nullptr, "the run's sheet cannot be loaded");
    return module->value;
}

std::size_t RunSheet::frame(const std::string& name) const {
    const mv::TablePtr index = info ? info->table("frameIndex") : nullptr;
    std::int64_t n = 0;
    // A missing description, a missing index and a name without an integer all end as 0, the value
    // image() tests before it builds anything.
    return index && index->get(name).integer(n) ? static_cast<std::size_t>(n) : 0;
}

std::shared_ptr<platform::SheetImage> RunSheet::image(platform::Engine& engine,
                                                      const std::string& name) const {
    const std::size_t n = frame(name);
    if (n == 0) return nullptr;
    return std::make_shared<platform::SheetImage>(sheet, n, engine.display().textureFilter);
}

mvlibrary::GameObjectNotifications runSignals() {
    return {.pause = std::string(kPauseGameObjects),
            .resume = std::string(kResumeGameObjects),
            .stop = std::string(kStopGameObjects)};
}

void playSound(platform::Engine& engine, std::string_view key) {
    const mv::TablePtr config = mvlibrary::requireConfig(engine, "MVAudioConfig").tableOr(nullptr);
    const mv::TablePtr sounds = config ? config->table("sounds") : nullptr;
    if (!sounds) return;
    const mv::Value sound = sounds->get(key);
    if (sound.isNil()) return;
    if (auto player = mvlibrary::MVAudio::of(engine)) (void)player->playSound(sound);
}

namespace {
void postEffect(platform::Engine& engine, std::initializer_list<mv::Value> args) {
    // The arguments are passed on as a pointer and a length, so this copy has to live until notify
    // returns.
    const std::vector<mv::Value> list(args);
    mvlibrary::NotificationCentre::defaultCentre(engine)->notify("kHudEffect",
                                                                 mv::Args(list.data(), list.size()));
}
}  // namespace

void hudEffect(platform::Engine& engine, std::string_view effect, double x, double y) {
    postEffect(engine, {mv::Value(effect), x, y});
}
void hudEffect(platform::Engine& engine, std::string_view effect, double x, double y, double xScale) {
    postEffect(engine, {mv::Value(effect), x, y, xScale});
}
void hudEffect(platform::Engine& engine, std::string_view effect, double x, double y, double xScale,
               double yScale) {
    postEffect(engine, {mv::Value(effect), x, y, xScale, yScale});
}

void notifyIngame(platform::Engine& engine, std::string_view phase, mv::Args args) {
    // The two-part key matches the nesting ingameDefinition builds: the first part picks the
    // "kIngame" table, the second the phase inside it.
    mvlibrary::NotificationCentre::defaultCentre(engine)->notify(mv::list({"kIngame", mv::Value(phase)}),
                                                                 args);
}

mv::TablePtr ingameDefinition(std::string_view phase, mv::Value listener) {
    auto phases = mv::table();
    phases->set(mv::Value(phase), std::move(listener));
    return mv::record({{"kIngame", phases}});
}

// The listener owns the callback, so a strong pointer captured in it lives as long as the listener
// does; an entity that holds its own listener should be captured weakly. Events of another phase,
// or whose "other" is not a display object, are dropped before the callback runs.
mv::Value beganListener(std::function<void(const std::shared_ptr<platform::DisplayObject>& other)> onBegan) {
    return mv::Value([onBegan = std::move(onBegan)](mv::Args args) {
        const mv::TablePtr event = mv::arg(args, 0).tableOr(nullptr);
        if (!event || event->get("phase") != mv::Value("began")) return;
        if (auto other = event->get("other").as<platform::DisplayObject>()) onBegan(other);
    });
}

}  // namespace game::run
