// Shared-memory log writer: complete lines into a ring record that another
// processor (or a debugger, or this program's reader task) empties. Single
// writer, single reader, no lock: the writer publishes a line by storing
// wrIndex once, after its bytes are in place.
#include <drivers/soc/soc.h>
#include <kernel/dpl/DebugP.h>

#include "DebugP_memlog.hpp"

namespace debugp {
DebugP_ShmLog *gShmLogPrinting = nullptr;
uint32_t gShmLogPrintingCores = 0u;
}  // namespace debugp

namespace {

DebugP_ShmLog *gShmLog = nullptr;
debugp::LineAssembler gShmLine;

bool printedByOwnReader(const DebugP_ShmLog *log)
{
    const DebugP_ShmLog *first = debugp::gShmLogPrinting;
    return first != nullptr && log >= first && log < first + debugp::gShmLogPrintingCores;
}

}  // namespace

extern "C" {

void DebugP_shmLogWriterInit(DebugP_ShmLog *shmLog, uint16_t selfCoreId)
{
    gShmLog = shmLog;
    gShmLine.coreName = SOC_getCoreName(selfCoreId);
    gShmLine.fill = 0u;
    if (shmLog != nullptr) {
        shmLog->rdIndex = 0u;
        shmLog->wrIndex = 0u;
        shmLog->isValid = DebugP_SHM_LOG_IS_VALID;
    }
}

void DebugP_shmLogWriterPutChar(char character) { debugp::assembleLine(gShmLine, character, DebugP_shmLogWriterPutLine); }

void DebugP_shmLogWriterPutLine(uint8_t *buf, uint16_t count)
{
    DebugP_ShmLog *log = gShmLog;
    if (log == nullptr || buf == nullptr || printedByOwnReader(log)) {
        return;
    }
    // The other side's index is read once.
    const uint32_t rd = log->rdIndex;
    uint32_t wr = log->wrIndex;
    if (wr >= DebugP_SHM_LOG_BUF_SIZE || rd >= DebugP_SHM_LOG_BUF_SIZE) {
        return;
    }
    const uint32_t space = (wr < rd) ? rd - wr : rd - wr + DebugP_SHM_LOG_BUF_SIZE;
    // A line that filled the ring would make the indexes equal: empty.
    if (count >= space) {
        return;
    }
    for (uint16_t i = 0u; i < count; i++) {
        log->buffer[wr] = buf[i];
        wr = (wr + 1u == DebugP_SHM_LOG_BUF_SIZE) ? 0u : wr + 1u;
    }
    log->wrIndex = wr;
}

}  // extern "C"
