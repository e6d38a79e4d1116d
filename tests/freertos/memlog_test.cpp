// Log text in memory: the shared-memory writer and reader against one ring,
// the memory-trace writer, and the reader task on the RTOS porting layer.
#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include <drivers/soc/soc.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>

#include "dpl_harness.h"
#include "sim/testing.h"

extern "C" {
char gDebugMemLog[64];
uint32_t gDebugMemLogSize = sizeof gDebugMemLog;
}

namespace {

DebugP_ShmLog gRing;

// Everything the ring holds now, taken line by line with the reader's buffer size.
std::vector<std::string> drain(DebugP_ShmLog *ring, uint32_t bufSize = DebugP_SHM_LOG_READER_LINE_CHARS)
{
    std::vector<std::string> lines;
    std::vector<char> buf(bufSize + 3u, '#');
    uint32_t n;
    while ((n = DebugP_shmLogReaderGetString(ring, buf.data(), bufSize)) != 0u) {
        lines.emplace_back(buf.data());
    }
    return lines;
}

void put(const std::string &text)
{
    for (char c : text) {
        DebugP_shmLogWriterPutChar(c);
    }
}

void putLine(size_t length, char fill)
{
    std::vector<uint8_t> line(length, static_cast<uint8_t>(fill));
    DebugP_shmLogWriterPutLine(line.data(), static_cast<uint16_t>(length));
}

// The prefix of every line: "[  name]     s.uuuuuus : ".
const std::regex kPrefix(R"(^\[ *[A-Za-z0-9_]+\] +[0-9]+\.[0-9]{6}s : )");

}  // namespace

SIM_TEST(ShmLog, LinesComeOutOnceInOrderWithTheirPrefix)
{
    DebugP_shmLogWriterInit(&gRing, SOC_CORE_ID_M4F);
    EXPECT_EQ(gRing.isValid, DebugP_SHM_LOG_IS_VALID);
    put("first\nsecond has 100%d\r\nthird\n");
    const std::vector<std::string> lines = drain(&gRing);
    ASSERT_EQ(lines.size(), 3u);
    const char *texts[] = {"first\r\n", "second has 100%d\r\n", "third\r\n"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::regex_search(lines[i], kPrefix)) << lines[i];
        EXPECT_EQ(std::regex_replace(lines[i], kPrefix, ""), texts[i]);
    }
    EXPECT_TRUE(drain(&gRing).empty()) << "each line comes out once";
}

SIM_TEST(ShmLog, LongMessagesSplitIntoPrefixedLinesWithoutEmptyOnes)
{
    // 95 characters of text fit behind the 25-character prefix of a 120-character line.
    struct Case {
        size_t length;
        bool lineFeed;
        std::vector<size_t> pieces;  // characters of text per line
    };
    const Case cases[] = {
        {200, true, {95, 95, 10}},
        {94, true, {94}},   // the line feed is the last character a line holds
        {95, true, {95, 0}},  // the line is full before the line feed: a line of its own
        {95, false, {95}},
    };
    for (const Case &c : cases) {
        DebugP_shmLogWriterInit(&gRing, SOC_CORE_ID_M4F);
        put(std::string(c.length, 'x') + (c.lineFeed ? "\n" : ""));
        const std::vector<std::string> lines = drain(&gRing);
        ASSERT_EQ(lines.size(), c.pieces.size()) << c.length;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(std::regex_replace(lines[i], kPrefix, ""), std::string(c.pieces[i], 'x') + "\r\n")
                << c.length << " line " << i;
            EXPECT_LE(lines[i].size(), DebugP_MEM_LOG_LINE_CHARS + 2u);
        }
    }
}

