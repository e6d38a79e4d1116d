/*
 * Compile-time checks of the link records' layout. Every field follows the
 * one before it without a gap and every record has the device's size. With
 * the simulation build's 64-bit pointers, records that hold pointers are
 * checked up to their first pointer.
 */
#ifndef ZEVEDOLINK_LINK_LAYOUT_H_
#define ZEVEDOLINK_LINK_LAYOUT_H_

#ifdef __cplusplus

#include <cstddef>
#include <initializer_list>

#include <control/zevedo/zevedolink/include/zevedolink_types.h>

namespace zevedolink::layout {

// Checks at compile time that each link record's members lie end to end from offset 0 with no
// padding, and that the record has the exact byte size written in its check. Each check uses
// KIT_FIELD to build a list of Field entries, one per member in declaration order, and passes it
// to packed. packed calls packedPrefix for the gap test and also sums the sizes against the
// expected total. The static_assert then compares sizeof of the record with the same number, which
// catches trailing padding the field list cannot see. When KIT_SIM is defined, checks under a
// KIT_SIM guard are either dropped or reduced to a packedPrefix check of the leading members.
// Everything is constexpr or static_assert, so nothing runs at run time, and a failed check stops
// compilation with the record's name as its message.
struct Field {
    // Byte offset of the member from the start of its record, as offsetof gives it; packedPrefix
    // compares it with the end of the members listed before it.
    size_t offset;
    // Byte count from sizeof, so an array member counts all its elements and a nested record
    // counts its full size, including any padding inside that record.
    size_t size;
};

/* The fields, in order, lie end to end from offset 0. */
constexpr bool packedPrefix(std::initializer_list<Field> fields)
{
    // End of the members checked so far. It starts at 0, so the first listed member must sit at
    // the very start of the record.
    size_t at = 0;
    for (const Field &f : fields) {
        // An offset past the running end means padding before this member. An earlier offset means
        // the list is out of declaration order or names a member twice. A member left out of the
        // list shows up as a gap at the next one. Example: entries {0,1},{2,2} fail here because
        // the second starts at 2 while at is 1.
        if (f.offset != at) {
            return false;
        }
        // Move to the first byte after this member; with {0,4},{4,2},{6,2} the value goes 0, 4, 6,
        // 8.
        at += f.size;
    }
    // Also reached for an empty list, so no fields always passes as a prefix. Nothing here checks
    // that the listed members reach the end of the record.
    return true;
}

/* ... and fill the record exactly. */
constexpr bool packed(std::initializer_list<Field> fields, size_t size)
{
    // A separate total of the listed sizes; the offset test is left to packedPrefix, so this loop
    // only adds.
    size_t at = 0;
    for (const Field &f : fields) {
        at += f.size;
    }
    // Both parts are needed: the gap test alone accepts a list that stops before the last members,
    // and the sum alone cannot tell where each member sits. Neither reads sizeof of the record, so
    // padding after the last member is caught only by the extra sizeof comparison in each
    // static_assert. For {0,4},{4,4} with size 8, packedPrefix passes and at is 8, so the result
    // is true; with size 12 it is false. An empty list passes only when size is 0.
    return packedPrefix(fields) && at == size;
}

// Builds one Field from a record type and a member name. The member access sits inside sizeof, an
// unevaluated operand, so the null pointer is never dereferenced and the result stays a constant
// expression. The macro is undefined before the namespace closes, so it does not leak into files
// that include this header.
#define KIT_FIELD(T, f) Field{offsetof(T, f), sizeof(static_cast<T *>(nullptr)->f)}

#if !defined(KIT_SIM)
// Four members must fill 16 bytes exactly. This check exists only when KIT_SIM is not defined; the
// simulation build has no check for this record, so nothing constrains its layout there.
static_assert(packed({
        KIT_FIELD(T_DFP_OSI_MUTEX_CB_DATA, p_OsiMutexCreate),
        KIT_FIELD(T_DFP_OSI_MUTEX_CB_DATA, p_OsiMutexLock),
        KIT_FIELD(T_DFP_OSI_MUTEX_CB_DATA, p_OsiMutexUnLock),
        KIT_FIELD(T_DFP_OSI_MUTEX_CB_DATA, p_OsiMutexDelete)}, 16u) && sizeof(T_DFP_OSI_MUTEX_CB_DATA) == 16u,
    "T_DFP_OSI_MUTEX_CB_DATA");
#endif
#if !defined(KIT_SIM)
// Same shape as the check above: four members tile 16 bytes, and the KIT_SIM build skips it. The
// list must follow the declaration order, because a reordered list fails even when the record
// itself has no padding.
static_assert(packed({
        KIT_FIELD(T_DFP_OSI_SEMP_CB_DATA, p_OsiSemCreate),
        KIT_FIELD(T_DFP_OSI_SEMP_CB_DATA, p_OsiSemWait),
        KIT_FIELD(T_DFP_OSI_SEMP_CB_DATA, p_OsiSemSignal),
        KIT_FIELD(T_DFP_OSI_SEMP_CB_DATA, p_OsiSemDelete)}, 16u) && sizeof(T_DFP_OSI_SEMP_CB_DATA) == 16u,
    "T_DFP_OSI_SEMP_CB_DATA");
#endif
#if !defined(KIT_SIM)
// With a single member the check reduces to three facts: p_OsiSpawn starts at offset 0, it is 4
// bytes, and the record adds no bytes after it.
static_assert(packed({
        KIT_FIELD(T_DFP_OSI_MSGQ_CB_DATA, p_OsiSpawn)}, 4u) && sizeof(T_DFP_OSI_MSGQ_CB_DATA) == 4u,
    "T_DFP_OSI_MSGQ_CB_DATA");
#endif
#if !defined(KIT_SIM)
// The 36 here equals 16 + 16 + 4, the totals asserted in the three checks just above. z_Queue must
// end at byte 36 with no tail padding after it.
static_assert(packed({
        KIT_FIELD(T_DFP_OSI_CB_DATA, z_Mutex),
        KIT_FIELD(T_DFP_OSI_CB_DATA, z_Semp),
        KIT_FIELD(T_DFP_OSI_CB_DATA, z_Queue)}, 36u) && sizeof(T_DFP_OSI_CB_DATA) == 36u,
    "T_DFP_OSI_CB_DATA");
#endif
#if !defined(KIT_SIM)
// Nine members fill 36 bytes. w_TimeStampCounterMask is listed last, so it must end exactly where
// sizeof says the record ends.
static_assert(packed({
        KIT_FIELD(T_DFP_PLATFORM_CB_DATA, p_Delay),
        KIT_FIELD(T_DFP_PLATFORM_CB_DATA, p_TimeStamp),
        KIT_FIELD(T_DFP_PLATFORM_CB_DATA, p_RegisterIsr),
        KIT_FIELD(T_DFP_PLATFORM_CB_DATA, p_DeRegisterIsr),
        KIT_FIELD(T_DFP_PLATFORM_CB_DATA, p_MaskIsr),
        KIT_FIELD(T_DFP_PLATFORM_CB_DATA, p_UnMaskIsr),
        KIT_FIELD(T_DFP_PLATFORM_CB_DATA, p_EnterCriticalRegion),
        KIT_FIELD(T_DFP_PLATFORM_CB_DATA, p_ExitCriticalRegion),
        KIT_FIELD(T_DFP_PLATFORM_CB_DATA, w_TimeStampCounterMask)}, 36u) && sizeof(T_DFP_PLATFORM_CB_DATA) == 36u,
    "T_DFP_PLATFORM_CB_DATA");
#endif
#if !defined(KIT_SIM)
// Two members must fill 8 bytes; like the other guarded records, the simulation build does not
// check it.
static_assert(packed({
        KIT_FIELD(T_DFP_DBG_PRINT_CB_DATA, p_Print),
        KIT_FIELD(T_DFP_DBG_PRINT_CB_DATA, p_RfsdbgData)}, 8u) && sizeof(T_DFP_DBG_PRINT_CB_DATA) == 8u,
    "T_DFP_DBG_PRINT_CB_DATA");
#endif
#if !defined(KIT_SIM)
// Four members tile 16 bytes; only the non-simulation build checks it.
static_assert(packed({
        KIT_FIELD(T_DFP_COMIF_CB_DATA, p_ComIfOpen),
        KIT_FIELD(T_DFP_COMIF_CB_DATA, p_ComIfRead),
        KIT_FIELD(T_DFP_COMIF_CB_DATA, p_ComIfWrite),
        KIT_FIELD(T_DFP_COMIF_CB_DATA, p_ComIfClose)}, 16u) && sizeof(T_DFP_COMIF_CB_DATA) == 16u,
    "T_DFP_COMIF_CB_DATA");
#endif
#if !defined(KIT_SIM)
// 104 is 8 more than 36 + 36 + 8 + 16, the totals asserted above for the OSI, platform,
// debug-print and interface callback records. Any padding between the six leading members and
// z_OsiCb fails the offset test at z_OsiCb.
static_assert(packed({
        KIT_FIELD(T_DFP_CLIENT_CB_DATA, c_PlatformType),
        KIT_FIELD(T_DFP_CLIENT_CB_DATA, c_DeviceType),
        KIT_FIELD(T_DFP_CLIENT_CB_DATA, c_ApiErrorCheckDis),
        KIT_FIELD(T_DFP_CLIENT_CB_DATA, c_ApiDbglogEn),
        KIT_FIELD(T_DFP_CLIENT_CB_DATA, h_ApiRespTimeoutMs),
        KIT_FIELD(T_DFP_CLIENT_CB_DATA, h_Reserved1),
        KIT_FIELD(T_DFP_CLIENT_CB_DATA, z_OsiCb),
        KIT_FIELD(T_DFP_CLIENT_CB_DATA, z_PltfCb),
        KIT_FIELD(T_DFP_CLIENT_CB_DATA, z_DbgCb),
        KIT_FIELD(T_DFP_CLIENT_CB_DATA, z_ComIfCb)}, 104u) && sizeof(T_DFP_CLIENT_CB_DATA) == 104u,
    "T_DFP_CLIENT_CB_DATA");
#else
// In the KIT_SIM build only the six leading members are checked, with packedPrefix and no total.
// They must lie end to end from offset 0, but nothing limits where z_OsiCb starts or how large the
// record is.
static_assert(packedPrefix({
        KIT_FIELD(T_DFP_CLIENT_CB_DATA, c_PlatformType),
        KIT_FIELD(T_DFP_CLIENT_CB_DATA, c_DeviceType),
        KIT_FIELD(T_DFP_CLIENT_CB_DATA, c_ApiErrorCheckDis),
        KIT_FIELD(T_DFP_CLIENT_CB_DATA, c_ApiDbglogEn),
        KIT_FIELD(T_DFP_CLIENT_CB_DATA, h_ApiRespTimeoutMs),
        KIT_FIELD(T_DFP_CLIENT_CB_DATA, h_Reserved1)}),
    "T_DFP_CLIENT_CB_DATA");
#endif
#if !defined(KIT_SIM)
// Four members tile 16 bytes. There is no #else branch here, so the simulation build checks
// nothing for this record.
static_assert(packed({
        KIT_FIELD(T_FE_DEVICE_DATA, p_ComIfHdl),
        KIT_FIELD(T_FE_DEVICE_DATA, p_PltHwiHdl),
        KIT_FIELD(T_FE_DEVICE_DATA, p_SemHdl),
        KIT_FIELD(T_FE_DEVICE_DATA, p_MutexHdl)}, 16u) && sizeof(T_FE_DEVICE_DATA) == 16u,
    "T_FE_DEVICE_DATA");
#endif
// This check has no KIT_SIM guard, so both builds must give exactly 8 bytes with these six members
// in this order.
static_assert(packed({
        KIT_FIELD(T_FE_FECSS_DATA, c_DevClkCtrl),
        KIT_FIELD(T_FE_FECSS_DATA, c_FtClkCtrl),
        KIT_FIELD(T_FE_FECSS_DATA, h_XtalClkFreq),
        KIT_FIELD(T_FE_FECSS_DATA, c_ApllClkCtrl),
        KIT_FIELD(T_FE_FECSS_DATA, c_Reserved1),
        KIT_FIELD(T_FE_FECSS_DATA, h_Reserved2)}, 8u) && sizeof(T_FE_FECSS_DATA) == 8u,
    "T_FE_FECSS_DATA");
// Also checked in every build: seven members tile 12 bytes, and w_BootTime ends on the record's
// last byte.
static_assert(packed({
        KIT_FIELD(T_FE_RFS_DATA, c_BootStatus),
        KIT_FIELD(T_FE_RFS_DATA, c_MbStatus),
        KIT_FIELD(T_FE_RFS_DATA, h_MbLastCmd),
        KIT_FIELD(T_FE_RFS_DATA, h_MbLastRes),
        KIT_FIELD(T_FE_RFS_DATA, c_RfsRespSemaSigFail),
        KIT_FIELD(T_FE_RFS_DATA, c_Reserved),
        KIT_FIELD(T_FE_RFS_DATA, w_BootTime)}, 12u) && sizeof(T_FE_RFS_DATA) == 12u,
    "T_FE_RFS_DATA");
#if !defined(KIT_SIM)
// 148 is 8 more than 104 + 16 + 8 + 12, the totals asserted above for the client callback, device,
// FECSS and RFS records. A change in any nested member's size must be matched here as well.
static_assert(packed({
        KIT_FIELD(T_FE_DRIVER_DATA, w_ActiveDevInit),
        KIT_FIELD(T_FE_DRIVER_DATA, w_ActiveDevPwrUp),
        KIT_FIELD(T_FE_DRIVER_DATA, z_ClientCbData),
        KIT_FIELD(T_FE_DRIVER_DATA, z_DevData),
        KIT_FIELD(T_FE_DRIVER_DATA, z_FecssData),
        KIT_FIELD(T_FE_DRIVER_DATA, z_RfsData)}, 148u) && sizeof(T_FE_DRIVER_DATA) == 148u,
    "T_FE_DRIVER_DATA");
#else
// In the simulation build only w_ActiveDevInit at offset 0 and w_ActiveDevPwrUp directly after it
// are required. The nested members and the total size are not checked.
static_assert(packedPrefix({
        KIT_FIELD(T_FE_DRIVER_DATA, w_ActiveDevInit),
        KIT_FIELD(T_FE_DRIVER_DATA, w_ActiveDevPwrUp)}),
    "T_FE_DRIVER_DATA");
#endif
// None of the checks from here to the end has a KIT_SIM guard, so both builds must agree byte for
// byte on these command and response records. Here seven members tile 12 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_DEV_PWR_ON_CMD, h_XtalClkFreq),
        KIT_FIELD(T_RL_API_FECSS_DEV_PWR_ON_CMD, c_ClkSourceSel),
        KIT_FIELD(T_RL_API_FECSS_DEV_PWR_ON_CMD, c_PowerMode),
        KIT_FIELD(T_RL_API_FECSS_DEV_PWR_ON_CMD, c_ChirpTimerResol),
        KIT_FIELD(T_RL_API_FECSS_DEV_PWR_ON_CMD, c_FecBootCfg),
        KIT_FIELD(T_RL_API_FECSS_DEV_PWR_ON_CMD, h_Reserved2),
        KIT_FIELD(T_RL_API_FECSS_DEV_PWR_ON_CMD, w_Reserved3)}, 12u) && sizeof(T_RL_API_FECSS_DEV_PWR_ON_CMD) == 12u,
    "T_RL_API_FECSS_DEV_PWR_ON_CMD");
