#include "testing/Fake.h"
#include "app/Main.h"
