// Profile and chirp store under tasks: a more urgent task deletes the profile
// that another task's call is working on, at every point of that call (the
// interrupt that wakes it swept in steps of 12.5 ns, two core cycles, from
// before the call until after it returned). Each call either sees the
// profile and finishes with it, or refuses it; the delete then takes the
// profile and its chirps, and the private heap gets all of it back. For the
// chirp copy the deleting task goes on to add two profiles, which take the
// freed memory (the second one where the chirp was): a copy must not read
// them as the chirp.
//
// The same sweep with deinit in place of the delete: each call either ends
// before deinit takes the store (and deinit returns its records to the
// private heap) or is refused, and nothing waits on a mutex that is gone.
#include <kernel/dpl/HeapP.h>
#include <kernel/dpl/HwiP.h>
#include <kernel/dpl/TaskP.h>

#include "FreeRTOS.h"
#include "dpl_harness.h"
#include "radar_fixture.h"
#include "semphr.h"
#include "sim/testing.h"
#include "task.h"

extern "C" HeapP_Object gZelHeapObj;

using namespace radar;

namespace {

constexpr sim::Time kStep = 12500u;  // ps
constexpr uint32_t kMaxSteps = 4000u;

enum class Call { AddChirp, DelChirp, GetChirpHandle, GetProfileCfg, GetNumChirps, GetChirpCfg, AddProfile };
constexpr uint32_t kCalls = 6u;  // each swept against a delete
constexpr uint32_t kDeinitCalls = 3u;  // each swept against deinit

Zevedo_Handle gHandle;
Zevedo_ProfileHandle gVictim;
SemaphoreHandle_t gGo;
SemaphoreHandle_t gDone;
StaticSemaphore_t gGoBuf, gDoneBuf;
sim::Time gDeletedAt;
sim::Time gWokenAt;
int32_t gDeleteResult;
bool gRefill;
bool gDeinit;  // the urgent task de-initialises the block instead of deleting the profile
Zevedo_ProfileHandle gFiller[2];

void wakeDeleter(void *)
{
    BaseType_t woken = pdFALSE;
    (void)xSemaphoreGiveFromISR(gGo, &woken);
    portYIELD_FROM_ISR(woken);
}

void deleter(void *)
{
    for (;;) {
        (void)xSemaphoreTake(gGo, portMAX_DELAY);
        int32_t err = 0;
        gWokenAt = sim::cpu::now();
        gDeleteResult = gDeinit ? Zevedo_deinit(gHandle, &err) : Zevedo_delProfile(gHandle, gVictim, &err);
        gDeletedAt = sim::cpu::now();
        if (gRefill) {
            const T_RL_API_SENS_CHIRP_PROF_COMN_CFG comn = profileComn(999);
            const T_RL_API_SENS_CHIRP_PROF_TIME_CFG time = profileTime(777);
            for (Zevedo_ProfileHandle &filler : gFiller) {
                filler = Zevedo_addProfile(gHandle, &comn, &time, &err);
            }
        }
        (void)xSemaphoreGive(gDone);
    }
}

sim::Event gRaise([](void *, sim::Time) { sim::Machine::instance().scs().pulse_line(20); }, nullptr);

// One call on the victim profile, the delete (or deinit) falling `offset`
// after it is entered. True while the delete came before the call returned
// (deinit: began before; it waits for the calls in progress).
bool callWithDeleteAt(Call call, sim::Time offset, uint32_t *failures)
{
    int32_t err = 0;
    if (gDeinit) {
        const Zevedo_InitCfg_t init = initCfg();
        gHandle = Zevedo_init(&init, &err);
    }
    const size_t freeBefore = HeapP_getFreeHeapSize(&gZelHeapObj);
    const T_RL_API_SENS_CHIRP_PROF_COMN_CFG comn = profileComn(256);
    const T_RL_API_SENS_CHIRP_PROF_TIME_CFG time = profileTime(120);
    T_RL_API_SENS_PER_CHIRP_CFG cfg{};
    cfg.h_ParamArrayLen[0] = 5u;
    const T_RL_API_SENS_PER_CHIRP_CTRL ctrl{};
    gVictim = Zevedo_addProfile(gHandle, &comn, &time, &err);
    Zevedo_ChirpHandle chirp = Zevedo_addChirp(gVictim, &cfg, &ctrl, &err);
    if (gVictim == nullptr || chirp == nullptr) {
        ADD_FAILURE() << "set-up";
        return false;
    }

    gRefill = !gDeinit && call == Call::GetChirpCfg;
    sim::Machine::instance().bus().scheduler().schedule(gRaise, sim::cpu::now() + offset);
    bool sound = true;
    err = 0;
    switch (call) {
    case Call::AddProfile: {
        const Zevedo_ProfileHandle added = Zevedo_addProfile(gHandle, &comn, &time, &err);
        sound = (added != nullptr) ? err == 0 : err == code(ZEVEDO_EINVAL, 0);
        break;
    }
    case Call::AddChirp: {
        const Zevedo_ChirpHandle added = Zevedo_addChirp(gVictim, &cfg, &ctrl, &err);
        sound = (added != nullptr) ? err == 0 : err == code(ZEVEDO_EINVAL, 0);
        break;
    }
    case Call::DelChirp: {
        const int32_t r = Zevedo_delChirp(gVictim, chirp, &err);
        sound = (r == 0) ? err == 0 : (r == -1 && err == code(ZEVEDO_EINVAL, 0));
        break;
    }
    case Call::GetChirpHandle: {
        Zevedo_ChirpHandle found = nullptr;
        const int32_t r = Zevedo_getChirpHandle(gVictim, 1u, &found, &err);
        sound = (r == 0) ? found == chirp : (r == -1 && found == nullptr && err == code(ZEVEDO_EINVAL, 0));
        break;
    }
    case Call::GetProfileCfg: {
        T_RL_API_SENS_CHIRP_PROF_COMN_CFG comnOut{};
        T_RL_API_SENS_CHIRP_PROF_TIME_CFG timeOut{};
        const int32_t r = Zevedo_getProfileCfg(gVictim, &comnOut, &timeOut, &err);
        sound = (r == 0) ? same(comnOut, comn) && same(timeOut, time) : (r == -1 && err == code(ZEVEDO_EINVAL, 0));
        break;
    }
    case Call::GetNumChirps: {
        uint32_t n = 7u;
        const int32_t r = Zevedo_getNumChirps(gVictim, &n, &err);
        sound = (r == 0) ? n == 1u : (r == -1 && n == 7u && err == code(ZEVEDO_EINVAL, 0));
        break;
    }
    case Call::GetChirpCfg: {
        T_RL_API_SENS_PER_CHIRP_CFG cfgOut{};
        T_RL_API_SENS_PER_CHIRP_CTRL ctrlOut{};
        const int32_t r = Zevedo_getChirpCfg(chirp, &cfgOut, &ctrlOut, &err);
        sound = (r == 0) ? same(cfgOut, cfg) && same(ctrlOut, ctrl) : (r == -1 && err == code(ZEVEDO_EINVAL, 0));
        break;
    }
    }
    const sim::Time returnedAt = sim::cpu::now();
    (void)xSemaphoreTake(gDone, portMAX_DELAY);
    if (gRefill) {
        // The premise of the row: the second profile took the chirp's memory.
        sound = sound && static_cast<void *>(gFiller[1]) == static_cast<void *>(chirp);
        for (Zevedo_ProfileHandle &filler : gFiller) {
            if (filler == nullptr || Zevedo_delProfile(gHandle, filler, &err) != 0) {
                sound = false;
            }
            filler = nullptr;
        }
    }

    uint32_t profiles = 99u;
    const int32_t counted = Zevedo_getNumProfiles(gHandle, &profiles, &err);
    // After deinit the store refuses calls (its records went back to the heap).
    const bool emptied = gDeinit ? counted == -1 && profiles == 99u : counted == 0 && profiles == 0u;
    if (!sound || gDeleteResult != 0 || !emptied || HeapP_getFreeHeapSize(&gZelHeapObj) != freeBefore) {
        (*failures)++;
    }
    return (gDeinit ? gWokenAt : gDeletedAt) <= returnedAt;
}

uint32_t gSteps[kCalls + kDeinitCalls];
uint32_t gFailures[kCalls + kDeinitCalls];
uint32_t gFirst, gEnd;  // the rows swept

void sweepEveryCall()
{
    FrontEndRom_reset();
    int32_t err = 0;
    const Zevedo_InitCfg_t init = initCfg();
    gHandle = Zevedo_init(&init, &err);
    ASSERT_NE(gHandle, nullptr);
    // The first profile builds the private heap: one added and deleted
    // before the sweep, so that each point can compare the heap's free size.
    const T_RL_API_SENS_CHIRP_PROF_COMN_CFG comn = profileComn(128);
    const T_RL_API_SENS_CHIRP_PROF_TIME_CFG time = profileTime(100);
    ASSERT_EQ(Zevedo_delProfile(gHandle, Zevedo_addProfile(gHandle, &comn, &time, &err), &err), 0);
    gGo = xSemaphoreCreateBinaryStatic(&gGoBuf);
    gDone = xSemaphoreCreateBinaryStatic(&gDoneBuf);
    static TaskP_Object task;
    static uint8_t stack[4096] __attribute__((aligned(8)));
    TaskP_Params params;
    TaskP_Params_init(&params);
    params.name = const_cast<char *>("deleter");
    params.stack = stack;
    params.stackSize = sizeof stack;
    params.priority = 3u;  // more urgent than the calling task
    params.taskMain = deleter;
    ASSERT_EQ(TaskP_construct(&task, &params), SystemP_SUCCESS);
    HwiP_Object hwi;
    HwiP_Params hwiParams;
    HwiP_Params_init(&hwiParams);
    hwiParams.intNum = 36u;  // line 20
    hwiParams.callback = wakeDeleter;
    ASSERT_EQ(HwiP_construct(&hwi, &hwiParams), SystemP_SUCCESS);

    const Call calls[] = {Call::AddChirp, Call::DelChirp, Call::GetChirpHandle, Call::GetProfileCfg,
                          Call::GetNumChirps, Call::GetChirpCfg,
                          // against deinit:
                          Call::AddProfile, Call::AddChirp, Call::GetChirpCfg};
    for (uint32_t c = gFirst; c < gEnd; c++) {
        gDeinit = c >= kCalls;
        gSteps[c] = 0u;
        gFailures[c] = 0u;
        while (gSteps[c] < kMaxSteps && callWithDeleteAt(calls[c], gSteps[c] * kStep, &gFailures[c])) {
            gSteps[c]++;
        }
    }
    HwiP_destruct(&hwi);
    TaskP_destruct(&task);
}

const char *const kNames[] = {"addChirp",          "delChirp",        "getChirpHandle",
                              "getProfileCfg",     "getNumChirps",    "getChirpCfg",
                              "deinit/addProfile", "deinit/addChirp", "deinit/getChirpCfg"};

void sweepRows(uint32_t first, uint32_t end)
{
    gFirst = first;
    gEnd = end;
    rtos::runInTask(sweepEveryCall);
    for (uint32_t c = first; c < end; c++) {
        // The sweep ran past the end of the call, and every point of it was sound.
        EXPECT_GT(gSteps[c], 10u) << kNames[c];
        EXPECT_LT(gSteps[c], kMaxSteps) << kNames[c];
        EXPECT_EQ(gFailures[c], 0u) << kNames[c] << " over " << gSteps[c] << " points";
    }
}

}  // namespace

SIM_TEST(RadarStoreTasks, ProfileDeletedAtAnyPointOfACall) { sweepRows(0u, kCalls); }

SIM_TEST(RadarStoreTasks, DeinitAtAnyPointOfACall) { sweepRows(kCalls, kCalls + kDeinitCalls); }
