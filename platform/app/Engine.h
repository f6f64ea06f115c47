#pragma once
// The engine: one event thread, one frame loop, and the subsystems every layer above stands on.
//
// Each frame runs its phases in this order:
//   Input       on the first frame the system event "applicationStart"; SDL events (windowed), due
//               events of an input script, then the Input steps; typed text and the keys a text box
//               takes go to the text box with the keyboard (nativeUI()), an alert's keys (numbers,
//               back) to the alert on screen, before any key listener
//   Timers      the engine timers that are due (timers()), then the steps
//   Tweens      the engine tweens (tweens()), then the steps
//   Physics     the physics step, which records the collisions, then the steps
//   Deferred    the recorded collisions, scene changes asked for, finished sounds, HTTP replies, answers
//               of native modules, native UI and store, due local notifications; then the callbacks
//               queued with defer() until now; then the steps
//   EnterFrame  the runtime event "enterFrame" {time = ms since start, frame}, then the steps
//   Render      the alert panel is brought up to date, the display tree is drawn (when there is a
//               renderer), then the steps, then the frame shows
// Subsystems that live elsewhere hook in with addFrameStep; steps of one phase run in the order added.
//
// An exception escaping a callback of the loop (a step, deferred work, a listener of input or of
// "enterFrame") is posted as the runtime event "unhandledError" {errorMessage, stackTrace}; when a
// listener answers true the loop goes on with the next callback, otherwise the exception leaves runFrame.
//
// Headless, the clock is virtual and advances exactly 1000/60 ms at the start of every frame, and the
// loop runs as fast as the CPU allows. Windowed, the clock is real and frames are paced to 60 per second.

// The subsystems are held by pointer and only declared here, so that a file including this header
// pays for the parts it uses (and includes their headers) rather than for all of them.

#include "platform/core/Value.h"
#include "platform/device/SystemInfo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class AlertPanel;
class TextBoxView;
class Audio;
class Clock;
class DisplayFactory;
class EventDispatcher;
class Folders;
class FontCache;
class Group;
class HttpClient;
class Input;
class LocalNotifications;
class ManualClock;
class ModuleSystem;
class NativeModules;
class NativeUI;
class WebPages;
class PhysicsWorld;
class Random;
class Renderer;
class SceneManager;
class Store;
class TextureCache;
class TimerService;
class TweenService;
class WallClock;
struct ScreenMetrics;

struct EngineOptions {
    bool headless = true;
    int pixelWidth = 960, pixelHeight = 640;  // window size, or the headless picture
    bool fullscreen = false;
    std::uint64_t seed = 1;
    bool seedChosen = false;  // `seed` was asked for (--seed): it wins over seeding from the clock
    std::string
        documentsDir;         // empty: $ZAVRU_DOCUMENTS, else $XDG_DATA_HOME/zavru, else ~/.local/share/zavru
    std::string resourceDir;  // where relative image and font paths are found; empty: looked for
    DeviceProfile device = DeviceProfile::desktop();
    std::string title = "ZAVRU";
    // Base address of the maker's service host (settings documents, registration); empty: the
    // program contacts no outside host.
    std::string serviceUrl;
    // The temporary folder; empty: "tmp" in the documents folder, so it is as much the program's own.
    std::string temporaryDir;
};

enum class FramePhase { Input, Timers, Tweens, Physics, Deferred, EnterFrame, Render };
inline constexpr std::size_t kFramePhaseCount = 7;
inline constexpr double kFrameMs = 1000.0 / 60.0;

