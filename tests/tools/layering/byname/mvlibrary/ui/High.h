#pragma once
// A planted module on the toolkit's floor.
static const platform::RegisterModule registration("mvlibrary.High",
                                                   [](platform::Engine&) { return mv::Value(); });
