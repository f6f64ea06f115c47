/*
 * Turns loosely typed style and option values into the types the builders work with. The readers
 * differ in how they treat bad input: colours, offsets, plain numbers and sheets come back empty,
 * while a bad alignment, a bad reference point or a missing required colour throws an error naming
 * the operation passed in. The functions keep no state and do not change the tables they read, so
 * they can be called in any order.
 */
#include "mvlibrary/ui/MVStyleFields.h"

#include <string>

namespace mvlibrary::style {

std::optional<platform::Color> optionalColor(const mv::Value& value) {
    if (!value.isTable()) return std::nullopt;
    const mv::Table& t = *value.table();
    std::vector<double> components;
    for (const mv::Value& c : t.items()) {
        // One component that is not a number rejects the whole colour; it is not skipped, since
        // that would shift the later components into the wrong channel.
        if (!c.isNumber()) return std::nullopt;
        components.push_back(c.number());
    }
    if (components.empty() || components.size() > 4) return std::nullopt;
    return platform::colorFrom(components);
}

platform::Color requiredColor(const mv::Value& value, std::string_view operation, std::string_view what) {
    const auto color = optionalColor(value);
    mv::check(color.has_value(),
              "ERROR : MVStyle : " + std::string(operation) + " - " + std::string(what) + " has no colour");
    return *color;
}

std::vector<Offset> offsetList(const mv::Value& value) {
    std::vector<Offset> offsets;
    if (!value.isTable()) return offsets;
    const mv::Table& t = *value.table();
    auto one = [](const mv::Table& r) { return Offset{r.number("x"), r.number("y")}; };
    if (t.has("x") || t.has("y")) {
        offsets.push_back(one(t));
        return offsets;
    }
    for (const mv::Value& entry : t.items()) {
        // Entries that are not tables are dropped, so the result can be shorter than the list.
        if (entry.isTable()) offsets.push_back(one(*entry.table()));
    }
    return offsets;
}

std::optional<platform::TextAlign> alignOf(const mv::Value& value, std::string_view operation) {
    if (value.isNil()) return std::nullopt;
    const std::string name = value.stringOr("");
    if (name == "left") return platform::TextAlign::Left;
    if (name == "center") return platform::TextAlign::Center;
    if (name == "right") return platform::TextAlign::Right;
    throw mv::Error("ERROR : MVStyle : " + std::string(operation) + " - unknown alignment " +
                    util::injectiveToString(value));
}

util::Anchor anchorOf(const mv::Table& options, std::string_view operation) {
    const mv::Value point = options.get("referencePoint");
    // A reference point, once present, decides alone: `anchorX` and `anchorY` are not read, and a
    // value that matches no name throws instead of falling back to them.
    if (!point.isNil()) {
        for (util::ReferencePoint p : util::kReferencePoints) {
            if (point.isString() && point.string() == util::referencePointName(p))
                return util::convertReferencePointConstantsToAnchor(p);
        }
        throw mv::Error("ERROR : MVStyle : " + std::string(operation) + " - unknown reference point " +
                        util::injectiveToString(point));
    }
    return util::Anchor{options.number("anchorX", 0.5), options.number("anchorY", 0.5)};
}

std::optional<double> number(const mv::Table& record, std::string_view key) {
    const mv::Value v = record.get(key);
    if (!v.isNumber()) return std::nullopt;
    return v.number();
}

std::shared_ptr<platform::ImageSheet> imageSheetOf(const mv::Value& value) {
    const auto held = value.as<ImageSheetValue>();
    return held ? held->sheet : nullptr;
}

}  // namespace mvlibrary::style
