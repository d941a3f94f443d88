#pragma once

#include "tests/support/gitSandbox.h"

#include <gtest/gtest.h>

namespace vantor::testing {

/** Fixture for tests that run real git in a private sandbox. */
class GitTest : public ::testing::Test {
protected:
    GitSandbox sandbox;
};

} // namespace vantor::testing
