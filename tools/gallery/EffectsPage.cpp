// Page 12, effects: a strip of jungle drifting left under the hero skeleton, who walks (the state
// "body") and blinks (the state "face", which prevails: it is first in the order), a fire and a smoke
// emitter, the levels and lives managers behind two buttons, and an entity whose timer ticks twice a
// second. A readout shows the level, the lives, the hero's steps (its "step" events), the ticks, the
// live particles and strip images, and the front arm's angle; every change of it is printed
// ("effects: ..."), for the checks of the script.

#include "mvlibrary/objects/MVTimer.h"
#include "mvlibrary/world/MVEntity.h"
#include "mvlibrary/world/MVGameLevelsManager.h"
#include "mvlibrary/world/MVGameLivesManager.h"
#include "mvlibrary/world/MVMovingBackground.h"
#include "mvlibrary/world/MVParticleLoader.h"
#include "mvlibrary/world/MVSkeleton.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/display/DisplayFactory.h"
#include "tools/gallery/Gallery.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace gallery {

namespace {

// The ticking entity: a small square that turns a little at every tick of its timer.
struct Ticker final : platform::Group, mvlibrary::MVEntity {
    // Raised by the timer callback in buildEffectsPage and read by describe for the readout.
    int ticks = 0;
};

// Shared by the page's callbacks. The hero and the two managers are owned here, while objects
// inserted into the page are held weakly, because the page owns them. Once the page is built, the
// enterFrame closure is the only strong holder of this state; the other callbacks use weak
// pointers, so dropping that closure releases everything.
struct EffectsState {
    std::shared_ptr<mvlibrary::MVSkeleton> hero;
    std::weak_ptr<mvlibrary::MVMovingBackground> strip;
    std::vector<std::weak_ptr<platform::ParticleEmitter>> emitters;
    std::shared_ptr<mvlibrary::MVGameLevelsManager> levels;
    std::shared_ptr<mvlibrary::MVGameLivesManager> lives;
    std::weak_ptr<Ticker> ticker;
    std::weak_ptr<platform::Text> readout;
    int steps = 0;
    // The phase of the latest lives event; it reads "none" until one has arrived.
    std::string lastLives = "none";
    // The readout as last shown, which showReadout compares with the new one to notice a change.
    std::string last;
};

// Gathers the current figures into one line. Weakly held objects that are gone count as zero, so
// it can run while parts of the page are missing, but the hero, its bone "armFront" and both
// managers must exist.
std::string describe(const EffectsState& s) {
    std::size_t particles = 0, images = 0;
    for (const auto& w : s.emitters)
        if (const auto e = w.lock()) particles += e->liveCount();
    // Counts only the entries of the cycle that hold an image at the moment, so the number can
    // differ from the length of the cycle.
    if (const auto strip = s.strip.lock())
        for (const auto& entry : strip->cycle())
            images += entry.image ? 1 : 0;
    const auto ticker = s.ticker.lock();
    char line[200];
    // Levels, lives and the arm's angle are formatted as rounded whole numbers. This also limits
    // how often the line changes: an arm turning from 10.1 to 10.4 gives the same text and so no
    // new print.
    std::snprintf(line, sizeof line,
                  "level %.0f lives %.0f (%s) steps %d ticks %d particles %zu strip %zu arm %.0f",
                  s.levels->currentLevel(), s.lives->lives, s.lastLives.c_str(), s.steps,
                  ticker ? ticker->ticks : 0, particles, images, s.hero->findBone("armFront")->rotation);
    return line;
}

// A labelled button that calls `press` when a touch ends on it.
void button(platform::Engine& engine, platform::Group& page, double x, double y, const char* label,
            std::function<void()> press) {
    // The text is created after the rectangle in the same parent, which draws it on top. The touch
    // listener belongs to the rectangle.
    auto& d = engine.display();
    auto r = d.newRoundedRect(x, y, 104, 30, 6, &page);
    r->setFillColor(0.25, 0.45, 0.8);
    d.newText({.text = label, .x = x, .y = y, .font = "minecraftia", .fontSize = 8, .parent = &page});
    // Only the phase "ended" calls press, so one touch acts once; the earlier phases are answered
    // with true as well but do nothing.
    r->addEventListener("touch", mv::Value([press](mv::Args a) -> mv::Value {
                            if (mv::arg(a, 0).table()->string("phase") == "ended") press();
                            return mv::Value(true);
                        }));
}

}  // namespace

