// The UART log writer and console line input.
#include <cstring>
#include <string>

#include <kernel/dpl/DebugP.h>

#include "uart_test_config.h"

using namespace uarttest;

namespace {

// Opens instance 0 in interrupt mode, points the log writer at it, and clears the console so only
// later text is compared.
UART_Handle openConsole()
{
    UART_Params p = params(UART_XFER_MODE_INTERRUPT);
    UART_Handle h = UART_open(0, &p);
    EXPECT_NE(h, nullptr);
    DebugP_uartSetDrvIndex(0);
    console().clear_output();
    return h;
}

// Sends each character through the buffered writer; a newline ends the line.
void putLine(const std::string &text)
{
    for (char c : text) {
        DebugP_uartLogWriterPutCharBuffered(c);
    }
}

}  // namespace

// 'a' comes before open, 'e' after close and 'f' with instance 5, so only "bcd" reaches the
// console.
SIM_TEST(UartLog, CharactersBeforeOpenAndAfterCloseAreDropped)
{
    start();
    DebugP_uartSetDrvIndex(0);
    DebugP_uartLogWriterPutChar('a');
    UART_Handle h = openConsole();
    DebugP_uartLogWriterPutChar('b');
    static uint8_t line[] = "cd";
    DebugP_uartLogWriterPutLine(line, 2);
    // Flushed before close so "bcd" is fully sent.
    UART_flushTxFifo(h);
    UART_close(h);
    DebugP_uartLogWriterPutChar('e');
    EXPECT_EQ(console().output(), "bcd");
    DebugP_uartSetDrvIndex(5);  // no such instance: dropped as well
    DebugP_uartLogWriterPutChar('f');
    EXPECT_EQ(console().output(), "bcd");
}

SIM_TEST(UartLog, BufferedWriterEndsLinesWithCarriageReturnLineFeed)
{
    start();
    UART_Handle h = openConsole();
    struct Case {
        std::string in;
        std::string out;
    };
    // 200 characters split into a 128-character line and a 72-character line, each ending with
    // CRLF; a line already ending in CRLF is not doubled.
    const Case cases[] = {
        {"\n", "\r\n"},
        {"plain\n", "plain\r\n"},
        {"already\r\n", "already\r\n"},
        {std::string(200, 'x') + "\n", std::string(128, 'x') + "\r\n" + std::string(72, 'x') + "\r\n"},
    };
    for (const Case &c : cases) {
        console().clear_output();
        putLine(c.in);
        UART_flushTxFifo(h);
        EXPECT_EQ(console().output(), c.out);
    }
    UART_close(h);
}

SIM_TEST(UartLog, ReadLineEchoesAndStoresUpToTheBufferSize)
{
    start();
    UART_Handle h = openConsole();
    struct Case {
        uint32_t size;
        std::string stored;
    };
    // A size counts the terminator: size 3 stores "ab", size 2 stores "a" and size 1 stores only
    // the terminator.
    const Case cases[] = {{10, "ab"}, {3, "ab"}, {2, "a"}, {1, ""}};
    for (const Case &c : cases) {
        char buf[12];
        std::memset(buf, '#', sizeof buf);
        console().clear_output();
        console().type("ab\r");
        EXPECT_EQ(DebugP_readLine(buf, c.size), SystemP_SUCCESS);
        EXPECT_STREQ(buf, c.stored.c_str()) << "size " << c.size;
        // buf[size] still holding '#' shows no byte was written past the buffer.
        EXPECT_EQ(buf[c.size], '#') << "nothing past the buffer, size " << c.size;
        UART_flushTxFifo(h);
        // Every typed character is echoed, followed by CRLF, however little of it is stored.
        EXPECT_EQ(console().output(), "ab\r\n");
    }
    // A buffer of size 0 receives nothing at all.
    char none[2] = {'#', '#'};
    console().type("zz\r");
    // none + 1 with size 0 allows the byte before the buffer to be checked as well.
    EXPECT_EQ(DebugP_readLine(none + 1, 0), SystemP_SUCCESS);
    EXPECT_EQ(none[0], '#');
    EXPECT_EQ(none[1], '#');
    UART_close(h);
}

SIM_TEST(UartLog, ReadLineFailsOnALineErrorOrWithoutAnOpenUart)
{
    start();
    char buf[8];
    DebugP_uartSetDrvIndex(0);
    // Instance 0 is not yet open, so the read fails.
    EXPECT_EQ(DebugP_readLine(buf, sizeof buf), SystemP_FAILED);
    UART_Handle h = openConsole();
    console().type("q", sim::Uart::kFramingError);
    EXPECT_EQ(DebugP_readLine(buf, sizeof buf), SystemP_FAILED);
    UART_close(h);
}

SIM_TEST(UartLog, ScanfReportsFailureWhenNothingConverts)
{
    start();
    UART_Handle h = openConsole();
    int value = -7;
    console().type("42\r");
    EXPECT_EQ(DebugP_scanf("%d", &value), SystemP_SUCCESS);
    EXPECT_EQ(value, 42);
    value = -7;
    console().type("x\r");
    // When %d converts nothing, the call fails and value keeps -7.
    EXPECT_EQ(DebugP_scanf("%d", &value), SystemP_FAILED);
    EXPECT_EQ(value, -7);
    UART_close(h);
}