// Four members fill 8 bytes. Reserved members count like any other, so removing one without
// changing 8u makes the sum fall short.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_DEV_PWR_OFF_CMD, c_RetentionMode),
        KIT_FIELD(T_RL_API_FECSS_DEV_PWR_OFF_CMD, c_Reserved1),
        KIT_FIELD(T_RL_API_FECSS_DEV_PWR_OFF_CMD, h_Reserved2),
        KIT_FIELD(T_RL_API_FECSS_DEV_PWR_OFF_CMD, w_Reserved3)}, 8u) && sizeof(T_RL_API_FECSS_DEV_PWR_OFF_CMD) == 8u,
    "T_RL_API_FECSS_DEV_PWR_OFF_CMD");
// h_TxChCtrlBitMask must start where h_RxChCtrlBitMask ends. A wider or reordered member shifts
// every later offset and fails at the first mismatch.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_RF_PWR_CFG_CMD, h_RxChCtrlBitMask),
        KIT_FIELD(T_RL_API_FECSS_RF_PWR_CFG_CMD, h_TxChCtrlBitMask),
        KIT_FIELD(T_RL_API_FECSS_RF_PWR_CFG_CMD, c_Reserved),
        KIT_FIELD(T_RL_API_FECSS_RF_PWR_CFG_CMD, c_MiscCtrl),
        KIT_FIELD(T_RL_API_FECSS_RF_PWR_CFG_CMD, h_Reserved1),
        KIT_FIELD(T_RL_API_FECSS_RF_PWR_CFG_CMD, w_Reserved2)}, 12u) && sizeof(T_RL_API_FECSS_RF_PWR_CFG_CMD) == 12u,
    "T_RL_API_FECSS_RF_PWR_CFG_CMD");
