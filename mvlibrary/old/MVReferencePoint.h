#pragma once
// Reference points of the older display functions: the point of a display object that its x and y
// place (the centre, an edge's middle or a corner), set on a display tree of anchors so that the
// object stays where it is on the screen.
//
// The nine points are the anchor pairs of util::convertReferencePointConstantsToAnchor. A group takes
// the anchor over its children (anchorChildren is switched on). Changing the point moves x and y by
// the anchor change times the object's size, turned by its scale and rotation: only what x and y
// denote changes. A constructor that places an object by a reference point sets the point first and
// the position after.

#include "mvlibrary/core/MVUtil.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <optional>

namespace mvlibrary::old {

void setReferencePoint(platform::DisplayObject& object, util::ReferencePoint point);
// A point by its name ("center", "topLeft", "centerRight" ...); any other value stops with
// "ERROR : setReferencePoint - unknown reference point <value>".
void setReferencePoint(platform::DisplayObject& object, const mv::Value& point);
// The point a name denotes; nothing for any other value.
std::optional<util::ReferencePoint> referencePointNamed(const mv::Value& name);

}  // namespace mvlibrary::old
