#pragma once
// The tag-manager parser of the interaction engine: builds interaction configurations from tuning
// tables, where criteria name their update and condition functions instead of holding them. Names are
// looked up in the game's own `actions` first, then among the stock functions; a name that no
// dictionary knows is dropped, so the criterion then never updates, or always holds.

#include "platform/core/Value.h"

#include <functional>
#include <string>

namespace platform {
class Engine;
}

namespace mvlibrary::MVInteractionGTMParser {

// The tuning table of an interaction id (nil when there is none).
using TableLookup = std::function<mv::Value(const std::string& id)>;

// `params`: `gtmMacros` (id -> configuration record, or anything else for the tuning table of that
// id) and optionally `actions` ({update, condition} maps of named functions). Answers id ->
// configuration as plain records. `actions` that is neither a record nor absent stops with
// "MVInteractionGTMParser :: newConfig :: ERROR : params.actions is not a table nor nil.". Without a
// lookup the tables come from the tag manager module, when it is loaded.
mv::TablePtr newInteractionsConfig(platform::Engine& engine, const mv::TablePtr& params,
                                   TableLookup lookup = nullptr);

}  // namespace mvlibrary::MVInteractionGTMParser
