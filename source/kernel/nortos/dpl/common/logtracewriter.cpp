// Memory-trace log writer: lines into the program's buffer gDebugMemLog,
// cyclically; the newest text overwrites the oldest, for a debugger to read
// after the fact. The write index and wrap flag tell where the text ends.
#include <drivers/soc/soc.h>
#include <kernel/dpl/CacheP.h>
#include <kernel/dpl/DebugP.h>

#include "DebugP_memlog.hpp"

namespace {

debugp::LineAssembler gTraceLine;

}  // namespace

extern "C" {

uint32_t gDebugMemLogWriteIndex = 0u;
uint32_t gDebugMemLogIsWrapAround = 0u;

void DebugP_memLogWriterInit(uint16_t selfCoreId)
{
    gTraceLine.coreName = SOC_getCoreName(selfCoreId);
    gTraceLine.fill = 0u;
}

void DebugP_memLogWriterPutChar(char character)
{
    debugp::assembleLine(gTraceLine, character, DebugP_memTraceLogWriterPutLine);
}

void DebugP_memTraceLogWriterPutLine(uint8_t *buf, uint16_t count)
{
    const uint32_t size = gDebugMemLogSize;
    if (size == 0u || buf == nullptr) {
        return;
    }
    uint32_t stored = gDebugMemLogWriteIndex;
    if (stored >= size) {
        stored = 0u;  // a debugger may have changed the index: start over
    }
    uint32_t index = stored;
    for (uint16_t i = 0u; i < count; i++) {
        gDebugMemLog[index++] = static_cast<char>(buf[i]);
        if (index == size) {
            CacheP_wbInv(&gDebugMemLog[stored], index - stored, CacheP_TYPE_ALL);
            stored = 0u;
            index = 0u;
            gDebugMemLogWriteIndex = 0u;
            gDebugMemLogIsWrapAround = 1u;
        }
    }
    if (index > stored) {
        CacheP_wbInv(&gDebugMemLog[stored], index - stored, CacheP_TYPE_ALL);
    }
    gDebugMemLogWriteIndex = index;
}

}  // extern "C"
