#include "mvlibrary/old/MVReferencePoint.h"

#include <cmath>
#include <numbers>
#include <string>

namespace mvlibrary::old {

std::optional<util::ReferencePoint> referencePointNamed(const mv::Value& name) {
    if (!name.isString()) return std::nullopt;
    for (util::ReferencePoint p : util::kReferencePoints) {
        if (name.string() == util::referencePointName(p)) return p;
    }
    return std::nullopt;
}

void setReferencePoint(platform::DisplayObject& object, util::ReferencePoint point) {
    // Where the origin lies in the object's box before and after: their difference, carried through
    // the object's scale and rotation, is how far x and y must move for the object to stay put.
    const platform::Point before = object.anchorOffset();
    const util::Anchor anchor = util::convertReferencePointConstantsToAnchor(point);
    if (auto* group = dynamic_cast<platform::Group*>(&object)) group->anchorChildren = true;
    object.anchorX = anchor.x;
    object.anchorY = anchor.y;
    const platform::Point after = object.anchorOffset();
    const double dx = (after.x - before.x) * object.xScale, dy = (after.y - before.y) * object.yScale;
    const double turn = object.rotation * std::numbers::pi / 180;
    object.x += dx * std::cos(turn) - dy * std::sin(turn);
    object.y += dx * std::sin(turn) + dy * std::cos(turn);
}

void setReferencePoint(platform::DisplayObject& object, const mv::Value& point) {
    const auto named = referencePointNamed(point);
    mv::check(named.has_value(),
              "ERROR : setReferencePoint - unknown reference point " + util::injectiveToString(point));
    setReferencePoint(object, *named);
}

}  // namespace mvlibrary::old
