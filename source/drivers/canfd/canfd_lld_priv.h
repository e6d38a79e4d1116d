/* Register helpers the low-level CAN FD driver uses internally (not part of
 * its interface): the cancellation of a pending transmission, for deleting a
 * TX object, and the programmed bit timings, to bound the wait for it. */
#ifndef DRIVERS_CANFD_CANFD_LLD_PRIV_H_
#define DRIVERS_CANFD_CANFD_LLD_PRIV_H_

#include <drivers/canfd/canfd_lld.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Requests the cancellation of buffer bufNum's pending transmission; -1 when
 * bufNum >= 32, else 0. */
int32_t MCAN_lld_txBufCancellationReq(uint32_t baseAddr, uint32_t bufNum);
/* The nominal and data bit timings as programmed (register values). */
void MCAN_lld_getBitTime(uint32_t baseAddr, MCAN_BitTimingParams *bitTimes);

#ifdef __cplusplus
}
#endif

#endif
