#include "lua/Script.h"
