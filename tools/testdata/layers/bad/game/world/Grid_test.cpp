#include "core/Value.h"
#include "level/Level.h"
