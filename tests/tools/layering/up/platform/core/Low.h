#pragma once
#include "mvlibrary/core/High.h"
