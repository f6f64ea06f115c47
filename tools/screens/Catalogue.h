#pragma once
// The catalogue of screens (docs/screens/catalogue.json): runs of the game or the gallery, each from
// fresh documents (or a copy of a committed documents folder), seeded, headless, with an input
// script, and in each run the frames whose pictures are the screens.
//
// {"size": "960x640", "clock": "2026-03-02T10:00:00",
//  "runs": [{"name": "loop", "input": "tests/e2e/scripts/loop.json", "seed": 1,
//            "documents": "docs/screens/documents/later", "clock": "...",
//            "screens": [{"name": "home", "frame": 170}, ...]},
//           {..., "screens": [{"name": "...", "frame": 60, "ignore": [[380, 0, 100, 50]]}]},
//           {"name": "gallery", "program": "gallery",
//            "screens": [{"name": "gallery-01", "page": 1, "frame": 60}, ...]}]}
//
// A screen's moment is a `frame`, or {"touch": K, "offset": D}: D frames (default -1, the settled
// frame before the tap) from the frame at which the K-th touch of the run's script begins (counting
// the frame-timed touches, from 1), so that a re-recorded script keeps its screens.
// A screen's picture is its frame as drawn, the picture `zavru --screenshot-every` writes for that
// frame. In the gallery, each screen's page opens on the frame after the screen before it. A screen's
// reference is its picture as it was, at the same size; the two must match exactly, except in the
// screen's `ignore` boxes [x, y, width, height] (in pixels): parts that show the machine rather than the
// game, such as a memory readout.

#include <SDL.h>
#include <optional>
#include <string>
#include <vector>

namespace screens {

struct Screen {
    std::string name;
    unsigned long long frame = 0;
    int page = 0;  // the gallery's page; 0 in the game
    std::vector<SDL_Rect> ignore;
};

struct Run {
    std::string name;
    bool gallery = false;
    std::string input;      // relative to the source folder; empty: no script
    std::string documents;  // a committed documents folder copied in first; empty: fresh
    std::string clock;      // local time the wall clock starts at
    unsigned long long seed = 1;
    std::vector<Screen> screens;
};

struct Catalogue {
    int width = 960, height = 640;  // of the screens' pictures and their references
    std::vector<Run> runs;
};

// The catalogue in `text`; nothing, with `error` set, when it is not one (a screen without a name or
// frame, two screens of one name, frames out of order within a run, a bad size); the
// scripts of touch moments are read from `sourceDir`.
std::optional<Catalogue> parseCatalogue(const std::string& text, const std::string& sourceDir,
                                        std::string& error);

// Plays `run` in this process on the resources of `resourceDir`, its scripts and documents read from
// `sourceDir`, writing each screen's picture as <folder>/<name>.png, with a fresh documents folder
// under `scratch`. False, with `error` set, when the run could not be played.
bool play(const Catalogue& catalogue, const Run& run, const std::string& sourceDir,
          const std::string& resourceDir, const std::string& folder, const std::string& scratch,
          std::string& error);

}  // namespace screens
