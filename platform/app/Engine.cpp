#include "platform/app/Engine.h"

#include "platform/app/Scenes.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/device/AlertPanel.h"
#include "platform/device/LocalNotifications.h"
#include "platform/device/NativeModules.h"
#include "platform/device/NativeUI.h"
#include "platform/device/Store.h"
#include "platform/device/TextBoxView.h"
#include "platform/device/WebPages.h"
#include "platform/display/Display.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Renderer.h"
#include "platform/display/Text.h"
#include "platform/input/Input.h"
#include "platform/io/Files.h"
#include "platform/io/Http.h"
#include "platform/media/Audio.h"
#include "platform/physics/Physics.h"
#include "platform/time/Clock.h"
#include "platform/time/Timers.h"
#include "platform/time/Tweens.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>

namespace platform {

namespace {
FolderOptions folderOptions(const EngineOptions& o) {
    FolderOptions f;
    f.resourceDir = o.resourceDir;
    f.documentsDir = o.documentsDir;
    f.temporaryDir = o.temporaryDir;
    return f;
}
// Whether SDL's video drivers have anything to try: a driver asked for by name, an X display, or a
// Wayland one (named, or the default socket in the session's runtime folder, which a console session
// has too).
bool displayReachable() {
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}
// The longest a window's first frame waits for the answers to the requests of the start-up.
constexpr int kFirstFrameNetworkWaitMs = 500;

std::unique_ptr<Clock> makeClock(bool headless) {
    if (headless) return std::make_unique<ManualClock>();
    return std::make_unique<SystemClock>();
}
}  // namespace

Engine::Engine(EngineOptions options)
    : options_(std::move(options)), clock_(makeClock(options_.headless)),
      wallClock_(std::make_unique<WallClock>()), random_(std::make_unique<Random>(options_.seed)),
      runtime_(std::make_unique<EventDispatcher>()), modules_(std::make_unique<ModuleSystem>(*this)),
      folders_(std::make_unique<Folders>(folderOptions(options_))), system_(options_.device),
      services_(options_.headless ? SystemServices::Opener{} : SystemServices::desktopOpener()),
      timers_(std::make_unique<TimerService>(*clock_)), tweens_(std::make_unique<TweenService>(*clock_)),
      physics_(std::make_unique<PhysicsWorld>()), nativeModules_(std::make_unique<NativeModules>()),
      nativeUI_(std::make_unique<NativeUI>(services_)), textures_(std::make_unique<TextureCache>()),
      display_(std::make_unique<DisplayFactory>(*this)), input_(std::make_unique<Input>(*this)) {
    if (options_.headless) {
        manualClock_ = static_cast<ManualClock*>(clock_.get());
        // No display and no sound card: the drivers are chosen explicitly, never guessed.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    } else {
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // a finger is a finger, not also a mouse
        // Subsystems are reference counted: every engine takes and gives back its own share.
        // Without any display to reach, SDL's drivers would only print their own complaints before
        // the program's message; it is not asked.
        videoUp_ = displayReachable() && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        if (!videoUp_ && displayReachable()) SDL_Log("SDL video: %s", SDL_GetError());
        // With video up SDL keeps the screen awake; the program's idle timer decides that instead.
        if (videoUp_) services_.setIdleTimer(services_.idleTimer());
    }
    stage_ = std::make_shared<Group>();
    stage_->isStage_ = true;
    webPages_ = std::make_unique<WebPages>(*this);
}

Engine::~Engine() {
    // Globals may hold objects that refer back to the engine: release them first.
    globals_ = mv::table();
    modules_->unloadAll();  // module objects may hold the subsystems below
    alertPanel_.reset();
    textBoxView_.reset();
    scenes_.reset();
    tweens_->cancelAll();
    timers_->cancelAll();
    audio_.reset();
    webPages_.reset();
    http_.reset();
    stage_->discardTree();
    renderer_.reset();
    fonts_.reset();
    if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// ----------------------------------------------------------------------------------------- frames

std::size_t Engine::addFrameStep(FramePhase phase, FrameStep step) {
    const std::size_t id = nextStepId_++;
    steps_[static_cast<std::size_t>(phase)].push_back({id, std::move(step)});
    return id;
}

void Engine::removeFrameStep(std::size_t id) {
    // Emptied in place, so a phase that is running keeps its positions; dropped between frames.
    for (auto& phase : steps_) {
        for (auto& s : phase) {
            if (s.id == id) s.fn = nullptr;
        }
    }
}

void Engine::defer(std::function<void()> fn) {
    if (fn) deferred_.push_back(std::move(fn));
}

void Engine::runPhase(FramePhase phase, double now) {
    auto& steps = steps_[static_cast<std::size_t>(phase)];
    // A deque keeps its elements in place when steps are added during the walk.
    const std::size_t n = steps.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!steps[i].fn) continue;
        const FrameStep fn = steps[i].fn;  // a step that removes itself must not free the code it runs
        guarded([&] { fn(now); });
    }
}

