// Log writer to a UART: each character (or line) is one blocking UART write.
#include <drivers/uart/uart.h>
#include <kernel/dpl/DebugP.h>

namespace {

// Holds up to kLineChars characters plus the two of the '\r' '\n' pair added when a line fills up;
// gLineIndex counts the stored characters and goes back to 0 after each flush.
constexpr uint32_t kLineChars = 128u;
char gLine[kLineChars + 2u];
uint32_t gLineIndex;

void writeToLogUart(const void *buf, uint32_t count)
{
    UART_Handle handle = UART_getHandle(gDebugP_uartDrvIndex);
    if (handle == nullptr) {
        return;  // not open (yet, or any more): the output is dropped
    }
    UART_Transaction trans;
    UART_Transaction_init(&trans);
    trans.buf = const_cast<void *>(buf);
    trans.count = count;
    (void)UART_write(handle, &trans);
}

}  // namespace

extern "C" {

uint32_t gDebugP_uartDrvIndex = 0xFFFFFFFFu;

void DebugP_uartSetDrvIndex(uint32_t uartDrvIndex) { gDebugP_uartDrvIndex = uartDrvIndex; }

void DebugP_uartLogWriterPutChar(char character) { writeToLogUart(&character, 1u); }

void DebugP_uartLogWriterPutLine(uint8_t *lineBuf, uint16_t count) { writeToLogUart(lineBuf, count); }

void DebugP_uartLogWriterPutCharBuffered(char character)
{
    gLine[gLineIndex++] = character;
    if (character != '\n' && gLineIndex < kLineChars) {
        return;
    }
    // A flush on '\n' turns the ending into '\r' '\n': "ab\n" (index 3) goes out as a, b, '\r',
    // '\n'; a lone "\n" (index 1) becomes "\r\n"; a line already ending in "\r\n" is sent
    // unchanged. A full line of 128 characters gets '\r' '\n' appended, 130 characters in all.
    if (gLineIndex >= kLineChars) {
        gLine[gLineIndex++] = '\r';
        gLine[gLineIndex++] = '\n';
    } else if (gLineIndex <= 1u) {
        gLine[0] = '\r';
        gLine[gLineIndex++] = '\n';
    } else if (gLine[gLineIndex - 2u] != '\r') {
        gLine[gLineIndex - 1u] = '\r';
        gLine[gLineIndex++] = '\n';
    }
    DebugP_uartLogWriterPutLine(reinterpret_cast<uint8_t *>(gLine), static_cast<uint16_t>(gLineIndex));
    gLineIndex = 0u;
}

}  // extern "C"