// Eight members must fill 8 bytes with no gaps. Because sizeof of any member is at least 1, each
// member here is forced to be exactly one byte, at offsets 0 through 7.
static_assert(packed({
        KIT_FIELD(T_DFP_COMP_FW_VER, c_GenVerNum),
        KIT_FIELD(T_DFP_COMP_FW_VER, c_MajorVerNum),
        KIT_FIELD(T_DFP_COMP_FW_VER, c_MinorVerNum),
        KIT_FIELD(T_DFP_COMP_FW_VER, c_BuildVerNum),
        KIT_FIELD(T_DFP_COMP_FW_VER, c_Year),
        KIT_FIELD(T_DFP_COMP_FW_VER, c_Month),
        KIT_FIELD(T_DFP_COMP_FW_VER, c_Date),
        KIT_FIELD(T_DFP_COMP_FW_VER, c_Reserved)}, 8u) && sizeof(T_DFP_COMP_FW_VER) == 8u,
    "T_DFP_COMP_FW_VER");
// Four members total 32 bytes, an average of 8 each, which matches the total asserted for
// T_DFP_COMP_FW_VER just above.
static_assert(packed({
        KIT_FIELD(T_RL_API_DFP_FW_VER_GET_RSP, z_ZelkLibVersion),
        KIT_FIELD(T_RL_API_DFP_FW_VER_GET_RSP, z_FecssLibVersion),
        KIT_FIELD(T_RL_API_DFP_FW_VER_GET_RSP, z_RfsRomVersion),
        KIT_FIELD(T_RL_API_DFP_FW_VER_GET_RSP, z_RfsPatchVersion)}, 32u) && sizeof(T_RL_API_DFP_FW_VER_GET_RSP) == 32u,
    "T_RL_API_DFP_FW_VER_GET_RSP");
// Two members fill 16 bytes; z_PatchVersion must start right where z_RomVersion ends.
static_assert(packed({
        KIT_FIELD(T_FE_API_RFS_FW_VER_GET_RSP, z_RomVersion),
        KIT_FIELD(T_FE_API_RFS_FW_VER_GET_RSP, z_PatchVersion)}, 16u) && sizeof(T_FE_API_RFS_FW_VER_GET_RSP) == 16u,
    "T_FE_API_RFS_FW_VER_GET_RSP");
// Five members fill 8 bytes, with w_Reserved2 last; the first four must end exactly where
// w_Reserved2 begins.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_DEV_CLK_CTRL_CMD, c_DevClkCtrl),
        KIT_FIELD(T_RL_API_FECSS_DEV_CLK_CTRL_CMD, c_FtClkCtrl),
        KIT_FIELD(T_RL_API_FECSS_DEV_CLK_CTRL_CMD, c_ApllClkCtrl),
        KIT_FIELD(T_RL_API_FECSS_DEV_CLK_CTRL_CMD, c_Reserved1),
        KIT_FIELD(T_RL_API_FECSS_DEV_CLK_CTRL_CMD, w_Reserved2)}, 8u) && sizeof(T_RL_API_FECSS_DEV_CLK_CTRL_CMD) == 8u,
    "T_RL_API_FECSS_DEV_CLK_CTRL_CMD");
// Nine members tile 28 bytes. h_TestPatrnInitCode and h_TestPatrnIncrCode must follow h_Reserved2
// with no gap.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_RDIF_CTRL_CMD, c_RdifEnable),
        KIT_FIELD(T_RL_API_FECSS_RDIF_CTRL_CMD, c_RdifCfg),
        KIT_FIELD(T_RL_API_FECSS_RDIF_CTRL_CMD, h_RdifSampleCount),
        KIT_FIELD(T_RL_API_FECSS_RDIF_CTRL_CMD, c_TestPatternEn),
        KIT_FIELD(T_RL_API_FECSS_RDIF_CTRL_CMD, c_LaneRateCfg),
        KIT_FIELD(T_RL_API_FECSS_RDIF_CTRL_CMD, h_Reserved2),
        KIT_FIELD(T_RL_API_FECSS_RDIF_CTRL_CMD, h_TestPatrnInitCode),
        KIT_FIELD(T_RL_API_FECSS_RDIF_CTRL_CMD, h_TestPatrnIncrCode),
        KIT_FIELD(T_RL_API_FECSS_RDIF_CTRL_CMD, w_Reserved5)}, 28u) && sizeof(T_RL_API_FECSS_RDIF_CTRL_CMD) == 28u,
    "T_RL_API_FECSS_RDIF_CTRL_CMD");
// Twelve members fill 36 bytes. Any padding the compiler puts before a wider member, such as
// w_Reserved0 or h_CalRfFreq, fails that member's offset test.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_RF_FACT_CAL_CMD, h_CalCtrlBitMask),
        KIT_FIELD(T_RL_API_FECSS_RF_FACT_CAL_CMD, c_MiscCalCtrl),
        KIT_FIELD(T_RL_API_FECSS_RF_FACT_CAL_CMD, c_CalRxGainSel),
        KIT_FIELD(T_RL_API_FECSS_RF_FACT_CAL_CMD, c_CalTxBackOffSel),
        KIT_FIELD(T_RL_API_FECSS_RF_FACT_CAL_CMD, w_Reserved0),
        KIT_FIELD(T_RL_API_FECSS_RF_FACT_CAL_CMD, h_CalRfFreq),
        KIT_FIELD(T_RL_API_FECSS_RF_FACT_CAL_CMD, xh_CalRfSlope),
        KIT_FIELD(T_RL_API_FECSS_RF_FACT_CAL_CMD, c_TxPwrCalTxEnaMask),
        KIT_FIELD(T_RL_API_FECSS_RF_FACT_CAL_CMD, w_Reserved1),
        KIT_FIELD(T_RL_API_FECSS_RF_FACT_CAL_CMD, xc_CalTempBinOverrides),
        KIT_FIELD(T_RL_API_FECSS_RF_FACT_CAL_CMD, c_Reserved1),
        KIT_FIELD(T_RL_API_FECSS_RF_FACT_CAL_CMD, w_Reserved2)}, 36u) && sizeof(T_RL_API_FECSS_RF_FACT_CAL_CMD) == 36u,
    "T_RL_API_FECSS_RF_FACT_CAL_CMD");
// Six members fill 12 bytes; w_Reserved4 must be the last member and end at byte 12.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_RF_FACT_CAL_RSP, h_CalRunStatus),
        KIT_FIELD(T_RL_API_FECSS_RF_FACT_CAL_RSP, h_CalResStatus),
        KIT_FIELD(T_RL_API_FECSS_RF_FACT_CAL_RSP, xc_CalibTemp),
        KIT_FIELD(T_RL_API_FECSS_RF_FACT_CAL_RSP, c_Reserved1),
        KIT_FIELD(T_RL_API_FECSS_RF_FACT_CAL_RSP, h_Reserved2),
        KIT_FIELD(T_RL_API_FECSS_RF_FACT_CAL_RSP, w_Reserved4)}, 12u) && sizeof(T_RL_API_FECSS_RF_FACT_CAL_RSP) == 12u,
    "T_RL_API_FECSS_RF_FACT_CAL_RSP");