SIM_TEST(ShmLog, LinesThatDoNotFitAreDroppedWhole)
{
    struct Case {
        uint32_t rd, wr;
        size_t length;
        bool written;
    };
    const Case cases[] = {
        {0, 0, 100, true},     // a fresh ring has 2032 bytes free
        {100, 50, 50, false},  // 50 free: the line would fill the ring
        {100, 50, 49, true},
        {0, 0, 2031, true},
        {0, 0, 2032, false},
        {2000, 10, 1989, true},  // across the end of the ring
    };
    for (const Case &c : cases) {
        DebugP_shmLogWriterInit(&gRing, SOC_CORE_ID_M4F);
        gRing.rdIndex = c.rd;
        gRing.wrIndex = c.wr;
        putLine(c.length, 'a');
        const uint32_t expected = c.written ? (c.wr + c.length) % DebugP_SHM_LOG_BUF_SIZE : c.wr;
        EXPECT_EQ(gRing.wrIndex, expected) << c.rd << " " << c.wr << " " << c.length;
        EXPECT_EQ(gRing.rdIndex, c.rd);
    }
}

SIM_TEST(ShmLog, ReaderKeepsToTheRingWhateverItsIndexesSay)
{
    std::vector<char> buf(DebugP_SHM_LOG_READER_LINE_CHARS + 3u, '#');
    const uint32_t bad[][2] = {{2032, 0}, {0, 2032}, {0xFFFFFFFFu, 5}, {7, 0x80000000u}};
    for (const auto &idx : bad) {
        gRing.rdIndex = idx[0];
        gRing.wrIndex = idx[1];
        EXPECT_EQ(DebugP_shmLogReaderGetString(&gRing, buf.data(), DebugP_SHM_LOG_READER_LINE_CHARS), 0u);
        EXPECT_EQ(gRing.rdIndex, idx[0]);
        EXPECT_EQ(buf[0], '#') << "nothing written";
    }
    // A writer that claims almost the whole ring: the reader takes what is
    // there, wrapping inside the record.
    std::memset(const_cast<uint8_t *>(gRing.buffer), 'z', sizeof gRing.buffer);
    gRing.rdIndex = 5;
    gRing.wrIndex = 4;
    size_t total = 0;
    for (const std::string &line : drain(&gRing)) {
        total += static_cast<size_t>(std::count(line.begin(), line.end(), 'z'));
    }
    EXPECT_EQ(total, DebugP_SHM_LOG_BUF_SIZE - 1u);
    EXPECT_EQ(gRing.rdIndex, 4u);
}

SIM_TEST(ShmLog, ReaderDropsControlBytesAndSplitsAtItsBuffer)
{
    DebugP_shmLogWriterInit(&gRing, SOC_CORE_ID_M4F);
    const uint8_t line[] = {'a', 0x01, '\t', 'b', 0x7F, 'c', '\n'};
    DebugP_shmLogWriterPutLine(const_cast<uint8_t *>(line), sizeof line);
    std::vector<char> buf(DebugP_SHM_LOG_READER_LINE_CHARS + 3u);
    EXPECT_EQ(DebugP_shmLogReaderGetString(&gRing, buf.data(), DebugP_SHM_LOG_READER_LINE_CHARS), 6u);
    EXPECT_STREQ(buf.data(), "a\tbc\n");

    putLine(140, 'p');
    EXPECT_EQ(DebugP_shmLogReaderGetString(&gRing, buf.data(), 130u), 133u);
    EXPECT_EQ(std::string(buf.data()), std::string(130, 'p') + "\r\n");
    EXPECT_EQ(DebugP_shmLogReaderGetString(&gRing, buf.data(), 130u), 10u);
    EXPECT_EQ(std::string(buf.data()), std::string(10, 'p'));
}

// A buffer of no characters (3 bytes: bufSize + 3) is refused: nothing is
// stored and the ring keeps its line.
SIM_TEST(ShmLog, ReaderRefusesABufferOfNoCharacters)
{
    DebugP_shmLogWriterInit(&gRing, SOC_CORE_ID_M4F);
    putLine(40, 'q');
    const uint32_t rd = gRing.rdIndex;
    std::vector<char> buf(DebugP_SHM_LOG_BUF_SIZE + 3u, '#');  // the caller owns the first 3
    EXPECT_EQ(DebugP_shmLogReaderGetString(&gRing, buf.data(), 0u), 0u);
    EXPECT_EQ(std::count(buf.begin(), buf.end(), '#'), static_cast<std::ptrdiff_t>(buf.size()));
    EXPECT_EQ(gRing.rdIndex, rd);
    EXPECT_EQ(DebugP_shmLogReaderGetString(&gRing, buf.data(), 130u), 40u);  // the line, whole
    EXPECT_EQ(std::string(buf.data()), std::string(40, 'q'));
}

