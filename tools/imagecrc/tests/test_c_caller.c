/* Built as C11: the engine's interface used from C. */
#include "imagecrc_engine.h"
#include "sealimage.h" /* checked to build as C11 too */

uint32_t ImageCrcTest_crc32FromC(const void *data, size_t length);

uint32_t ImageCrcTest_crc32FromC(const void *data, size_t length)
{
    ImageCrc_Engine engine;
    if (ImageCrc_init(&engine, &ImageCrc_modelCrc32, IMAGECRC_PATH_TABLE) != IMAGECRC_STATUS_SUCCESS ||
        ImageCrc_update(&engine, data, length) != IMAGECRC_STATUS_SUCCESS) {
        return 0u;
    }
    return ImageCrc_value(&engine);
}
