#include "app/Main.h"
#include "testing/Fake.h"
