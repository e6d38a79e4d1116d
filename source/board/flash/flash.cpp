// Flash front: dispatch through the instance's function table.
#include <board/flash/flash.h>

#include <stddef.h>

#include <kernel/dpl/SystemP.h>

extern "C" {

// The handle is the configuration entry itself; an entry with no function table or no open
// function is returned without being opened, and NULL comes back only for an out-of-range instance
// or a failed open.
Flash_Handle Flash_open(uint32_t instance, const Flash_Params *params)
{
    if (instance >= gFlashConfigNum) {
        return NULL;
    }
    Flash_Config *config = &gFlashConfig[instance];
    if (config->fxns != NULL && config->fxns->openFxn != NULL &&
        config->fxns->openFxn(config, params) != SystemP_SUCCESS) {
        return NULL;
    }
    return config;
}

void Flash_close(Flash_Handle handle)
{
    if (handle != NULL && handle->fxns != NULL && handle->fxns->closeFxn != NULL) {
        handle->fxns->closeFxn(handle);
    }
}

int32_t Flash_read(Flash_Handle handle, uint32_t offset, uint8_t *buf, uint32_t len)
{
    // Each call below fails with SystemP_FAILED when the handle, its table or the needed function
    // is missing; otherwise it returns the driver's result.
    if (handle == NULL || handle->fxns == NULL || handle->fxns->readFxn == NULL) {
        return SystemP_FAILED;
    }
    return handle->fxns->readFxn(handle, offset, buf, len);
}

int32_t Flash_write(Flash_Handle handle, uint32_t offset, uint8_t *buf, uint32_t len)
{
    if (handle == NULL || handle->fxns == NULL || handle->fxns->writeFxn == NULL) {
        return SystemP_FAILED;
    }
    return handle->fxns->writeFxn(handle, offset, buf, len);
}

int32_t Flash_eraseBlk(Flash_Handle handle, uint32_t blockNum)
{
    if (handle == NULL || handle->fxns == NULL || handle->fxns->eraseFxn == NULL) {
        return SystemP_FAILED;
    }
    return handle->fxns->eraseFxn(handle, blockNum);
}

int32_t Flash_offsetToBlkPage(Flash_Handle handle, uint32_t offset, uint32_t *block, uint32_t *page)
{
    if (handle == NULL || handle->attrs == NULL || block == NULL || page == NULL) {
        return SystemP_FAILED;
    }
    const Flash_Attrs *attrs = handle->attrs;
    // Zero sizes would make the divisions below undefined.
    if (attrs->blockSize == 0U || attrs->pageSize == 0U) {
        return SystemP_FAILED;
    }
    *block = offset / attrs->blockSize;
    // With blockSize 65536 and pageSize 256, offset 0x10100 gives block 1 and an in-block offset
    // of 256, so page 1; offset 0x10110 fails as it is not on a page boundary.
    const uint32_t inBlock = offset % attrs->blockSize;
    *page = inBlock / attrs->pageSize;
    // An offset at or past the end of the flash names no block.
    if (*block >= attrs->blockCount || *page >= attrs->pageCount || (inBlock % attrs->pageSize) != 0U) {
        return SystemP_FAILED;
    }
    return SystemP_SUCCESS;
}

}  // extern "C"
