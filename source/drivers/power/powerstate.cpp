// The power driver's state and the calls the tickless-idle hook and the
// policy make on it, apart from the transitions themselves: a program whose
// policy stays off links only this part.
#include <drivers/power/power.h>

namespace {
Power_SleepState gLowPowStateTaken = POWER_NONE;
}  // namespace

extern "C" {

Power_ModuleState Power_module = {
    {nullptr, nullptr}, 0U, Power_ACTIVE, {0U, 1U, 2U, 3U, 4U, 5U, 6U, 7U, 8U, 9U, 10U, 11U, 12U, 13U, 14U, 15U},
    false, false, {}, {}, nullptr, {}, 0U, {}};

void Power_idleFunc(uint64_t sleepTimeus)
{
    if (Power_module.enablePolicy && Power_module.policyFxn != nullptr) {
        Power_module.policyFxn(sleepTimeus);
    }
}

void Power_enablePolicy(void) { Power_module.enablePolicy = true; }

bool Power_disablePolicy(void)
{
    const bool was = Power_module.enablePolicy;
    Power_module.enablePolicy = false;
    return was;
}

uint_fast32_t Power_getConstraintMask(void) { return Power_module.constraintMask; }

int_fast16_t Power_getDependencyCount(uint_fast16_t resourceId)
{
    if (resourceId >= Power_NUM_RESOURCES) {
        return Power_EINVALIDINPUT;
    }
    return Power_module.refCount[resourceId];
}

void Power_setLowPowModeTaken(Power_SleepState mode) { gLowPowStateTaken = mode; }

Power_SleepState Power_getLowPowModeTaken(void) { return gLowPowStateTaken; }

}  // extern "C"
