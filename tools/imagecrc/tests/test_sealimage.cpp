// Tool tests (host only): files, the built sealimage program, failures made
// through real devices or through the tool's I/O table, and agreement with
// zlib's crc32.
#include "imagecrc_engine.h"
#include "sealimage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The environment handed to posix_spawn, so the child sees the test's environment.
extern char **environ;

namespace {

using Bytes = std::vector<uint8_t>;

// Path of the built program, given at compile time through the SEALIMAGE_BINARY macro.
const char *const kBinary = SEALIMAGE_BINARY;

struct RunResult {
    // Stays -1 when the spawn fails or the child does not exit normally, which no expected exit
    // status matches.
    int         status = -1;
    std::string out;
    std::string err;
};

// Same xorshift32 generator as the engine tests, so equal seeds give equal bytes.
Bytes pattern(size_t n, uint32_t seed)
{
    Bytes    b(n);
    uint32_t s = seed;
    for (auto &v : b) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        v = static_cast<uint8_t>(s >> 24);
    }
    return b;
}

uint32_t zlibCrc(const Bytes &b)
{
    // crc32 with Z_NULL returns zlib's starting value for an empty CRC.
    uLong crc = crc32(0L, Z_NULL, 0);
    size_t done = 0;
    // Fed in pieces of at most 1 GiB so each length fits zlib's uInt parameter.
    while (done < b.size()) { // zlib takes uInt lengths
        const size_t n = std::min<size_t>(b.size() - done, 1u << 30);
        crc            = crc32(crc, b.data() + done, static_cast<uInt>(n));
        done += n;
    }
    return static_cast<uint32_t>(crc);
}

// Appends the four CRC bytes least significant first, e.g. 0xCBF43926 becomes 26 39 F4 CB.
Bytes withTrailer(Bytes b, uint32_t crc)
{
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    }
    return b;
}

// The exact stdout of a successful run: the CRC in eight lower-case hex digits, the file size
// including the trailer, and a blank line.
std::string resultText(uint32_t crc, uint64_t total)
{
    char text[160];
    std::snprintf(text, sizeof text, ">>>> Binary CRC32 = %08" PRIx32 " <<<<\n>>>> Total bytes in binary file %" PRIu64
                  " <<<<\n\n", crc, total);
    return text;
}

std::string slurpText(FILE *f)
{
    std::string s;
    // The tool left the position at the end of what it wrote, so reading starts from the
    // beginning.
    std::rewind(f);
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        s.append(chunk, n);
    }
    return s;
}

