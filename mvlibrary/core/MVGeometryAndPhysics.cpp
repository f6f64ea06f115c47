/*
 * Measures and rescales physics bodies made of several parts. Areas come from a part's polygon or
 * circle, masses are area times density, and the body functions sum these over the parts. The
 * part-level scalers change the record they are given, whereas the body-level ones copy the parts
 * first and scale the copies. Setting a mass builds on both halves: it measures the body, then
 * scales the densities.
 */
#include "mvlibrary/core/MVGeometryAndPhysics.h"

#include "mvlibrary/core/MVTable.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <cmath>
#include <numbers>

namespace mvlibrary::geometry {

namespace {
constexpr double kDefaultDensity = 1;

double coordinate(const mv::Table& shape, std::size_t i) {
    return shape.number(static_cast<double>(i));
}

std::vector<TablePtr> copies(Parts parts) {
    std::vector<TablePtr> out;
    out.reserve(parts.size());
    for (const auto& p : parts)
        out.push_back(table::copy(p));
    return out;
}
}  // namespace

void scaleShapeDimensions(const TablePtr& shape, double scaleX, double scaleY) {
    const std::size_t n = shape->length();
    // List positions count from 1, with x at odd and y at even positions. The bound requires a
    // full pair, so a last x without its y is left unscaled.
    for (std::size_t i = 1; i + 1 <= n; i += 2) {
        shape->set(static_cast<double>(i), coordinate(*shape, i) * scaleX);
        shape->set(static_cast<double>(i + 1), coordinate(*shape, i + 1) * scaleY);
    }
    if (scaleX * scaleY < 0) {
        // Reverse the vertices, keeping each vertex's x and y together.
        const std::size_t vertices = n / 2;
        // With three vertices, positions 1 and 5 and positions 2 and 6 change places and the
        // middle vertex stays. For an empty shape b wraps round to a huge value, and the test on
        // the vertex count is what stops the loop.
        for (std::size_t a = 0, b = vertices - 1; vertices > 0 && a < b; ++a, --b) {
            table::swap(shape, static_cast<double>(2 * a + 1), static_cast<double>(2 * b + 1));
            table::swap(shape, static_cast<double>(2 * a + 2), static_cast<double>(2 * b + 2));
        }
    }
}

void scalePartDimensions(const TablePtr& part, double scaleX, double scaleY, double scaleR) {
    // A shape takes precedence: scaleR and any radius are then ignored. A part with neither is
    // left unchanged.
    if (TablePtr shape = part->table("shape")) {
        scaleShapeDimensions(shape, scaleX, scaleY);
    } else if (part->get("radius").isNumber()) {
        part->set("radius", part->number("radius") * std::abs(scaleR));
    }
}

std::vector<TablePtr> scaleBodyDimensions(double scaleX, double scaleY, double scaleR, Parts parts) {
    auto out = copies(parts);
    for (const auto& p : out)
        scalePartDimensions(p, scaleX, scaleY, scaleR);
    return out;
}

double getShapeArea(const TablePtr& shape) {
    const std::size_t vertices = shape->length() / 2;
    if (vertices < 3) return 0;
    double sum = 0;
    // Starting from the last vertex brings in the edge that closes the polygon.
    double px = coordinate(*shape, 2 * vertices - 1), py = coordinate(*shape, 2 * vertices);
    for (std::size_t v = 0; v < vertices; ++v) {
        const double x = coordinate(*shape, 2 * v + 1), y = coordinate(*shape, 2 * v + 2);
        sum += (px + x) * (py - y);
        px = x;
        py = y;
    }
    // The sign of the sum depends only on the winding, so it is dropped. The square (0,0), (2,0),
    // (2,2), (0,2) sums to -8, giving an area of 4.
    return std::abs(sum) / 2;
}

double getPartArea(const TablePtr& part) {
    if (TablePtr shape = part->table("shape")) return getShapeArea(shape);
    const double r = part->number("radius");
    return std::numbers::pi * r * r;
}

double getBodyArea(Parts parts) {
    double sum = 0;
    for (const auto& p : parts)
        sum += getPartArea(p);
    return sum;
}

void scalePartDensity(const TablePtr& part, double densityScale) {
    part->set("density", part->number("density", kDefaultDensity) * densityScale);
}

std::vector<TablePtr> scaleBodyDensity(double densityScale, Parts parts) {
    auto out = copies(parts);
    for (const auto& p : out)
        scalePartDensity(p, densityScale);
    return out;
}

double getPartMass(const TablePtr& part) {
    return getPartArea(part) * part->number("density", kDefaultDensity);
}

double getBodyMass(Parts parts) {
    double sum = 0;
    for (const auto& p : parts)
        sum += getPartMass(p);
    return sum;
}

std::vector<TablePtr> setBodyMass(double mass, Parts parts) {
    const double total = getBodyMass(parts);
    // Written as a negated comparison so that a NaN total also takes this branch, before the
    // division below.
    if (!(total > 0) || !std::isfinite(total)) return copies(parts);
    // Mass is proportional to density, so one factor for all parts is enough and keeps their
    // relative densities. A body of mass 4 set to 10 has each density multiplied by 2.5.
    return scaleBodyDensity(mass / total, parts);
}

namespace {
// The operations hold no state: C++ callers call them directly, and the module has no value.
const platform::RegisterModule registration("mvlibrary.MVGeometryAndPhysics",
                                            [](platform::Engine&) { return mv::Value(); });
}  // namespace

}  // namespace mvlibrary::geometry
