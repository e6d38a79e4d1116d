// Vector table of bare-metal programs: the unexpected-exception handlers
// (faulthandlers) serve the service call and the pend switch too.
#include <kernel/dpl/HwiP.h>

#include "vectors.h"

KIT_DEFINE_VECTOR_TABLE(HwiP_svc_handler, HwiP_pendSV_handler);