// Eleven members fill 48 bytes, checked in order from c_CalMode at offset 0 to w_Reserved3 ending
// at byte 48.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_CMD, c_CalMode),
        KIT_FIELD(T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_CMD, xc_OverrideCalTemp),
        KIT_FIELD(T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_CMD, c_Reserved0),
        KIT_FIELD(T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_CMD, c_CalTxBackOffSel),
        KIT_FIELD(T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_CMD, w_Reserved1),
        KIT_FIELD(T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_CMD, h_CalRfFreq),
        KIT_FIELD(T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_CMD, xh_CalRfSlope),
        KIT_FIELD(T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_CMD, c_TxPwrCalTxEnaMask),
        KIT_FIELD(T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_CMD, w_Reserved2),
        KIT_FIELD(T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_CMD, h_TxStgOverrideCodes),
        KIT_FIELD(T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_CMD, w_Reserved3)}, 48u) && sizeof(T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_CMD) == 48u,
    "T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_CMD");
// Five members fill 24 bytes; h_TxStgCodes must start directly after h_Reserved0.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_RSP, c_CalRunStatus),
        KIT_FIELD(T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_RSP, xc_CalibrationTemp),
        KIT_FIELD(T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_RSP, h_Reserved0),
        KIT_FIELD(T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_RSP, h_TxStgCodes),
        KIT_FIELD(T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_RSP, w_Reserved1)}, 24u) && sizeof(T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_RSP) == 24u,
    "T_RL_API_FECSS_RUNTIME_TX_CLPC_CAL_RSP");
// Eight members fill 20 bytes; three trailing reserved members follow h_Reserved2 end to end.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_RF_RUN_CAL_CMD, h_CalCtrlBitMask),
        KIT_FIELD(T_RL_API_FECSS_RF_RUN_CAL_CMD, h_Reserved0),
        KIT_FIELD(T_RL_API_FECSS_RF_RUN_CAL_CMD, c_TempBinIndex),
        KIT_FIELD(T_RL_API_FECSS_RF_RUN_CAL_CMD, c_Reserved1),
        KIT_FIELD(T_RL_API_FECSS_RF_RUN_CAL_CMD, h_Reserved2),
        KIT_FIELD(T_RL_API_FECSS_RF_RUN_CAL_CMD, w_Reserved3),
        KIT_FIELD(T_RL_API_FECSS_RF_RUN_CAL_CMD, w_Reserved4),
        KIT_FIELD(T_RL_API_FECSS_RF_RUN_CAL_CMD, w_Reserved5)}, 20u) && sizeof(T_RL_API_FECSS_RF_RUN_CAL_CMD) == 20u,
    "T_RL_API_FECSS_RF_RUN_CAL_CMD");
// Four members fill 12 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_RF_RUN_CAL_RSP, h_CalRunStatus),
        KIT_FIELD(T_RL_API_FECSS_RF_RUN_CAL_RSP, h_CalResStatus),
        KIT_FIELD(T_RL_API_FECSS_RF_RUN_CAL_RSP, w_Reserved1),
        KIT_FIELD(T_RL_API_FECSS_RF_RUN_CAL_RSP, w_Reserved4)}, 12u) && sizeof(T_RL_API_FECSS_RF_RUN_CAL_RSP) == 12u,
    "T_RL_API_FECSS_RF_RUN_CAL_RSP");
// Ten members fill 16 bytes. The eight leading members come before w_Reserved4, so any padding
// before it fails the offset test.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_CLK_BW_CFG_CMD, c_SynthIcpTrim),
        KIT_FIELD(T_RL_API_FECSS_CLK_BW_CFG_CMD, c_SynthRzTrim),
        KIT_FIELD(T_RL_API_FECSS_CLK_BW_CFG_CMD, c_ApllIcpTrim),
        KIT_FIELD(T_RL_API_FECSS_CLK_BW_CFG_CMD, c_ApllRzTrim),
        KIT_FIELD(T_RL_API_FECSS_CLK_BW_CFG_CMD, c_ApllVcoRtrim),
        KIT_FIELD(T_RL_API_FECSS_CLK_BW_CFG_CMD, c_Reserved1),
        KIT_FIELD(T_RL_API_FECSS_CLK_BW_CFG_CMD, c_Reserved2),
        KIT_FIELD(T_RL_API_FECSS_CLK_BW_CFG_CMD, c_Reserved3),
        KIT_FIELD(T_RL_API_FECSS_CLK_BW_CFG_CMD, w_Reserved4),
        KIT_FIELD(T_RL_API_FECSS_CLK_BW_CFG_CMD, w_Reserved5)}, 16u) && sizeof(T_RL_API_FECSS_CLK_BW_CFG_CMD) == 16u,
    "T_RL_API_FECSS_CLK_BW_CFG_CMD");
// Four members span 72 bytes, an average of 18, so at least one of them spans 18 bytes or more.
// KIT_FIELD measures each member whole, arrays included.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_GPADC_MEAS_CMD, w_ParamVal),
        KIT_FIELD(T_RL_API_FECSS_GPADC_MEAS_CMD, w_ConfigVal),
        KIT_FIELD(T_RL_API_FECSS_GPADC_MEAS_CMD, w_Reserved1),
        KIT_FIELD(T_RL_API_FECSS_GPADC_MEAS_CMD, w_Reserved2)}, 72u) && sizeof(T_RL_API_FECSS_GPADC_MEAS_CMD) == 72u,
    "T_RL_API_FECSS_GPADC_MEAS_CMD");
// Six members fill 20 bytes; c_GpadcMeasVal must begin right after h_Reserved2.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_GPADC_MEAS_RSP, c_GpadcChRunStatus),
        KIT_FIELD(T_RL_API_FECSS_GPADC_MEAS_RSP, c_Reserved1),
        KIT_FIELD(T_RL_API_FECSS_GPADC_MEAS_RSP, h_Reserved2),
        KIT_FIELD(T_RL_API_FECSS_GPADC_MEAS_RSP, c_GpadcMeasVal),
        KIT_FIELD(T_RL_API_FECSS_GPADC_MEAS_RSP, w_Reserved3),
        KIT_FIELD(T_RL_API_FECSS_GPADC_MEAS_RSP, w_Reserved4)}, 20u) && sizeof(T_RL_API_FECSS_GPADC_MEAS_RSP) == 20u,
    "T_RL_API_FECSS_GPADC_MEAS_RSP");
// Three members fill 8 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_TEMP_MEAS_CMD, h_TempCtrlBitMask),
        KIT_FIELD(T_RL_API_FECSS_TEMP_MEAS_CMD, h_Reserved1),
        KIT_FIELD(T_RL_API_FECSS_TEMP_MEAS_CMD, w_Reserved2)}, 8u) && sizeof(T_RL_API_FECSS_TEMP_MEAS_CMD) == 8u,
    "T_RL_API_FECSS_TEMP_MEAS_CMD");
// Four members fill 28 bytes, so at least one is larger than 7 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_TEMP_MEAS_RSP, h_TempStsBitMask),
        KIT_FIELD(T_RL_API_FECSS_TEMP_MEAS_RSP, h_Reserved1),
        KIT_FIELD(T_RL_API_FECSS_TEMP_MEAS_RSP, xh_TempValue),
        KIT_FIELD(T_RL_API_FECSS_TEMP_MEAS_RSP, w_Reserved2)}, 28u) && sizeof(T_RL_API_FECSS_TEMP_MEAS_RSP) == 28u,
    "T_RL_API_FECSS_TEMP_MEAS_RSP");
