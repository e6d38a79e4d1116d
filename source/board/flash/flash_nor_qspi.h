/*
 * Serial NOR flash over the QSPI controller: the flash front's back end
 * (gFlashNorQspiFxns). Bulk reads use the memory-mapped port; every other
 * operation is a configuration-port command frame. Status waits are bounded
 * in time (the records' time-outs, in microseconds, on the DPL clock): one
 * that runs out gives FLASH_NOR_TIMEOUT. The write-enable latch counts as set
 * only with the busy bit clear (a status of all 1s is an undriven line).
 * A program or erase the chip does not start (it is neither busy nor
 * write-enabled right after the command: a block-protected area, whose
 * protection bits are non-volatile and outlast resets) gives
 * FLASH_NOR_REFUSED; the driver never changes the protection bits.
 */
#ifndef BOARD_FLASH_NOR_QSPI_H_
#define BOARD_FLASH_NOR_QSPI_H_

#include <stdint.h>

#include <board/flash/flash.h>
#include <drivers/qspi/qspi.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Status of a status wait that timed out. */
#define FLASH_NOR_TIMEOUT (-2)
/* Status of a program or erase the chip did not take: right after the
 * command it was neither busy nor write-enabled (a block-protected area, a
 * write enable that did not latch). */
#define FLASH_NOR_REFUSED (-3)

typedef struct {
    QSPI_Handle qspiHandle;
    uint32_t numAddrBytes; /* 3 or 4 */
    uint8_t extAddrRegSupport;
    uint8_t vBankAddrRegSupport;
    uint8_t ded4bInstrSupport;
    uint32_t currEraseType;
    uint32_t currentProtocol;
} Flash_NorQspiObject;

extern const Flash_Fxns gFlashNorQspiFxns;
/* QSPI receive lines per protocol number 0..3. */
extern const uint32_t gFlashToSpiProtocolMap[4];

/* Waits for the chip to be ready (flashBusyTimeout: a program or erase may
 * still be under way after a device reset), puts it back to a known state
 * (the soft reset resetType names, F0 or 66 99, and a wait for its recovery;
 * without one, or without a busy time-out, E9 to leave 4-byte addresses when
 * the configuration uses 3), then sets the address width and protocol and
 * checks the id; the steps' statuses are summed. */
int32_t Flash_norQspiOpen(Flash_Config *config, const Flash_Params *params);
void Flash_norQspiClose(Flash_Config *config);
int32_t Flash_norQspiRead(Flash_Config *config, uint32_t offset, uint8_t *buf, uint32_t len);
int32_t Flash_norQspiWrite(Flash_Config *config, uint32_t offset, uint8_t *buf, uint32_t len);
int32_t Flash_norQspiErase(Flash_Config *config, uint32_t blockNum);
int32_t Flash_norQspiEraseSector(Flash_Config *config, uint32_t sectorNum);
int32_t Flash_norQspiReset(Flash_Config *config);
/* Sets the quad-enable bit the way requirement code `enableType` says. */
int32_t Flash_norQspiSetQeBit(Flash_Config *config, uint8_t enableType);

#ifdef __cplusplus
}
#endif

#endif /* BOARD_FLASH_NOR_QSPI_H_ */