// Each test gets its own fresh directory under /tmp; mkdtemp replaces the XXXXXX, and the
// directory is removed afterwards.
class SealImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/sealimage-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir = tmpl;
    }

    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::filesystem::remove_all(dir, ec);
    }

    // Creates or truncates the file; empty content gives a zero-length file. The path is returned
    // even when opening failed, so the test's own checks then fail on it.
    std::string makeFile(const std::string &name, const Bytes &content) const
    {
        const std::string path = dir + "/" + name;
        FILE             *f    = std::fopen(path.c_str(), "wb");
        EXPECT_NE(nullptr, f);
        if (f != nullptr) {
            if (!content.empty()) {
                EXPECT_EQ(content.size(), std::fwrite(content.data(), 1, content.size(), f));
            }
            EXPECT_EQ(0, std::fclose(f));
        }
        return path;
    }

    // Reads the whole file back in 64 KiB chunks; a file that cannot be opened gives empty bytes
    // plus a failed expectation.
    static Bytes readFile(const std::string &path)
    {
        Bytes b;
        FILE *f = std::fopen(path.c_str(), "rb");
        EXPECT_NE(nullptr, f);
        if (f != nullptr) {
            uint8_t chunk[65536];
            size_t  n;
            while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
                b.insert(b.end(), chunk, chunk + n);
            }
            std::fclose(f);
        }
        return b;
    }

    // Runs the built program with stdout and stderr caught in files.
    RunResult runBinary(const std::vector<std::string> &args) const
    {
        // Hidden files in the test directory catch the child's stdout and stderr; O_TRUNC clears
        // them for each run within one test.
        const std::string outPath = dir + "/.stdout", errPath = dir + "/.stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // argv[0] is the binary path, then the given arguments, then the null entry posix_spawn
        // requires; the casts only match its char* signature.
        std::vector<char *> argv{const_cast<char *>(kBinary)};
        for (const auto &a : args) {
            argv.push_back(const_cast<char *>(a.c_str()));
        }
        argv.push_back(nullptr);

        RunResult r;
        pid_t     pid = -1;
        EXPECT_EQ(0, posix_spawn(&pid, kBinary, &actions, nullptr, argv.data(), environ));
        posix_spawn_file_actions_destroy(&actions);
        int wstatus = 0;
        // The exit status is recorded only when the child ran to a normal exit.
        if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
            r.status = WEXITSTATUS(wstatus);
        }
        // Read only after waitpid, once the child has closed both files.
        const Bytes o = readFile(outPath), e = readFile(errPath);
        r.out.assign(o.begin(), o.end());
        r.err.assign(e.begin(), e.end());
        return r;
    }

    // Runs the tool in this process through `io`.
    static RunResult runWith(const SealImage_Io *io, const std::string &path)
    {
        // Temporary files stand in for stdout and stderr, and argc is always 2, so only the given
        // path reaches the tool.
        FILE *out = std::tmpfile(), *err = std::tmpfile();
        EXPECT_NE(nullptr, out);
        EXPECT_NE(nullptr, err);
        char *argv[] = {const_cast<char *>("sealimage"), const_cast<char *>(path.c_str()), nullptr};
        RunResult r;
        r.status = SealImage_run(2, argv, io, out, err);
        r.out    = slurpText(out);
        r.err    = slurpText(err);
        std::fclose(out);
        std::fclose(err);
        return r;
    }

    std::string dir;
};

// ---- the program's console dialogue and trailer ------------------------------

TEST_F(SealImageTest, UsageWithoutArgument)
{
    // With no argument the tool prints its version and usage on stdout, exits with 1 and writes
    // nothing to stderr.
    const RunResult r = runBinary({});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("Version: 1.0.0.0\n"
              "Usage: \n"
              "sealimage takes binary image as input, calculates crc32 on the file and appends the crc to the same "
              "file\n"
              "Linux Syntax: ./sealimage <input_file>\n"
              "Windows Syntax: sealimage.exe <input_file>\n",
              r.out);
    EXPECT_EQ("", r.err);
}

TEST_F(SealImageTest, HelpPrintsUsageAndSucceeds)
{
    for (const char *option : {"--help", "-h"}) {
        const RunResult r = runBinary({option});
        EXPECT_EQ(0, r.status) << option;
        // rfind from position 0 returns 0 only when the output starts with this header.
        EXPECT_EQ(0u, r.out.rfind("Version: 1.0.0.0\nUsage: \n", 0)) << option << ": " << r.out;
        EXPECT_EQ("", r.err) << option;
    }
}

