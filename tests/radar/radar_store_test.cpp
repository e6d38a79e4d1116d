// Profile and chirp store: order, look-ups, bounds, and deletes that refuse
// records not on the owner's list.
#include "radar_fixture.h"
#include "sim/testing.h"

using namespace radar;

namespace {

Zevedo_Handle initialised()
{
    start();
    int32_t err = 0;
    const Zevedo_InitCfg_t init = initCfg();
    return Zevedo_init(&init, &err);
}

}  // namespace

SIM_TEST(RadarStore, ListsLookUpsAndBounds)
{
    Zevedo_Handle h = initialised();
    ASSERT_NE(h, nullptr);
    int32_t err = 0;
    EXPECT_EQ(Zevedo_flushCfg(h, &err), 0);  // empty store
    Config c = addTwoProfiles(h);
    uint32_t n = 0;
    ASSERT_EQ(Zevedo_getNumProfiles(h, &n, &err), 0);
    EXPECT_EQ(n, 2u);
    // Newest first; id 0 finds the newest.
    EXPECT_EQ(reinterpret_cast<Zevedo_ProfileHandle>(h->ptrProfileList), c.profile[1]);
    Zevedo_ProfileHandle found = nullptr;
    ASSERT_EQ(Zevedo_getProfileHandle(h, 0, &found, &err), 0);
    EXPECT_EQ(found, c.profile[1]);
    EXPECT_EQ(Zevedo_getProfileHandle(h, 7, &found, &err), -1);
    EXPECT_EQ(err, code(ZEVEDO_ENOTFOUND, 0));
    // Chirps in the order added, counted from 1.
    Zevedo_ChirpHandle chirp = nullptr;
    ASSERT_EQ(Zevedo_getChirpHandle(c.profile[0], 1, &chirp, &err), 0);
    EXPECT_EQ(chirp->chirpCfg.h_ParamArrayLen[0], 1u);
    ASSERT_EQ(Zevedo_getChirpHandle(c.profile[0], 2, &chirp, &err), 0);
    EXPECT_EQ(chirp->chirpCfg.h_ParamArrayLen[0], 2u);
    EXPECT_EQ(Zevedo_getChirpHandle(c.profile[0], 3, &chirp, &err), -1);
    EXPECT_EQ(chirp, nullptr);
    EXPECT_EQ(err, code(ZEVEDO_EINVAL, 0));
    EXPECT_EQ(Zevedo_getChirpHandle(c.profile[0], 0, &chirp, &err), -1);
    // Earlier records stay valid as more are added.
    EXPECT_EQ(c.profile[0]->profileCfg.h_NumOfAdcSamples, 128u);
    EXPECT_EQ(c.profile[0]->numChirps, 2u);
    ASSERT_EQ(Zevedo_flushCfg(h, &err), 0);
    ASSERT_EQ(Zevedo_getNumProfiles(h, &n, &err), 0);
    EXPECT_EQ(n, 0u);
}

