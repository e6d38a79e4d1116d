// Vector table of RTOS programs: the port's service-call and pend-switch
// handlers at words 11 and 14; every other exception goes to the handlers
// both libraries share (faulthandlers).
#include <kernel/dpl/HwiP.h>

#include <kernel/nortos/dpl/m4/vectors.h>

#include "FreeRTOS.h"

KIT_DEFINE_VECTOR_TABLE(vPortSVCHandler, xPortPendSVHandler);