TEST_F(SealImageTest, StampsEdgeCaseFiles)
{
    const Bytes check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    struct Case {
        const char *name;
        Bytes       content;
        uint32_t    crc;
        Bytes       trailer;
    };
    const Bytes page = pattern(4096, 7u);
    // An empty file has CRC 0 and gets four zero bytes; one page and the check string cover a
    // larger file and a known value.
    const Case  cases[] = {
        {"empty.bin", {}, 0x00000000u, {0x00, 0x00, 0x00, 0x00}},
        {"page.bin", page, zlibCrc(page), withTrailer({}, zlibCrc(page))},
        {"check.bin", check, 0xCBF43926u, {0x26, 0x39, 0xF4, 0xCB}},
    };
    for (const Case &c : cases) {
        const std::string path = makeFile(c.name, c.content);
        const RunResult   r    = runBinary({path});
        EXPECT_EQ(0, r.status) << c.name;
        // The printed size counts the four trailer bytes, e.g. 0 + 4 for the empty file.
        EXPECT_EQ(resultText(c.crc, c.content.size() + 4u), r.out) << c.name;
        EXPECT_EQ("", r.err) << c.name;
        Bytes expected = c.content;
        expected.insert(expected.end(), c.trailer.begin(), c.trailer.end());
        EXPECT_EQ(expected, readFile(path)) << c.name;
    }
    // Checks resultText itself against a literal: 9 data bytes plus the trailer make 13.
    EXPECT_EQ(">>>> Binary CRC32 = cbf43926 <<<<\n>>>> Total bytes in binary file 13 <<<<\n\n",
              resultText(0xCBF43926u, 13u));
}

TEST_F(SealImageTest, SecondRunCoversTheFirstTrailer)
{
    // The first run seals the 9 bytes into 13; the second run reads those 13 and reports 17.
    const std::string path = makeFile("twice.bin", {'1', '2', '3', '4', '5', '6', '7', '8', '9'});
    ASSERT_EQ(0, runBinary({path}).status);
    const Bytes once = readFile(path);
    // Further arguments are ignored.
    const RunResult r = runBinary({path, "ignored", "also-ignored"});
    EXPECT_EQ(0, r.status);
    // The CRC-32 over data followed by its own trailer is the fixed residue.
    EXPECT_EQ(0x2144DF1Cu, zlibCrc(once));
    EXPECT_EQ(resultText(0x2144DF1Cu, 17u), r.out);
    EXPECT_EQ(withTrailer(once, 0x2144DF1Cu), readFile(path));
}

TEST_F(SealImageTest, PathsThatCannotBeOpenedForUpdate)
{
    // A directory and a missing file both fail to open for update.
    const std::string paths[] = {dir, dir + "/missing.bin"};
    for (const std::string &path : paths) {
        const RunResult r = runBinary({path});
        EXPECT_EQ(1, r.status) << path;
        // The open failure is reported on stdout, not stderr.
        EXPECT_EQ("Error opening file " + path + "!!!\n", r.out);
        EXPECT_EQ("", r.err) << path;
    }
    // The failed run must not create the missing file.
    EXPECT_FALSE(std::filesystem::exists(dir + "/missing.bin"));
}

// Only regular files hold an image: devices and pipes are refused before
// anything is read or written (/dev/null and /dev/zero would otherwise
// "succeed" having stored nothing).
TEST_F(SealImageTest, OnlyRegularFilesAreSealed)
{
    const std::string pipe = dir + "/pipe";
    // A named pipe in the test directory, refused like the devices.
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    for (const std::string &path : {std::string("/dev/null"), std::string("/dev/zero"), std::string("/dev/full"), pipe}) {
        const RunResult r = runBinary({path});
        EXPECT_EQ(1, r.status) << path;
        EXPECT_EQ("", r.out) << path;
        EXPECT_EQ("sealimage: " + path + " is not a regular file; no CRC appended\n", r.err);
    }
}

TEST_F(SealImageTest, TrailerAgreesWithZlibOnAssortedFileSizes)
{
    const size_t R       = SEALIMAGE_READ_SIZE;
    // Sizes just below, at and above one read size R and its multiples, plus a file over 5 MiB.
    const size_t sizes[] = {1, 3, 4095, 4097, 65536, R - 1, R, R + 1, 3 * R + 13, (5u << 20) + 3};
    uint32_t     seed    = 1;
    for (size_t size : sizes) {
        const Bytes       content = pattern(size, seed++);
        const std::string path    = makeFile("random.bin", content);
        // Runs in this process with the real C library, so no spawn is needed per size.
        const RunResult   r       = runWith(&SealImage_stdio, path);
        const uint32_t    crc     = zlibCrc(content);
        EXPECT_EQ(0, r.status) << size;
        EXPECT_EQ(resultText(crc, size + 4u), r.out) << size;
        EXPECT_EQ(withTrailer(content, crc), readFile(path)) << size;
    }
}

