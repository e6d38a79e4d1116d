// Serial NOR flash over QSPI: the JEDEC command set (write enable, status
// polling, page program, erases, read id, 4-byte addresses, quad enable,
// soft reset) on the configuration port, bulk reads on the memory-mapped port.
#include <board/flash/flash_nor_qspi.h>

#include <stddef.h>

#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SystemP.h>

const uint32_t gFlashToSpiProtocolMap[4] = {QSPI_RX_LINES_SINGLE, QSPI_RX_LINES_SINGLE, QSPI_RX_LINES_DUAL,
                                            QSPI_RX_LINES_QUAD};

const Flash_Fxns gFlashNorQspiFxns = {
    &Flash_norQspiOpen,  &Flash_norQspiClose,      &Flash_norQspiRead,  &Flash_norQspiWrite,
    &Flash_norQspiErase, &Flash_norQspiEraseSector, &Flash_norQspiReset,
};

namespace {

constexpr uint32_t kNoAddress = QSPI_CMD_INVALID_ADDR;
constexpr uint8_t kEnter4Byte = 0xB7U;
constexpr uint8_t kExit4Byte = 0xE9U;
constexpr uint8_t kReadStatus2 = 0x35U;
constexpr uint8_t kWriteStatus = 0x01U;
constexpr uint8_t kReadStatus3 = 0x3FU;
constexpr uint8_t kWriteStatus3 = 0x3EU;
constexpr uint8_t kWriteStatus2 = 0x31U;
constexpr uint8_t kResetEnable = 0x66U;
constexpr uint8_t kReset = 0x99U;
constexpr uint8_t kResetF0 = 0xF0U;
constexpr uint8_t kReset0F = 0x0FU;

Flash_NorQspiObject *objOf(const Flash_Config *config) { return static_cast<Flash_NorQspiObject *>(config->object); }

int32_t cmdWrite(const Flash_Config *config, uint8_t cmd, uint32_t addr, const uint8_t *data, uint32_t len)
{
    const Flash_NorQspiObject *obj = objOf(config);
    QSPI_WriteCmdParams w;
    QSPI_writeCmdParams_init(&w);
    w.cmd = cmd;
    w.cmdAddr = addr;
    w.numAddrBytes = obj->numAddrBytes;
    w.txDataBuf = data;
    w.txDataLen = len;
    return QSPI_writeCmd(obj->qspiHandle, &w);
}

int32_t cmdRead(const Flash_Config *config, uint8_t cmd, uint32_t addr, uint8_t *buf, uint32_t len)
{
    const Flash_NorQspiObject *obj = objOf(config);
    QSPI_ReadCmdParams r;
    QSPI_readCmdParams_init(&r);
    r.cmd = cmd;
    r.cmdAddr = addr;
    r.numAddrBytes = obj->numAddrBytes;
    r.rxDataBuf = buf;
    r.rxDataLen = len;
    return QSPI_readCmd(obj->qspiHandle, &r);
}

// Polls the status register until (status AND mask) is `want`, for at most
// `timeoutUs` microseconds (a time-out of 0: no poll).
// Between polls the caller sleeps an eighth of the time waited so far (at
// least 1 us, never past the time-out): a wait ends at most about 1/8 after
// the operation, with few polls however long it is.
int32_t pollStatus(const Flash_Config *config, uint32_t timeoutUs, uint32_t mask, uint32_t want)
{
    const Flash_DevConfig *dev = config->devConfig;
    if (timeoutUs == 0U) {
        return FLASH_NOR_TIMEOUT;
    }
    const uint64_t start = ClockP_getTimeUsec();
    for (;;) {
        uint8_t sr = 0U;
        if (cmdRead(config, dev->cmdRdsr, kNoAddress, &sr, 1U) != SystemP_SUCCESS) {
            return SystemP_FAILED;
        }
        if ((sr & mask) == want) {
            return SystemP_SUCCESS;
        }
        const uint64_t elapsed = ClockP_getTimeUsec() - start;
        if (elapsed >= timeoutUs) {
            return FLASH_NOR_TIMEOUT;
        }
        uint64_t pause = elapsed / 8U;
        if (pause == 0U) {
            pause = 1U;
        }
        if (pause > timeoutUs - elapsed) {
            pause = timeoutUs - elapsed;
        }
        ClockP_usleep(static_cast<uint32_t>(pause));
    }
}

int32_t waitReady(const Flash_Config *config, uint32_t timeoutUs)
{
    return pollStatus(config, timeoutUs, config->devConfig->srWip, 0U);
}

int32_t waitWriteEnableLatched(const Flash_Config *config, uint32_t timeoutUs)
{
    // WEL with WIP clear: a chip recovering from a soft reset ignores the
    // write enable and leaves its data line undriven (status 0xFF).
    const Flash_DevConfig *dev = config->devConfig;
    return pollStatus(config, timeoutUs, dev->srWel | dev->srWip, dev->srWel);
}

// Waits for a program or erase just sent. A chip that takes it is busy,
// with its write-enable latch still set, until it ends; one that does not
// (a block-protected area, a latch that was not set) is idle with the latch
// clear at once: the first status read tells them apart. (An operation over
// before that read, within a few microseconds, would look refused; program
// and erase times are far longer.)
int32_t waitDone(const Flash_Config *config, uint32_t timeoutUs)
{
    const Flash_DevConfig *dev = config->devConfig;
    if (timeoutUs != 0U && dev->srWip != 0U && dev->srWel != 0U) {
        uint8_t sr = 0U;
        if (cmdRead(config, dev->cmdRdsr, kNoAddress, &sr, 1U) != SystemP_SUCCESS) {
            return SystemP_FAILED;
        }
        if ((sr & (dev->srWip | dev->srWel)) == 0U) {
            return FLASH_NOR_REFUSED;
        }
    }
    return waitReady(config, timeoutUs);
}

int32_t writeEnable(const Flash_Config *config)
{
    return cmdWrite(config, config->devConfig->cmdWren, kNoAddress, NULL, 0U);
}

int32_t enter4ByteMode(const Flash_Config *config)
{
    Flash_NorQspiObject *obj = objOf(config);
    const Flash_DevConfig *dev = config->devConfig;
    const uint8_t seq = dev->fourByteAddrEnSeq;
    int32_t status = SystemP_SUCCESS;
    if ((seq & 0x01U) != 0U) {
        status += cmdWrite(config, kEnter4Byte, kNoAddress, NULL, 0U);
    }
    if ((seq & 0x02U) != 0U) {
        int32_t s = writeEnable(config);
        if (s == SystemP_SUCCESS) {
            s = waitReady(config, dev->flashBusyTimeout);
        }
        status += s;
        status += cmdWrite(config, kEnter4Byte, kNoAddress, NULL, 0U);
        status += waitReady(config, dev->flashBusyTimeout);
    }
    if ((seq & 0x04U) != 0U) {
        obj->extAddrRegSupport = 1U;
    }
    if ((seq & 0x08U) != 0U) {
        obj->vBankAddrRegSupport = 1U;
    }
    if ((seq & 0x10U) != 0U) {
        obj->ded4bInstrSupport = 1U;
    }
    return status;
}

// The chip keeps its volatile state (4-byte addresses, a write-enable latch)
// through a device reset: a soft reset (F0, or 66 99) puts it back to its
// power-on state, after which it recovers, answering nothing, for a while.
// Without a soft reset, or without a busy time-out to wait out the recovery,
// the chip is only taken out of 4-byte addresses (E9) when the driver is
// about to use 3; a 4-byte part is put into 4-byte mode by the address set-up
// in any case.
int32_t knownState(Flash_Config *config)
{
    const Flash_DevConfig *dev = config->devConfig;
    const uint32_t busyUs = dev->flashBusyTimeout;
    if ((dev->resetType & 0x18U) != 0U && busyUs != 0U) {
        int32_t status = Flash_norQspiReset(config);
        if (status == SystemP_SUCCESS) {
            status = waitReady(config, busyUs);
        }
        return status;
    }
    const bool fourByte = (dev->addrByteSupport == 1U && dev->enable4BAddr == 1U) || dev->addrByteSupport == 2U;
    if (fourByte) {
        return SystemP_SUCCESS;
    }
    return cmdWrite(config, kExit4Byte, kNoAddress, NULL, 0U);
}

// 4-byte addresses when the part needs or allows (and is asked for) them;
// a failed entry into 4-byte mode is reported and the width stays 3 bytes.
int32_t setAddressBytes(const Flash_Config *config)
{
    Flash_NorQspiObject *obj = objOf(config);
    const Flash_DevConfig *dev = config->devConfig;
    int32_t status = SystemP_SUCCESS;
    obj->numAddrBytes = 3U;
    if ((dev->addrByteSupport == 1U && dev->enable4BAddr == 1U) || dev->addrByteSupport == 2U) {
        status = enter4ByteMode(config);
        if (status == SystemP_SUCCESS) {
            obj->numAddrBytes = 4U;
        }
    }
    (void)QSPI_setAddressByteCount(obj->qspiHandle, obj->numAddrBytes);
    return status;
}

int32_t setProtocol(Flash_Config *config, const Flash_Params *params)
{
    Flash_NorQspiObject *obj = objOf(config);
    const FlashCfg_ProtoEnConfig *p = &config->devConfig->protocolCfg;
    QSPI_Handle h = obj->qspiHandle;
    int32_t status = SystemP_SUCCESS;
    switch (p->protocol) {
    case FLASH_CFG_PROTO_1S_1S_1S:
        status += QSPI_setReadCmd(h, p->cmdRd);
        status += QSPI_setWriteCmd(h, p->cmdWr);
        break;
    case FLASH_CFG_PROTO_1S_1S_4S:
        status += Flash_norQspiSetQeBit(config, p->enableType);
        [[fallthrough]];
    case FLASH_CFG_PROTO_1S_1S_2S:
        status += QSPI_setReadCmd(h, p->cmdRd);
        status += QSPI_setWriteCmd(h, p->cmdWr);
        status += QSPI_setDummyBitCount(h, p->dummyClksRd);
        break;
    case FLASH_CFG_PROTO_CUSTOM:
        status = (params != NULL && params->custProtoFxn != NULL) ? params->custProtoFxn(config) : SystemP_FAILED;
        break;
    default:
        status = SystemP_FAILED;
        break;
    }
    if (status == SystemP_SUCCESS) {
        obj->currentProtocol = p->protocol;
        if (p->protocol <= FLASH_CFG_PROTO_1S_1S_4S) {
            status = QSPI_setRxLines(h, gFlashToSpiProtocolMap[p->protocol]);
        }
    }
    return status;
}

int32_t readId(const Flash_Config *config)
{
    const FlashCfg_ReadIDConfig *id = &config->devConfig->idCfg;
    DebugP_assert(id->numBytes <= FLASH_QSPI_JEDEC_ID_SIZE_MAX);
    uint8_t bytes[FLASH_QSPI_JEDEC_ID_SIZE_MAX] = {0U};
    int32_t status = cmdRead(config, id->cmd, kNoAddress, bytes, id->numBytes);
    if (status == SystemP_SUCCESS) {
        const uint32_t manufacturer = bytes[0];
        const uint32_t device = ((uint32_t)bytes[1] << 8) | bytes[2];
        if (manufacturer != config->attrs->manufacturerId || device != config->attrs->deviceId) {
            status = SystemP_FAILED;
        }
    }
    return status;
}

// Within [0, size): without 32-bit wrap-around of offset + len.
bool inFlash(const Flash_Config *config, uint32_t offset, uint32_t len)
{
    const uint32_t size = config->attrs->flashSize;
    return offset <= size && len <= size - offset;
}

int32_t eraseAt(const Flash_Config *config, uint8_t cmd, uint32_t addr)
{
    const uint32_t timeout = config->devConfig->flashBusyTimeout;
    int32_t status = waitReady(config, timeout);
    if (status == SystemP_SUCCESS) {
        status = writeEnable(config);
    }
    if (status == SystemP_SUCCESS) {
        status = waitReady(config, timeout);
    }
    if (status == SystemP_SUCCESS) {
        status = cmdWrite(config, cmd, addr, NULL, 0U);
    }
    if (status == SystemP_SUCCESS) {
        status = waitDone(config, timeout);
    }
    return status;
}

}  // namespace

