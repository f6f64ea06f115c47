/*
 * Reads typed fields from decoded records and answers with an empty result or the caller's default
 * when the shape is wrong. The single-field readers share one helper that turns a null record into
 * nil, so a nested read needs no null check between its steps.
 */
#include "mvlibrary/ads/AdsDocument.h"

#include <algorithm>

namespace mvlibrary::ads::document {

namespace {
mv::Value field(const mv::TablePtr& record, std::string_view key) {
    return record ? record->get(mv::Value(key)) : mv::Value();
}
}  // namespace

std::optional<double> number(const mv::TablePtr& record, std::string_view key) {
    const mv::Value v = field(record, key);
    if (!v.isNumber()) return std::nullopt;
    return v.number();
}

double numberOf(const mv::TablePtr& record, std::initializer_list<std::string_view> keys, double fallback) {
    for (const std::string_view key : keys) {
        // The order of the keys is their priority. A key holding the text "5" is passed over,
        // while a number 0 is taken, because the test is for presence and not for the value.
        if (const auto n = number(record, key)) return *n;
    }
    return fallback;
}

bool flag(const mv::TablePtr& record, std::string_view key, bool fallback) {
    return field(record, key).booleanOr(fallback);
}

std::optional<std::string> text(const mv::TablePtr& record, std::string_view key) {
    const mv::Value v = field(record, key);
    if (!v.isString()) return std::nullopt;
    return v.string();
}

mv::TablePtr record(const mv::TablePtr& record, std::string_view key) {
    return field(record, key).tableOr(nullptr);
}

std::optional<std::vector<std::string>> texts(const mv::TablePtr& record, std::string_view key) {
    const mv::TablePtr list = field(record, key).tableOr(nullptr);
    // Entries outside the list part make the two counts differ, and the table is refused. An empty
    // table passes and gives an empty list, not none.
    if (!list || list->count() != list->length()) return std::nullopt;
    std::vector<std::string> out;
    for (const mv::Value& item : list->items()) {
        // One item of another kind discards the whole list: with ["banner", 5] as its type, an
        // entry matches no ad type at all.
        if (!item.isString()) return std::nullopt;
        out.push_back(item.string());
    }
    return out;
}

std::vector<mv::TablePtr> records(const mv::Value& section) {
    std::vector<mv::TablePtr> out;
    const mv::TablePtr table = section.tableOr(nullptr);
    if (!table) return out;
    table->forEach([&out](const mv::Value&, const mv::Value& value) {
        if (value.isTable()) out.push_back(value.table());
    });
    return out;
}

bool hasType(const mv::TablePtr& entry, std::string_view type) {
    const auto types = texts(entry, "type");
    return types && std::find(types->begin(), types->end(), type) != types->end();
}

}  // namespace mvlibrary::ads::document
