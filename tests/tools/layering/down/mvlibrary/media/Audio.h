#pragma once
#include "mvlibrary/core/Table.h"
#include "platform/core/Value.h"