SIM_TEST(MemTraceLog, WrapsItsBufferAndKeepsTheLatestText)
{
    gDebugMemLogWriteIndex = 0;
    gDebugMemLogIsWrapAround = 0;
    std::memset(gDebugMemLog, '.', sizeof gDebugMemLog);
    uint8_t first[40];
    std::memset(first, 'A', sizeof first);
    DebugP_memTraceLogWriterPutLine(first, sizeof first);
    EXPECT_EQ(gDebugMemLogWriteIndex, 40u);
    EXPECT_EQ(gDebugMemLogIsWrapAround, 0u);
    uint8_t second[30];
    std::memset(second, 'B', sizeof second);
    DebugP_memTraceLogWriterPutLine(second, sizeof second);
    EXPECT_EQ(gDebugMemLogWriteIndex, 6u);
    EXPECT_EQ(gDebugMemLogIsWrapAround, 1u);
    // Oldest first from the write index: the tail of the first line, then the second.
    std::string text(gDebugMemLog + 6, 58);
    text.append(gDebugMemLog, 6);
    EXPECT_EQ(text, std::string(34, 'A') + std::string(30, 'B'));

    // Through the line assembly: prefixed lines.
    gDebugMemLogWriteIndex = 0;
    gDebugMemLogIsWrapAround = 0;
    DebugP_memLogWriterInit(SOC_CORE_ID_M4F);
    for (char c : std::string("hi\n")) {
        DebugP_memLogWriterPutChar(c);
    }
    const std::string line(gDebugMemLog, gDebugMemLogWriteIndex);
    EXPECT_TRUE(std::regex_search(line, kPrefix)) << line;
    EXPECT_EQ(std::regex_replace(line, kPrefix, ""), "hi\r\n");

    gDebugMemLogSize = 0;  // no buffer: nothing happens
    DebugP_memTraceLogWriterPutLine(second, sizeof second);
    EXPECT_EQ(gDebugMemLogWriteIndex, line.size());
    gDebugMemLogSize = sizeof gDebugMemLog;
}

namespace {

void writeThenSleep()
{
    DebugP_shmLogWriterInit(&gRing, SOC_CORE_ID_M4F);
    DebugP_shmLogReaderInit(&gRing, 1u);
    put("from the other core: 5%d done\n");
    ClockP_usleep(35000u);
}

void feedOwnRing(char c) { DebugP_shmLogWriterPutChar(c); }

}  // namespace

SIM_TEST(ShmLogReader, TakesTheRingOverAndPrintsItsLinesLiterally)
{
    rtos::clearOutput();
    rtos::runInTask(writeThenSleep);
    const std::string &out = rtos::output();
    EXPECT_EQ(gRing.isValid, 0u) << "taken over";
    EXPECT_NE(out.find("s : from the other core: 5%d done\r\n"), std::string::npos) << out;
    EXPECT_EQ(gRing.rdIndex, gRing.wrIndex);
}

SIM_TEST(ShmLogReader, OwnOutputFedBackIntoItsRingIsDropped)
{
    // The program's sink also feeds the writer of the ring its reader
    // prints: the printed line must not come back again and again.
    rtos::clearOutput();
    rtos::teeSink(feedOwnRing);
    rtos::runInTask(writeThenSleep);
    rtos::teeSink(nullptr);
    const std::string &out = rtos::output();
    size_t count = 0;
    for (size_t at = out.find("other core"); at != std::string::npos; at = out.find("other core", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 1u) << out;
}
