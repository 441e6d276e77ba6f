// SPDX-License-Identifier: MIT
// placeholder until the gamepad test is written
#include <gtest/gtest.h>
