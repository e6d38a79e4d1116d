/*
 * sealimage.h - host tool that appends the standard CRC-32 of an image file
 * to that file, least significant byte first.
 *
 * The tool's file access goes through a table of functions (SealImage_Io) so
 * that tests can stand in for the C library and make reads, writes or size
 * queries fail on purpose.  SealImage_stdio is the C library itself.
 */
#ifndef SEALIMAGE_H
#define SEALIMAGE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SEALIMAGE_VERSION "1.0.0.0"

/* Bytes per read; a read size only, the file is read in full. */
#define SEALIMAGE_READ_SIZE ((size_t)128u * 1024u)

typedef struct SealImage_Io_s {
    FILE *(*open)(const char *path, const char *mode);
    int (*seek)(FILE *file, int64_t offset, int whence); /* 0 on success */
    int64_t (*tell)(FILE *file);                          /* -1 on failure */
    size_t (*read)(void *buffer, size_t size, size_t count, FILE *file);
    size_t (*write)(const void *buffer, size_t size, size_t count, FILE *file);
    int (*flush)(FILE *file);  /* 0 on success */
    int (*error)(FILE *file);  /* non-zero once a read or write failed */
    int (*close)(FILE *file);  /* 0 on success */
} SealImage_Io;

/* The host C library's file functions. */
extern const SealImage_Io SealImage_stdio;

/* Runs the tool on argv[1] (further arguments are ignored), writing the
 * result lines to `out` and failure reports to `err`.  Returns the exit
 * status: 0 once the trailer is written and flushed, 1 on any failure. */
int32_t SealImage_run(int argc, char *const argv[], const SealImage_Io *io, FILE *out, FILE *err);

#ifdef __cplusplus
}
#endif

#endif /* SEALIMAGE_H */
