#pragma once
// The dynamic routes of the service host, registered in the order of the list in Routes.cpp.

namespace services {

class Host;

// Registers every set of dynamic routes on the host.
void addAllRoutes(Host& host);

}  // namespace services