// ---- failures made through the tool's I/O table ------------------------------

struct FaultPlan {
    // Counted through readCalls; every other call reads normally.
    int     shortReadAtCall = 0;  // 1-based read call that comes back short (0: none)
    size_t  shortReadKeeps  = 0;  // bytes that call still delivers
    bool    readFails       = false;
    size_t  writeKeeps      = 4;  // trailer bytes the write accepts
    bool    closeFails      = false;
    int     tellFailsAtCall = 0;  // 1-based tell call that fails (0: none)
    // Counters the fakes increment; each case replaces the whole plan, so counting starts from 0.
    int     readCalls       = 0;
    int     tellCalls       = 0;
};

// A global because the I/O table holds plain function pointers with no context argument.
FaultPlan gPlan;

// Only the planned call is cut to at most shortReadKeeps elements; with readFails it also sets
// errno to EIO, and faultyError then reports the stream as failed.
size_t faultyRead(void *buffer, size_t size, size_t count, FILE *file)
{
    if (++gPlan.readCalls != gPlan.shortReadAtCall) {
        return std::fread(buffer, size, count, file);
    }
    const size_t got = std::fread(buffer, size, std::min(count, gPlan.shortReadKeeps), file);
    if (gPlan.readFails) {
        errno = EIO;
    }
    return got;
}

int faultyError(FILE *file)
{
    // Once readFails is set the stream reports an error on every query, whatever the real stream
    // says.
    return gPlan.readFails ? 1 : std::ferror(file);
}

size_t faultyWrite(const void *buffer, size_t size, size_t count, FILE *file)
{
    // Counts up to writeKeeps pass through; larger counts are cut to writeKeeps with ENOSPC set,
    // as a full disk would.
    if (count <= gPlan.writeKeeps) {
        return std::fwrite(buffer, size, count, file);
    }
    // A disk that fills up mid-write: the bytes that fit land.
    const size_t kept = std::fwrite(buffer, size, gPlan.writeKeeps, file);
    errno             = ENOSPC;
    return kept;
}

int64_t faultyTell(FILE *file)
{
    // Only the planned call fails, with EBADF; all others use the real tell.
    if (++gPlan.tellCalls == gPlan.tellFailsAtCall) {
        errno = EBADF;
        return -1;
    }
    return SealImage_stdio.tell(file);
}

int faultyClose(FILE *file)
{
    // The file is really closed first, so the handle is released before the failure is reported.
    const int rc = std::fclose(file);
    if (gPlan.closeFails) {
        errno = EIO;
        return EOF;
    }
    return rc;
}

// Open, seek and flush are the real ones; tell, read, write, error and close go through the plan,
// in the field order of SealImage_Io.
const SealImage_Io kFaultyIo = {SealImage_stdio.open, SealImage_stdio.seek, faultyTell, faultyRead,
                                faultyWrite,          SealImage_stdio.flush, faultyError, faultyClose};

class SealImageFaults : public SealImageTest {
protected:
    void SetUp() override
    {
        SealImageTest::SetUp();
        // Each test starts with no planned fault and zeroed counters.
        gPlan = FaultPlan{};
    }
};

