#include "core/Value.h"
#include "world/Grid.h"
