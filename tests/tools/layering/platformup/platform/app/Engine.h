#pragma once
// A planted engine interface, which any floor of the engine may include.
