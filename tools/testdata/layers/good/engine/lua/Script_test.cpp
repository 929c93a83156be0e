#include "lua/Script.h"
#include "testing/Fake.h"