TEST_F(SealImageFaults, ReadsThatFailLeaveTheFileUntouched)
{
    const size_t R = SEALIMAGE_READ_SIZE;
    struct Case {
        const char *name;
        size_t      size;
        int         atCall;
        size_t      keeps;
        bool        fails;
        std::string message; // after "sealimage: <path>"
    };
    // The later short read keeps 5 bytes on call 2 after a full first read, giving R + 5; the
    // empty read returns nothing on call 1; the read error fails call 3 and is reported with the
    // text of EIO.
    const Case cases[] = {
        {"short first read", 100, 1, 60, false, " ended after 60 of 100 bytes; no CRC appended\n"},
        {"short later read", 2 * R + 10, 2, 5, false,
         " ended after " + std::to_string(R + 5) + " of " + std::to_string(2 * R + 10) + " bytes; no CRC appended\n"},
        {"empty read", 9, 1, 0, false, " ended after 0 of 9 bytes; no CRC appended\n"},
        {"read error", 3 * R, 3, 0, true, ""},
    };
    for (const Case &c : cases) {
        gPlan                         = FaultPlan{};
        gPlan.shortReadAtCall         = c.atCall;
        gPlan.shortReadKeeps          = c.keeps;
        gPlan.readFails               = c.fails;
        const Bytes       content     = pattern(c.size, 3u);
        const std::string path        = makeFile("image.bin", content);
        const RunResult   r           = runWith(&kFaultyIo, path);
        const std::string expectedErr = c.fails ? "sealimage: cannot read " + path + ": Input/output error\n"
                                                : "sealimage: " + path + c.message;
        EXPECT_EQ(1, r.status) << c.name;
        EXPECT_EQ("", r.out) << c.name;
        EXPECT_EQ(expectedErr, r.err) << c.name;
        // Whatever the read failure, no byte of the file may change.
        EXPECT_EQ(content, readFile(path)) << c.name;
    }
}

TEST_F(SealImageFaults, TrailerFailuresAreNeverReportedAsSuccess)
{
    struct Case {
        const char *name;
        size_t      writeKeeps;
        bool        closeFails;
        int         tellFailsAtCall;
        bool        trailerLands;
        std::string message; // "@" stands for the path
    };
    // Tell fails on its third call in the last case, after the trailer is already written, so the
    // file holds the trailer but the run still fails.
    const Case cases[] = {
        {"short write", 2, false, 0, false, "sealimage: cannot write the CRC trailer to @: No space left on device\n"},
        {"failed close", 4, true, 0, false, "sealimage: cannot write the CRC trailer to @: Input/output error\n"},
        {"size unknown after write", 4, false, 3, true,
         "sealimage: CRC trailer written, but the new size of @ is unknown: Bad file descriptor\n"},
    };
    for (const Case &c : cases) {
        gPlan                    = FaultPlan{};
        gPlan.writeKeeps         = c.writeKeeps;
        gPlan.closeFails         = c.closeFails;
        gPlan.tellFailsAtCall    = c.tellFailsAtCall;
        const Bytes       data   = pattern(1000, 9u);
        const std::string path   = makeFile("image.bin", data);
        const RunResult   r      = runWith(&kFaultyIo, path);
        std::string       expect = c.message;
        // Puts the real temporary path in place of the "@".
        expect.replace(expect.find('@'), 1, path);
        EXPECT_EQ(1, r.status) << c.name;
        EXPECT_EQ("", r.out) << c.name;
        EXPECT_EQ(expect, r.err) << c.name;
        // Only the case with trailerLands expects the trailer in the file; the other cases expect
        // the original data.
        EXPECT_EQ(c.trailerLands ? withTrailer(data, zlibCrc(data)) : data, readFile(path)) << c.name;
    }
}

// A file that grows between the read and the trailer (another writer, or a
// second run that sealed it first) keeps what it has and gets no trailer.
std::string gGrowPath;

// Every read call appends "more" through a separate handle, so the file is longer than what the
// tool has read.
size_t growingRead(void *buffer, size_t size, size_t count, FILE *file)
{
    const size_t got = std::fread(buffer, size, count, file);
    FILE        *other = std::fopen(gGrowPath.c_str(), "ab");
    if (other != nullptr) {
        std::fputs("more", other);
        std::fclose(other);
    }
    return got;
}

