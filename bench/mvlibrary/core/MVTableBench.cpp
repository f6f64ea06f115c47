/*
 * Times filling an options record from a table of defaults, and reading and writing one string key
 * of such a table. The defaults are built once, ahead of the loop, so only the work inside it
 * counts. The options record is rebuilt in each pass, and a second benchmark times that alone so
 * it can be subtracted.
 */
#include "mvlibrary/core/MVTable.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

mv::TablePtr defaultsOf20Fields() {
    auto d = mv::table();
    for (int i = 0; i < 18; ++i)
        d->set("option" + std::to_string(i), i);
    d->set("style", mv::record({{"size", 12}, {"font", "sans"}}));
    d->set("label", "text");
    return d;
}

// A constructor's options record with a few fields given, completed from 20 defaults.
void InsertDefaultKeys20Fields(benchmark::State& state) {
    const auto defaults = defaultsOf20Fields();
    for (auto _ : state) {
        // Gives 3 of the 20 keys, so 17 are missing at the top level; its nested style has a size
        // but no font.
        auto options =
            mv::record({{"option1", 5}, {"label", "given"}, {"style", mv::record({{"size", 20}})}});
        benchmark::DoNotOptimize(mvlibrary::table::insertDefaultKeys(options, defaults));
    }
}
BENCHMARK(InsertDefaultKeys20Fields);

// The same options record without the filling: what of the time above is the record itself.
void OptionsRecordOnly(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            mv::record({{"option1", 5}, {"label", "given"}, {"style", mv::record({{"size", 20}})}}));
    }
}
BENCHMARK(OptionsRecordOnly);

void TableGetByStringKey(benchmark::State& state) {
    const auto t = defaultsOf20Fields();
    const mv::Value key("option7");
    for (auto _ : state)
        benchmark::DoNotOptimize(t->get(key));
}
BENCHMARK(TableGetByStringKey);

void TableSetByStringKey(benchmark::State& state) {
    const auto t = defaultsOf20Fields();
    const mv::Value key("option7");
    // Grows with each write, so no two passes store the same number.
    double n = 0;
    for (auto _ : state)
        t->set(key, ++n);
}
BENCHMARK(TableSetByStringKey);

}  // namespace
