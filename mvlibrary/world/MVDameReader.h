#pragma once
// The level-editor reader: loads a level exported from a map editor (layers of items and a list of
// links between items, by `linkId`) and connects the linked items: a source gets `linksTo`, a
// target `linksFrom`, each in the order of `links`. The two lists are weak tables (table::WeakMap
// keyed 1, 2, ...): links may run both ways, and the level's layers hold every item.
//
// A level is the module of its dotted path when one is registered, else the JSON file at that
// path in the resource folder ("levels.forest" -> "levels/forest.json"), which then becomes the
// module of that name, so every later read gives the same record. Reading again rebuilds the link
// lists instead of adding to them.

#include "platform/core/Value.h"

#include <string>

namespace platform {
class Engine;
}

namespace mvlibrary {

struct MVDameReader {
    // The level record, linked in place. A level that is neither a module nor a readable JSON
    // object stops with a message naming it.
    static mv::TablePtr readFile(platform::Engine& engine, const std::string& modulePath);
};

}  // namespace mvlibrary