void Engine::runFrame() {
    if (manualClock_) manualClock_->advance(kFrameMs);
    ++frames_;
    for (auto& phase : steps_)
        std::erase_if(phase, [](const Step& s) { return !s.fn; });
    double now = clock_->nowMs();

    // The network's answers are handed over first thing in a frame. Headless, at the frame fixed by
    // their request (the poll waits for them), so a run repeats frame for frame. Windowed, whenever
    // they have arrived; only the first frame waits, briefly, for the requests of the start-up, so a
    // host that answers at once is in before the first screen asks.
    if (http_) {
        if (!http_->repeatable() && frames_ == 1) guarded([&] { http_->settle(kFirstFrameNetworkWaitMs); });
        guarded([&] { http_->poll(); });
    }

    // Input
    if (!started_) {
        started_ = true;
        guarded([&] { input_->system("applicationStart"); });
    }
    // SDL starts with text input on; it runs only while a text box has the keyboard (also when the
    // box that had it was dropped without being removed).
    const bool typing = nativeUI_->keyboardFocus() != nullptr;
    if (typing != (SDL_IsTextInputActive() == SDL_TRUE)) typing ? SDL_StartTextInput() : SDL_StopTextInput();
    if (videoUp_) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            guarded([&] { input_->handle(e, screen()); });
        }
    }
    for (bool more = true; more;) {
        more = false;
        guarded([&] { more = input_->deliverNextScripted(now, frames_); });
    }
    runPhase(FramePhase::Input, now);

    guarded([&] { timers_->update(now); });
    runPhase(FramePhase::Timers, now);
    guarded([&] { tweens_->update(now); });
    runPhase(FramePhase::Tweens, now);
    guarded([&] { physics_->step(); });
    runPhase(FramePhase::Physics, now);

    guarded([&] { physics_->dispatchCollisions(); });
    if (scenes_) guarded([&] { scenes_->update(now); });
    if (audio_) guarded([&] { audio_->update(now); });
    guarded([&] { nativeModules_->poll(); });
    guarded([&] { nativeUI_->poll(); });
    guarded([&] { webPages_->update(); });
    if (store_) guarded([&] { store_->poll(); });
    if (localNotifications_) {
        guarded([&] {
            localNotifications_->poll(
                [this](const LocalNotification& n) { runtime_->dispatchEvent(n.toEvent()); });
        });
    }
    // Deferred: what was queued until now; what these callbacks queue waits for the next frame.
    auto due = std::move(deferred_);
    deferred_.clear();
    for (auto& fn : due) {
        guarded(fn);
    }
    runPhase(FramePhase::Deferred, now);

    auto enterFrame = makeEvent("enterFrame");
    enterFrame->rawset("time", now);
    enterFrame->rawset("frame", static_cast<double>(frames_));
    guarded([&] { runtime_->dispatchEvent(enterFrame); });
    runPhase(FramePhase::EnterFrame, now);

    // Text boxes are drawn above the tree and below the alerts; the view is made with the first box.
    if (!textBoxView_ && !nativeUI_->textBoxes().empty())
        textBoxView_ = std::make_unique<TextBoxView>(*display_, *nativeUI_);
    if (textBoxView_) guarded([&] { textBoxView_->update(); });
    // The alert panel is made with the first alert, activity indicator or web panel, so a program without
    // them draws none.
    if (!alertPanel_ &&
        (nativeUI_->alertsOpen() > 0 || nativeUI_->activityIndicator() || nativeUI_->topWebPanel() != 0))
        alertPanel_ = std::make_unique<AlertPanel>(
            *display_, *nativeUI_, *clock_, [this] { return screen(); }, webPages_.get());
    if (alertPanel_) guarded([&] { alertPanel_->update(); });
    // Headless, nobody sees a frame unless something reads its pixels: it is drawn then, from the
    // tree as it stands. Nothing in the tree's state depends on drawing.
    if (renderer_) options_.headless ? renderer_->renderWhenRead(*stage_) : renderer_->render(*stage_);
    runPhase(FramePhase::Render, now);
    if (renderer_) renderer_->present();
    if (services_.exitRequested()) quit();
}

void Engine::runFrames(int n) {
    for (int i = 0; i < n; ++i)
        runFrame();
}