using FrameStep = std::function<void(double nowMs)>;

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const EngineOptions& options() const { return options_; }
    bool headless() const { return options_.headless; }

    // Milliseconds since start: the virtual clock when headless, the real one otherwise.
    const Clock& clock() const { return *clock_; }
    // The virtual clock (headless only, else null): tests may move it between frames.
    ManualClock* manualClock() { return manualClock_; }
    WallClock& wallClock() { return *wallClock_; }
    Random& random() { return *random_; }

    // Runtime events: "enterFrame", "system", "key", "touch" nobody took, events the program dispatches
    // itself.
    EventDispatcher& runtime() { return *runtime_; }

    ModuleSystem& modules() { return *modules_; }
    mv::Value require(const std::string& name);

    // The program-wide globals (configuration records, library singletons, screen metrics).
    mv::Table& globals() { return *globals_; }
    const mv::TablePtr& globalsTable() const { return globals_; }
    template <class T>
    std::shared_ptr<T> global(const std::string& name) const {
        return globals_->get(name).as<T>();
    }

    // ------------------------------------------------------------------------------- frame loop
    // A step runs every frame in its phase; answers an id for removeFrameStep.
    std::size_t addFrameStep(FramePhase phase, FrameStep step);
    void removeFrameStep(std::size_t id);
    // Runs `fn` in the Deferred phase of the current frame (the next one when called from that phase).
    void defer(std::function<void()> fn);

    void runFrame();
    void runFrames(int n);
    // Runs frames until quit() or until `stop` answers true after a frame, then dispatches the
    // system event "applicationExit". Windowed, frames are paced to 60 per second.
    void run(const std::function<bool()>& stop = {});
    // Asks the loop to end after this frame (the window's close button does this too).
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Frames run so far.
    std::uint64_t frameCount() const { return frames_; }

    // ------------------------------------------------------------------------------- subsystems
    // Timers run in the Timers phase, tweens in the Tweens phase; collisions, scene changes, finished
    // sounds and network replies are delivered in the Deferred phase, before the callbacks queued with
    // defer().
    TimerService& timers() { return *timers_; }
    TweenService& tweens() { return *tweens_; }
    // Made on first use: the scene manager keeps its views at the bottom of the stage.
    SceneManager& scenes();
    // Made on first use: opens the sound device (the dummy one when headless).
    Audio& audio();
    HttpClient& http();
    Folders& folders() { return *folders_; }
    // Stepped in the Physics phase; collisions are delivered first thing in the Deferred phase.
    PhysicsWorld& physics() { return *physics_; }
    // The optional native extension modules: none unless installed (tests install fakes).
    NativeModules& nativeModules() { return *nativeModules_; }
    // Alerts (drawn as a modal panel over the stage), the activity indicator (drawn below the alerts,
    // taking every touch while it shows), text boxes, web panels, mail, rating.
    NativeUI& nativeUI() { return *nativeUI_; }
    // The web panels' pages, loaded for drawing in the window.
    WebPages& webPages() { return *webPages_; }
    // The text boxes' picture, made in the first frame that has a box (null before).
    const TextBoxView* textBoxView() const { return textBoxView_.get(); }
    // Made on first use; what was bought is kept in the documents folder.
    Store& store();
    // Made on first use; what is pending is kept in the documents folder. Due notifications are
    // dispatched as runtime events.
    LocalNotifications& localNotifications();
    // The machine, or the device profile standing in for a phone or tablet.
    const SystemInfo& system() const { return system_; }
    SystemServices& services() { return services_; }

    // ------------------------------------------------------------------------------- display
    const std::shared_ptr<Group>& stage() const { return stage_; }
    DisplayFactory& display() { return *display_; }
    TextureCache& textures() { return *textures_; }
    const std::shared_ptr<FontCache>& fonts();
    Input& input() { return *input_; }

    // The renderer, made on first use: the window, or the offscreen picture when headless.
    // Throws mv::Error when no window can be opened.
    Renderer& renderer();
    bool hasRenderer() const { return renderer_ != nullptr; }
    // Where the content area lies in the picture (from the options until there is a renderer).
    ScreenMetrics screen() const;
    // Draws the tree now; screenshot() then writes it as a PNG.
    void render();
    bool screenshot(const std::string& path);

    // A path under the resource folder (absolute paths stay as they are).
    std::string resourcePath(const std::string& path);
    // The documents folder, as the options and environment choose it, made on first use.
    std::string documentsDir();

    // Called by the input layer.
    void windowResized();
    // A key pressed, offered to the alert on screen first; answers whether it took it.
    bool alertTakesKey(std::string_view keyName);
    // Runs `fn`; an exception out of it is posted as "unhandledError" and rethrown unless a listener
    // answers true.
    template <class F>
    void guarded(F&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            if (!reportUncaught(e.what())) throw;
        }
    }
    // Posts "unhandledError"; answers whether a listener took care of it.
    bool reportUncaught(const std::string& message);

private:
    struct Step {
        std::size_t id;
        FrameStep fn;
    };
    void runPhase(FramePhase phase, double now);

    // Declared in the order they are made; they go in the reverse order, after ~Engine's own releases.
    EngineOptions options_;
    std::unique_ptr<Clock> clock_;
    ManualClock* manualClock_ = nullptr;
    std::unique_ptr<WallClock> wallClock_;
    std::unique_ptr<Random> random_;
    std::unique_ptr<EventDispatcher> runtime_;
    std::unique_ptr<ModuleSystem> modules_;
    mv::TablePtr globals_ = mv::table();
    std::unique_ptr<Folders> folders_;
    SystemInfo system_;
    SystemServices services_;
    std::unique_ptr<TimerService> timers_;
    std::unique_ptr<TweenService> tweens_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<NativeModules> nativeModules_;
    std::unique_ptr<NativeUI> nativeUI_;

    bool videoUp_ = false;
    std::array<std::deque<Step>, kFramePhaseCount> steps_;
    std::size_t nextStepId_ = 1;
    std::vector<std::function<void()>> deferred_;
    std::uint64_t frames_ = 0;
    bool started_ = false;
    bool quitRequested_ = false;

    std::unique_ptr<TextureCache> textures_;
    std::shared_ptr<FontCache> fonts_;
    std::unique_ptr<Renderer> renderer_;
    std::shared_ptr<Group> stage_;
    std::unique_ptr<DisplayFactory> display_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<HttpClient> http_;
    std::unique_ptr<WebPages> webPages_;  // loads the web panels' pages, over http_
    std::unique_ptr<Store> store_;
    std::unique_ptr<LocalNotifications> localNotifications_;
    std::unique_ptr<AlertPanel> alertPanel_;
    std::unique_ptr<TextBoxView> textBoxView_;
};

}  // namespace platform
