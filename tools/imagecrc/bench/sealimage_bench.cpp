// sealimage_bench - throughput of sealimage's file path against zlib's crc32.
//
//   sealimage_bench [size in MiB, default 256] [rounds, default 5]
//
// Writes a file of pseudo-random bytes to /tmp (it stays in the page cache),
// then per round (a) runs zlib's crc32 over the file read in 64 KiB blocks and
// (b) stamps the file with the tool's own read-and-append path, checking that
// the trailer equals zlib's CRC.  Prints the best throughput of each, their
// ratio, and in-memory throughput of the engine's paths next to zlib's.
#include "imagecrc_engine.h"
#include "sealimage.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Converts the span between two steady_clock readings to seconds as a double.
double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

double mibPerSecond(uint64_t bytes, double s)
{
    // Bytes per second scaled to MiB: for example, 268435456 bytes in 0.5 s gives 256 MiB / 0.5 s
    // = 512 MiB/s.
    return static_cast<double>(bytes) / (1024.0 * 1024.0) / s;
}

std::string cpuModel()
{
    FILE *f = std::fopen("/proc/cpuinfo", "r");
    if (f == nullptr) {
        return "unknown";
    }
    char        line[512];
    std::string model = "unknown";
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, "model name", 10) == 0) {
            const char *colon = std::strchr(line, ':');
            if (colon != nullptr) {
                // Skipping two characters passes the colon and the space that follows it.
                model = colon + 2;
                // A value made only of line-end characters makes find_last_not_of return npos, and
                // npos + 1 wraps to 0, so the whole string is erased.
                model.erase(model.find_last_not_of("\r\n") + 1);
            }
            break;
        }
    }
    std::fclose(f);
    return model;
}

void fill(std::vector<uint8_t> &b, uint32_t seed)
{
    // Setting the low bit keeps the xorshift state non-zero, because a zero state would stay zero
    // and give only zero bytes.
    uint32_t s = seed | 1u;
    for (auto &v : b) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // Each output byte is the top eight bits of the state after one xorshift step.
        v = static_cast<uint8_t>(s >> 24);
    }
}

bool zlibFile(const char *path, uint32_t *crc, uint64_t *bytes)
{
    FILE *f = std::fopen(path, "rb");
    if (f == nullptr) {
        return false;
    }
    // Being static, the 64 KiB block stays off the stack, and every call reuses the same one.
    static uint8_t block[64 * 1024];
    uLong          c = crc32(0L, Z_NULL, 0);
    uint64_t       n = 0;
    size_t         got;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0) {
        c = crc32(c, block, static_cast<uInt>(got));
        n += got;
    }
    // The result reports only read errors; crc and bytes are stored either way.
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    *crc   = static_cast<uint32_t>(c);
    *bytes = n;
    return ok;
}

bool lastTrailer(const char *path, uint32_t *crc)
{
    FILE   *f = std::fopen(path, "rb");
    uint8_t t[4];
    // Because of short-circuit evaluation, a missing file or one shorter than four bytes fails at
    // the open or at the seek, before any read.
    bool    ok = f != nullptr && fseeko(f, -4, SEEK_END) == 0 && std::fread(t, 1, 4, f) == 4;
    if (f != nullptr) {
        std::fclose(f);
    }
    *crc = static_cast<uint32_t>(t[0]) | static_cast<uint32_t>(t[1]) << 8 | static_cast<uint32_t>(t[2]) << 16 |
           static_cast<uint32_t>(t[3]) << 24;
    return ok;
}

template <typename F> double bestOf(int rounds, F &&f)
{
    // The start value is larger than any real timing, so the first round always replaces it.
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, seconds(t0, Clock::now()));
    }
    return best;
}

// Storing each result in a volatile forces the timed CRC loops to run in full.
volatile uint32_t gSink;

