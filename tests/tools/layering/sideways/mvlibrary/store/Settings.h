#pragma once
#include "mvlibrary/objects/Timer.h"
