#pragma once
// A planted input-floor header.