// Five members fill 36 bytes; w_Reserved must end at the record's last byte.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_RXTX_CAL_DATA, c_CalRxTxResValidity),
        KIT_FIELD(T_RL_API_FECSS_RXTX_CAL_DATA, c_CalRxGainCodes),
        KIT_FIELD(T_RL_API_FECSS_RXTX_CAL_DATA, c_CalTxBackOffMap),
        KIT_FIELD(T_RL_API_FECSS_RXTX_CAL_DATA, h_CalTxBiasCodes),
        KIT_FIELD(T_RL_API_FECSS_RXTX_CAL_DATA, w_Reserved)}, 36u) && sizeof(T_RL_API_FECSS_RXTX_CAL_DATA) == 36u,
    "T_RL_API_FECSS_RXTX_CAL_DATA");
// Nine members reach 128 bytes. z_RxTxCalData is last, so it must begin exactly at 128 minus its
// own sizeof.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_FACT_CAL_DATA, h_CalResValidity),
        KIT_FIELD(T_RL_API_FECSS_FACT_CAL_DATA, h_CalResValRed),
        KIT_FIELD(T_RL_API_FECSS_FACT_CAL_DATA, w_ApllCapCodes),
        KIT_FIELD(T_RL_API_FECSS_FACT_CAL_DATA, h_SynthCapCodes),
        KIT_FIELD(T_RL_API_FECSS_FACT_CAL_DATA, h_IfaTrimCodes),
        KIT_FIELD(T_RL_API_FECSS_FACT_CAL_DATA, h_Reserved0),
        KIT_FIELD(T_RL_API_FECSS_FACT_CAL_DATA, h_PdFactCalTemp),
        KIT_FIELD(T_RL_API_FECSS_FACT_CAL_DATA, c_PdCalCodes),
        KIT_FIELD(T_RL_API_FECSS_FACT_CAL_DATA, z_RxTxCalData)}, 128u) && sizeof(T_RL_API_FECSS_FACT_CAL_DATA) == 128u,
    "T_RL_API_FECSS_FACT_CAL_DATA");
// Twelve members fill 20 bytes, and h_RfsFwState must start right after c_Reserved1.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_DEV_STS_RSP, h_XtalClkFreq),
        KIT_FIELD(T_RL_API_FECSS_DEV_STS_RSP, c_DevClkSrcState),
        KIT_FIELD(T_RL_API_FECSS_DEV_STS_RSP, c_PowerModeState),
        KIT_FIELD(T_RL_API_FECSS_DEV_STS_RSP, c_ChirpTimerResType),
        KIT_FIELD(T_RL_API_FECSS_DEV_STS_RSP, c_FtClkState),
        KIT_FIELD(T_RL_API_FECSS_DEV_STS_RSP, c_RfsBootSelfTest),
        KIT_FIELD(T_RL_API_FECSS_DEV_STS_RSP, c_Reserved1),
        KIT_FIELD(T_RL_API_FECSS_DEV_STS_RSP, h_RfsFwState),
        KIT_FIELD(T_RL_API_FECSS_DEV_STS_RSP, c_PatchAndSilEna),
        KIT_FIELD(T_RL_API_FECSS_DEV_STS_RSP, c_RfAndSensType),
        KIT_FIELD(T_RL_API_FECSS_DEV_STS_RSP, w_Reserved2),
        KIT_FIELD(T_RL_API_FECSS_DEV_STS_RSP, w_Reserved3)}, 20u) && sizeof(T_RL_API_FECSS_DEV_STS_RSP) == 20u,
    "T_RL_API_FECSS_DEV_STS_RSP");
// Seven members fill 12 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_RF_STS_GET_RSP, w_RxChCtrlSts),
        KIT_FIELD(T_RL_API_FECSS_RF_STS_GET_RSP, h_TxChCtrlSts),
        KIT_FIELD(T_RL_API_FECSS_RF_STS_GET_RSP, c_Reserved0),
        KIT_FIELD(T_RL_API_FECSS_RF_STS_GET_RSP, c_MiscCtrlSts),
        KIT_FIELD(T_RL_API_FECSS_RF_STS_GET_RSP, c_ApllClkCtrlSts),
        KIT_FIELD(T_RL_API_FECSS_RF_STS_GET_RSP, c_Reserved1),
        KIT_FIELD(T_RL_API_FECSS_RF_STS_GET_RSP, w_Reserved2)}, 12u) && sizeof(T_RL_API_FECSS_RF_STS_GET_RSP) == 12u,
    "T_RL_API_FECSS_RF_STS_GET_RSP");
// Nineteen members fill 52 bytes, the longest list in the file. An out-of-order entry fails at the
// first member where the list and the declaration differ.
static_assert(packed({
        KIT_FIELD(T_RL_API_RFS_FAULT_STS_GET_RSP, h_RfsFwState),
        KIT_FIELD(T_RL_API_RFS_FAULT_STS_GET_RSP, c_PatchAndSilEna),
        KIT_FIELD(T_RL_API_RFS_FAULT_STS_GET_RSP, c_RfAndSensType),
        KIT_FIELD(T_RL_API_RFS_FAULT_STS_GET_RSP, w_Reserved1),
        KIT_FIELD(T_RL_API_RFS_FAULT_STS_GET_RSP, c_FaultType),
        KIT_FIELD(T_RL_API_RFS_FAULT_STS_GET_RSP, c_ErrorCode),
        KIT_FIELD(T_RL_API_RFS_FAULT_STS_GET_RSP, h_LineNum),
        KIT_FIELD(T_RL_API_RFS_FAULT_STS_GET_RSP, w_AbortPC),
        KIT_FIELD(T_RL_API_RFS_FAULT_STS_GET_RSP, w_AbortLR),
        KIT_FIELD(T_RL_API_RFS_FAULT_STS_GET_RSP, w_AbortApsr),
        KIT_FIELD(T_RL_API_RFS_FAULT_STS_GET_RSP, w_AbortSp),
        KIT_FIELD(T_RL_API_RFS_FAULT_STS_GET_RSP, w_CfsrReg),
        KIT_FIELD(T_RL_API_RFS_FAULT_STS_GET_RSP, w_HfsrReg),
        KIT_FIELD(T_RL_API_RFS_FAULT_STS_GET_RSP, w_MmFarReg),
        KIT_FIELD(T_RL_API_RFS_FAULT_STS_GET_RSP, w_BFarReg),
        KIT_FIELD(T_RL_API_RFS_FAULT_STS_GET_RSP, w_ShcsrReg),
        KIT_FIELD(T_RL_API_RFS_FAULT_STS_GET_RSP, c_ExceptionCount),
        KIT_FIELD(T_RL_API_RFS_FAULT_STS_GET_RSP, c_Reserved2),
        KIT_FIELD(T_RL_API_RFS_FAULT_STS_GET_RSP, h_Reserved3)}, 52u) && sizeof(T_RL_API_RFS_FAULT_STS_GET_RSP) == 52u,
    "T_RL_API_RFS_FAULT_STS_GET_RSP");
// The second member is named Reserved, without the prefix the others use; the two members together
// fill 32 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_SENSOR_DIEID_RSP, w_DieIdData),
        KIT_FIELD(T_RL_API_SENSOR_DIEID_RSP, Reserved)}, 32u) && sizeof(T_RL_API_SENSOR_DIEID_RSP) == 32u,
    "T_RL_API_SENSOR_DIEID_RSP");
// Three members fill 12 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_FECSS_RFS_DBG_CFG_CMD, w_RfsDbgLogAddress),
        KIT_FIELD(T_RL_API_FECSS_RFS_DBG_CFG_CMD, w_Reserved0),
        KIT_FIELD(T_RL_API_FECSS_RFS_DBG_CFG_CMD, w_Reserved1)}, 12u) && sizeof(T_RL_API_FECSS_RFS_DBG_CFG_CMD) == 12u,
    "T_RL_API_FECSS_RFS_DBG_CFG_CMD");