SIM_TEST(RadarStore, DeletesRefuseRecordsOfOtherOwnersAndSecondDeletes)
{
    Zevedo_Handle h = initialised();
    ASSERT_NE(h, nullptr);
    int32_t err = 0;
    Config c = addTwoProfiles(h);
    Zevedo_ChirpHandle first = nullptr, otherProfiles = nullptr;
    ASSERT_EQ(Zevedo_getChirpHandle(c.profile[0], 1, &first, &err), 0);
    ASSERT_EQ(Zevedo_getChirpHandle(c.profile[1], 1, &otherProfiles, &err), 0);

    // Another profile's chirp: refused, both profiles unchanged.
    EXPECT_EQ(Zevedo_delChirp(c.profile[0], otherProfiles, &err), -1);
    EXPECT_EQ(err, code(ZEVEDO_EINVAL, 0));
    EXPECT_EQ(c.profile[0]->numChirps, 2u);
    EXPECT_EQ(c.profile[1]->numChirps, 2u);

    // The own chirp once; the second delete is refused and writes nothing.
    ASSERT_EQ(Zevedo_delChirp(c.profile[0], first, &err), 0);
    EXPECT_EQ(c.profile[0]->numChirps, 1u);
    EXPECT_EQ(Zevedo_delChirp(c.profile[0], first, &err), -1);
    EXPECT_EQ(c.profile[0]->numChirps, 1u);
    Zevedo_ChirpHandle left = nullptr;
    ASSERT_EQ(Zevedo_getChirpHandle(c.profile[0], 1, &left, &err), 0);
    EXPECT_EQ(left->chirpCfg.h_ParamArrayLen[0], 2u);
    ASSERT_EQ(Zevedo_delChirp(c.profile[0], left, &err), 0);
    EXPECT_EQ(Zevedo_delChirp(c.profile[0], left, &err), -1);  // no chirps left

    // A profile twice, and a deleted profile handed to add or config.
    ASSERT_EQ(Zevedo_delProfile(h, c.profile[0], &err), 0);
    EXPECT_EQ(Zevedo_delProfile(h, c.profile[0], &err), -1);
    EXPECT_EQ(err, code(ZEVEDO_EINVAL, 0));
    uint32_t n = 0;
    ASSERT_EQ(Zevedo_getNumProfiles(h, &n, &err), 0);
    EXPECT_EQ(n, 1u);
    const T_RL_API_SENS_PER_CHIRP_CFG cfg{};
    const T_RL_API_SENS_PER_CHIRP_CTRL ctrl{};
    EXPECT_EQ(Zevedo_addChirp(c.profile[0], &cfg, &ctrl, &err), nullptr);
    EXPECT_EQ(err, code(ZEVEDO_EINVAL, 0));
    const Zevedo_OpenCfg_t open = openCfg(false);
    ASSERT_EQ(Zevedo_open(h, &open, &err), 0);
    EXPECT_EQ(Zevedo_config(h, &c.ctrl, &err), -1);
    EXPECT_EQ(err, code(ZEVEDO_EINVAL, 0));
    EXPECT_EQ(FrontEndRom_callCount("fe_sensChirpProfComnCfg_rom"), 0u);
}

// A chirp's records are copied out only while the chirp is on the chirp list
// of a listed profile: a deleted chirp, a chirp of a deleted profile and a
// record on no list are refused, and the caller's records stay as they were.
SIM_TEST(RadarStore, ChirpCopiesRefuseDeletedAndUnlistedChirps)
{
    Zevedo_Handle h = initialised();
    ASSERT_NE(h, nullptr);
    int32_t err = 0;
    Config c = addTwoProfiles(h);
    Zevedo_ChirpHandle first = nullptr, otherProfiles = nullptr;
    ASSERT_EQ(Zevedo_getChirpHandle(c.profile[0], 1, &first, &err), 0);
    ASSERT_EQ(Zevedo_getChirpHandle(c.profile[1], 2, &otherProfiles, &err), 0);
    T_RL_API_SENS_PER_CHIRP_CFG cfg{};
    T_RL_API_SENS_PER_CHIRP_CTRL ctrl{};
    ASSERT_EQ(Zevedo_getChirpCfg(first, &cfg, &ctrl, &err), 0);
    EXPECT_EQ(cfg.h_ParamArrayLen[0], 1u);

    Zevedo_Chirp_t stray{};
    stray.chirpCfg.h_ParamArrayLen[0] = 9u;
    stray.ptrZevedoProfile = c.profile[0];  // names a listed profile, but is not on its list
    ASSERT_EQ(Zevedo_delChirp(c.profile[0], first, &err), 0);
    ASSERT_EQ(Zevedo_delProfile(h, c.profile[1], &err), 0);
    const struct {
        const char *what;
        Zevedo_ChirpHandle chirp;
    } refused[] = {
        {"deleted chirp", first},
        {"chirp of a deleted profile", otherProfiles},
        {"record on no list", &stray},
        {"a profile", reinterpret_cast<Zevedo_ChirpHandle>(c.profile[0])},
    };
    for (const auto &r : refused) {
        cfg.h_ParamArrayLen[0] = 77u;
        err = 0;
        EXPECT_EQ(Zevedo_getChirpCfg(r.chirp, &cfg, &ctrl, &err), -1) << r.what;
        EXPECT_EQ(err, code(ZEVEDO_EINVAL, 0)) << r.what;
        EXPECT_EQ(cfg.h_ParamArrayLen[0], 77u) << r.what;
    }
    Zevedo_ChirpHandle left = nullptr;
    ASSERT_EQ(Zevedo_getChirpHandle(c.profile[0], 1, &left, &err), 0);
    ASSERT_EQ(Zevedo_getChirpCfg(left, &cfg, &ctrl, &err), 0);
    EXPECT_EQ(cfg.h_ParamArrayLen[0], 2u);
}

