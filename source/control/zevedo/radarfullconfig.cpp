// Radar control: the profile and chirp store. Profiles and chirps live in a
// private heap as doubly linked lists guarded by the control block's mutex.
#include <cstring>

#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/SemaphoreP.h>

#include "zevedo_internal.h"

extern "C" {
HeapP_Object gZelHeapObj;
alignas(HeapP_BYTE_ALIGNMENT) uint8_t gZelHeapMem[ZEVEDO_HEAP_SIZE];
}

namespace {

bool isHeapMemAllocated = false;

Zevedo_Profile_t *asProfile(Zevedo_ListNode_t *node) { return reinterpret_cast<Zevedo_Profile_t *>(node); }
Zevedo_Chirp_t *asChirp(Zevedo_ListNode_t *node) { return reinterpret_cast<Zevedo_Chirp_t *>(node); }
Zevedo_ListNode_t *asNode(void *record) { return static_cast<Zevedo_ListNode_t *>(record); }

int32_t clearErr(int32_t *errCode)
{
    *errCode = 0;
    return 0;
}

bool onList(Zevedo_ListNode_t *list, const void *record)
{
    for (Zevedo_ListNode_t *n = list; n != nullptr; n = n->p_next) {
        if (n == record) {
            return true;
        }
    }
    return false;
}

// Store calls between their check that the block is live and their release
// of its mutex; deinit waits for them before it destroys the mutex.
uint32_t callsInProgress = 0u;

// One hold of the live control block's mutex for a store call; before init
// and after deinit there is no mutex to take and no records, so nothing is
// held and nothing is listed. The check that the block is live and the
// count of the call are one step that deinit cannot come between.
class StoreHold {
public:
    explicit StoreHold(Zevedo_MCB_t *mcb = &gZevedo_MCB)
    {
        const uintptr_t key = HwiP_disable();
        if (Zevedo_isLive(mcb)) {
            mcb_ = mcb;
            callsInProgress++;
        }
        HwiP_restore(key);
        if (mcb_ != nullptr) {
            (void)SemaphoreP_pend(&mcb_->cfgSemHandle, SystemP_WAIT_FOREVER_TICKS);
        }
    }
    ~StoreHold()
    {
        if (mcb_ != nullptr) {
            SemaphoreP_post(&mcb_->cfgSemHandle);
            const uintptr_t key = HwiP_disable();
            callsInProgress--;
            HwiP_restore(key);
        }
    }
    StoreHold(const StoreHold &) = delete;
    StoreHold &operator=(const StoreHold &) = delete;

    bool live() const { return mcb_ != nullptr; }

protected:
    Zevedo_MCB_t *mcb_ = nullptr;
};

// A profile handle is served only while its profile is on the live control
// block's list: a deleted profile's handle is refused even where its memory
// now holds another record (it would read as a profile). A handle whose
// memory went to a newer profile names that profile.
//
// The check and the use of the profile happen under one hold of the block's
// mutex, so that another task cannot delete the profile between the two.
class ListedProfile : StoreHold {
public:
    explicit ListedProfile(Zevedo_ProfileHandle profile)
        : listed_(mcb_ != nullptr && onList(mcb_->ptrProfileList, profile))
    {
    }

    bool listed() const { return listed_; }

private:
    bool listed_;
};

// A chirp handle is served only while its chirp is on the chirp list of a
// profile of the live control block, under one hold of the mutex as above:
// a deleted chirp, a chirp of a deleted profile, or memory that now holds
// another kind of record is refused without being read. A handle whose
// memory went to a newer chirp names that chirp.
class ListedChirp : StoreHold {
public:
    explicit ListedChirp(Zevedo_ChirpHandle chirp)
    {
        if (mcb_ == nullptr) {
            return;
        }
        for (Zevedo_ListNode_t *n = mcb_->ptrProfileList; n != nullptr && !listed_; n = n->p_next) {
            listed_ = onList(asProfile(n)->ptrChirpList, chirp);
        }
    }

