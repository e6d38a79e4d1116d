// Tests whose bodies run on the simulated core.
//
//   SIM_TEST(Suite, Name) { ... }
//
// declares a GoogleTest test whose body runs in thread mode on the simulated
// core's main stack, after a power-on reset of the device. Tests that share
// device state run in processes of their own (each test is its own CTest
// case).
#pragma once

#include <gtest/gtest.h>

#include "sim/cpu.h"
#include "sim/machine.h"
#include "sim/time.h"

namespace sim::testing {

// Virtual-time limit of a test body unless it sets another.
constexpr Time kDefaultTimeLimit = milliseconds(60'000);

// Resets the device and runs body() on the simulated core.
void run_on_core(void (*body)());

}  // namespace sim::testing

#define SIM_TEST(suite, name)                                                      \
    static void suite##_##name##_on_core();                                        \
    TEST(suite, name) { ::sim::testing::run_on_core(&suite##_##name##_on_core); } \
    static void suite##_##name##_on_core()