// CRC of `total` bytes taken from a buffer of `size` bytes, reused as often as
// needed: a small buffer stays in the CPU caches like the tool's read buffer,
// a large one streams from memory.
void inMemory(size_t size, int rounds)
{
    const uint64_t       total = 256u << 20;
    std::vector<uint8_t> buf(size);
    fill(buf, 99u);
    // With 256 MiB in total, a 64 MiB buffer is processed 4 times.
    const size_t reps = static_cast<size_t>(total / size);
    const double z    = bestOf(rounds, [&] {
        uLong c = 0;
        for (size_t i = 0; i < reps; ++i) {
            c = crc32(c, buf.data(), static_cast<uInt>(size));
        }
        gSink = static_cast<uint32_t>(c);
    });
    std::printf("in memory, %zu KiB buffer (best of %d):\n", size / 1024u, rounds);
    std::printf("  zlib crc32            %9.0f MiB/s\n", mibPerSecond(total, z));
    const struct {
        const char *name;
        uint32_t    path;
    } paths[] = {{"engine clmul fold", IMAGECRC_PATH_CLMUL},
                 {"engine slice-by-8 x3", IMAGECRC_PATH_SLICE8},
                 {"engine byte table", IMAGECRC_PATH_TABLE}};
    for (const auto &p : paths) {
        ImageCrc_Engine e;
        // Init returns UNSUPPORTED when this CPU or model cannot use the path; that path is
        // reported and skipped.
        if (ImageCrc_init(&e, &ImageCrc_modelCrc32, p.path) != IMAGECRC_STATUS_SUCCESS) {
            std::printf("  %-21s not available on this CPU\n", p.name);
            continue;
        }
        // The engine is not reset between rounds, so its value keeps accumulating; only the timing
        // and the sink use it.
        const double t = bestOf(rounds, [&] {
            for (size_t i = 0; i < reps; ++i) {
                ImageCrc_update(&e, buf.data(), size);
            }
            gSink = ImageCrc_value(&e);
        });
        // A ratio above 1 means the engine path beat zlib over the same bytes.
        std::printf("  %-21s %9.0f MiB/s  (%.2fx zlib)\n", p.name, mibPerSecond(total, t), z / t);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const uint64_t mib    = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256u;
    const int      rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    // A non-numeric argument parses as 0, so it lands here with the usage message.
    if (mib == 0u || rounds <= 0) {
        std::fprintf(stderr, "usage: sealimage_bench [size in MiB] [rounds]\n");
        return 2;
    }
    // The process id in the name keeps simultaneous runs from sharing one file.
    const std::string path = "/tmp/sealimage-bench-" + std::to_string(getpid()) + ".bin";

    std::printf("CPU: %s\n", cpuModel().c_str());
    {
        ImageCrc_Engine e;
        ImageCrc_init(&e, &ImageCrc_modelCrc32, IMAGECRC_PATH_AUTO);
        // With the CRC-32 model, AUTO resolves to CLMUL or SLICE8, so anything other than CLMUL is
        // printed as slice-by-8.
        std::printf("engine path: %s, read size %zu KiB\n", e.path == IMAGECRC_PATH_CLMUL ? "clmul fold" : "slice-by-8",
                    SEALIMAGE_READ_SIZE / 1024u);
    }

    // Create the file.
    {
        FILE *f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) {
            std::perror(path.c_str());
            return 1;
        }
        std::vector<uint8_t> chunk(1u << 20);
        for (uint64_t i = 0; i < mib; ++i) {
            // A different seed for each MiB keeps the chunks from repeating.
            fill(chunk, static_cast<uint32_t>(i * 2654435761u));
            if (std::fwrite(chunk.data(), 1, chunk.size(), f) != chunk.size()) {
                std::perror(path.c_str());
                std::fclose(f);
                std::remove(path.c_str());
                return 1;
            }
        }
        if (std::fclose(f) != 0) {
            std::perror(path.c_str());
            std::remove(path.c_str());
            return 1;
        }
    }

    // The tool's result lines go to /dev/null, so terminal output is not part of its timing.
    FILE *devnull = std::fopen("/dev/null", "w");
    char *toolArgv[] = {const_cast<char *>("sealimage"), const_cast<char *>(path.c_str()), nullptr};
    double   bestZlib = 1e30, bestTool = 1e30;
    uint64_t bytes = 0;
    uint32_t warm  = 0;
    zlibFile(path.c_str(), &warm, &bytes); // bring the file into the page cache
    int status = 0;
    // The loop stops after the first failing round.
    for (int r = 0; r < rounds && status == 0; ++r) {
        uint32_t   zcrc = 0, tcrc = 0;
        const auto t0   = Clock::now();
        const bool zok  = zlibFile(path.c_str(), &zcrc, &bytes);
        const auto t1   = Clock::now();
        // Each stamp adds four bytes, and zlib reads the file earlier in the same round, so both
        // see the same contents; the next round covers the earlier trailers too.
        const int  rc   = SealImage_run(2, toolArgv, &SealImage_stdio, devnull, stderr);
        const auto t2   = Clock::now();
        // The trailer is read back little-endian and must equal zlib's CRC of the file before this
        // round's stamp.
        if (!zok || rc != 0 || !lastTrailer(path.c_str(), &tcrc) || tcrc != zcrc) {
            std::fprintf(stderr, "round %d: mismatch or failure (zlib %08" PRIx32 ", tool %08" PRIx32 ", rc %d)\n", r,
                         zcrc, tcrc, rc);
            status = 1;
        }
        // bytes holds the last zlib count, which includes earlier trailers, and both rates use it.
        bestZlib = std::min(bestZlib, seconds(t0, t1));
        bestTool = std::min(bestTool, seconds(t1, t2));
    }
    std::fclose(devnull);
    // The file is removed whether or not a round failed.
    std::remove(path.c_str());
    if (status != 0) {
        return status;
    }

    const double z = mibPerSecond(bytes, bestZlib), t = mibPerSecond(bytes, bestTool);
    std::printf("file of %" PRIu64 " MiB in the page cache (best of %d rounds):\n", mib, rounds);
    std::printf("  zlib crc32, 64 KiB reads  %9.0f MiB/s\n", z);
    std::printf("  sealimage read + stamp    %9.0f MiB/s\n", t);
    std::printf("  ratio sealimage / zlib    %9.2f\n", t / z);
    // The tool's read size stays in the CPU caches, while 64 MiB streams from memory.
    inMemory(SEALIMAGE_READ_SIZE, rounds);
    inMemory(size_t{64} << 20, rounds);
    return 0;
}