    bool listed() const { return listed_; }

private:
    bool listed_ = false;
};

void deleteProfileAndChirps(Zevedo_MCB_t *mcb, Zevedo_Profile_t *profile)
{
    while (profile->ptrChirpList != nullptr) {
        Zevedo_internalDelChirp(asChirp(profile->ptrChirpList));
    }
    Zevedo_internalDelProfile(mcb, profile);
}

}  // namespace

extern "C" {

void Zevedo_internalDelChirp(Zevedo_ChirpHandle chirpHandle)
{
    Zevedo_Profile_t *profile = chirpHandle->ptrZevedoProfile;
    (void)Zevedo_listRemoveNode(&profile->ptrChirpList, asNode(chirpHandle));
    profile->numChirps = profile->numChirps - 1u;
    HeapP_free(&gZelHeapObj, chirpHandle);
}

void Zevedo_internalDelProfile(Zevedo_MCB_t *ptrMCB, Zevedo_ProfileHandle profileHandle)
{
    (void)Zevedo_listRemoveNode(&ptrMCB->ptrProfileList, asNode(profileHandle));
    HeapP_free(&gZelHeapObj, profileHandle);
}

void Zevedo_internalFlush(Zevedo_MCB_t *ptrMCB)
{
    while (ptrMCB->ptrProfileList != nullptr) {
        deleteProfileAndChirps(ptrMCB, asProfile(ptrMCB->ptrProfileList));
    }
}

void Zevedo_closeStore(Zevedo_MCB_t *ptrMCB)
{
    // From here the block is not live: a store call that starts now is
    // refused. The calls already counted hold or wait for the mutex; they
    // end (the waiting ones refuse a record deleted meanwhile) before the
    // records go back to the heap and the mutex can go.
    uintptr_t key = HwiP_disable();
    ptrMCB->deviceMap = 0u;
    uint32_t inProgress = callsInProgress;
    HwiP_restore(key);
    while (inProgress != 0u) {
        ClockP_usleep(static_cast<uint32_t>(ClockP_ticksToUsec(1u)));
        key = HwiP_disable();
        inProgress = callsInProgress;
        HwiP_restore(key);
    }
    Zevedo_internalFlush(ptrMCB);
}

bool Zevedo_isOwnProfile(Zevedo_MCB_t *ptrMCB, Zevedo_ProfileHandle profileHandle)
{
    const StoreHold hold(ptrMCB);
    return hold.live() && onList(ptrMCB->ptrProfileList, profileHandle);
}

Zevedo_ProfileHandle Zevedo_addProfile(Zevedo_Handle handle, const T_RL_API_SENS_CHIRP_PROF_COMN_CFG *ptrProfileCfg,
                                       const T_RL_API_SENS_CHIRP_PROF_TIME_CFG *ptrProfileTimeCfg, int32_t *errCode)
{
    (void)clearErr(errCode);
    if (!isHeapMemAllocated) {
        HeapP_construct(&gZelHeapObj, gZelHeapMem, sizeof(gZelHeapMem));
        isHeapMemAllocated = true;
    }
    if (handle == nullptr || ptrProfileCfg == nullptr || ptrProfileTimeCfg == nullptr) {
        (void)Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
        return nullptr;
    }
    // A block before init or after deinit has no mutex: refused.
    const StoreHold hold(handle);
    if (!hold.live()) {
        (void)Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
        return nullptr;
    }
    auto *profile = static_cast<Zevedo_Profile_t *>(HeapP_alloc(&gZelHeapObj, sizeof(Zevedo_Profile_t)));
    if (profile == nullptr) {
        (void)Zevedo_fail(errCode, ZEVEDO_ENOMEM, 0);
        return nullptr;
    }
    std::memset(profile, 0, sizeof(*profile));
    profile->profileCfg = *ptrProfileCfg;
    profile->profileTimeCfg = *ptrProfileTimeCfg;
    profile->ptrZevedoMCB = handle;
    Zevedo_listAdd(&handle->ptrProfileList, asNode(profile));
    return profile;
}

int32_t Zevedo_delProfile(Zevedo_Handle handle, Zevedo_ProfileHandle profileHandle, int32_t *errCode)
{
    (void)clearErr(errCode);
    if (handle == nullptr || profileHandle == nullptr) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    const StoreHold hold(handle);
    if (!hold.live()) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    // Only a profile on this control block's list is deleted: a second
    // delete, or another block's profile, is refused and nothing is written.
    if (!onList(handle->ptrProfileList, profileHandle)) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    deleteProfileAndChirps(handle, profileHandle);
    return 0;
}

int32_t Zevedo_getNumProfiles(Zevedo_Handle handle, uint32_t *numProfiles, int32_t *errCode)
{
    (void)clearErr(errCode);
    if (handle == nullptr || numProfiles == nullptr) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    const StoreHold hold(handle);
    if (!hold.live()) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    uint32_t count = 0;
    for (Zevedo_ListNode_t *n = handle->ptrProfileList; n != nullptr; n = n->p_next) {
        count++;
    }
    *numProfiles = count;
    return 0;
}

int32_t Zevedo_getProfileHandle(Zevedo_Handle handle, uint8_t profileId, Zevedo_ProfileHandle *profileHandle,
                                int32_t *errCode)
{
    (void)clearErr(errCode);
    if (handle == nullptr || profileHandle == nullptr) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    const StoreHold hold(handle);
    if (!hold.live()) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    for (Zevedo_ListNode_t *n = handle->ptrProfileList; n != nullptr; n = n->p_next) {
        if (asProfile(n)->profileId == profileId) {
            *profileHandle = asProfile(n);
            return 0;
        }
    }
    return Zevedo_fail(errCode, ZEVEDO_ENOTFOUND, 0);
}

int32_t Zevedo_getProfileCfg(Zevedo_ProfileHandle profileHandle, T_RL_API_SENS_CHIRP_PROF_COMN_CFG *ptrProfileCfg,
                             T_RL_API_SENS_CHIRP_PROF_TIME_CFG *ptrProfileTimeCfg, int32_t *errCode)
{
    (void)clearErr(errCode);
    if (profileHandle == nullptr || ptrProfileCfg == nullptr || ptrProfileTimeCfg == nullptr) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    const ListedProfile lock(profileHandle);
    if (!lock.listed()) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    Zevedo_Profile_t *ptrZevedoProfile = profileHandle;
    DebugP_assert(ptrZevedoProfile->ptrZevedoMCB != NULL);
    *ptrProfileCfg = profileHandle->profileCfg;
    *ptrProfileTimeCfg = profileHandle->profileTimeCfg;
    return 0;
}

int32_t Zevedo_flushCfg(Zevedo_Handle handle, int32_t *errCode)
{
    (void)clearErr(errCode);
    if (handle == nullptr) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    const StoreHold hold(handle);
    if (!hold.live()) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    Zevedo_internalFlush(handle);
    return 0;
}

Zevedo_ChirpHandle Zevedo_addChirp(Zevedo_ProfileHandle profileHandle, const T_RL_API_SENS_PER_CHIRP_CFG *ptrChirpCfg,
                                   const T_RL_API_SENS_PER_CHIRP_CTRL *ptrChirpCtrl, int32_t *errCode)
{
    (void)clearErr(errCode);
    if (profileHandle == nullptr || ptrChirpCfg == nullptr || ptrChirpCtrl == nullptr) {
        (void)Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
        return nullptr;
    }
    // A deleted profile is no longer on the control block's list.
    const ListedProfile lock(profileHandle);
    if (!lock.listed()) {
        (void)Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
        return nullptr;
    }
    Zevedo_Profile_t *ptrZevedoProfile = profileHandle;
    DebugP_assert(ptrZevedoProfile->ptrZevedoMCB != NULL);
    auto *chirp = static_cast<Zevedo_Chirp_t *>(HeapP_alloc(&gZelHeapObj, sizeof(Zevedo_Chirp_t)));
    if (chirp == nullptr) {
        (void)Zevedo_fail(errCode, ZEVEDO_ENOMEM, 0);
        return nullptr;
    }
    std::memset(chirp, 0, sizeof(*chirp));
    chirp->chirpCfg = *ptrChirpCfg;
    chirp->chirpCtrl = *ptrChirpCtrl;
    chirp->ptrZevedoProfile = profileHandle;
    Zevedo_ListNode_t *node = asNode(chirp);
    Zevedo_listCat(&profileHandle->ptrChirpList, &node);
    profileHandle->numChirps = profileHandle->numChirps + 1u;
    return chirp;
}

int32_t Zevedo_delChirp(Zevedo_ProfileHandle profileHandle, Zevedo_ChirpHandle chirpHandle, int32_t *errCode)
{
    (void)clearErr(errCode);
    if (profileHandle == nullptr || chirpHandle == nullptr) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    const ListedProfile lock(profileHandle);
    if (!lock.listed() || profileHandle->numChirps == 0u) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    Zevedo_Profile_t *ptrZevedoProfile = profileHandle;
    DebugP_assert(ptrZevedoProfile->ptrZevedoMCB != NULL);
    // Only a chirp on this profile's list is deleted: a second delete, or
    // another profile's chirp, is refused and nothing is written.
    if (!onList(profileHandle->ptrChirpList, chirpHandle)) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    Zevedo_internalDelChirp(chirpHandle);
    return 0;
}

int32_t Zevedo_getNumChirps(Zevedo_ProfileHandle profileHandle, uint32_t *numChirps, int32_t *errCode)
{
    (void)clearErr(errCode);
    if (profileHandle == nullptr || numChirps == nullptr) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    const ListedProfile lock(profileHandle);
    if (!lock.listed()) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    Zevedo_Profile_t *ptrZevedoProfile = profileHandle;
    DebugP_assert(ptrZevedoProfile->ptrZevedoMCB != NULL);
    *numChirps = profileHandle->numChirps;
    return 0;
}

int32_t Zevedo_getChirpHandle(Zevedo_ProfileHandle profileHandle, uint32_t chirpIndex, Zevedo_ChirpHandle *chirpHandle,
                              int32_t *errCode)
{
    (void)clearErr(errCode);
    if (profileHandle == nullptr || chirpHandle == nullptr) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    *chirpHandle = nullptr;
    const ListedProfile lock(profileHandle);
    if (!lock.listed()) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    Zevedo_Profile_t *ptrZevedoProfile = profileHandle;
    DebugP_assert(ptrZevedoProfile->ptrZevedoMCB != NULL);
    uint32_t index = 1u;
    for (Zevedo_ListNode_t *n = profileHandle->ptrChirpList; n != nullptr; n = n->p_next, index++) {
        if (index == chirpIndex) {
            *chirpHandle = asChirp(n);
            return 0;
        }
    }
    return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
}

int32_t Zevedo_getChirpCfg(Zevedo_ChirpHandle chirpHandle, T_RL_API_SENS_PER_CHIRP_CFG *ptrChirpCfg,
                           T_RL_API_SENS_PER_CHIRP_CTRL *ptrChirpCtrl, int32_t *errCode)
{
    (void)clearErr(errCode);
    if (chirpHandle == nullptr || ptrChirpCfg == nullptr || ptrChirpCtrl == nullptr) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    const ListedChirp lock(chirpHandle);
    if (!lock.listed()) {
        return Zevedo_fail(errCode, ZEVEDO_EINVAL, 0);
    }
    Zevedo_Chirp_t *ptrZevedoChirp = chirpHandle;
    DebugP_assert(ptrZevedoChirp->ptrZevedoProfile != NULL);
    DebugP_assert(ptrZevedoChirp->ptrZevedoProfile->ptrZevedoMCB != NULL);
    *ptrChirpCfg = chirpHandle->chirpCfg;
    *ptrChirpCtrl = chirpHandle->chirpCtrl;
    return 0;
}

}  // extern "C"