// Builds the objects in drawing order, background first, and leaves the ongoing work to a runtime
// listener added at the end. That listener moves the strip, refreshes the readout and, when the
// page has gone, cleans up.
void buildEffectsPage(platform::Engine& engine, platform::Group& page) {
    const auto& g = engine.globals();
    const double left = g.number("screenLeft", 0), top = g.number("screenTop", 0);
    const double right = g.number("screenRight", 480);
    page.insert(pageBackground(engine, mv::list({0.10, 0.12, 0.20, 1})));
    auto state = std::make_shared<EffectsState>();

    auto strip = mvlibrary::MVMovingBackground::create(
        engine,
        mv::record(
            {{"images", mv::list({mv::record(
                            {{"file", "assets/ScreenGame/jungle1.png"}, {"width", 200}, {"height", 200}})})},
             {"sense", mv::record({{"x", -1}, {"y", 0}})},
             {"velocity", 1}}));
    strip->y = 60;  // its images are centred on the screen's middle: this lays the strip along the bottom
    page.insert(strip);
    // The strip is kept in the state because the frame listener has to call moveBackground on it
    // each frame.
    state->strip = strip;

    // The hero owns this onEvent callback and the state owns the hero, so a strong capture of the
    // state would form a cycle that never gets freed; hence the weak pointer.
    state->hero = mvlibrary::MVSkeleton::create(
        engine,
        mv::record(
            {{"json", "assets/Skeletons/hero.json"},
             {"mixes", mv::record({{"walk", mv::table()}, {"blink", mv::table()}})},
             {"animationStates",
              mv::record({{"zIndex", mv::list({"face", "body"})},
                          {"face", mv::record({{"animations", mv::list({"blink"})}})},
                          {"body", mv::record({{"animations", mv::list({"walk"})},
                                               {"onEvent", mv::Value([weak = std::weak_ptr<EffectsState>(
                                                                          state)](mv::Args a) -> mv::Value {
                                                    // The event's table is the fourth argument. Events
                                                    // with names other than "step" are ignored.
                                                    const auto s = weak.lock();
                                                    if (s && mv::arg(a, 3).table()->string("name") == "step")
                                                        ++s->steps;
                                                    return {};
                                                })}})}})},
             {"baseImageSheetFolder", "assets/Skeletons/"},
             {"baseSheetInfoPath", "assets.Skeletons."},
             {"gameObject", mv::table()}}));
    const auto& heroGroup = state->hero->group();
    heroGroup->x = 150;
    heroGroup->y = 292;
    heroGroup->xScale = heroGroup->yScale = 2.5;
    page.insert(heroGroup);
    state->hero->gameObject_start();
    // The two names belong to different animation states, body and face, so the second call adds
    // the blink to the walk and does not replace it.
    state->hero->setAnimationByName("walk", true);
    state->hero->setAnimationByName("blink", true);

    const std::pair<const char*, double> emitters[] = {{"fire.png", 330}, {"smoke.png", 410}};
    // Both emitters read the same settings from fire.json; only the texture and the x position
    // differ.
    for (const auto& [texture, x] : emitters) {
        auto emitter = mvlibrary::MVParticleLoader::newEmitter(
            engine, mv::record({{"filePath", "assets/Particles/fire.json"}, {"textureFileName", texture}}));
        // An emitter that could not be made is left out, and the particle count then covers the
        // remaining one.
        if (!emitter) continue;
        page.insert(emitter);
        emitter->x = x;
        emitter->y = 250;
        emitter->start();
        state->emitters.push_back(emitter);
    }

    state->levels = mvlibrary::MVGameLevelsManager::create(
        engine, mv::record({{"levels", mv::list({mv::record({{"name", "meadow"}}),
                                                 mv::record({{"name", "forest"}, {"locked", true}}),
                                                 mv::record({{"name", "caves"}, {"locked", true}})})}}));
    state->lives = mvlibrary::MVGameLivesManager::create(engine, mv::record({{"lives", 3}, {"maxLives", 3}}));
    const std::weak_ptr<EffectsState> weak = state;
    // Kept in a variable because the frame listener needs this same value to remove it from the
    // runtime later.
    auto livesListener = mv::Value([weak](mv::Args a) -> mv::Value {
        const auto s = weak.lock();
        if (!s) return {};
        const auto e = mv::arg(a, 0).table();
        s->lastLives = e->string("phase");
        return {};
    });
    engine.runtime().addEventListener(mvlibrary::kLivesEvent, livesListener);
    button(engine, page, right - 70, top + 40, "NEXT LEVEL", [weak] {
        if (const auto s = weak.lock()) (void)s->levels->goToNextLevel(true);
    });
    button(engine, page, right - 70, top + 80, "LOSE LIFE", [weak] {
        if (const auto s = weak.lock()) s->lives->decreaseLives();
    });
    button(engine, page, right - 70, top + 120, "RESET LIVES", [weak] {
        if (const auto s = weak.lock()) s->lives->resetLives();
    });

    // The entity follows the game's signals; outside a run nothing sets them, so the page names its own.
    for (const char* signal : mvlibrary::MVEntity::kSignalGlobals)
        if (!engine.globals().get(signal).isString())
            engine.globals().set(signal, std::string("gallery.") + signal);
    // The square is a child of the ticker, so turning the ticker turns the square. The ticker is
    // placed and initialised before its timer starts.
    auto ticker = mvlibrary::MVEntity::extend(engine, std::make_shared<Ticker>());
    auto square = engine.display().newRect(0, 0, 14, 14, ticker.get());
    square->setFillColor(0.95, 0.8, 0.3);
    ticker->x = right - 70;
    ticker->y = top + 160;
    page.insert(ticker);
    ticker->init();
    const std::weak_ptr<Ticker> weakTicker = ticker;
    // The callback reaches the ticker weakly, so a timer held by the ticker does not in turn keep
    // the ticker alive.
    ticker->startTimer(500, mv::Value([weakTicker](mv::Args) -> mv::Value {
                           if (const auto t = weakTicker.lock()) {
                               ++t->ticks;
                               // The angle adds up without being wrapped: after 24 ticks, 12
                               // seconds, it stands at 360.
                               t->rotation += 15;
                           }
                           return {};
                       }),
                       0);
    state->ticker = ticker;

    state->readout = newReadout(engine, page, left + 10, top + 12);

    // The listener below is on the runtime and can still be called after the page has gone, so it
    // has to be able to tell.
    const std::weak_ptr<platform::DisplayObject> weakPage = page.self();
    platform::Engine* e = &engine;
    // A table serves as the listener: its "enterFrame" entry is called with the table itself as
    // argument 0 and the event as argument 1. The function can thus remove its own listener
    // without capturing the table, which would be a cycle.
    auto frame = mv::table();
    frame->set("enterFrame", mv::Value([state, weakPage, e, livesListener](mv::Args a) -> mv::Value {
                   const auto p = weakPage.lock();
                   // Runs on the first frame after the page has gone. It ends the ticker, then
                   // takes both listeners off the runtime; removing the frame listener also lets
                   // go of the closure that owns the state.
                   if (!p || p->removed()) {
                       if (const auto t = state->ticker.lock()) t->finish();
                       e->runtime().removeEventListener("enterFrame", mv::arg(a, 0));
                       e->runtime().removeEventListener(mvlibrary::kLivesEvent, livesListener);
                       return {};
                   }
                   // The strip moves before the line is made up, so the image count shown already
                   // reflects this frame's move.
                   if (const auto s = state->strip.lock()) s->moveBackground();
                   showReadout(state->last, describe(*state), state->readout, "effects", mv::arg(a, 1));
                   return {};
               }));
    engine.runtime().addEventListener("enterFrame", mv::Value(frame));
}

}  // namespace gallery
