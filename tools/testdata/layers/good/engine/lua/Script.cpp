#include "core/Value.h"
#include <vector>