// Only read differs from the C library.
const SealImage_Io kGrowingIo = {SealImage_stdio.open,  SealImage_stdio.seek,  SealImage_stdio.tell,
                                 growingRead,           SealImage_stdio.write, SealImage_stdio.flush,
                                 SealImage_stdio.error, SealImage_stdio.close};

TEST_F(SealImageFaults, FileThatGrowsWhileReadGetsNoTrailer)
{
    const Bytes data = pattern(1000, 5u);
    gGrowPath        = makeFile("image.bin", data);
    const RunResult r = runWith(&kGrowingIo, gGrowPath);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("sealimage: " + gGrowPath + " changed while it was sealed; no CRC appended\n", r.err);
    Bytes grown = data;
    // The expected contents hold a single "more", which each growingRead call appends, so the tool
    // must make exactly one read call for this file.
    grown.insert(grown.end(), {'m', 'o', 'r', 'e'});
    EXPECT_EQ(grown, readFile(gGrowPath));
}

// A virtual file of any size: zeros followed by "123456789", served without
// touching the disk; the trailer lands in `appended`.
struct VirtualFile {
    // Logical size including any trailer written; pos is the current offset, appended collects the
    // written bytes.
    int64_t size = 0;
    int64_t pos  = 0;
    Bytes   appended;
};

VirtualFile  gVirtual;
const char   kVirtualTail[] = "123456789";
// Length of the tail without its terminating zero, i.e. 9.
const size_t kVirtualTailSize = sizeof kVirtualTail - 1u;

FILE *virtualOpen(const char *, const char *)
{
    // A real handle so the tool gets a non-null FILE and virtualClose can close it; its contents
    // are never used.
    return std::tmpfile(); // a handle only
}

int virtualSeek(FILE *, int64_t offset, int whence)
{
    // SEEK_END counts from the logical size, SEEK_CUR from pos and any other whence from 0; there
    // is no bounds check and it always reports success.
    gVirtual.pos = (whence == SEEK_END ? gVirtual.size : whence == SEEK_CUR ? gVirtual.pos : 0) + offset;
    return 0;
}

int64_t virtualTell(FILE *)
{
    return gVirtual.pos;
}

size_t virtualRead(void *buffer, size_t, size_t count, FILE *)
{
    const int64_t tailStart = gVirtual.size - static_cast<int64_t>(kVirtualTailSize);
    const size_t  n         = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), gVirtual.size - gVirtual.pos));
    auto         *out       = static_cast<uint8_t *>(buffer);
    std::memset(out, 0, n);
    for (int64_t i = std::max(gVirtual.pos, tailStart); i < gVirtual.pos + static_cast<int64_t>(n); ++i) {
        out[i - gVirtual.pos] = static_cast<uint8_t>(kVirtualTail[i - tailStart]);
    }
    gVirtual.pos += static_cast<int64_t>(n);
    return n;
}

// Each write lands in appended, grows the logical size and leaves pos at the new end.
size_t virtualWrite(const void *buffer, size_t, size_t count, FILE *)
{
    const auto *in = static_cast<const uint8_t *>(buffer);
    gVirtual.appended.insert(gVirtual.appended.end(), in, in + count);
    gVirtual.size += static_cast<int64_t>(count);
    gVirtual.pos = gVirtual.size;
    return count;
}

int virtualFlush(FILE *)
{
    return 0;
}

int virtualError(FILE *)
{
    return 0;
}

int virtualClose(FILE *file)
{
    return std::fclose(file);
}

const SealImage_Io kVirtualIo = {virtualOpen,  virtualSeek,  virtualTell,  virtualRead,
                                 virtualWrite, virtualFlush, virtualError, virtualClose};

