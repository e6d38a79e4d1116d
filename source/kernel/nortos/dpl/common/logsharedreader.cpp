// Shared-memory log reader: takes over the ring records of the cores that
// write into them and prints their lines through the log every 10 ms.
//
// A record comes from another processor: its indexes are not trusted. An
// index outside the ring makes the reader take nothing; the reader only ever
// touches the record's own bytes and the caller's line buffer.
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>

#include "DebugP_memlog.hpp"

namespace {

constexpr uint32_t kPollUsec = 10000u;

bool keeps(uint8_t c) { return (c >= 0x20u && c <= 0x7Eu) || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

extern "C" {

DebugP_ShmLogReaderCtrl gDebugShmLogReaderCtrl;

uint32_t DebugP_shmLogReaderGetString(DebugP_ShmLog *shmLog, char *buf, uint32_t bufSize)
{
    // Each index is read once: the writer may move wrIndex meanwhile.
    const uint32_t wr = shmLog->wrIndex;
    uint32_t rd = shmLog->rdIndex;
    // A buffer of no characters cannot take a line: nothing is taken or stored.
    if (bufSize == 0u || wr >= DebugP_SHM_LOG_BUF_SIZE || rd >= DebugP_SHM_LOG_BUF_SIZE || rd == wr) {
        return 0u;
    }
    uint32_t count = 0u;
    while (rd != wr) {
        const uint8_t c = shmLog->buffer[rd];
        rd = (rd + 1u == DebugP_SHM_LOG_BUF_SIZE) ? 0u : rd + 1u;
        if (!keeps(c)) {
            continue;
        }
        buf[count++] = static_cast<char>(c);
        if (c == '\n') {
            buf[count] = '\0';
            shmLog->rdIndex = rd;
            return count + 1u;
        }
        if (count == bufSize) {
            buf[count] = '\r';
            buf[count + 1u] = '\n';
            buf[count + 2u] = '\0';
            shmLog->rdIndex = rd;
            return count + 3u;
        }
    }
    buf[count] = '\0';
    shmLog->rdIndex = rd;
    return count;
}

void DebugP_shmLogReaderInit(DebugP_ShmLog *shmLog, uint16_t numCores)
{
    DebugP_assertNoLog(numCores <= DebugP_SHM_LOG_MAX_CORES);
    for (uint8_t &taken : gDebugShmLogReaderCtrl.isCoreShmLogInialized) {
        taken = 0u;
    }
    gDebugShmLogReaderCtrl.shmLog = shmLog;
    gDebugShmLogReaderCtrl.numCores = static_cast<uint8_t>(numCores);
    DebugP_shmLogReaderTaskCreate();
}

void DebugP_shmLogReaderTaskMain(void *args)
{
    (void)args;
    DebugP_ShmLogReaderCtrl &ctrl = gDebugShmLogReaderCtrl;
    const uint32_t polling = ClockP_usecToTicks(kPollUsec);
    uint32_t sleep = polling;
    for (;;) {
        const uint32_t start = ClockP_getTicks();
        ClockP_usleep(static_cast<uint32_t>(ClockP_ticksToUsec(sleep)));
        const uint32_t cores = ctrl.numCores <= DebugP_SHM_LOG_MAX_CORES ? ctrl.numCores : DebugP_SHM_LOG_MAX_CORES;
        for (uint32_t i = 0u; i < cores; i++) {
            DebugP_ShmLog *log = &ctrl.shmLog[i];
            if (ctrl.isCoreShmLogInialized[i] == 0u && log->isValid == DebugP_SHM_LOG_IS_VALID) {
                ctrl.isCoreShmLogInialized[i] = 1u;
                log->isValid = 0u;
            }
            if (ctrl.isCoreShmLogInialized[i] == 0u) {
                continue;
            }
            uint32_t n;
            while ((n = DebugP_shmLogReaderGetString(log, ctrl.lineBuf, DebugP_SHM_LOG_READER_LINE_CHARS)) != 0u) {
                if (ctrl.lineBuf[0] != '\0') {
                    debugp::gShmLogPrinting = ctrl.shmLog;
                    debugp::gShmLogPrintingCores = cores;
                    _DebugP_logZone(DebugP_ZONE_ALWAYS_ON, "%s", ctrl.lineBuf);
                    debugp::gShmLogPrinting = nullptr;
                }
            }
        }
        const uint32_t elapsed = ClockP_getTicks() - start;
        sleep = (elapsed > polling) ? 0u : polling - elapsed;
    }
}

}  // extern "C"
