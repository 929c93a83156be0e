#pragma once
#include "lua/Script.h"