SIM_TEST(RadarStore, ListLibrary)
{
    Zevedo_ListNode_t a{}, b{}, c{}, d{};
    Zevedo_ListNode_t *list = nullptr;
    EXPECT_EQ(Zevedo_listRemoveNode(&list, &a), -1);
    EXPECT_EQ(Zevedo_listRemove(&list), nullptr);
    Zevedo_listAdd(&list, &a);
    Zevedo_listAdd(&list, &b);  // b a
    Zevedo_ListNode_t *other = &c;
    Zevedo_listCat(&list, &other);  // b a c
    EXPECT_EQ(list, &b);
    EXPECT_EQ(Zevedo_listGetNext(&a), &c);
    EXPECT_EQ(Zevedo_listGetPrev(&c), &a);
    // A node on no list is refused, not written through.
    EXPECT_EQ(Zevedo_listRemoveNode(&list, &d), -1);
    EXPECT_EQ(Zevedo_listRemoveNode(&list, &a), 0);  // b c
    EXPECT_EQ(b.p_next, &c);
    EXPECT_EQ(c.p_prev, &b);
    EXPECT_EQ(a.p_next, nullptr);
    EXPECT_EQ(Zevedo_listRemove(&list), &b);
    EXPECT_EQ(list, &c);
    EXPECT_EQ(c.p_prev, nullptr);
}

