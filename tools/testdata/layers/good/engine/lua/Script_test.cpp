#include "testing/Fake.h"
#include "lua/Script.h"
