// The accelerator instance as the generated configuration of every program
// describes it, for the accelerator tests.
#include <drivers/hwa/hwa.h>

extern "C" {

HWA_Attrs gHwaAttrs[1] = {{0u, 0x55010000u, 0x55014000u, 0x55018000u, 0u, 32u, 67u, 66u, 16u, 0x55000000u, 0x10000u,
                           true, true}};
HWA_Object gHwaObject[1];
HWA_Object *gHwaObjectPtr[1] = {nullptr};
uint32_t gHwaConfigNum = 1u;

}  // extern "C"
