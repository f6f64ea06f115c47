/*
 * Turns an exported level table into a linked one, in place. The table is fetched through the
 * engine's module registry, which also keeps it, so the registry and the callers share one table.
 * One pass over the layers indexes the items by `linkId`, and only then does a pass over the links
 * attach each pair, because a link may name items from different layers.
 */
#include "mvlibrary/world/MVDameReader.h"

#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/store/MVTableToFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <algorithm>

namespace mvlibrary {

namespace {

// Every dot becomes a slash, so the path must come without its extension: "a.json" would turn into
// "a/json.json".
std::string fileOf(std::string path) {
    std::replace(path.begin(), path.end(), '.', '/');
    return path + ".json";
}

// A null table or a missing list gives a fresh empty table, so the loops below run zero times
// instead of testing for null. That table is not stored back into `t`.
mv::TablePtr listOf(const mv::TablePtr& t, const char* key) {
    const mv::TablePtr l = t ? t->table(key) : nullptr;
    return l ? l : mv::table();
}

}  // namespace

mv::TablePtr MVDameReader::readFile(platform::Engine& engine, const std::string& modulePath) {
    auto& modules = engine.modules();
    if (!modules.exists(modulePath)) {
        const mv::TablePtr level = MVTableToFile::of(engine)
                                       ->readRecord(fileOf(modulePath), platform::Folder::Resource)
                                       .tableOr(nullptr);
        mv::check(level != nullptr, "ERROR : MVDameReader : readFile - cannot read the level " + modulePath);
        // The loader captures the table already read, so `require` below serves a registered
        // module and a file alike.
        modules.define(modulePath, [level](platform::Engine&) { return mv::Value(level); });
    }
    const mv::TablePtr level = modules.require(modulePath).tableOr(nullptr);
    mv::check(level != nullptr,
              "ERROR : MVDameReader : readFile - the level " + modulePath + " is not a record");

    mv::TablePtr byId = mv::table();
    const mv::TablePtr layers = listOf(level, "layers");
    for (const mv::Value& layer : layers->items()) {
        const mv::TablePtr items = listOf(layer.tableOr(nullptr), "items");
        for (const mv::Value& item : items->items()) {
            const mv::TablePtr t = item.tableOr(nullptr);
            if (!t) continue;
            // A second read starts the lists afresh.
            t->set("linksTo", mv::Value());
            t->set("linksFrom", mv::Value());
            // Nil cannot serve as a key, so an item without `linkId` stays out of the index. Of
            // two items with the same id, the later one is kept.
            if (!t->get("linkId").isNil()) byId->set(t->get("linkId"), item);
        }
    }
    // Weak lists: links between items form cycles, and the layers already hold every item.
    auto append = [](const mv::TablePtr& item, const char* key, const mv::Value& other) {
        std::shared_ptr<table::WeakMap> l = item->get(key).as<table::WeakMap>();
        if (!l) {
            l = table::newWeakTable();
            item->set(key, mv::Value(l));
        }
        // The size is taken before the insertion, so the keys run without gaps: a list of two gets
        // its next entry at 3.
        l->set(static_cast<double>(l->size() + 1), other);
    };
    const mv::TablePtr links = listOf(level, "links");
    for (const mv::Value& link : links->items()) {
        const mv::TablePtr l = link.tableOr(nullptr);
        if (!l) continue;
        const mv::TablePtr from = l->get("from").isNil() ? nullptr : byId->table(l->get("from"));
        const mv::TablePtr to = l->get("to").isNil() ? nullptr : byId->table(l->get("to"));
        // A link with one unknown end is dropped whole, so neither item gets a one-sided entry.
        if (!from || !to) continue;
        append(from, "linksTo", mv::Value(to));
        append(to, "linksFrom", mv::Value(from));
    }
    return level;
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVDameReader", [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    auto read = mv::Value([e](mv::Args a) -> mv::Value {
        return mv::Value(MVDameReader::readFile(*e, mv::arg(a, 0).stringOr("")));
    });
    return mv::Value(mv::record({{"readFile", read}}));
});
}  // namespace

}  // namespace mvlibrary
