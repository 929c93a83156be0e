#pragma once
#include "core/Value.h"
