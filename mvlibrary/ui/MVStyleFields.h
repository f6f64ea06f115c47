#pragma once
// Typed reads of the fields of style records and builder options. Style records are shared
// mv::Tables (screens keep them in their style sheets, builders write defaults into them); every
// field a builder needs as a colour, an offset, an alignment or an anchor is read here, so the
// forms a record may take are decided in one place.

#include "mvlibrary/core/MVUtil.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"
#include "platform/display/ImageSheet.h"
#include "platform/display/Text.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mvlibrary::style {

// A colour {r, g, b, a} (1 to 4 components, as the display layer takes them); nothing for any other
// value.
std::optional<platform::Color> optionalColor(const mv::Value& value);
// The same, required: stops with "ERROR : MVStyle : <operation> - <what> has no colour" otherwise.
platform::Color requiredColor(const mv::Value& value, std::string_view operation, std::string_view what);

struct Offset {
    double x = 0, y = 0;
    bool operator==(const Offset&) const = default;
};
// Shadow offsets: a record with `x` or `y` is one offset (a missing component 0); any other record
// is a list of such records; anything else none.
std::vector<Offset> offsetList(const mv::Value& value);

// "left", "center", "right"; nothing for an absent value. Any other value stops.
std::optional<platform::TextAlign> alignOf(const mv::Value& value, std::string_view operation);

// The anchor of the options: the reference point's when `referencePoint` names one ("topLeft"),
// else anchorX and anchorY (0.5 each). An unknown reference point stops.
util::Anchor anchorOf(const mv::Table& options, std::string_view operation);

// A number field; nothing when the field is absent or not a number.
std::optional<double> number(const mv::Table& record, std::string_view key);

// An image sheet already made, as an ImageRef's `imageSheet` holds it.
class ImageSheetValue final : public mv::Object {
public:
    explicit ImageSheetValue(std::shared_ptr<platform::ImageSheet> sheet) : sheet(std::move(sheet)) {}
    std::string_view typeName() const override { return "ImageSheet"; }
    std::shared_ptr<platform::ImageSheet> sheet;
};
// The sheet an ImageSheetValue holds; null for anything else.
std::shared_ptr<platform::ImageSheet> imageSheetOf(const mv::Value& value);

}  // namespace mvlibrary::style
