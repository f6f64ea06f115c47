/*
 * Builds interaction configurations from tuning tables and swaps the function names in their
 * criteria for real functions. Records are first gathered by id, given inline or fetched through
 * the lookup, then passed through generalTableCopy, and the swapping is done on the result, which
 * is also the answer. Names go through an ordered list of dictionaries, so what an update or
 * condition name means depends on that order.
 */
#include "mvlibrary/engagement/MVInteractionGTMParser.h"

#include "mvlibrary/core/MVNonStandardTableUtil.h"
#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/engagement/MVInteractionCommonActions.h"
#include "mvlibrary/services/MVTagsManager.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <vector>

namespace mvlibrary::MVInteractionGTMParser {

mv::TablePtr newInteractionsConfig(platform::Engine& engine, const mv::TablePtr& params, TableLookup lookup) {
    mv::check(params != nullptr, "MVInteractionGTMParser :: newConfig :: ERROR : params is not a table.");
    if (!lookup) {
        // This lookup runs only for ids without an inline record, so a call whose macros are all
        // tables never asks for the tag manager.
        lookup = [&engine](const std::string& id) -> mv::Value {
            const auto tags = requireLibrary(engine, "MVTagsManager").as<MVTagsManager>();
            return tags ? mv::Value(tags->getTable(id)) : mv::Value();
        };
    }
    const mv::TablePtr collected = mv::table();
    if (const mv::TablePtr macros = params->table("gtmMacros")) {
        macros->forEach([&](const mv::Value& id, const mv::Value& value) {
            // A table is taken as the configuration itself, while any other value, such as true,
            // sends the id to the lookup. An id that is not a text is looked up by its text form
            // but keeps its own key in the result.
            collected->set(id, value.isTable() ? value : lookup(id.isString() ? id.string() : id.toString()));
        });
    }
    const mv::Value actions = params->get("actions");
    mv::check(actions.isNil() || actions.isTable(),
              "MVInteractionGTMParser :: newConfig :: ERROR : params.actions is not a table nor nil.");
    std::vector<mv::TablePtr> dictionaries;
    if (actions.isTable()) dictionaries.push_back(actions.table());
    if (const mv::TablePtr stock = interaction::commonActions(engine)) dictionaries.push_back(stock);

    const mv::TablePtr copy = nonstandard::generalTableCopy(mv::Value(collected)).tableOr(mv::table());
    copy->forEach([&](const mv::Value&, const mv::Value& value) {
        const mv::TablePtr config = value.tableOr(nullptr);
        if (!config) return;
        mv::TablePtr criteria = config->table("criteria");
        // An interaction without criteria gets an empty record, so later readers find a table
        // there.
        if (!criteria) {
            criteria = mv::table();
            config->set("criteria", criteria);
        }
        criteria->forEach([&](const mv::Value&, const mv::Value& c) {
            const mv::TablePtr criterion = c.tableOr(nullptr);
            if (!criterion) return;
            for (const char* field : {"update", "condition"}) {
                const mv::Value named = criterion->get(field);
                // Functions given directly are kept. A value of any other kind is treated as a
                // name and gets replaced below.
                if (named.isNil() || named.isFunction()) continue;
                mv::Value found;
                for (const auto& dictionary : dictionaries) {
                    const mv::TablePtr map = dictionary->table(field);
                    const mv::Value candidate = map ? map->get(named) : mv::Value();
                    // Only a function ends the search, so a game entry of another kind under the
                    // same name does not hide the stock function.
                    if (candidate.isFunction()) {
                        found = candidate;
                        break;
                    }
                }
                // Without a match `found` is still nil, so no bare name stays where a function is
                // expected.
                criterion->set(field, found);
            }
        });
    });
    return copy;
}

namespace {
const platform::RegisterModule
    registration("mvlibrary.MVInteraction.MVInteractionGTMParser", [](platform::Engine& engine) {
        platform::Engine* e = &engine;
        // Only the first argument is read, so calls through the module value use the default
        // lookup.
        return mv::Value(mv::record({{"newInteractionsConfig", [e](mv::Args a) {
                                          return mv::Value(
                                              newInteractionsConfig(*e, mv::arg(a, 0).tableOr(nullptr)));
                                      }}}));
    });
}  // namespace

}  // namespace mvlibrary::MVInteractionGTMParser
