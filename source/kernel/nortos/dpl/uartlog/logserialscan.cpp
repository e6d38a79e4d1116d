// Line input from the log UART, with echo.
#include <stdarg.h>
#include <stdio.h>

#include <drivers/uart/uart.h>
#include <kernel/dpl/DebugP.h>

namespace {

constexpr uint32_t kScanLineSize = 80u;

bool readChar(UART_Handle handle, char *c)
{
    UART_Transaction trans;
    UART_Transaction_init(&trans);
    trans.buf = c;
    trans.count = 1u;
    return UART_read(handle, &trans) == SystemP_SUCCESS && trans.status == UART_XFER_STATUS_OK;
}

void echo(UART_Handle handle, const char *c)
{
    UART_Transaction trans;
    UART_Transaction_init(&trans);
    trans.buf = const_cast<char *>(c);
    trans.count = 1u;
    (void)UART_write(handle, &trans);
}

}  // namespace

extern "C" {

int32_t DebugP_readLine(char *lineBuf, uint32_t bufSize)
{
    UART_Handle handle = UART_getHandle(gDebugP_uartDrvIndex);
    if (handle == nullptr) {
        return SystemP_FAILED;
    }
    uint32_t stored = 0u;
    for (;;) {
        char c;
        if (!readChar(handle, &c)) {
            return SystemP_FAILED;
        }
        if (stored < bufSize) {
            lineBuf[stored++] = c;
        }
        echo(handle, &c);
        if (c == '\r') {
            // The line ends: the last stored character becomes the
            // terminator. A buffer of size 0 receives nothing.
            if (stored > 0u) {
                lineBuf[stored - 1u] = '\0';
            }
            echo(handle, "\n");
            return SystemP_SUCCESS;
        }
    }
}

int32_t DebugP_scanf(const char *format, ...)
{
    char line[kScanLineSize];
    int32_t status = DebugP_readLine(line, sizeof line);
    if (status == SystemP_SUCCESS) {
        va_list args;
        va_start(args, format);
        const int converted = vsscanf(line, format, args);
        va_end(args);
        // Input that converts nothing leaves the caller's variables unset:
        // report it rather than success.
        if (converted <= 0) {
            status = SystemP_FAILED;
        }
    }
    return status;
}

}  // extern "C"
