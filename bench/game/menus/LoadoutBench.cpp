// The loadout screens, headless over the program's start-up: building the pre-game content (three
// slots, level bar, buttons, credit buttons) and the item selection of all seven weapons with its lazy
// pages (each goal at most 8 ms, their art loaded), and one frame while the selection slides from page to
// page (goal at most 0.5 ms), release build.

#include "game/app/Constants.h"
#include "game/app/EntrySequence.h"
#include "game/menus/ScreenPreGame/CellPreGameItem.h"
#include "game/menus/ScreenSelectItem/ContentSelectItem.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "platform/app/Engine.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>

namespace {

struct Loadout {
    explicit Loadout(const std::string& name)
        : documents(std::filesystem::temp_directory_path() / name),
          engine(platform::EngineOptions{
              .documentsDir = (std::filesystem::create_directories(documents), documents.string()),
              .resourceDir = ZAVRU_RESOURCE_DIR}) {
        engine.globals().set("print", mv::Value([](mv::Args) {}));
        game::StartupCalls calls = game::programStartupCalls(engine);
        calls.gotoSceneWithLoading = nullptr;
        game::runEntrySequence(engine, calls);
        stack = mvlibrary::MVContentStack::create(engine);
        engine.stage()->insert(stack);
        stack->gameObject_start();
    }
    ~Loadout() {
        stack->gameObject_stop();
        std::filesystem::remove_all(documents);
    }
    // The weapon pages as the weapon slot hands them to the selection.
    mv::Value weaponSelection() {
        const auto slot =
            mvlibrary::require(engine, "Screens.ScreenPreGame.CellPreGameItem")
                .table()
                ->get("new")(mv::Value(mv::record({{"title", "WEAPON"}, {"itemType", "weapon"}})))
                .as<game::CellPreGameItem>();
        return mv::Value(mv::record({{"cells", slot->itemCells}, {"initialFocus", 1}}));
    }
    std::filesystem::path documents;
    platform::Engine engine;
    std::shared_ptr<mvlibrary::MVContentStack> stack;
};

void BM_BuildPreGameContent(benchmark::State& state) {
    Loadout loadout("zavru-pregame-build-bench");
    const mv::Value path(std::string(game::preGameContentZekFile));
    // A first content stays, holding the sheets it loaded (the cache keeps a sheet while an image uses
    // it): the builds timed are those of a screen whose art is loaded.
    const auto warm = loadout.stack->pushContent(path);
    for (auto _ : state) {
        benchmark::DoNotOptimize(loadout.stack->pushContent(path));
        state.PauseTiming();
        loadout.stack->popContent();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildPreGameContent)->Unit(benchmark::kMillisecond);

void BM_BuildWeaponSelection(benchmark::State& state) {
    Loadout loadout("zavru-select-build-bench");
    const mv::Value path(std::string(game::selectItemContentZekFile));
    const mv::Value params = loadout.weaponSelection();
    const auto warm = loadout.stack->pushContent(path, mv::Args(&params, 1));  // as above
    for (auto _ : state) {
        benchmark::DoNotOptimize(loadout.stack->pushContent(path, mv::Args(&params, 1)));
        state.PauseTiming();
        loadout.stack->popContent();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildWeaponSelection)->Unit(benchmark::kMillisecond);

void BM_SlidingSelectionFrame(benchmark::State& state) {
    Loadout loadout("zavru-select-frame-bench");
    const mv::Value params = loadout.weaponSelection();
    loadout.stack->pushContentAndStart(mv::Value(std::string(game::selectItemContentZekFile)),
                                       mv::Args(&params, 1));
    const auto content = std::dynamic_pointer_cast<game::ContentSelectItem>(loadout.stack->peekContent());
    loadout.engine.runFrames(30);  // past the fade-in
    int target = 1;
    for (auto _ : state) {
        // Every six frames the list sets off for the next page, so it is always sliding.
        state.PauseTiming();
        if (loadout.engine.frameCount() % 6 == 0) {
            target = target % content->numberOfPages + 1;
            content->tableView->focusOnItem(target, 100);
        }
        state.ResumeTiming();
        loadout.engine.runFrame();
    }
}
BENCHMARK(BM_SlidingSelectionFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
