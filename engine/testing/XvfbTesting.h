// An X server of a test's own started inside the test (or its SetUp): without Xvfb the test
// fails under CI, where scripts/setup-deps installs it, and elsewhere skips, saying so loudly.
#pragma once

#include "testing/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// A macro, since the failure or the skip must return from the caller.
#define OVRA_START_XVFB(server, screen)                                                                   \
    do {                                                                                                  \
        const std::string xvfbPath = ::Ovra::testing::findInPath("Xvfb");                                 \
        if (xvfbPath.empty()) {                                                                           \
            if (std::getenv("CI"))                                                                        \
                FAIL() << "Xvfb is missing; scripts/setup-deps installs it (package xvfb)";              \
            GTEST_SKIP() << "*** Xvfb is missing (apt-get install xvfb): the X server test did NOT run ***"; \
        }                                                                                                 \
        std::string xvfbError;                                                                            \
        ASSERT_TRUE((server).start(xvfbPath, (screen), xvfbError)) << xvfbError;                          \
    } while (false)
