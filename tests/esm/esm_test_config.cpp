// The error-signalling module's configuration in the tests (as the programs').
#include "esm_test_config.h"

#include <cstdint>

ESM_Object gEsmObjects[1];
const ESM_Attrs gEsmAttrs[1] = {{reinterpret_cast<RGL_app_esmRegs *>(uintptr_t{0x56F7FC00u}),
                                 reinterpret_cast<RGL_app_ctrlEsmRegs *>(uintptr_t{0x56060000u}), 128u, 2u, 17u, 7u,
                                 7u}};
ESM_Config gEsmConfig[1] = {{&gEsmAttrs[0], &gEsmObjects[0]}};
uint32_t gEsmConfigNum = 1u;
