/*
 * Reads a JSON catalogue of runs, each a list of named screens at given frames, and replays a run
 * headlessly to save one PNG per screen. Parsing checks everything before anything is played,
 * turning moments given as a touch of a recorded script into plain frame numbers, so playing deals
 * only with frames. Playing builds a command line from the run, starts the game or the gallery on
 * it, and hangs steps on the engine's frame loop that switch pages and take the pictures. It leans
 * on what parsing guarantees: at least one screen per run, and frames that strictly rise. Both
 * report failure through an error string.
 */
#include "tools/screens/Catalogue.h"

#include "game/app/EntrySequence.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/core/Json.h"
#include "platform/display/Renderer.h"
#include "platform/io/Files.h"
#include "tools/gallery/Gallery.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string_view>

namespace screens {

namespace fs = std::filesystem;

namespace {

// Both numbers must be read and be above zero. On failure w and h may already be overwritten, so
// the caller has to drop them.
bool parseSize(const std::string& text, int& w, int& h) {
    return std::sscanf(text.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0;
}

// Accepts a number only if cutting its fraction leaves it unchanged: 12 passes, 12.5 becomes 12
// and is refused, as are 0 and a value that is not a number. A refusal leaves out untouched.
bool wholeFrame(const mv::Value& v, unsigned long long& out) {
    if (!v.isNumber() || v.number() < 1 ||
        v.number() != static_cast<double>(static_cast<long long>(v.number())))
        return false;
    out = static_cast<unsigned long long>(v.number());
    return true;
}

// The frames at which the script's touches begin, in the script's order; nothing when it cannot be read.
std::optional<std::vector<unsigned long long>> touchFrames(const std::string& path) {
    const auto text = platform::files::read(path);
    const auto doc = text ? mv::json::decode(*text) : std::nullopt;
    if (!doc || !doc->isTable()) return std::nullopt;
    // A script may be a record holding its list under "events", or the list itself.
    const mv::TablePtr events = doc->table()->has("events") ? doc->table()->table("events") : doc->table();
    if (!events) return std::nullopt;
    std::vector<unsigned long long> out;
    for (const mv::Value& e : events->items()) {
        unsigned long long frame = 0;
        // A touch whose frame is not whole is skipped and takes no number, so the touches after it
        // count one lower.
        if (e.isTable() && e.table()->string("type") == "touch" && e.table()->string("phase") == "began" &&
            wholeFrame(e.table()->get("frame"), frame))
            out.push_back(frame);
    }
    // A script without touches gives an empty list, not nothing; the range check in parseCatalogue
    // then refuses any touch number.
    return out;
}

}  // namespace

// Stops at the first problem, with error saying which; when the JSON cannot be decoded the decoder
// is handed error to fill in.
std::optional<Catalogue> parseCatalogue(const std::string& text, const std::string& sourceDir,
                                        std::string& error) {
    const auto doc = mv::json::decode(text, &error);
    if (!doc) return std::nullopt;
    if (!doc->isTable()) {
        error = "the catalogue is not a record";
        return std::nullopt;
    }
    const mv::TablePtr& t = doc->table();
    Catalogue c;
    if (!parseSize(t->string("size", "960x640"), c.width, c.height)) {
        error = "the size must be WIDTHxHEIGHT";
        return std::nullopt;
    }
    // The clock for runs that give none of their own. If both are empty, play passes no --clock.
    const std::string clock = t->string("clock");
    const auto runs = t->table("runs");
    if (!runs || runs->items().empty()) {
        error = "the catalogue has no runs";
        return std::nullopt;
    }
    // Kept across all runs, not per run: every screen name becomes a PNG name, and two alike in
    // one folder would overwrite each other.
    std::set<std::string> names;
    for (const mv::Value& r : runs->items()) {
        if (!r.isTable()) {
            error = "a run is not a record";
            return std::nullopt;
        }
        const mv::TablePtr& rt = r.table();
        Run run;
        run.name = rt->string("name");
        run.gallery = rt->string("program", "game") == "gallery";
        run.input = rt->string("input");
        run.documents = rt->string("documents");
        run.clock = rt->string("clock", clock);
        run.seed = static_cast<unsigned long long>(rt->number("seed", 1));
        const auto list = rt->table("screens");
        if (run.name.empty() || !list || list->items().empty()) {
            error =
                "run " + (run.name.empty() ? std::string("without a name") : run.name) + " lists no screens";
            return std::nullopt;
        }
        // Filled at the run's first screen that names a touch, then reused, so a script is read
        // once however many screens refer to it.
        std::optional<std::vector<unsigned long long>> touches;
        unsigned long long last = 0;
        for (const mv::Value& s : list->items()) {
            Screen screen;
            if (!s.isTable() || (screen.name = s.table()->string("name")).empty()) {
                error = "run " + run.name + ": a screen needs a name";
                return std::nullopt;
            }
            if (s.table()->has("touch")) {
                // A moment of a recorded script: its frames move when the script is recorded again, the
                // order of its touches does not.
                if (!touches && !run.input.empty())
                    touches = touchFrames((fs::path(sourceDir) / run.input).string());
                // Touches count from 1, and the default offset of -1 picks the frame just before
                // the touch begins. If the third touch begins at frame 120, touch 3 gives frame
                // 119, and with offset 10 it gives 130.
                const double k = s.table()->number("touch"), offset = s.table()->number("offset", -1);
                // The order matters: the list must exist and k be within it before k - 1 is used
                // as an index. The sum must reach 1 because it is converted to an unsigned frame
                // below.
                if (!touches || k < 1 || k > static_cast<double>(touches->size()) ||
                    k != static_cast<int>(k) ||
                    static_cast<double>((*touches)[static_cast<std::size_t>(k) - 1]) + offset < 1) {
                    error = "screen " + screen.name + ": touch " + std::to_string(static_cast<long long>(k)) +
                            " (with its offset) is no touch of the run's script";
                    return std::nullopt;
                }
                screen.frame = static_cast<unsigned long long>(
                    static_cast<double>((*touches)[static_cast<std::size_t>(k) - 1]) + offset);
            } else if (!wholeFrame(s.table()->get("frame"), screen.frame)) {
                error =
                    "screen " + screen.name + ": a screen needs a frame (1 or more) or a touch of the script";
                return std::nullopt;
            }
            // The name is used as a file name in play, so this also keeps path separators and dots
            // out of it.
            if (screen.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos) {
                error = "screen " + screen.name + ": names are lower-case letters, digits and dashes";
                return std::nullopt;
            }
            screen.page = static_cast<int>(s.table()->number("page", 0));
            if (const auto boxes = s.table()->table("ignore"))
                for (const mv::Value& b : boxes->items()) {
                    const auto box = b.tableOr(nullptr);
                    if (!box || box->items().size() != 4) {
                        error = "screen " + screen.name + ": an ignored box is [x, y, width, height]";
                        return std::nullopt;
                    }
                    const auto n = [&](int i) { return static_cast<int>(box->items()[i].numberOr(0)); };
                    screen.ignore.push_back({n(0), n(1), n(2), n(3)});
                }
            if (run.gallery && screen.page < 1) {
                error = "screen " + screen.name + ": a gallery screen needs its page";
                return std::nullopt;
            }
            if (!names.insert(screen.name).second) {
                error = "two screens are named " + screen.name;
                return std::nullopt;
            }
            // last starts at 0 and frames at 1, so the first screen passes; an equal frame is
            // refused too. play needs this order for the run's length and for its page switches.
            if (screen.frame <= last) {
                error = "run " + run.name + ": screen " + screen.name +
                        " comes before the screen listed above it";
                return std::nullopt;
            }
            last = screen.frame;
            run.screens.push_back(screen);
        }
        c.runs.push_back(std::move(run));
    }
    return c;
}

// Expects a run that parseCatalogue accepted, since it takes the first and last screen without
// checking for an empty list.
bool play(const Catalogue& catalogue, const Run& run, const std::string& sourceDir,
          const std::string& resourceDir, const std::string& folder, const std::string& scratch,
          std::string& error) {
    // Whatever this folder held is deleted, so files saved by an earlier play cannot change the
    // pictures.
    const fs::path documents = fs::path(scratch) / run.name;
    std::error_code ec;
    fs::remove_all(documents, ec);
    fs::create_directories(documents, ec);
    if (!ec && !run.documents.empty())
        fs::copy(fs::path(sourceDir) / run.documents, documents, fs::copy_options::recursive, ec);
    if (ec) {
        error = "run " + run.name + ": cannot prepare its documents in " + documents.string() + ": " +
                ec.message();
        return false;
    }

    const std::string size = std::to_string(catalogue.width) + "x" + std::to_string(catalogue.height);
    // The last screen has the highest frame, so the run ends once it has been reached.
    const std::string frames = std::to_string(run.screens.back().frame);
    const std::string seed = std::to_string(run.seed);
    const std::string documentsArg = documents.string();
    const std::string input = run.input.empty() ? std::string() : (fs::path(sourceDir) / run.input).string();
    // The arguments are only views, so the strings behind them are named locals that outlive the
    // parsing; a temporary would leave a view dangling.
    std::vector<std::string_view> args = {"--headless", "--size", size,          "--seed",    seed,
                                          "--frames",   frames,   "--documents", documentsArg};
    if (!input.empty()) args.insert(args.end(), {"--input", input});
    if (!run.clock.empty()) args.insert(args.end(), {"--clock", run.clock});
    const auto parsed = platform::parseCommandLine(args);
    if (!parsed.options) {
        error = "run " + run.name + ": " + parsed.error;
        return false;
    }

    // Declared out here because the set-up function fills it and returns, while the frame steps
    // still use it by reference.
    std::unique_ptr<gallery::Gallery> shown;
    bool failed = false;
    const int rc = platform::runProgram(*parsed.options, resourceDir, [&](platform::Engine& engine) {
        if (run.gallery) {
            // As the gallery program starts: the game's records, fonts and library, no scene, no music.
            game::StartupCalls calls = game::programStartupCalls(engine);
            calls.gotoSceneWithLoading = nullptr;
            calls.playSound = nullptr;
            game::runEntrySequence(engine, calls);
            gallery::printReadouts(false);  // the pictures are what the catalogue takes
            shown = std::make_unique<gallery::Gallery>(engine, run.screens.front().page);
            engine.addFrameStep(platform::FramePhase::Input, [&](double) {
                // The first page is already open, so this starts at the second screen and opens
                // its page one frame after the previous picture. With screens at frames 60 and
                // 120, the second page opens at frame 61 and has until 120 to settle.
                for (std::size_t i = 1; i < run.screens.size(); ++i)
                    if (engine.frameCount() == run.screens[i - 1].frame + 1) shown->show(run.screens[i].page);
            });
        } else {
            game::runEntrySequence(engine);
        }
        engine.addFrameStep(platform::FramePhase::Render, [&](double) {
            for (const Screen& s : run.screens) {
                if (engine.frameCount() != s.frame) continue;
                const std::string path = (fs::path(folder) / (s.name + ".png")).string();
                if (!engine.renderer().savePng(path)) {
                    std::fprintf(stderr, "zavru-screens: cannot write %s\n", path.c_str());
                    // A failed write does not end the run: later screens are still saved, and the
                    // flag fails the run afterwards. The message then may show exit code 0.
                    failed = true;
                }
            }
        });
    });
    shown.reset();
    if (rc != 0 || failed) {
        error = "run " + run.name + " failed (exit code " + std::to_string(rc) + ")";
        return false;
    }
    return true;
}

}  // namespace screens
