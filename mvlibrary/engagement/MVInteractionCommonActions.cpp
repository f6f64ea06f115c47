/*
 * Supplies the ready-made update, condition, reset and afterAction functions that interaction
 * configurations can use. The updates write into a slice's data table and the conditions read the
 * same entries back, so an update and a condition must agree on the form of the value. Version
 * maps are keyed by text, and numberKey and keyNumber convert between such keys and version codes.
 * The clock and the version code are read at each call, not when the functions are made.
 */
#include "mvlibrary/engagement/MVInteractionCommonActions.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/engagement/MVInteraction.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/time/Clock.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace mvlibrary::interaction {

// Whole numbers are written without a decimal part, so 42.0 gives "42" and 1.5 gives "1.5". The
// bound of 1e15 keeps the cast within long long, and 17 digits are enough to read any other double
// back exactly.
std::string numberKey(double n) {
    if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 1e15) {
        return std::to_string(static_cast<long long>(n));
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", n);
    return buffer;
}

// The whole text must be a number: "12" and "12.0" both give 12, while "12a" and " 12" give
// nothing. Texts such as "inf" do parse and are refused by the isfinite test.
std::optional<double> keyNumber(const mv::Value& key) {
    if (key.isNumber()) return key.number();
    if (!key.isString()) return std::nullopt;
    const std::string& text = key.string();
    if (text.empty()) return std::nullopt;
    double out = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(out)) return std::nullopt;
    return out;
}

std::optional<double> currentVersionCode(platform::Engine& engine) {
    const mv::TablePtr info = requireLibrary(engine, "MVBuildSettingsInfo").tableOr(nullptr);
    if (!info) return std::nullopt;
    return keyNumber(info->get("versionCode"));
}

// Creates a missing data table inside the slice, so later calls see what is written to it. For a
// value that is no table the result is detached, and writes to it are lost.
mv::TablePtr sliceData(const mv::Value& usageData) {
    const mv::TablePtr slice = usageData.tableOr(nullptr);
    if (!slice) return mv::table();
    mv::TablePtr data = slice->table("data");
    if (!data) {
        data = mv::table();
        slice->set("data", data);
    }
    return data;
}

namespace {

// The stored value of a count: its number, 0 when absent or not a number.
double countOf(const mv::TablePtr& data, const mv::Value& name) {
    return data->get(name).numberOr(0);
}

// The entry of a version map whose key stands for `version`.
mv::Value versionEntry(const mv::Table& map, double version) {
    mv::Value found;
    map.forEach([&](const mv::Value& key, const mv::Value& value) {
        if (found.isNil() && keyNumber(key) == version) found = value;
    });
    return found;
}

}  // namespace

