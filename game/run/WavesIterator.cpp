/*
 * Deals out the waves of a run from two pieces of state: a position counter in each generator and
 * the last draw, which sits in the engine's module object. Loading that module copies the
 * progression out of the tag manager; both create() forms then require the module and hand its
 * memory to the new generator. next() settles the step number, choose() turns the step into a wave
 * record, and next() stamps the number on that copy.
 */
#include "game/run/WavesIterator.h"

#include "game/run/ScreenGameConstants.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/core/MVTableProxy.h"
#include "mvlibrary/services/MVTagsManager.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <optional>

namespace game::run {

// The last choice among alternatives (1-based), shared by every generator of an engine.
struct WavesIterator::Memory {
    std::optional<std::int64_t> lastChoice;
};

namespace {

struct IteratorModule final : mv::Object {
    std::string_view typeName() const override { return "WavesIterator"; }
    mv::TablePtr progression;
    std::shared_ptr<WavesIterator::Memory> memory = std::make_shared<WavesIterator::Memory>();
};

// A plain copy of the table's `progression` (a read-only view of the tag manager): an empty list
// when it has none.
mv::TablePtr readProgression(platform::Engine& engine) {
    const mv::TablePtr view = runTagsManager(engine)->getTable("waves");
    mv::Value progression;
    if (view)
        mvlibrary::proxy::pairs(*view, [&](const mv::Value& key, const mv::Value& value) {
            if (key == mv::Value("progression")) progression = value;
        });
    return progression.isTable() ? mvlibrary::table::copy(progression.table()) : mv::table();
}

const platform::RegisterModule registration(kWavesIteratorModule.data(), [](platform::Engine& engine) {
    auto module = std::make_shared<IteratorModule>();
    module->progression = readProgression(engine);
    return mv::Value(module);
});

std::shared_ptr<IteratorModule> moduleOf(platform::Engine& engine) {
    auto m = mvlibrary::require(engine, std::string(kWavesIteratorModule)).as<IteratorModule>();
    mv::check(m != nullptr, "WavesIterator cannot be loaded");
    return m;
}

}  // namespace

WavesIterator::WavesIterator(platform::Engine& engine, mv::TablePtr progression,
                             std::shared_ptr<Memory> memory)
    : engine_(engine), progression_(std::move(progression)), memory_(std::move(memory)) {}

std::shared_ptr<WavesIterator> WavesIterator::create(platform::Engine& engine) {
    auto m = moduleOf(engine);
    return std::make_shared<WavesIterator>(engine, m->progression, m->memory);
}

// A null progression becomes an empty list, so next() answers null for it instead of following a
// null pointer.
std::shared_ptr<WavesIterator> WavesIterator::create(platform::Engine& engine, mv::TablePtr progression) {
    return std::make_shared<WavesIterator>(engine, progression ? std::move(progression) : mv::table(),
                                           moduleOf(engine)->memory);
}

mv::TablePtr WavesIterator::defaultProgression(platform::Engine& engine) {
    return moduleOf(engine)->progression;
}

mv::TablePtr WavesIterator::next() {
    const std::size_t n = progression_->length();
    if (n == 0) return nullptr;
    std::size_t step = n;
    // For three steps the calls give 1, 2, 3, 3, 3 and so on: once handedOut_ reaches 3 this
    // branch is skipped, step keeps n, and the draw made for step 3 stays remembered.
    if (handedOut_ < n) {
        step = handedOut_ + 1;
        memory_->lastChoice.reset();
    }
    ++handedOut_;
    mv::TablePtr wave = choose(progression_->get(static_cast<std::int64_t>(step)));
    wave->set("index", static_cast<double>(step));
    return wave;
}

mv::TablePtr WavesIterator::choose(const mv::Value& step) {
    // A step that is not a table counts as an empty one and yields an empty wave, which next() can
    // still write `index` to.
    const mv::TablePtr t = step.tableOr(mv::table());
    const auto k = static_cast<std::int64_t>(t->length());
    // A step without a list part is one wave record.
    if (k == 0) return mvlibrary::table::copy(t);
    std::int64_t choice = 1;
    if (k >= 2) {
        if (memory_->lastChoice) {
            // Drawing from one value fewer and shifting past the last choice keeps the odds even:
            // with k = 3 and 2 chosen last, a 1 stays 1 and a 2 becomes 3.
            const std::int64_t r = engine_.random().range(1, k - 1);
            choice = r >= *memory_->lastChoice ? r + 1 : r;
        } else {
            choice = engine_.random().range(1, k);
        }
    }
    memory_->lastChoice = choice;
    return mvlibrary::table::copy(t->get(choice).tableOr(mv::table()));
}

}  // namespace game::run