void Engine::run(const std::function<bool()>& stop) {
    const bool paced = !options_.headless;
    Uint64 next = SDL_GetPerformanceCounter();
    const double ticksPerFrame = static_cast<double>(SDL_GetPerformanceFrequency()) / 60.0;
    while (!quitRequested_) {
        runFrame();
        if (stop && stop()) break;
        if (paced) {
            // Vsync usually does the waiting; this keeps 60 per second where it does not (Xvfb).
            next += static_cast<Uint64>(ticksPerFrame);
            const Uint64 now = SDL_GetPerformanceCounter();
            if (next > now) {
                SDL_Delay(static_cast<Uint32>((next - now) * 1000 / SDL_GetPerformanceFrequency()));
            } else if (now - next > static_cast<Uint64>(ticksPerFrame * 4)) {
                next = now;  // fell far behind (a long frame): do not race to catch up
            }
        }
    }
    guarded([&] { input_->system("applicationExit"); });
}

bool Engine::reportUncaught(const std::string& message) {
    auto event = makeEvent("unhandledError");
    event->rawset("errorMessage", message);
    // Native code keeps no frames to show: the trace is headed by the message, as every trace is.
    event->rawset("stackTrace", message + "\nstack traceback:\n\t[native]: in a callback of the frame loop");
    return runtime_->dispatchEvent(event);
}

// ------------------------------------------------------------------------------------- subsystems

SceneManager& Engine::scenes() {
    if (!scenes_) scenes_ = std::make_unique<SceneManager>(*modules_, *stage_);
    return *scenes_;
}

Audio& Engine::audio() {
    if (!audio_) {
        AudioOptions o;
        o.headless = options_.headless;
        audio_ = std::make_unique<Audio>(*clock_, o);
    }
    return *audio_;
}

Store& Engine::store() {
    if (!store_)
        store_ = std::make_unique<Store>(folders_->path("store-account.json", Folder::Documents),
                                         [this] { return wallClock_->now(); });
    return *store_;
}

LocalNotifications& Engine::localNotifications() {
    if (!localNotifications_) {
        localNotifications_ = std::make_unique<LocalNotifications>(
            folders_->path("local-notifications.json", Folder::Documents), *wallClock_);
    }
    return *localNotifications_;
}

HttpClient& Engine::http() {
    // Headless, decoded replies land on frames fixed by the run.
    if (!http_) http_ = std::make_unique<HttpClient>(options_.headless);
    return *http_;
}

// ---------------------------------------------------------------------------------------- display

const std::shared_ptr<FontCache>& Engine::fonts() {
    if (!fonts_) fonts_ = std::make_shared<FontCache>(folders_->path(Folder::Resource));
    return fonts_;
}

Renderer& Engine::renderer() {
    if (renderer_) return *renderer_;
    if (options_.headless) {
        renderer_ = Renderer::offscreen(options_.pixelWidth, options_.pixelHeight);
        mv::check(renderer_ != nullptr, std::string("cannot make the offscreen renderer: ") + SDL_GetError());
    } else {
        if (!videoUp_ && !displayReachable())
            mv::check(false, "cannot open a window: no display (run with --headless, or set DISPLAY)");
        std::string error = videoUp_ ? "" : SDL_GetError();
        // With no display SDL falls back to a driver that shows nothing; a window nobody sees is an
        // error, unless that driver was asked for.
        const std::string driver = videoUp_ && SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if ((driver == "offscreen" || driver == "dummy") && !(asked && *asked)) {
            mv::check(false, "cannot open a window: no display (run with --headless, or set DISPLAY)");
        }
        if (videoUp_) {
            renderer_ = Renderer::window(options_.title, options_.pixelWidth, options_.pixelHeight,
                                         options_.fullscreen, error);
        }
        mv::check(renderer_ != nullptr, "cannot open a window: " + error);
    }
    return *renderer_;
}

ScreenMetrics Engine::screen() const {
    if (renderer_) return renderer_->metrics();
    return ScreenMetrics::fit(options_.pixelWidth, options_.pixelHeight);
}

void Engine::render() {
    renderer().render(*stage_);
}

bool Engine::screenshot(const std::string& path) {
    render();
    return renderer_->savePng(path);
}

bool Engine::alertTakesKey(std::string_view keyName) {
    return alertPanel_ && alertPanel_->keyDown(keyName);
}

void Engine::windowResized() {
    if (renderer_) renderer_->refreshSize();
}

mv::Value Engine::require(const std::string& name) {
    return modules_->require(name);
}

std::string Engine::documentsDir() {
    return folders_->path(Folder::Documents);
}

std::string Engine::resourcePath(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    return (std::filesystem::path(folders_->path(Folder::Resource)) / path).string();
}

}  // namespace platform