// Calls outside the control block's life are refused (there is no mutex to
// wait on), and a deleted profile's handle is refused even where its memory
// now holds a chirp.
SIM_TEST(RadarStore, RefusesCallsOutsideTheBlocksLifeAndDeletedProfiles)
{
    start();
    int32_t err = 0;
    const T_RL_API_SENS_CHIRP_PROF_COMN_CFG comn = profileComn(128);
    const T_RL_API_SENS_CHIRP_PROF_TIME_CFG time = profileTime(100);
    const T_RL_API_SENS_PER_CHIRP_CFG cfg{};
    const T_RL_API_SENS_PER_CHIRP_CTRL ctrl{};
    EXPECT_EQ(Zevedo_addProfile(&gZevedo_MCB, &comn, &time, &err), nullptr);  // before init
    EXPECT_EQ(err, code(ZEVEDO_EINVAL, 0));
    // Every other store call before init, on a record that reads as a profile of the block.
    Zevedo_Profile_t fake{};
    fake.ptrZevedoMCB = &gZevedo_MCB;
    Zevedo_Chirp_t fakeChirp{};
    fakeChirp.ptrZevedoProfile = &fake;
    fake.ptrChirpList = &fakeChirp.links;
    fake.numChirps = 1u;
    uint32_t count = 0;
    Zevedo_ProfileHandle foundProfile = nullptr;
    Zevedo_ChirpHandle foundChirp = nullptr;
    T_RL_API_SENS_CHIRP_PROF_COMN_CFG comnRead{};
    T_RL_API_SENS_CHIRP_PROF_TIME_CFG timeRead{};
    T_RL_API_SENS_PER_CHIRP_CFG cfgRead{};
    T_RL_API_SENS_PER_CHIRP_CTRL ctrlRead{};
    const struct {
        const char *call;
        int32_t result;
        int32_t err;
    } beforeInit[] = {
        {"delProfile", Zevedo_delProfile(&gZevedo_MCB, &fake, &err), err},
        {"getNumProfiles", Zevedo_getNumProfiles(&gZevedo_MCB, &count, &err), err},
        {"getProfileHandle", Zevedo_getProfileHandle(&gZevedo_MCB, 0, &foundProfile, &err), err},
        {"getProfileCfg", Zevedo_getProfileCfg(&fake, &comnRead, &timeRead, &err), err},
        {"flushCfg", Zevedo_flushCfg(&gZevedo_MCB, &err), err},
        {"addChirp", Zevedo_addChirp(&fake, &cfg, &ctrl, &err) == nullptr ? -1 : 0, err},
        {"delChirp", Zevedo_delChirp(&fake, &fakeChirp, &err), err},
        {"getNumChirps", Zevedo_getNumChirps(&fake, &count, &err), err},
        {"getChirpHandle", Zevedo_getChirpHandle(&fake, 1, &foundChirp, &err), err},
        {"getChirpCfg", Zevedo_getChirpCfg(&fakeChirp, &cfgRead, &ctrlRead, &err), err},
    };
    for (const auto &c : beforeInit) {
        EXPECT_EQ(c.result, -1) << c.call;
        EXPECT_EQ(c.err, code(ZEVEDO_EINVAL, 0)) << c.call;
    }
    EXPECT_EQ(foundProfile, nullptr);
    EXPECT_EQ(foundChirp, nullptr);
    EXPECT_EQ(fake.numChirps, 1u);
    EXPECT_EQ(fake.ptrChirpList, &fakeChirp.links);

    const Zevedo_InitCfg_t init = initCfg();
    Zevedo_Handle h = Zevedo_init(&init, &err);
    ASSERT_NE(h, nullptr);
    Zevedo_ProfileHandle gone = Zevedo_addProfile(h, &comn, &time, &err);
    ASSERT_NE(gone, nullptr);
    ASSERT_EQ(Zevedo_deinit(h, &err), 0);
    EXPECT_EQ(Zevedo_addChirp(gone, &cfg, &ctrl, &err), nullptr);  // a profile of the de-initialised block
    EXPECT_EQ(err, code(ZEVEDO_EINVAL, 0));

    h = Zevedo_init(&init, &err);
    ASSERT_NE(h, nullptr);
    Zevedo_ProfileHandle deleted = Zevedo_addProfile(h, &comn, &time, &err);
    Zevedo_ProfileHandle kept = Zevedo_addProfile(h, &comn, &time, &err);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(Zevedo_delProfile(h, deleted, &err), 0);
    Zevedo_ChirpHandle chirp = Zevedo_addChirp(kept, &cfg, &ctrl, &err);
    ASSERT_EQ(static_cast<void *>(chirp), static_cast<void *>(deleted));  // the memory was reused
    T_RL_API_SENS_CHIRP_PROF_COMN_CFG comnOut{};
    T_RL_API_SENS_CHIRP_PROF_TIME_CFG timeOut{};
    EXPECT_EQ(Zevedo_getProfileCfg(deleted, &comnOut, &timeOut, &err), -1);
    EXPECT_EQ(err, code(ZEVEDO_EINVAL, 0));
    uint32_t n = 7;
    EXPECT_EQ(Zevedo_getNumChirps(deleted, &n, &err), -1);
    EXPECT_EQ(n, 7u);
    Zevedo_ChirpHandle found = chirp;
    EXPECT_EQ(Zevedo_getChirpHandle(deleted, 1, &found, &err), -1);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(Zevedo_delChirp(deleted, chirp, &err), -1);
    EXPECT_EQ(Zevedo_addChirp(deleted, &cfg, &ctrl, &err), nullptr);
    EXPECT_EQ(kept->numChirps, 1u);
    EXPECT_EQ(chirp->ptrZevedoProfile, kept);
}