// Fifteen members fill 36 bytes; h_CrdNSlopeMag must begin where c_Reserved ends.
static_assert(packed({
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_COMN_CFG, c_DigOutputSampRate),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_COMN_CFG, c_DigOutputBitsSel),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_COMN_CFG, c_DfeFirSel),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_COMN_CFG, c_VcoMultiChipMode),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_COMN_CFG, h_NumOfAdcSamples),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_COMN_CFG, c_ChirpTxMimoPatSel),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_COMN_CFG, c_MiscSettings),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_COMN_CFG, c_HpfFastInitDuration),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_COMN_CFG, c_Reserved),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_COMN_CFG, h_CrdNSlopeMag),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_COMN_CFG, w_Reserved),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_COMN_CFG, h_ChirpRampEndTime),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_COMN_CFG, c_ChirpRxHpfSel),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_COMN_CFG, c_Reserved2),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_COMN_CFG, w_Reserved3)}, 36u) && sizeof(T_RL_API_SENS_CHIRP_PROF_COMN_CFG) == 36u,
    "T_RL_API_SENS_CHIRP_PROF_COMN_CFG");
// Nine members fill 36 bytes; w_ChirpRfFreqStart must follow xh_ChirpRfFreqSlope with no gap.
static_assert(packed({
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_TIME_CFG, h_ChirpIdleTime),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_TIME_CFG, h_ChirpAdcStartTime),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_TIME_CFG, xh_ChirpTxStartTime),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_TIME_CFG, xh_ChirpRfFreqSlope),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_TIME_CFG, w_ChirpRfFreqStart),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_TIME_CFG, h_ChirpTxEnSel),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_TIME_CFG, h_ChirpTxBpmEnSel),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_TIME_CFG, w_Reserved1),
        KIT_FIELD(T_RL_API_SENS_CHIRP_PROF_TIME_CFG, w_Reserved2)}, 36u) && sizeof(T_RL_API_SENS_CHIRP_PROF_TIME_CFG) == 36u,
    "T_RL_API_SENS_CHIRP_PROF_TIME_CFG");
// Three members span 52 bytes, so at least one spans 18 bytes or more.
static_assert(packed({
        KIT_FIELD(T_RL_API_SENS_PER_CHIRP_CFG, h_ParamArrayLen),
        KIT_FIELD(T_RL_API_SENS_PER_CHIRP_CFG, h_ParamRptCount),
        KIT_FIELD(T_RL_API_SENS_PER_CHIRP_CFG, w_Reserved1)}, 52u) && sizeof(T_RL_API_SENS_PER_CHIRP_CFG) == 52u,
    "T_RL_API_SENS_PER_CHIRP_CFG");
// Five members fill 36 bytes, so at least one is larger than 7 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_SENS_PER_CHIRP_CTRL, h_PerChirpParamCtrl),
        KIT_FIELD(T_RL_API_SENS_PER_CHIRP_CTRL, h_Reserved1),
        KIT_FIELD(T_RL_API_SENS_PER_CHIRP_CTRL, h_ParamArrayStartAdd),
        KIT_FIELD(T_RL_API_SENS_PER_CHIRP_CTRL, w_Reserved2),
        KIT_FIELD(T_RL_API_SENS_PER_CHIRP_CTRL, w_Reserved3)}, 36u) && sizeof(T_RL_API_SENS_PER_CHIRP_CTRL) == 36u,
    "T_RL_API_SENS_PER_CHIRP_CTRL");
// Twelve members fill 32 bytes. Each reserved member keeps the next wider member at the offset it
// needs.
static_assert(packed({
        KIT_FIELD(T_RL_API_SENS_FRAME_CFG, h_NumOfChirpsInBurst),
        KIT_FIELD(T_RL_API_SENS_FRAME_CFG, c_NumOfChirpsAccum),
        KIT_FIELD(T_RL_API_SENS_FRAME_CFG, c_MiscSetupMask),
        KIT_FIELD(T_RL_API_SENS_FRAME_CFG, w_BurstPeriodicity),
        KIT_FIELD(T_RL_API_SENS_FRAME_CFG, h_NumOfBurstsInFrame),
        KIT_FIELD(T_RL_API_SENS_FRAME_CFG, h_Reserved1),
        KIT_FIELD(T_RL_API_SENS_FRAME_CFG, w_FramePeriodicity),
        KIT_FIELD(T_RL_API_SENS_FRAME_CFG, h_NumOfFrames),
        KIT_FIELD(T_RL_API_SENS_FRAME_CFG, h_Reserved2),
        KIT_FIELD(T_RL_API_SENS_FRAME_CFG, w_FrameEvent0TimeCfg),
        KIT_FIELD(T_RL_API_SENS_FRAME_CFG, w_FrameEvent1TimeCfg),
        KIT_FIELD(T_RL_API_SENS_FRAME_CFG, w_Reserved3)}, 32u) && sizeof(T_RL_API_SENS_FRAME_CFG) == 32u,
    "T_RL_API_SENS_FRAME_CFG");
// Six members fill 12 bytes; w_FrameTrigTimerVal must start right after c_Reserved.
static_assert(packed({
        KIT_FIELD(T_RL_API_SENSOR_START_CMD, c_FrameTrigMode),
        KIT_FIELD(T_RL_API_SENSOR_START_CMD, c_ChirpStartSigLbEn),
        KIT_FIELD(T_RL_API_SENSOR_START_CMD, c_FrameLivMonEn),
        KIT_FIELD(T_RL_API_SENSOR_START_CMD, c_Reserved),
        KIT_FIELD(T_RL_API_SENSOR_START_CMD, w_FrameTrigTimerVal),
        KIT_FIELD(T_RL_API_SENSOR_START_CMD, w_Reserved1)}, 12u) && sizeof(T_RL_API_SENSOR_START_CMD) == 12u,
    "T_RL_API_SENSOR_START_CMD");
// Four members fill 8 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_SENSOR_STOP_CMD, c_FrameStopMode),
        KIT_FIELD(T_RL_API_SENSOR_STOP_CMD, c_Reserved),
        KIT_FIELD(T_RL_API_SENSOR_STOP_CMD, h_Reserved1),
        KIT_FIELD(T_RL_API_SENSOR_STOP_CMD, w_Reserved2)}, 8u) && sizeof(T_RL_API_SENSOR_STOP_CMD) == 8u,
    "T_RL_API_SENSOR_STOP_CMD");
// Ten members fill 32 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_SENSOR_STATUS_RSP, w_ChirpCount),
        KIT_FIELD(T_RL_API_SENSOR_STATUS_RSP, h_BurstCount),
        KIT_FIELD(T_RL_API_SENSOR_STATUS_RSP, h_FrameCount),
        KIT_FIELD(T_RL_API_SENSOR_STATUS_RSP, w_FrameRefTimerVal),
        KIT_FIELD(T_RL_API_SENSOR_STATUS_RSP, w_BurstPeriodTimerVal),
        KIT_FIELD(T_RL_API_SENSOR_STATUS_RSP, w_FramePeriodTimerVal),
        KIT_FIELD(T_RL_API_SENSOR_STATUS_RSP, c_FrameStartStopStatus),
        KIT_FIELD(T_RL_API_SENSOR_STATUS_RSP, c_Reserved1),
        KIT_FIELD(T_RL_API_SENSOR_STATUS_RSP, h_Reserved2),
        KIT_FIELD(T_RL_API_SENSOR_STATUS_RSP, w_Reserved3)}, 32u) && sizeof(T_RL_API_SENSOR_STATUS_RSP) == 32u,
    "T_RL_API_SENSOR_STATUS_RSP");
// Four members fill 8 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_SENS_DYN_PWR_SAVE_DIS, c_InterChirpPsDis),
        KIT_FIELD(T_RL_API_SENS_DYN_PWR_SAVE_DIS, c_Reserved),
        KIT_FIELD(T_RL_API_SENS_DYN_PWR_SAVE_DIS, h_Reserved),
        KIT_FIELD(T_RL_API_SENS_DYN_PWR_SAVE_DIS, w_Reserved1)}, 8u) && sizeof(T_RL_API_SENS_DYN_PWR_SAVE_DIS) == 8u,
    "T_RL_API_SENS_DYN_PWR_SAVE_DIS");
