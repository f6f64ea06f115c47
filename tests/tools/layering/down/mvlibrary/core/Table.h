#pragma once
#include "platform/core/Value.h"
