#include "Routes.h"

#include "Host.h"

namespace services {

// Each set of dynamic routes lives in its own source file of this folder: declare its function
// here and name it once in the list below (one line each).
void addServiceRoutes(Host& host);
void addTagRoutes(Host& host);

namespace {

using RouteSet = void (*)(Host&);

constexpr RouteSet kRouteSets[] = {
    addServiceRoutes,
    addTagRoutes,
};

}  // namespace

void addAllRoutes(Host& host) {
    for (const RouteSet add : kRouteSets)
        add(host);
}

}  // namespace services
