// sealimage.cpp - computes the CRC-32 of an image file and appends it.
//
// The file is read once, in full, through one fixed buffer, so memory use does
// not depend on the file size.  Only regular files are sealed.  Nothing is
// appended unless every byte was read and the file still has the size that was
// read; the trailer is written at that size, and the result lines are printed
// only after it was written, flushed, the file closed without error and its
// size checked.  A failed write leaves the file at the size it was found.
#include "sealimage.h"

#include "imagecrc_engine.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

FILE *stdioOpen(const char *path, const char *mode)
{
    return std::fopen(path, mode);
}

int stdioSeek(FILE *file, int64_t offset, int whence)
{
    return fseeko(file, static_cast<off_t>(offset), whence);
}

int64_t stdioTell(FILE *file)
{
    return static_cast<int64_t>(ftello(file));
}

size_t stdioRead(void *buffer, size_t size, size_t count, FILE *file)
{
    return std::fread(buffer, size, count, file);
}

size_t stdioWrite(const void *buffer, size_t size, size_t count, FILE *file)
{
    return std::fwrite(buffer, size, count, file);
}

int stdioFlush(FILE *file)
{
    return std::fflush(file);
}

int stdioError(FILE *file)
{
    return std::ferror(file);
}

int stdioClose(FILE *file)
{
    return std::fclose(file);
}

alignas(64) uint8_t gReadBuffer[SEALIMAGE_READ_SIZE];

void printUsage(FILE *out)
{
    std::fprintf(out, "Version: %s\n", SEALIMAGE_VERSION);
    std::fputs("Usage: \n", out);
    std::fputs("sealimage takes binary image as input, calculates crc32 on the file and appends the crc to the same "
               "file\n",
               out);
    std::fputs("Linux Syntax: ./sealimage <input_file>\nWindows Syntax: sealimage.exe <input_file>\n", out);
}

// Puts the file back to the size it was found at (after a failed write).
void restoreSize(const char *path, int64_t size)
{
    struct stat st;
    if (stat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_size != static_cast<off_t>(size)) {
        (void)truncate(path, static_cast<off_t>(size));
    }
}

int32_t fail(const SealImage_Io *io, FILE *file, FILE *err, const char *format, const char *path, int code)
{
    std::fprintf(err, format, path, std::strerror(code));
    if (file != nullptr) {
        (void)io->close(file);
    }
    return 1;
}

// Feeds exactly `size` bytes of `file` to `engine`; reports and returns false
// when the file ends early or a read fails.
bool checksumFile(const SealImage_Io *io, FILE *file, uint64_t size, ImageCrc_Engine *engine, const char *path,
                  FILE *err)
{
    uint64_t done = 0;
    while (done < size) {
        const uint64_t left = size - done;
        const size_t   want = left < SEALIMAGE_READ_SIZE ? static_cast<size_t>(left) : SEALIMAGE_READ_SIZE;
        errno               = 0;
        const size_t got    = io->read(gReadBuffer, 1u, want, file);
        if (got != want) {
            const int code = errno;
            if (io->error(file) != 0) {
                std::fprintf(err, "sealimage: cannot read %s: %s\n", path, std::strerror(code != 0 ? code : EIO));
            } else {
                std::fprintf(err, "sealimage: %s ended after %" PRIu64 " of %" PRIu64 " bytes; no CRC appended\n",
                             path, done + got, size);
            }
            return false;
        }
        (void)ImageCrc_update(engine, gReadBuffer, got);
        done += got;
    }
    return true;
}

} // namespace

extern "C" const SealImage_Io SealImage_stdio = {stdioOpen,  stdioSeek,  stdioTell,  stdioRead,
                                                 stdioWrite, stdioFlush, stdioError, stdioClose};

extern "C" int32_t SealImage_run(int argc, char *const argv[], const SealImage_Io *io, FILE *out, FILE *err)
{
    if (argc < 2 || argv == nullptr || argv[1] == nullptr) {
        printUsage(out);
        return 1;
    }
    const char *path = argv[1];
    // Help asked for: the usage, and success (a file of that name is sealed
    // as ./--help).
    if (std::strcmp(path, "--help") == 0 || std::strcmp(path, "-h") == 0) {
        printUsage(out);
        return 0;
    }

    FILE *file = io->open(path, "rb+");
    if (file == nullptr) {
        std::fprintf(out, "Error opening file %s!!!\n", path);
        return 1;
    }

    // Devices and other special files have no image to seal (/dev/null and
    // /dev/zero would "succeed" having stored nothing).
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(err, "sealimage: %s is not a regular file; no CRC appended\n", path);
        (void)io->close(file);
        return 1;
    }

    errno        = 0;
    int64_t size = -1;
    if (io->seek(file, 0, SEEK_END) == 0) {
        size = io->tell(file);
    }
    if (size < 0 || io->seek(file, 0, SEEK_SET) != 0) {
        return fail(io, file, err, "sealimage: cannot determine the size of %s: %s\n", path,
                    errno != 0 ? errno : EINVAL);
    }

    ImageCrc_Engine engine;
    (void)ImageCrc_init(&engine, &ImageCrc_modelCrc32, IMAGECRC_PATH_AUTO);
    if (!checksumFile(io, file, static_cast<uint64_t>(size), &engine, path, err)) {
        (void)io->close(file);
        return 1;
    }
    const uint32_t crc        = ImageCrc_value(&engine);
    const uint8_t  trailer[4] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
                                 static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)};

    // A file that grew while it was read (another writer, or another run
    // that sealed it first) is left alone: its CRC would not be this one.
    const char *changed = "sealimage: %s changed while it was sealed; no CRC appended\n";
    int64_t     now     = -1;
    if (io->seek(file, 0, SEEK_END) == 0) {
        now = io->tell(file);
    }
    if (now != size) {
        std::fprintf(err, changed, path);
        (void)io->close(file);
        return 1;
    }

    const char *writeFailed = "sealimage: cannot write the CRC trailer to %s: %s\n";
    errno                   = 0;
    if (io->seek(file, size, SEEK_SET) != 0 || io->write(trailer, 1u, sizeof trailer, file) != sizeof trailer ||
        io->flush(file) != 0) {
        const int code = errno != 0 ? errno : EIO;
        (void)fail(io, file, err, writeFailed, path, code);
        restoreSize(path, size);
        return 1;
    }
    int64_t total = -1;
    if (io->seek(file, 0, SEEK_END) == 0) {
        total = io->tell(file);
    }
    if (total < 0) {
        return fail(io, file, err, "sealimage: CRC trailer written, but the new size of %s is unknown: %s\n", path,
                    errno != 0 ? errno : EINVAL);
    }
    if (io->close(file) != 0) {
        const int code = errno != 0 ? errno : EIO;
        (void)fail(io, nullptr, err, writeFailed, path, code);
        restoreSize(path, size);
        return 1;
    }
    if (total != size + static_cast<int64_t>(sizeof trailer)) {
        std::fprintf(err, changed, path);
        return 1;
    }

    std::fprintf(out, ">>>> Binary CRC32 = %08" PRIx32 " <<<<\n", crc);
    std::fprintf(out, ">>>> Total bytes in binary file %" PRId64 " <<<<\n", total);
    std::fputs("\n", out);
    return 0;
}