extern "C" {

int32_t Flash_norQspiOpen(Flash_Config *config, const Flash_Params *params)
{
    if (config == NULL || config->object == NULL || config->attrs == NULL || config->devConfig == NULL) {
        return SystemP_FAILED;
    }
    Flash_NorQspiObject *obj = objOf(config);
    obj->qspiHandle = QSPI_getHandle(config->attrs->driverInstance);
    int32_t status = SystemP_FAILED;
    if (obj->qspiHandle != NULL) {
        // The chip keeps its power through a device reset: a program or erase
        // started before it may still be under way, and a busy chip ignores
        // the write enable, status write and address-mode commands below.
        // A configuration without a busy time-out (a first-revision table
        // gives no times) opens as before: it can still read.
        const uint32_t busyUs = config->devConfig->flashBusyTimeout;
        status = (busyUs != 0U) ? waitReady(config, busyUs) : SystemP_SUCCESS;
        if (status == SystemP_SUCCESS) {
            status = knownState(config);
        }
        status += setAddressBytes(config);
        status += setProtocol(config, params);
        status += readId(config);
    }
    if (params != NULL && params->quirksFxn != NULL) {
        status += params->quirksFxn(config);
    }
    return status;
}

void Flash_norQspiClose(Flash_Config *config)
{
    if (config != NULL && config->object != NULL) {
        objOf(config)->qspiHandle = NULL;
    }
}

int32_t Flash_norQspiRead(Flash_Config *config, uint32_t offset, uint8_t *buf, uint32_t len)
{
    if (config == NULL || !inFlash(config, offset, len)) {
        return SystemP_FAILED;
    }
    QSPI_Transaction t;
    QSPI_transaction_init(&t);
    t.addrOffset = offset;
    t.buf = buf;
    t.count = len;
    return QSPI_readMemMapMode(objOf(config)->qspiHandle, &t);
}

int32_t Flash_norQspiWrite(Flash_Config *config, uint32_t offset, uint8_t *buf, uint32_t len)
{
    if (config == NULL || !inFlash(config, offset, len) || config->attrs->pageSize == 0U ||
        (offset % config->attrs->pageSize) != 0U) {
        return SystemP_FAILED;
    }
    const Flash_DevConfig *dev = config->devConfig;
    const uint32_t pageSize = config->attrs->pageSize;
    int32_t status = SystemP_SUCCESS;
    while (len != 0U && status == SystemP_SUCCESS) {
        const uint32_t chunk = len < pageSize ? len : pageSize;
        status = writeEnable(config);
        if (status == SystemP_SUCCESS) {
            status = waitWriteEnableLatched(config, dev->flashWriteTimeout);
        }
        if (status == SystemP_SUCCESS) {
            QSPI_Transaction t;
            QSPI_transaction_init(&t);
            t.addrOffset = offset;
            t.buf = buf;
            t.count = chunk;
            status = QSPI_writeConfigMode(objOf(config)->qspiHandle, &t);
        }
        if (status == SystemP_SUCCESS) {
            status = waitDone(config, dev->flashBusyTimeout);
        }
        offset += chunk;
        buf += chunk;
        len -= chunk;
    }
    return status;
}

int32_t Flash_norQspiErase(Flash_Config *config, uint32_t blockNum)
{
    if (config == NULL) {
        return SystemP_FAILED;
    }
    const FlashCfg_EraseConfig *e = &config->devConfig->eraseCfg;
    if (blockNum == FLASH_ERASE_CHIP) {
        return eraseAt(config, e->cmdChipErase, kNoAddress);
    }
    if (blockNum >= config->attrs->blockCount) {
        return SystemP_FAILED;
    }
    const uint8_t cmd = objOf(config)->numAddrBytes == 4U ? e->cmdBlockErase4B : e->cmdBlockErase3B;
    return eraseAt(config, cmd, blockNum * config->attrs->blockSize);
}

int32_t Flash_norQspiEraseSector(Flash_Config *config, uint32_t sectorNum)
{
    if (config == NULL) {
        return SystemP_FAILED;
    }
    const FlashCfg_EraseConfig *e = &config->devConfig->eraseCfg;
    if (sectorNum == FLASH_ERASE_CHIP) {
        return eraseAt(config, e->cmdChipErase, kNoAddress);
    }
    if (sectorNum >= config->attrs->sectorCount) {
        return SystemP_FAILED;
    }
    const uint8_t cmd = objOf(config)->numAddrBytes == 4U ? e->cmdSectorErase4B : e->cmdSectorErase3B;
    return eraseAt(config, cmd, sectorNum * config->attrs->sectorSize);
}

int32_t Flash_norQspiReset(Flash_Config *config)
{
    if (config == NULL) {
        return SystemP_FAILED;
    }
    const uint8_t type = config->devConfig->resetType;
    int32_t status = SystemP_SUCCESS;
    if ((type & 0x07U) != 0U) {
        uint32_t times = 8U;
        if ((type & 0x04U) != 0U) {
            times = 16U;
        } else if ((type & 0x02U) != 0U) {
            times = objOf(config)->numAddrBytes == 3U ? 8U : 10U;
        }
        for (uint32_t i = 0U; i < times && status == SystemP_SUCCESS; i++) {
            status = cmdWrite(config, kReset0F, kNoAddress, NULL, 0U);
        }
    }
    if ((type & 0x08U) != 0U) {
        status = cmdWrite(config, kResetF0, kNoAddress, NULL, 0U);
    }
    if ((type & 0x10U) != 0U) {
        status = cmdWrite(config, kResetEnable, kNoAddress, NULL, 0U);
        if (status == SystemP_SUCCESS) {
            status = cmdWrite(config, kReset, kNoAddress, NULL, 0U);
        }
    }
    return status;
}

int32_t Flash_norQspiSetQeBit(Flash_Config *config, uint8_t enableType)
{
    const Flash_DevConfig *dev = config->devConfig;
    int32_t status = writeEnable(config);
    status += waitReady(config, dev->flashBusyTimeout);
    uint8_t sr[2] = {0U, 0U};
    switch (enableType) {
    case 1U:
    case 4U:
    case 5U:
        status += cmdRead(config, dev->cmdRdsr, kNoAddress, &sr[0], 1U);
        status += cmdRead(config, kReadStatus2, kNoAddress, &sr[1], 1U);
        if ((sr[1] & 0x02U) == 0U) {
            sr[1] |= 0x02U;
            status += cmdWrite(config, kWriteStatus, kNoAddress, sr, 2U);
        }
        break;
    case 2U:
        status += cmdRead(config, dev->cmdRdsr, kNoAddress, &sr[0], 1U);
        if ((sr[0] & 0x40U) == 0U) {
            sr[0] |= 0x40U;
            status += cmdWrite(config, kWriteStatus, kNoAddress, sr, 1U);
        }
        break;
    case 3U:
        status += cmdRead(config, kReadStatus3, kNoAddress, &sr[0], 1U);
        if ((sr[0] & 0x80U) == 0U) {
            sr[0] |= 0x80U;
            status += cmdWrite(config, kWriteStatus3, kNoAddress, sr, 1U);
        }
        break;
    case 6U:
        status += cmdRead(config, kReadStatus2, kNoAddress, &sr[0], 1U);
        if ((sr[0] & 0x02U) == 0U) {
            sr[0] |= 0x02U;
            status += cmdWrite(config, kWriteStatus2, kNoAddress, sr, 1U);
        }
        break;
    default:
        break;  // no quad-enable bit
    }
    if (status == SystemP_SUCCESS) {
        status = waitReady(config, dev->flashBusyTimeout);
    }
    return status;
}

}  // extern "C"
