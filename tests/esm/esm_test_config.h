// The error-signalling module's configuration in the tests (as the programs').
#pragma once

#include <drivers/esm/esm.h>

extern ESM_Object gEsmObjects[1];