// Eight members fill 16 bytes; h_ExtLbTxBpmEnSel must follow c_Reserved1 directly.
static_assert(packed({
        KIT_FIELD(T_RL_API_SENS_LOOPBACK_CFG, c_LbFreqSel),
        KIT_FIELD(T_RL_API_SENS_LOOPBACK_CFG, c_IfaLbGainIndex),
        KIT_FIELD(T_RL_API_SENS_LOOPBACK_CFG, c_LoPaLbCmnGainIndex),
        KIT_FIELD(T_RL_API_SENS_LOOPBACK_CFG, c_LoLbGainIndex),
        KIT_FIELD(T_RL_API_SENS_LOOPBACK_CFG, c_PaLbGainIndex),
        KIT_FIELD(T_RL_API_SENS_LOOPBACK_CFG, c_Reserved1),
        KIT_FIELD(T_RL_API_SENS_LOOPBACK_CFG, h_ExtLbTxBpmEnSel),
        KIT_FIELD(T_RL_API_SENS_LOOPBACK_CFG, w_Reserved3)}, 16u) && sizeof(T_RL_API_SENS_LOOPBACK_CFG) == 16u,
    "T_RL_API_SENS_LOOPBACK_CFG");
// Four members fill 8 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_SENS_LOOPBACK_ENA, c_LbEnable),
        KIT_FIELD(T_RL_API_SENS_LOOPBACK_ENA, c_Reserved1),
        KIT_FIELD(T_RL_API_SENS_LOOPBACK_ENA, h_Reserved2),
        KIT_FIELD(T_RL_API_SENS_LOOPBACK_ENA, w_Reserved3)}, 8u) && sizeof(T_RL_API_SENS_LOOPBACK_ENA) == 8u,
    "T_RL_API_SENS_LOOPBACK_ENA");
// Five members fill 24 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_MON_ENABLE_TRIG, w_MonitorEnable),
        KIT_FIELD(T_RL_API_MON_ENABLE_TRIG, w_FaultInjEnable),
        KIT_FIELD(T_RL_API_MON_ENABLE_TRIG, w_Reserved1),
        KIT_FIELD(T_RL_API_MON_ENABLE_TRIG, w_Reserved2),
        KIT_FIELD(T_RL_API_MON_ENABLE_TRIG, w_Reserved3)}, 24u) && sizeof(T_RL_API_MON_ENABLE_TRIG) == 24u,
    "T_RL_API_MON_ENABLE_TRIG");
// Ten members fill 16 bytes; the eight leading members must end exactly where w_Reserved1 begins.
static_assert(packed({
        KIT_FIELD(T_RL_API_MON_DBG_PD_MEAS_CMD, c_PdId),
        KIT_FIELD(T_RL_API_MON_DBG_PD_MEAS_CMD, c_PdLnaIndx),
        KIT_FIELD(T_RL_API_MON_DBG_PD_MEAS_CMD, c_PdLnaGainIndx),
        KIT_FIELD(T_RL_API_MON_DBG_PD_MEAS_CMD, c_PdType),
        KIT_FIELD(T_RL_API_MON_DBG_PD_MEAS_CMD, c_PdSelect),
        KIT_FIELD(T_RL_API_MON_DBG_PD_MEAS_CMD, c_PdLnaOffsetDacVal),
        KIT_FIELD(T_RL_API_MON_DBG_PD_MEAS_CMD, c_PdNAccum),
        KIT_FIELD(T_RL_API_MON_DBG_PD_MEAS_CMD, c_PdNSamples),
        KIT_FIELD(T_RL_API_MON_DBG_PD_MEAS_CMD, w_Reserved1),
        KIT_FIELD(T_RL_API_MON_DBG_PD_MEAS_CMD, w_Reserved2)}, 16u) && sizeof(T_RL_API_MON_DBG_PD_MEAS_CMD) == 16u,
    "T_RL_API_MON_DBG_PD_MEAS_CMD");
// Nine members fill 24 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_MON_DBG_PD_MEAS_RSP, w_SumRfON),
        KIT_FIELD(T_RL_API_MON_DBG_PD_MEAS_RSP, w_SumRfOff),
        KIT_FIELD(T_RL_API_MON_DBG_PD_MEAS_RSP, h_DeltaSum),
        KIT_FIELD(T_RL_API_MON_DBG_PD_MEAS_RSP, xh_PdPwrDb),
        KIT_FIELD(T_RL_API_MON_DBG_PD_MEAS_RSP, w_VpdRmsSqr),
        KIT_FIELD(T_RL_API_MON_DBG_PD_MEAS_RSP, c_PdMeasSts),
        KIT_FIELD(T_RL_API_MON_DBG_PD_MEAS_RSP, c_Reserved0),
        KIT_FIELD(T_RL_API_MON_DBG_PD_MEAS_RSP, h_Reserved1),
        KIT_FIELD(T_RL_API_MON_DBG_PD_MEAS_RSP, w_Reserved2)}, 24u) && sizeof(T_RL_API_MON_DBG_PD_MEAS_RSP) == 24u,
    "T_RL_API_MON_DBG_PD_MEAS_RSP");
// Six members fill 12 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_MON_DBG_TXPWR_MEAS_CMD, c_TxIndex),
        KIT_FIELD(T_RL_API_MON_DBG_TXPWR_MEAS_CMD, c_TxPwrNAccum),
        KIT_FIELD(T_RL_API_MON_DBG_TXPWR_MEAS_CMD, c_TxBackoff),
        KIT_FIELD(T_RL_API_MON_DBG_TXPWR_MEAS_CMD, c_Reserved0),
        KIT_FIELD(T_RL_API_MON_DBG_TXPWR_MEAS_CMD, w_Reserved1),
        KIT_FIELD(T_RL_API_MON_DBG_TXPWR_MEAS_CMD, w_Reserved2)}, 12u) && sizeof(T_RL_API_MON_DBG_TXPWR_MEAS_CMD) == 12u,
    "T_RL_API_MON_DBG_TXPWR_MEAS_CMD");
// Seven members fill 20 bytes; xh_TxPower must begin where w_TxReflectedVolt ends.
static_assert(packed({
        KIT_FIELD(T_RL_API_MON_DBG_TXPWR_MEAS_RSP, xh_TxIncidentPwr),
        KIT_FIELD(T_RL_API_MON_DBG_TXPWR_MEAS_RSP, xh_TxReflectedPwr),
        KIT_FIELD(T_RL_API_MON_DBG_TXPWR_MEAS_RSP, w_TxIncidentVolt),
        KIT_FIELD(T_RL_API_MON_DBG_TXPWR_MEAS_RSP, w_TxReflectedVolt),
        KIT_FIELD(T_RL_API_MON_DBG_TXPWR_MEAS_RSP, xh_TxPower),
        KIT_FIELD(T_RL_API_MON_DBG_TXPWR_MEAS_RSP, h_Reserved1),
        KIT_FIELD(T_RL_API_MON_DBG_TXPWR_MEAS_RSP, w_Reserved2)}, 20u) && sizeof(T_RL_API_MON_DBG_TXPWR_MEAS_RSP) == 20u,
    "T_RL_API_MON_DBG_TXPWR_MEAS_RSP");
// Five members fill 12 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_MON_LIVE_SYNTH_FREQ_CFG, xc_ChirpMonStartTime),
        KIT_FIELD(T_RL_API_MON_LIVE_SYNTH_FREQ_CFG, c_Reserved1),
        KIT_FIELD(T_RL_API_MON_LIVE_SYNTH_FREQ_CFG, h_FreqErrThreshold),
        KIT_FIELD(T_RL_API_MON_LIVE_SYNTH_FREQ_CFG, w_Reserved2),
        KIT_FIELD(T_RL_API_MON_LIVE_SYNTH_FREQ_CFG, w_Reserved3)}, 12u) && sizeof(T_RL_API_MON_LIVE_SYNTH_FREQ_CFG) == 12u,
    "T_RL_API_MON_LIVE_SYNTH_FREQ_CFG");
// Three members fill 8 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_MON_LIVE_RX_SATURATION_CFG, h_PerChirpRamStartAdd),
        KIT_FIELD(T_RL_API_MON_LIVE_RX_SATURATION_CFG, h_Reserved1),
        KIT_FIELD(T_RL_API_MON_LIVE_RX_SATURATION_CFG, w_Reserved2)}, 8u) && sizeof(T_RL_API_MON_LIVE_RX_SATURATION_CFG) == 8u,
    "T_RL_API_MON_LIVE_RX_SATURATION_CFG");
