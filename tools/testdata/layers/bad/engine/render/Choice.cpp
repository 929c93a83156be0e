#include "render/gl/Driver.h"
