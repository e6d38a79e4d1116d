/* Shared parts of the CAN programs that drive the register layer directly. */
#ifndef CAN_APP_H_
#define CAN_APP_H_

#include <stdint.h>

#include <drivers/canfd/mcan.h>

#ifdef __cplusplus
extern "C" {
#endif

#define APP_MCAN_BASE_ADDR (0x53020000U)

/* How long a program waits for a frame to be sent or received before it
 * gives up with the failure verdict (a frame takes well under 1 ms). */
#define APP_MCAN_WAIT_MS (100U)

/* The program's message-RAM counts and filters. */
typedef struct {
    MCAN_MsgRAMConfigParams ram;               /* counts set; offsets computed */
    const MCAN_StdMsgIDFilterElement *stdFilt; /* lss elements */
    const MCAN_ExtMsgIDFilterElement *extFilt; /* lse elements */
} App_McanLayout;

/* The message-RAM offsets from the counts (must succeed). */
void App_mcanInitMsgRamConfigParams(MCAN_MsgRAMConfigParams *ram);
/* Sets the controller up: CAN FD operation (fdMode and brsEnable), the
 * default bit timing, the layout and filters, loopback when asked; ends in
 * normal mode. */
void App_mcanConfig(uint32_t base, uint32_t fdMode, App_McanLayout *layout, uint32_t loopback);
/* Enables every source but bit 29 on line 0. */
void App_mcanEnableIntr(uint32_t base);
/* Stops at an assertion when the protocol status reports an error of the
 * last transfer. */
void App_mcanCheckProtocolStatus(uint32_t base);
/* Stops at an assertion when a receive error was counted. */
void App_mcanCheckErrCounters(uint32_t base);
/* Stops at an assertion unless the identifiers (bits idMask) and the first
 * `bytes` data bytes match. */
void App_mcanCompareMsg(const MCAN_TxBufElement *txMsg, const MCAN_RxBufElement *rxMsg, uint32_t idMask,
                        uint32_t bytes);
/* The tick count at which a wait that starts now gives up, and whether that
 * time has passed. */
uint32_t App_mcanDeadline(void);
uint32_t App_mcanTimedOut(uint32_t deadline);
/* The interrupt-driven exchange of ten 64-byte FD frames through TX buffer
 * 0 and RX buffer 0 (canselftestirq in internal loopback, canpeerexchange
 * on the bus with the echo node), ending in the verdict: the failure verdict
 * when a frame is not sent or not received within APP_MCAN_WAIT_MS. */
void App_mcanIrqExchange(uint32_t loopback);

#ifdef __cplusplus
}
#endif

#endif /* CAN_APP_H_ */