// Four members fill 8 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_MON_LIVE_GPADC_CTM_CFG, c_GpadcInstrStartOffset),
        KIT_FIELD(T_RL_API_MON_LIVE_GPADC_CTM_CFG, c_NumOfGpadcInstr),
        KIT_FIELD(T_RL_API_MON_LIVE_GPADC_CTM_CFG, h_Reserved1),
        KIT_FIELD(T_RL_API_MON_LIVE_GPADC_CTM_CFG, w_Reserved2)}, 8u) && sizeof(T_RL_API_MON_LIVE_GPADC_CTM_CFG) == 8u,
    "T_RL_API_MON_LIVE_GPADC_CTM_CFG");
// Four members fill 8 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_MON_PLL_CTRL_VOLT_CFG, c_PllMonEnaMask),
        KIT_FIELD(T_RL_API_MON_PLL_CTRL_VOLT_CFG, c_Reserved1),
        KIT_FIELD(T_RL_API_MON_PLL_CTRL_VOLT_CFG, h_Reserved2),
        KIT_FIELD(T_RL_API_MON_PLL_CTRL_VOLT_CFG, w_Reserved3)}, 8u) && sizeof(T_RL_API_MON_PLL_CTRL_VOLT_CFG) == 8u,
    "T_RL_API_MON_PLL_CTRL_VOLT_CFG");
// Nine members fill 16 bytes; h_MonTxBiasCodes must start right after c_MonRxGainCode.
static_assert(packed({
        KIT_FIELD(T_RL_API_MON_TXN_RX_LB_CFG, c_TxIndSel),
        KIT_FIELD(T_RL_API_MON_TXN_RX_LB_CFG, c_MonEnaCtrl),
        KIT_FIELD(T_RL_API_MON_TXN_RX_LB_CFG, c_MonRxTxCodesSel),
        KIT_FIELD(T_RL_API_MON_TXN_RX_LB_CFG, c_MonRxGainCode),
        KIT_FIELD(T_RL_API_MON_TXN_RX_LB_CFG, h_MonTxBiasCodes),
        KIT_FIELD(T_RL_API_MON_TXN_RX_LB_CFG, h_RfFreqStart),
        KIT_FIELD(T_RL_API_MON_TXN_RX_LB_CFG, xh_RfFreqSlope),
        KIT_FIELD(T_RL_API_MON_TXN_RX_LB_CFG, h_Reserved1),
        KIT_FIELD(T_RL_API_MON_TXN_RX_LB_CFG, w_Reserved2)}, 16u) && sizeof(T_RL_API_MON_TXN_RX_LB_CFG) == 16u,
    "T_RL_API_MON_TXN_RX_LB_CFG");
// Nine members fill 16 bytes, in the same order as the checks just below.
static_assert(packed({
        KIT_FIELD(T_RL_API_MON_TXN_POWER_CFG, c_TxIndSel),
        KIT_FIELD(T_RL_API_MON_TXN_POWER_CFG, c_MonTxCodesSel),
        KIT_FIELD(T_RL_API_MON_TXN_POWER_CFG, h_MonTxBiasCodes),
        KIT_FIELD(T_RL_API_MON_TXN_POWER_CFG, h_RfFreqStart),
        KIT_FIELD(T_RL_API_MON_TXN_POWER_CFG, xh_RfFreqSlope),
        KIT_FIELD(T_RL_API_MON_TXN_POWER_CFG, c_TxBackoffMap),
        KIT_FIELD(T_RL_API_MON_TXN_POWER_CFG, c_Reserved1),
        KIT_FIELD(T_RL_API_MON_TXN_POWER_CFG, h_Reserved2),
        KIT_FIELD(T_RL_API_MON_TXN_POWER_CFG, w_Reserved3)}, 16u) && sizeof(T_RL_API_MON_TXN_POWER_CFG) == 16u,
    "T_RL_API_MON_TXN_POWER_CFG");
// The list names h_Reserved2 and then w_Reserved2 as two separate members. Leaving either one out
// would fail the offset test or the sum.
static_assert(packed({
        KIT_FIELD(T_RL_API_MON_TXN_BB_CFG, c_TxIndSel),
        KIT_FIELD(T_RL_API_MON_TXN_BB_CFG, c_MonTxCodesSel),
        KIT_FIELD(T_RL_API_MON_TXN_BB_CFG, h_MonTxBiasCodes),
        KIT_FIELD(T_RL_API_MON_TXN_BB_CFG, h_RfFreqStart),
        KIT_FIELD(T_RL_API_MON_TXN_BB_CFG, xh_RfFreqSlope),
        KIT_FIELD(T_RL_API_MON_TXN_BB_CFG, c_TxBackoffMap),
        KIT_FIELD(T_RL_API_MON_TXN_BB_CFG, c_Reserved1),
        KIT_FIELD(T_RL_API_MON_TXN_BB_CFG, h_Reserved2),
        KIT_FIELD(T_RL_API_MON_TXN_BB_CFG, w_Reserved2)}, 16u) && sizeof(T_RL_API_MON_TXN_BB_CFG) == 16u,
    "T_RL_API_MON_TXN_BB_CFG");
// Seven members fill 16 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_MON_TXN_DCSIG_CFG, c_TxIndSel),
        KIT_FIELD(T_RL_API_MON_TXN_DCSIG_CFG, c_MonTxCodesSel),
        KIT_FIELD(T_RL_API_MON_TXN_DCSIG_CFG, h_MonTxBiasCodes),
        KIT_FIELD(T_RL_API_MON_TXN_DCSIG_CFG, h_RfFreqStart),
        KIT_FIELD(T_RL_API_MON_TXN_DCSIG_CFG, xh_RfFreqSlope),
        KIT_FIELD(T_RL_API_MON_TXN_DCSIG_CFG, w_Reserved1),
        KIT_FIELD(T_RL_API_MON_TXN_DCSIG_CFG, w_Reserved2)}, 16u) && sizeof(T_RL_API_MON_TXN_DCSIG_CFG) == 16u,
    "T_RL_API_MON_TXN_DCSIG_CFG");
// Five members fill 12 bytes; c_MonEnaCtrl must start right where h_RfFreqStart ends.
static_assert(packed({
        KIT_FIELD(T_RL_API_MON_RX_HPF_DCSIG_CFG, h_RfFreqStart),
        KIT_FIELD(T_RL_API_MON_RX_HPF_DCSIG_CFG, c_MonEnaCtrl),
        KIT_FIELD(T_RL_API_MON_RX_HPF_DCSIG_CFG, c_RxHpfSel),
        KIT_FIELD(T_RL_API_MON_RX_HPF_DCSIG_CFG, w_Reserved1),
        KIT_FIELD(T_RL_API_MON_RX_HPF_DCSIG_CFG, w_Reserved2)}, 12u) && sizeof(T_RL_API_MON_RX_HPF_DCSIG_CFG) == 12u,
    "T_RL_API_MON_RX_HPF_DCSIG_CFG");
// The last check in the file: like the others, it needs the members listed in declaration order
// and a record of exactly 12 bytes.
static_assert(packed({
        KIT_FIELD(T_RL_API_MON_PMCLK_DCSIG_CFG, h_RfFreqStart),
        KIT_FIELD(T_RL_API_MON_PMCLK_DCSIG_CFG, h_Reserved1),
        KIT_FIELD(T_RL_API_MON_PMCLK_DCSIG_CFG, w_Reserved2),
        KIT_FIELD(T_RL_API_MON_PMCLK_DCSIG_CFG, w_Reserved3)}, 12u) && sizeof(T_RL_API_MON_PMCLK_DCSIG_CFG) == 12u,
    "T_RL_API_MON_PMCLK_DCSIG_CFG");

#undef KIT_FIELD

}  // namespace zevedolink::layout

#endif /* __cplusplus */

#endif /* ZEVEDOLINK_LINK_LAYOUT_H_ */
