// Group tracker unit delete: releases one track record.
#include <alg/gtrack/include/gtrack_int.h>

extern "C" {

void gtrack_unitDelete(void *handle)
{
    gtrack_free(handle, sizeof(GtrackUnitInstance));
}

}  // extern "C"