mv::TablePtr newCommonActions(platform::Engine& engine) {
    platform::Engine* e = &engine;
    const auto now = [e] { return e->wallClock().now(); };
    const auto version = [e] { return currentVersionCode(*e); };

    // An absent or non-numeric value counts as 0, so the first event stores 1.
    const mv::Value incrementalUpdate = [](mv::Args a) -> mv::Value {
        const mv::TablePtr data = sliceData(mv::arg(a, 0));
        const mv::Value& name = mv::arg(a, 1);
        data->set(name, countOf(data, name) + 1);
        return {};
    };
    // Stores the posted argument, or true when there is none; a posted false is stored as false.
    // It serves as the "value" update too.
    const mv::Value flagUpdate = [](mv::Args a) -> mv::Value {
        const mv::Value& argument = mv::arg(a, 2);
        sliceData(mv::arg(a, 0))->set(mv::arg(a, 1), argument.isNil() ? mv::Value(true) : argument);
        return {};
    };
    // Keeps one flag per version code in a map under the criterion's name. Without a known version
    // code nothing is written.
    const mv::Value flagVersionUpdate = [version](mv::Args a) -> mv::Value {
        const auto current = version();
        if (!current) return {};
        const mv::TablePtr data = sliceData(mv::arg(a, 0));
        const mv::Value& name = mv::arg(a, 1);
        mv::TablePtr map = data->table(name);
        if (!map) {
            map = mv::table();
            data->set(name, map);
        }
        // An entry read back from the file under the same code in another spelling is replaced.
        for (const mv::Value& key : map->keys())
            if (keyNumber(key) == *current) map->set(key, mv::Value());
        const mv::Value& argument = mv::arg(a, 2);
        // With version 12 and an old key "12.0", the loop above has cleared that entry and the
        // flag is now stored under "12" alone.
        map->set(numberKey(*current), argument.isNil() ? mv::Value(true) : argument);
        return {};
    };

    // Holds from the target upwards, equality included: a count of 3 meets a target of 3.
    const mv::Value greater = [](mv::Args a) -> mv::Value {
        const mv::Value& target = mv::arg(a, 2);
        return target.isNumber() && target.number() <= countOf(sliceData(mv::arg(a, 0)), mv::arg(a, 1));
    };
    // A value not stored yet compares as 0, so a target of 0 holds before the first event.
    const mv::Value equals = [](mv::Args a) -> mv::Value {
        const mv::Value stored = sliceData(mv::arg(a, 0))->get(mv::arg(a, 1));
        return (stored.isNil() ? mv::Value(0) : stored) == mv::arg(a, 2);
    };
    // With no stored time the condition holds at once. Otherwise the stored number must be in the
    // same unit as the wall clock; a time three days back meets a target of 3 but not of 4.
    const mv::Value timeDiffInDays = [now](mv::Args a) -> mv::Value {
        const mv::Value stored = sliceData(mv::arg(a, 0))->get(mv::arg(a, 1));
        if (!stored.isNumber()) return true;
        const mv::Value& target = mv::arg(a, 2);
        return target.isNumber() && (now() - stored.number()) / kSecondsPerDay >= target.number();
    };
    // Only the truth of the stored value is compared, so a target of false holds while nothing is
    // stored.
    const mv::Value flagCondition = [](mv::Args a) -> mv::Value {
        const mv::Value stored = sliceData(mv::arg(a, 0))->get(mv::arg(a, 1));
        return mv::Value(stored.truthy()) == mv::arg(a, 2);
    };
    const mv::Value multiple = [](mv::Args a) -> mv::Value {
        // A target of 0 or one that is no number cannot divide: the criterion does not hold.
        const mv::Value& target = mv::arg(a, 2);
        if (!target.isNumber() || target.number() == 0 || !std::isfinite(target.number())) return false;
        // A count of 0 is a multiple of any target, so the condition holds before the first event.
        // With a target of 5, 10 holds and 7 leaves 2 and does not.
        return std::fmod(countOf(sliceData(mv::arg(a, 0)), mv::arg(a, 1)), target.number()) == 0;
    };
    // Reads the fixed key "version", not the criterion's name, and uses the target when nothing is
    // stored. A saved 41 under a current 42 holds; once updateVersion has stored 42 it does not.
    const mv::Value versionUpdate = [version](mv::Args a) -> mv::Value {
        const auto current = version();
        const mv::Value stored = sliceData(mv::arg(a, 0))->get("version");
        const auto saved = keyNumber(stored.isNil() ? mv::arg(a, 2) : stored);
        return current && saved && *saved < *current;
    };
    // First the entry with the highest version code must be truthy, then the current version's
    // entry must equal the target, a missing one counting as false. With {"11": true} and current
    // version 12, a target of false holds and true does not.
    const mv::Value flagVersionCondition = [version](mv::Args a) -> mv::Value {
        const mv::TablePtr map = sliceData(mv::arg(a, 0))->table(mv::arg(a, 1));
        if (!map || map->empty()) return false;
        std::optional<double> greatest;
        mv::Value greatestEntry;
        map->forEach([&](const mv::Value& key, const mv::Value& value) {
            const auto code = keyNumber(key);
            if (code && (!greatest || *code > *greatest)) {
                greatest = code;
                greatestEntry = value;
            }
        });
        if (!greatest || !greatestEntry.truthy()) return false;
        const auto current = version();
        mv::Value entry = current ? versionEntry(*map, *current) : mv::Value();
        if (entry.isNil()) entry = false;
        return entry == mv::arg(a, 2);
    };

    // Clears the entry, after which a count reads as 0 and a flag as false.
    const mv::Value resetStored = [](mv::Args a) -> mv::Value {
        sliceData(mv::arg(a, 0))->set(mv::arg(a, 1), mv::Value());
        return {};
    };

    // Made for the afterAction hook, which passes the interaction; a plain table with a usageData
    // field works too. It writes the key that versionUpdate reads.
    const mv::Value updateVersion = [version](mv::Args a) -> mv::Value {
        const auto current = version();
        if (!current) return {};
        const mv::Value& interaction = mv::arg(a, 0);
        mv::Value slice;
        if (const auto object = interaction.as<MVInteraction>()) {
            slice = mv::Value(object->usageData());
        } else if (interaction.isTable()) {
            slice = interaction.table()->get("usageData");
        }
        sliceData(slice)->set("version", *current);
        return {};
    };

    return mv::record({
        {"update", mv::record({{"incremental", incrementalUpdate},
                               {"flag", flagUpdate},
                               {"flagVersion", flagVersionUpdate},
                               {"value", flagUpdate}})},
        {"condition", mv::record({{"equals", equals},
                                  {"greater", greater},
                                  {"flag", flagCondition},
                                  {"flagVersion", flagVersionCondition},
                                  {"multiple", multiple},
                                  {"timeDiffInDays", timeDiffInDays},
                                  {"versionUpdate", versionUpdate}})},
        {"reset", mv::record({{"incremental", resetStored}, {"flag", resetStored}})},
        {"afterAction", mv::record({{"updateVersion", updateVersion}})},
    });
}

// Returns the record held by the loaded module, not a new set of functions, and null when the
// module gives no table.
mv::TablePtr commonActions(platform::Engine& engine) {
    return requireLibrary(engine, "MVInteraction.MVInteractionCommonActions").tableOr(nullptr);
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVInteraction.MVInteractionCommonActions",
                                            [](platform::Engine& engine) {
                                                return mv::Value(newCommonActions(engine));
                                            });
}  // namespace

}  // namespace mvlibrary::interaction
