#pragma once
// Areas and masses of multi-part physics bodies, and scaled copies of them. A body part is a record:
// `shape` (a flat list x1, y1, x2, y2 ...) or `radius` for a circle, `density`, and any further
// physics fields, which are carried along untouched. A part without a density has the physics
// engine's default density, 1.

#include "platform/core/Value.h"

#include <span>
#include <vector>

namespace mvlibrary::geometry {

using mv::TablePtr;
using Parts = std::span<const TablePtr>;

// Scales every x and y in place; a mirror image (scaleX * scaleY < 0) also reverses the vertex order,
// so the winding stays the same.
void scaleShapeDimensions(const TablePtr& shape, double scaleX, double scaleY);
// Scales the part's shape, or multiplies its radius by |scaleR|, in place.
void scalePartDimensions(const TablePtr& part, double scaleX, double scaleY, double scaleR);
// Deep copies of the parts, each scaled.
std::vector<TablePtr> scaleBodyDimensions(double scaleX, double scaleY, double scaleR, Parts parts);

// The polygon's area by the shoelace formula; 0 for fewer than three vertices.
double getShapeArea(const TablePtr& shape);
double getPartArea(const TablePtr& part);
double getBodyArea(Parts parts);

// Multiplies the part's density in place.
void scalePartDensity(const TablePtr& part, double densityScale);
// Deep copies of the parts with their densities multiplied.
std::vector<TablePtr> scaleBodyDensity(double densityScale, Parts parts);

double getPartMass(const TablePtr& part);
double getBodyMass(Parts parts);
// Deep copies whose densities are scaled so that together they weigh `mass`. A body of no mass
// cannot be scaled to one: its copies are left as they are.
std::vector<TablePtr> setBodyMass(double mass, Parts parts);

}  // namespace mvlibrary::geometry
