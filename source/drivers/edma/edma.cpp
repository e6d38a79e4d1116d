// EDMA instance layer: open and close, resource allocation from the owned
// share of the controller, and completion callbacks dispatched by the
// instance's completion interrupt.
#include <drivers/edma/edma.h>

#include <cstring>

#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>

#include "hw_access.h"

namespace {

// Value of EDMA_Object::isOpen for an open instance; the zeroing in EDMA_init leaves every
// instance closed.
constexpr uint32_t kOpen = 1U;
constexpr uint32_t kInterruptOn = 1U;
// Written to the region's interrupt-evaluate register as the last step of the completion ISR.
constexpr uint32_t kEvaluate = 1U;

// Describes one resource type for the allocator: how many ids exist and how many 32-bit map words
// hold their bits.
struct ResourceKind {
    uint32_t limit;  // number of resources of the type
    uint32_t words;  // words of its bit map
};

// Limits and map sizes per resource type; limit 0 marks an unknown type.
ResourceKind kindOf(uint32_t resType)
{
    // words bounds the scan in allocate: 2 words give 64 bits, 4 give 128; limit bounds a specific
    // id.
    switch (resType) {
    case EDMA_RESOURCE_TYPE_DMA:
        return {EDMA_NUM_DMA_CHANNELS, 2U};
    case EDMA_RESOURCE_TYPE_QDMA:
        return {EDMA_NUM_QDMA_CHANNELS, 1U};
    case EDMA_RESOURCE_TYPE_TCC:
        return {EDMA_NUM_TCC, 2U};
    case EDMA_RESOURCE_TYPE_PARAM:
        return {EDMA_NUM_PARAMSETS, 4U};
    default:
        return {0U, 0U};
    }
}

// Gives the first word of the type's bit map in either the allocated or the owned structure; the
// return type follows the constness of Map, so both uses share the code. QDMA's map is a single
// word, hence the address-of, and any type not listed falls to paramSet, so callers check kindOf
// first.
template <typename Map>
auto mapOf(Map &r, uint32_t resType) -> decltype(&r.qdmaCh)
{
    switch (resType) {
    case EDMA_RESOURCE_TYPE_DMA:
        return r.dmaCh;
    case EDMA_RESOURCE_TYPE_QDMA:
        return &r.qdmaCh;
    case EDMA_RESOURCE_TYPE_TCC:
        return r.tcc;
    default:
        return r.paramSet;
    }
}

EDMA_Config *configOf(EDMA_Handle handle) { return static_cast<EDMA_Config *>(handle); }

// A null object counts as closed.
bool isOpen(const EDMA_Object *object) { return (object != nullptr) && (object->isOpen == kOpen); }

// A shift by 32 or more is undefined in C++; this gives 0 instead, so the ISR's high-word test
// fails for codes that do not fit.
constexpr uint32_t bitOf(uint32_t n) { return (n < 32U) ? (1U << n) : 0U; }

// Takes the resource *resId (or the lowest free one for EDMA_RESOURCE_ALLOC_ANY).
int32_t allocate(EDMA_Object *object, const EDMA_Attrs *attrs, uint32_t resType, uint32_t *resId)
{
    // Runs with interrupts disabled by EDMA_allocResource, so its read-modify-write of the map is
    // not interleaved with another allocation.
    const ResourceKind kind = kindOf(resType);
    uint32_t *allocated = mapOf(object->allocResource, resType);
    const uint32_t *owned = mapOf(attrs->initPrms.ownResource, resType);
    const bool isDma = (resType == EDMA_RESOURCE_TYPE_DMA);

    // Scans for the lowest bit that is owned, not allocated and, for DMA channels only, not
    // reserved. Example: owned 0xF0, allocated 0x10 in word 0 gives free 0xE0, so bit 5 is taken
    // and *resId becomes 5; a hit at bit 3 of word 1 would give 35.
    if (*resId == EDMA_RESOURCE_ALLOC_ANY) {
        for (uint32_t i = 0U; i < kind.words; i++) {
            uint32_t reserved = isDma ? attrs->initPrms.reservedDmaCh[i] : 0U;
            uint32_t free = owned[i] & ~allocated[i] & ~reserved;
            for (uint32_t j = 0U; j < 32U; j++) {
                if (((free >> j) & 1U) != 0U) {
                    allocated[i] |= 1U << j;
                    *resId = (32U * i) + j;
                    return SystemP_SUCCESS;
                }
            }
        }
        // Nothing free: *resId keeps the ALLOC_ANY value.
        return SystemP_FAILED;
    }

    // A named id must be below the type's limit, owned and not yet allocated; e.g. id 40 tests bit
    // 8 of word 1. Reserved DMA channels are skipped only by the scan above.
    const uint32_t id = *resId;
    if (id >= kind.limit) {
        return SystemP_FAILED;
    }
    const uint32_t bit = 1U << (id % 32U);
    if (((owned[id / 32U] & bit) == 0U) || ((allocated[id / 32U] & bit) != 0U)) {
        return SystemP_FAILED;
    }
    allocated[id / 32U] |= bit;
    return SystemP_SUCCESS;
}

int32_t EDMA_validateIntrObject(const Edma_IntrObject *intrObj)
{
    // Only the callback is checked; tccNum is used as it stands.
    return (intrObj->cbFxn == nullptr) ? SystemP_FAILED : SystemP_SUCCESS;
}

}  // namespace

