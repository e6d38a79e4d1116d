/*
 * imagecrc_engine.h - parameterised CRC engine (widths 1 to 32).
 *
 * A model is given in the usual parameter form: width, polynomial (normal
 * form, top bit implied), initial register, input reflection, output
 * reflection and final XOR.  poly, init and xorOut are unreflected values in
 * the low `width` bits.
 *
 * The engine keeps its state in caller memory, uses no heap and no stdio, and
 * builds for the host and for the firmware target alike.  For models with
 * width 32, polynomial 0x04C11DB7 and reflected input (the standard CRC-32
 * among them) it has fast paths: eight bytes per step from fixed tables, and
 * carry-less multiply folding on x86-64 CPUs that have PCLMULQDQ (checked at
 * run time).  Any other model runs from a byte table built at init.
 */
#ifndef IMAGECRC_ENGINE_H
#define IMAGECRC_ENGINE_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status results. */
#define IMAGECRC_STATUS_SUCCESS      ((int32_t)0)
#define IMAGECRC_STATUS_UNSUPPORTED  ((int32_t)-1) /* path not available for the model or CPU */
#define IMAGECRC_STATUS_BAD_ARGUMENT ((int32_t)-2)

/* Computation paths; every path gives the same results. */
#define IMAGECRC_PATH_AUTO    0u /* fastest path available for the model on this CPU */
#define IMAGECRC_PATH_BITWISE 1u /* one bit at a time, any model */
#define IMAGECRC_PATH_TABLE   2u /* one byte per step from a table in the engine, any model */
#define IMAGECRC_PATH_SLICE8  3u /* eight bytes per step, three streams at once; width 32, poly 0x04C11DB7, refIn */
#define IMAGECRC_PATH_CLMUL   4u /* carry-less multiply folding; as SLICE8, x86-64 with PCLMULQDQ */

typedef struct ImageCrc_Model_s {
    uint32_t width;  /* 1 to 32 bits */
    uint32_t poly;   /* generator polynomial without its top bit */
    uint32_t init;   /* initial register value */
    uint32_t xorOut; /* final XOR value */
    bool     refIn;  /* bytes enter least significant bit first */
    bool     refOut; /* register is reflected before the final XOR */
} ImageCrc_Model;

typedef struct ImageCrc_Engine_s {
    ImageCrc_Model model;
    uint32_t       reg;        /* working register (reflected when refIn, else left-aligned) */
    uint32_t       path;       /* IMAGECRC_PATH_* in use, never AUTO after init */
    uint32_t       table[256]; /* byte table, filled for IMAGECRC_PATH_TABLE only */
} ImageCrc_Engine;

/* The standard CRC-32 (zip, Ethernet): width 32, poly 0x04C11DB7, init and
 * xorOut 0xFFFFFFFF, reflected in and out; CRC of "123456789" is 0xCBF43926. */
extern const ImageCrc_Model ImageCrc_modelCrc32;

/* Sets up `engine` for `model` on `path` and starts a new computation.
 * Returns IMAGECRC_STATUS_BAD_ARGUMENT for a NULL pointer, an unknown path, a
 * width outside 1..32 or poly/init/xorOut with bits above the width, and
 * IMAGECRC_STATUS_UNSUPPORTED when the path cannot serve the model here. */
int32_t ImageCrc_init(ImageCrc_Engine *engine, const ImageCrc_Model *model, uint32_t path);

/* Starts a new computation with the same model and path. */
void ImageCrc_reset(ImageCrc_Engine *engine);

/* Feeds `length` bytes.  Returns IMAGECRC_STATUS_BAD_ARGUMENT for a NULL
 * engine, or NULL data with a non-zero length (nothing is fed then). */
int32_t ImageCrc_update(ImageCrc_Engine *engine, const void *data, size_t length);

/* The CRC of all bytes fed since init or reset; feeding may go on after it. */
uint32_t ImageCrc_value(const ImageCrc_Engine *engine);

/* Standard CRC-32 of `length` bytes continuing from `crc`, the CRC of the
 * bytes before them (0 for none), on the fastest path available. */
uint32_t ImageCrc_crc32(uint32_t crc, const void *data, size_t length);

#ifdef __cplusplus
}
#endif

#endif /* IMAGECRC_ENGINE_H */
