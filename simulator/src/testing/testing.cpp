/*
 * Runs a plain function as the simulated core's main program, after resetting the machine and CPU
 * and setting the default time limit.
 */
#include "sim/testing.h"

#include "simcpu.h"

namespace sim::testing {

namespace {
void call(void *body) { reinterpret_cast<void (*)()>(body)(); }
}  // namespace

void run_on_core(void (*body)())
{
    Machine &machine = Machine::instance();
    machine.reset();
    cpu::reset();
    cpu::set_time_limit(kDefaultTimeLimit);
    cpu::run(call, reinterpret_cast<void *>(body), SIMCPU_MAIN_STACK_TOP);
}

}  // namespace sim::testing
