#include "testing/Fake.h"
