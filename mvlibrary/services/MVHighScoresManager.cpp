/*
 * Keeps two score lists per category inside one record of the settings file. Reads start from
 * storedRecord, and a category not yet in it is built from its configured initial scores and saved
 * at once. Adding a score posts it to the leaderboard, updates both lists, and writes the whole
 * record back. The module itself answers a table whose new function builds managers, so several
 * can exist; those with the same settings key share the same stored scores.
 */
#include "mvlibrary/services/MVHighScoresManager.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/services/MVGameNetwork.h"
#include "mvlibrary/store/MVSettingsFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <algorithm>
#include <vector>

namespace mvlibrary {

MVHighScoresManager::MVHighScoresManager(platform::Engine& engine, const mv::TablePtr& config)
    : engine_(engine) {
    // A null config fails this check too, so the code below can rely on a categories table.
    mv::check(config && config->table("categories"),
              "ERROR : MVHighScoresManager : new - categories expected");
    config_ = table::copy(config);
    // Managers created without a string settingsKey all land on the default key and so on one
    // shared record.
    if (!config_->get("settingsKey").isString()) config_->set("settingsKey", kDefaultSettingsKey);
}

// For a configured category the defaults are written into its own table, so later calls find them
// there. An unnamed category gets a fresh table each time.
mv::TablePtr MVHighScoresManager::getConfigForCategory(const std::string& category) {
    mv::TablePtr c = config_->table("categories")->table(category);
    if (!c) c = mv::table();  // an unnamed category: the defaults only, not added to the configuration
    if (c->get("size").isNil()) c->set("size", 10);
    if (c->get("sort").isNil()) c->set("sort", "kSortDescending");
    return c;
}

// Missing settings, a missing key or a stored value that is not a table all give a new empty
// record, so callers never test for null.
mv::TablePtr MVHighScoresManager::storedRecord() const {
    const auto settings = MVSettingsFile::of(engine_);
    const mv::TablePtr record = settings ? settings->read(settingsKey()).tableOr(nullptr) : nullptr;
    return record ? record : mv::table();
}

// Sorts a copy of the items and then refills the same table, so whoever holds the list sees the
// new order. The two named orders compare plain numbers, and a value that is not a number counts
// as 0; scores that are tables therefore need a comparison function.
void MVHighScoresManager::sortScores(const mv::TablePtr& list, const mv::Value& sort) const {
    std::vector<mv::Value> items = list->items();
    if (sort.isString() && sort.string() == "kSortDescending") {
        std::sort(items.begin(), items.end(),
                  [](const mv::Value& a, const mv::Value& b) { return b.numberOr(0) < a.numberOr(0); });
    } else if (sort.isString() && sort.string() == "kSortAscending") {
        std::sort(items.begin(), items.end(),
                  [](const mv::Value& a, const mv::Value& b) { return a.numberOr(0) < b.numberOr(0); });
    } else {
        mv::check(sort.isFunction(), "ERROR : MVHighScoreManager : sortScore - function expected got " +
                                         std::string(mv::typeName(sort.type())) + " instead");
        // A caller's order need not be strict; a stable sort never reads past the list on a bad one.
        std::stable_sort(items.begin(), items.end(),
                         [&](const mv::Value& a, const mv::Value& b) { return sort(a, b).truthy(); });
    }
    while (list->length() > 0)
        list->removeLast();
    for (mv::Value& v : items)
        list->append(std::move(v));
}

// A stored category is returned as it is, so initialScores matter only the first time a category
// is seen. Initial scores 5, 12, 8 in descending order give scores 5, 12, 8 and highScores 12, 8,
// 5.
mv::TablePtr MVHighScoresManager::getInfoForCategory(const std::string& category) {
    const mv::TablePtr record = storedRecord();
    if (const mv::TablePtr info = record->table(category)) return info;
    const mv::TablePtr c = getConfigForCategory(category);
    mv::TablePtr scores = mv::table(), best = mv::table();
    if (const mv::TablePtr initial = c->table("initialScores")) {
        for (const mv::Value& s : initial->items()) {
            scores->append(s);
            best->append(s);
        }
    }
    sortScores(best, c->get("sort"));
    mv::TablePtr info = mv::record({{"scores", scores}, {"highScores", best}});
    // Setting the category in the full record keeps the other categories when the record is
    // written under the single key.
    record->set(category, info);
    if (const auto settings = MVSettingsFile::of(engine_)) (void)settings->write(settingsKey(), record);
    return info;
}

mv::TablePtr MVHighScoresManager::getScoresForCategory(const std::string& category) {
    const mv::TablePtr list = getInfoForCategory(category)->table("scores");
    return list ? list : mv::table();
}

mv::TablePtr MVHighScoresManager::getHighScoresForCategory(const std::string& category) {
    const mv::TablePtr list = getInfoForCategory(category)->table("highScores");
    return list ? list : mv::table();
}

void MVHighScoresManager::addScoreToCategory(const std::string& category, const mv::Value& score) {
    const mv::TablePtr c = getConfigForCategory(category);
    const mv::TablePtr info = getInfoForCategory(category);

    // The leaderboard first, before any list changes; every score goes, the network keeps the best.
    const mv::Value board = c->get("leaderboard");
    if (!board.isNil()) {
        mv::Value id = board, value = score;
        // A leaderboard can be a plain id, which posts the score itself, or a table with id and
        // key, which posts one field of a table score. With key "points", a score {points = 120}
        // posts 120; a score that is not a table posts nil.
        if (const mv::TablePtr r = board.tableOr(nullptr)) {
            id = r->get("id");
            const mv::TablePtr s = score.tableOr(nullptr);
            value = s ? s->get(r->get("key")) : mv::Value();
        }
        if (const auto network = MVGameNetwork::of(engine_)) network->postHighScore(id, value);
    }

    // A negative size is raised to 0 before the unsigned conversion, where it would otherwise not
    // fit. Size 0 leaves both lists empty.
    const std::size_t size = static_cast<std::size_t>(std::max(0.0, c->number("size", 10)));
    mv::TablePtr scores = info->table("scores");
    if (!scores) info->set("scores", scores = mv::table());
    // Positions count from 1, so this puts the newest score in front and the trimming below drops
    // the oldest.
    scores->insert(1, score);
    while (scores->length() > size)
        scores->removeLast();

    mv::TablePtr best = info->table("highScores");
    if (!best) info->set("highScores", best = mv::table());
    // The new score is sorted in before the cut, so it may be the one dropped. With size 3 and
    // best 12, 8, 5, adding 9 gives 12, 9, 8, 5 and then loses the 5.
    best->append(score);
    sortScores(best, c->get("sort"));
    while (best->length() > size)
        best->removeLast();

    // Read again because getInfoForCategory may just have written the record; info is set
    // explicitly so the changed lists are in what gets saved.
    const mv::TablePtr record = storedRecord();
    record->set(category, info);
    if (const auto settings = MVSettingsFile::of(engine_)) (void)settings->write(settingsKey(), record);
}

}  // namespace mvlibrary

namespace {

// The module answers its constructor: {new = function(config) -> manager}.
const platform::RegisterModule registration("mvlibrary.MVHighScoresManager", [](platform::Engine& engine) {
    // Each call of new makes a separate manager; an argument that is not a table arrives as null
    // and fails the constructor's check.
    return mv::Value(mv::record({{"new", mv::Value([&engine](mv::Args args) -> mv::Value {
                                      return mv::Value(std::make_shared<mvlibrary::MVHighScoresManager>(
                                          engine, mv::arg(args, 0).tableOr(nullptr)));
                                  })}}));
});

}  // namespace