extern "C" {

// Zeroing the object marks it closed and empties its allocation maps and callback list before the
// controller share is initialized from the instance's init parameters.
void EDMA_init(void)
{
    for (uint32_t i = 0U; i < gEdmaConfigNum; i++) {
        EDMA_Object *object = gEdmaConfig[i].object;
        DebugP_assert(NULL != object);
        std::memset(object, 0, sizeof(*object));
        (void)EDMAInitialize(gEdmaConfig[i].attrs->baseAddr, &gEdmaConfig[i].attrs->initPrms);
    }
}

void EDMA_deinit(void)
{
    for (uint32_t i = 0U; i < gEdmaConfigNum; i++) {
        EDMA_Object *object = gEdmaConfig[i].object;
        DebugP_assert(NULL != object);
        std::memset(object, 0, sizeof(*object));
        (void)EDMADeinitialize(gEdmaConfig[i].attrs->baseAddr, &gEdmaConfig[i].attrs->initPrms);
    }
}

// Opens instance index once, optionally hooking its completion interrupt, and returns its config
// as the handle, or null for a bad index or an instance already open.
EDMA_Handle EDMA_open(uint32_t index, const EDMA_Params *prms)
{
    if (index >= gEdmaConfigNum) {
        return nullptr;
    }
    EDMA_Config *config = &gEdmaConfig[index];
    DebugP_assert(NULL != config->object);
    DebugP_assert(NULL != config->attrs);
    EDMA_Object *object = config->object;
    const EDMA_Attrs *attrs = config->attrs;
    if (object->isOpen == kOpen) {
        return nullptr;
    }

    object->handle = config;
    DebugP_assert(NULL != prms);
    // Copied by value, so the caller's prms need not outlive the call.
    object->openPrms = *prms;
    if (prms->intrEnable == kInterruptOn) {
        // Callback records of an earlier opening are forgotten below, so no
        // owned code may keep its completion interrupt: a pending one would
        // re-raise the interrupt for ever with nobody to clear it.
        const uint32_t base = attrs->baseAddr;
        const uint32_t region = attrs->initPrms.regionId;
        for (uint32_t tcc = 0U; tcc < EDMA_NUM_TCC; tcc++) {
            if ((attrs->initPrms.ownResource.tcc[tcc / 32U] & (1U << (tcc % 32U))) != 0U) {
                EDMADisableEvtIntrRegion(base, region, tcc);
            }
        }

        // The instance's bits are enabled in the interrupt aggregator before its completion
        // interrupt is hooked.
        HW_WR_REG32_RAW(attrs->intrAggEnableAddr, attrs->intrAggEnableMask);
        HwiP_Params hwiPrms;
        HwiP_Params_init(&hwiPrms);
        hwiPrms.intNum = attrs->compIntrNumber;
        hwiPrms.callback = &EDMA_transferCompletionMasterIsrFxn;
        // The ISR gets the config as its argument and finds the object and attributes through it.
        hwiPrms.args = config;
        const int32_t status = HwiP_construct(&object->hwiObj, &hwiPrms);
        DebugP_assert(status == SystemP_SUCCESS);
        object->hwiHandle = &object->hwiObj;
    }
    object->firstIntr = nullptr;
    // Set last, so the isOpen check in every other call succeeds only once the object is set up.
    object->isOpen = kOpen;
    return config;
}

// Removes only the interrupt hook and marks the instance closed; allocation maps survive close and
// reopen, and only EDMA_init or EDMA_deinit zero them.
void EDMA_close(EDMA_Handle handle)
{
    if (handle == nullptr) {
        return;
    }
    EDMA_Config *config = configOf(handle);
    EDMA_Object *object = config->object;
    if (!isOpen(object)) {
        return;
    }
    DebugP_assert(NULL != object);
    const EDMA_Attrs *attrs = config->attrs;
    DebugP_assert(NULL != attrs);
    // hwiHandle is set only by an open with interrupts on.
    if (object->hwiHandle != nullptr) {
        HwiP_destruct(&object->hwiObj);
        object->hwiHandle = nullptr;
    }
    object->isOpen = 0U;
}

EDMA_Handle EDMA_getHandle(uint32_t index)
{
    if ((index < gEdmaConfigNum) && isOpen(gEdmaConfig[index].object)) {
        return &gEdmaConfig[index];
    }
    return nullptr;
}

uint32_t EDMA_getBaseAddr(EDMA_Handle handle)
{
    if ((handle == nullptr) || !isOpen(configOf(handle)->object)) {
        return 0U;
    }
    return configOf(handle)->attrs->baseAddr;
}

uint32_t EDMA_getRegionId(EDMA_Handle handle)
{
    if ((handle == nullptr) || !isOpen(configOf(handle)->object)) {
        // One past the highest region number, so it cannot be taken for a real region.
        return SOC_EDMA_NUM_REGIONS;
    }
    return configOf(handle)->attrs->initPrms.regionId;
}

// Reads openPrms directly, so the handle must be non-null; after a close it still gives the last
// opening's setting.
uint32_t EDMA_isInterruptEnabled(EDMA_Handle handle) { return configOf(handle)->object->openPrms.intrEnable; }

int32_t EDMA_allocResource(EDMA_Handle handle, uint32_t resType, uint32_t *resId)
{
    if ((handle == nullptr) || (resId == nullptr)) {
        return SystemP_FAILED;
    }
    EDMA_Config *config = configOf(handle);
    EDMA_Object *object = config->object;
    if (!isOpen(object)) {
        return SystemP_FAILED;  // nothing can be handed out by a closed instance
    }
    DebugP_assert(NULL != object);
    const EDMA_Attrs *attrs = config->attrs;
    DebugP_assert(NULL != attrs);
    // An unknown type fails before any map is touched.
    if (kindOf(resType).limit == 0U) {
        DebugP_assert(FALSE);
        return SystemP_FAILED;
    }
    // Interrupts stay off during the map update, so an ISR or another task allocating from the
    // same instance cannot take the same bit.
    const uintptr_t key = HwiP_disable();
    const int32_t status = allocate(object, attrs, resType, resId);
    HwiP_restore(key);
    return status;
}

int32_t EDMA_freeResource(EDMA_Handle handle, uint32_t resType, uint32_t *resId)
{
    if ((handle == nullptr) || (resId == nullptr)) {
        return SystemP_FAILED;
    }
    const ResourceKind kind = kindOf(resType);
    if ((kind.limit == 0U) || (*resId >= kind.limit)) {
        return SystemP_FAILED;
    }
    EDMA_Config *config = configOf(handle);
    EDMA_Object *object = config->object;
    if (!isOpen(object)) {
        return SystemP_FAILED;  // a closed instance changes nothing
    }
    DebugP_assert(NULL != object);
    const EDMA_Attrs *attrs = config->attrs;
    DebugP_assert(NULL != attrs);
    const uint32_t id = *resId;
    const uintptr_t key = HwiP_disable();
    // Clears the bit whether or not it was set and without an ownership check, so freeing twice
    // also succeeds.
    mapOf(object->allocResource, resType)[id / 32U] &= ~(1U << (id % 32U));
    HwiP_restore(key);
    return SystemP_SUCCESS;
}

int32_t EDMA_allocDmaChannel(EDMA_Handle handle, uint32_t *dmaCh)
{
    return EDMA_allocResource(handle, EDMA_RESOURCE_TYPE_DMA, dmaCh);
}

int32_t EDMA_allocTcc(EDMA_Handle handle, uint32_t *tcc)
{
    return EDMA_allocResource(handle, EDMA_RESOURCE_TYPE_TCC, tcc);
}

int32_t EDMA_allocParam(EDMA_Handle handle, uint32_t *param)
{
    return EDMA_allocResource(handle, EDMA_RESOURCE_TYPE_PARAM, param);
}

int32_t EDMA_freeDmaChannel(EDMA_Handle handle, uint32_t *dmaCh)
{
    return EDMA_freeResource(handle, EDMA_RESOURCE_TYPE_DMA, dmaCh);
}

int32_t EDMA_freeTcc(EDMA_Handle handle, uint32_t *tcc) { return EDMA_freeResource(handle, EDMA_RESOURCE_TYPE_TCC, tcc); }

int32_t EDMA_freeParam(EDMA_Handle handle, uint32_t *param)
{
    return EDMA_freeResource(handle, EDMA_RESOURCE_TYPE_PARAM, param);
}

// Appends the record at the tail, so the ISR calls callbacks in registration order; the list links
// to the caller's record, which must stay valid until unregistered.
int32_t EDMA_registerIntr(EDMA_Handle handle, Edma_IntrHandle intrObj)
{
    if ((handle == nullptr) || (intrObj == nullptr) || (EDMA_validateIntrObject(intrObj) != SystemP_SUCCESS)) {
        return SystemP_FAILED;
    }
    EDMA_Config *config = configOf(handle);
    EDMA_Object *object = config->object;
    if (!isOpen(object) || (object->openPrms.intrEnable != kInterruptOn)) {
        return SystemP_FAILED;
    }
    DebugP_assert(NULL != object);
    const EDMA_Attrs *attrs = config->attrs;
    DebugP_assert(NULL != attrs);

    int32_t status = SystemP_SUCCESS;
    const uintptr_t key = HwiP_disable();
    if (object->firstIntr == nullptr) {
        object->firstIntr = intrObj;
        intrObj->nextIntr = nullptr;
        intrObj->prevIntr = nullptr;
    } else {
        Edma_IntrHandle last = object->firstIntr;
        // A record already in the list would cut it off at its place.
        bool listed = (last == intrObj);
        // Walks to the tail, checking each record on the way against the new one.
        while (!listed && (last->nextIntr != nullptr)) {
            last = last->nextIntr;
            listed = (last == intrObj);
        }
        if (listed) {
            status = SystemP_FAILED;
        } else {
            last->nextIntr = intrObj;
            intrObj->nextIntr = nullptr;
            intrObj->prevIntr = last;
        }
    }
    HwiP_restore(key);

    if (status == SystemP_SUCCESS) {
        // The TCC's region interrupt is enabled only after the record is linked, so a completion
        // raised at once finds its callback.
        EDMAEnableEvtIntrRegion(attrs->baseAddr, attrs->initPrms.regionId, intrObj->tccNum);
    }
    return status;
}

int32_t EDMA_unregisterIntr(EDMA_Handle handle, Edma_IntrHandle intrObj)
{
    if ((handle == nullptr) || (intrObj == nullptr)) {
        return SystemP_FAILED;
    }
    EDMA_Config *config = configOf(handle);
    EDMA_Object *object = config->object;
    if (!isOpen(object)) {
        return SystemP_FAILED;  // a closed instance holds no records
    }
    DebugP_assert(NULL != object);
    const EDMA_Attrs *attrs = config->attrs;
    DebugP_assert(NULL != attrs);

    bool found = false;
    const uintptr_t key = HwiP_disable();
    // Unlinking the head makes its successor the new head.
    if (object->firstIntr == intrObj) {
        object->firstIntr = intrObj->nextIntr;
        if (object->firstIntr != nullptr) {
            object->firstIntr->prevIntr = nullptr;
        }
        found = true;
    } else {
        // Otherwise searches for the record's predecessor and links the predecessor past it.
        for (Edma_IntrHandle prev = object->firstIntr; prev != nullptr; prev = prev->nextIntr) {
            if (prev->nextIntr == intrObj) {
                prev->nextIntr = intrObj->nextIntr;
                if (intrObj->nextIntr != nullptr) {
                    intrObj->nextIntr->prevIntr = prev;
                }
                found = true;
                break;
            }
        }
    }
    if (found) {
        // Cleared links let the record be registered again later.
        intrObj->nextIntr = nullptr;
        intrObj->prevIntr = nullptr;
    }
    HwiP_restore(key);

    if (!found) {
        return SystemP_FAILED;
    }
    EDMADisableEvtIntrRegion(attrs->baseAddr, attrs->initPrms.regionId, intrObj->tccNum);
    return SystemP_SUCCESS;
}

// Reads the region's low and high status words once, then walks the callback list: for each record
// whose TCC bit is pending, it clears the TCC in hardware, drops the bit from the local copy and
// calls the callback. e.g. tcc 35 tests bit 3 of the high word.
void EDMA_transferCompletionMasterIsrFxn(void *args)
{
    EDMA_Config *handle = configOf(args);
    DebugP_assert(NULL != handle);
    EDMA_Object *object = handle->object;
    const EDMA_Attrs *attrs = handle->attrs;
    DebugP_assert(NULL != object);
    DebugP_assert(NULL != attrs);

    const uint32_t base = attrs->baseAddr;
    const uint32_t region = attrs->initPrms.regionId;
    uint32_t low = EDMAGetIntrStatusRegion(base, region);
    uint32_t high = EDMAIntrStatusHighGetRegion(base, region);

    Edma_IntrHandle record = object->firstIntr;
    // The walk stops once both copies are empty; a pending TCC with no record is left uncleared.
    while ((record != nullptr) && ((low | high) != 0U)) {
        const uint32_t tcc = record->tccNum;
        if ((tcc < 32U) && ((low & (1U << tcc)) != 0U)) {
            // Cleared before the callback runs, so a callback that starts another transfer on the
            // same TCC cannot have that completion wiped by this clear.
            EDMAClrIntrRegion(base, region, tcc);
            low &= ~(1U << tcc);
            record->cbFxn(record, record->appData);
        } else if ((tcc >= 32U) && ((high & bitOf(tcc - 32U)) != 0U)) {
            EDMAClrIntrRegion(base, region, tcc);
            high &= ~bitOf(tcc - 32U);
            record->cbFxn(record, record->appData);
        } else {
            // not pending
        }
        // nextIntr is read after the callback; a callback that unregisters its own record sets it
        // to null and ends this pass early.
        record = record->nextIntr;
    }

    // Clears this instance's aggregator status and then the shared one; the evaluate write comes
    // last so any TCC still pending in the region raises the interrupt again.
    HW_WR_REG32_RAW(attrs->intrAggStatusAddr, attrs->intrAggClearMask);
    HW_WR_REG32_RAW(EDMA_INTR_AGG_SHARED_STATUS_ADDR, attrs->intrAggClearMask);
    HW_WR_REG32_RAW(base + EDMA_Region(region) + EDMA_InterruptEvaluate, kEvaluate);
}

}  // extern "C"