// Both sizes exceed 32 bits' signed or unsigned range, so the printed total must be computed in 64
// bits: 2^31 + 9 + 4 = 2147483661.
TEST_F(SealImageTest, SizesOfTwoGibibytesAndMorePrintInFull)
{
    const struct {
        int64_t     size;
        const char *sizeLine; // with the trailer
    } cases[] = {{(int64_t{1} << 31) + 9, ">>>> Total bytes in binary file 2147483661 <<<<\n"},
                 {(int64_t{1} << 32) + 9, ">>>> Total bytes in binary file 4294967309 <<<<\n"}};
    for (const auto &c : cases) {
        gVirtual      = VirtualFile{};
        gVirtual.size = c.size;
        // CRC of the zeros by doubling with zlib's combine, then the check string's CRC.
        const int64_t zeros = c.size - 9;
        const Bytes   block(65536, 0);
        uLong         crc = crc32(0L, block.data(), static_cast<uInt>(block.size()));
        // Combining a CRC with itself over len bytes gives the CRC of 2·len zeros, so crc always
        // covers len zeros and the loop ends with len equal to zeros.
        for (int64_t len = 65536; len < zeros; len *= 2) {
            crc = crc32_combine64(crc, crc, len);
        }
        // Appends the nine-byte check string's CRC to the CRC of the zeros.
        crc = crc32_combine64(crc, 0xCBF43926uL, 9);

        // The path is ignored by virtualOpen.
        const RunResult r = runWith(&kVirtualIo, "virtual.bin");
        EXPECT_EQ(0, r.status) << c.size;
        EXPECT_EQ(resultText(static_cast<uint32_t>(crc), static_cast<uint64_t>(c.size) + 4u), r.out) << c.size;
        EXPECT_NE(std::string::npos, r.out.find(c.sizeLine)) << r.out;
        // Only the four trailer bytes may be written.
        EXPECT_EQ(withTrailer({}, static_cast<uint32_t>(crc)), gVirtual.appended) << c.size;
    }
}

// ---- engine against zlib on buffers --------------------------------------------

TEST(ImageCrcZlib, AgreesOnAssortedSizesAndAlignments)
{
    // 1 MiB plus 64, so the largest size at the largest offset (63) stays inside the buffer.
    const Bytes  data      = pattern((1u << 20) + 64u, 11u);
    const size_t sizes[]   = {0, 1, 13, 63, 64, 65, 100, 255, 256, 1000, 4096, 4099, 65535, 65536 + 17, 1u << 20};
    const size_t offsets[] = {0, 1, 2, 3, 4, 5, 7, 8, 15, 16, 31, 63};
    for (size_t size : sizes) {
        for (size_t offset : offsets) {
            const uint8_t *p = data.data() + offset;
            // zlib's CRC-32 of the same bytes is the reference for both the one-call function and
            // the engine.
            const uint32_t z = static_cast<uint32_t>(crc32(0L, p, static_cast<uInt>(size)));
            EXPECT_EQ(z, ImageCrc_crc32(0u, p, size)) << size << " @" << offset;
            ImageCrc_Engine engine;
            ASSERT_EQ(IMAGECRC_STATUS_SUCCESS, ImageCrc_init(&engine, &ImageCrc_modelCrc32, IMAGECRC_PATH_AUTO));
            ASSERT_EQ(IMAGECRC_STATUS_SUCCESS, ImageCrc_update(&engine, p, size));
            EXPECT_EQ(z, ImageCrc_value(&engine)) << size << " @" << offset;
            // SLICE8 is checked too; it accepts the standard model on every target, unlike CLMUL.
            ASSERT_EQ(IMAGECRC_STATUS_SUCCESS, ImageCrc_init(&engine, &ImageCrc_modelCrc32, IMAGECRC_PATH_SLICE8));
            ASSERT_EQ(IMAGECRC_STATUS_SUCCESS, ImageCrc_update(&engine, p, size));
            EXPECT_EQ(z, ImageCrc_value(&engine)) << "slice8 " << size << " @" << offset;
        }
    }
}

} // namespace
