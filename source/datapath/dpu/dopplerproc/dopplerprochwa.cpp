// Doppler processing unit (see dopplerprochwa.h).
#include "dopplerprochwa.h"

#include <string.h>

#include <drivers/soc/soc.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SemaphoreP.h>
#include <kernel/dpl/SystemP.h>

namespace {

// Bank capacity that DPU_DopplerProcHWA_config assumes when it rejects antenna, chirp and bin
// counts. The bank addresses themselves come from the bank size the driver reports in init.
constexpr uint32_t kBankBytes = 16384u;
// Each half (ping, pong) uses four sets, starting at paramSetStartIdx: two Doppler FFTs, then two
// antenna sums, one of each per range bin of its pair.
constexpr uint32_t kNumParamSets = 8u;

// State of the single unit instance: init fills the accelerator handle, bank addresses and
// semaphores, config fills the rest, and process only reads it.
struct DopplerProcObj {
    HWA_Handle hwaHandle;
    EDMA_Handle edmaHandle;
    DPU_DopplerProc_Edma edmaIn;
    // Posted from the completion callback of the pong output EDMA channel; process pends on it
    // last.
    SemaphoreP_Object edmaDoneSemaHandle;
    // Posted from the accelerator done callback, which process registers only for the span of one
    // frame.
    SemaphoreP_Object hwaDoneSemaHandle;
    // Written both into each half's FFT sets and into that half's one-hot signature channel, so
    // the signature transfer is what starts the half's first FFT set.
    uint8_t hwaDmaTriggerSourcePing;
    uint8_t hwaDmaTriggerSourcePong;
    // numRangeBins / 4, since one pass over the eight sets covers four range bins: 256 range bins
    // give 64 loops.
    uint16_t hwaNumLoops;
    uint8_t hwaParamStartIdx;
    uint8_t hwaParamStopIdx;
    // base + i * bankSize for banks 0 to 3. offsetOf turns these into offsets from bank 0 for the
    // param sets, while configEdma uses the addresses directly.
    uint32_t hwaMemBankAddr[4];
    // The window, reloaded at every frame (another unit may use the RAM).
    int32_t *window;
    uint32_t windowSize;
    // Word index into window RAM: the RAM load passes it times 4 as a byte offset, while the FFT
    // windowStart takes the index itself.
    uint32_t winRamOffset;
};

// Static storage for the only instance: init returns its address and clears it whenever its
// arguments pass the check.
alignas(64) DopplerProcObj gDopplerProcHeapMem[1];

// Registered by process as the accelerator done callback, with hwaDoneSemaHandle as arg.
void dopplerProcHWADoneIsrCallback(void *arg)
{
    if (arg != nullptr) {
        (void)SemaphoreP_post(static_cast<SemaphoreP_Object *>(arg));
    }
}

// Registered by configEdma for the pong output channel only, with edmaDoneSemaHandle as arg.
void dopplerProcHWA_edmaDoneIsrCallback(Edma_IntrHandle intrHandle, void *arg)
{
    (void)intrHandle;
    if (arg != nullptr) {
        (void)SemaphoreP_post(static_cast<SemaphoreP_Object *>(arg));
    }
}

// Offset relative to bank 0, narrowed to 16 bits. With 16384-byte banks, bank 2 plus 4 gives
// 32772.
uint16_t offsetOf(const DopplerProcObj *obj, uint32_t bank, uint32_t extra)
{
    return static_cast<uint16_t>(obj->hwaMemBankAddr[bank] - obj->hwaMemBankAddr[0] + extra);
}

// Programs the eight param sets: k 0..3 use banks 0/1 (ping) and k 4..7 use banks 2/3 (pong); k %
// 4 of 0 or 1 is the FFT of the first or second range bin, and 2 or 3 is its sum. For k = 5: half
// 1, input bank 2, FFT bank 3, second range bin, immediate trigger. Returns the first failing
// driver status.
int32_t configAccelerator(DopplerProcObj *obj, const DPU_DopplerProcHWA_Config *cfg)
{
    const DPU_DopplerProcHWA_StaticConfig &sc = cfg->staticCfg;
    const uint32_t V = sc.numVirtualAntennas;
    const uint32_t N = sc.numDopplerBins;
    const bool is16 = sc.doppFFT_is16b != 0u;
    // Bytes per complex Doppler-spectrum sample: two 16-bit parts make 4, two 32-bit parts make 8.
    const uint32_t s = is16 ? 4u : 8u;
    const uint8_t width = is16 ? HWA_SAMPLES_WIDTH_16BIT : HWA_SAMPLES_WIDTH_32BIT;
    HWA_Handle hwa = obj->hwaHandle;
    uint8_t dmaChan[2] = {0u, 0u};
    // Translates the two output EDMA channels into the accelerator's DMA channel indices, which
    // the last set of each half uses to start its output transfer.
    int32_t status = HWA_getDMAChanIndex(hwa, static_cast<uint8_t>(cfg->hwRes.edmaCfg.edmaOutDetectionMatrix.ping.channel),
                                         &dmaChan[0]);
    if (status == SystemP_SUCCESS) {
        status = HWA_getDMAChanIndex(hwa, static_cast<uint8_t>(cfg->hwRes.edmaCfg.edmaOutDetectionMatrix.pong.channel),
                                     &dmaChan[1]);
    }
    if (status != SystemP_SUCCESS) {
        return status;
    }
    for (uint32_t k = 0; k < kNumParamSets; ++k) {
        const uint32_t half = k / 4u;      // ping 0, pong 1
        const uint32_t inBank = 2u * half;  // banks 0 and 2: input, then sums
        const uint32_t fftBank = inBank + 1u;
        const uint32_t second = k % 2u;     // the second range bin of the pair
        HWA_ParamConfig pc;
        memset(&pc, 0, sizeof pc);
        pc.accelMode = HWA_HWA_MODE_FFT;
        if ((k % 4u) < 2u) {
            // Doppler FFT of one range bin, every virtual antenna.
            pc.triggerMode = second == 0u ? HWA_TRIG_MODE_DMA : HWA_TRIG_MODE_IMMEDIATE;
            pc.dmaTriggerSrc = half == 0u ? obj->hwaDmaTriggerSourcePing : obj->hwaDmaTriggerSourcePong;
            // The input bank holds one 8-byte record per chirp and virtual antenna, chirp outer
            // and antenna inner, with the first range bin in bytes 0-3 and the second in bytes
            // 4-7. Hence the 4-byte start offset, the 8-byte step per antenna and the V * 8 step
            // per chirp.
            pc.source.srcAddr = offsetOf(obj, inBank, second * 4u);
            pc.source.srcAcnt = static_cast<uint16_t>(sc.numDopplerChirps - 1u);
            pc.source.srcAIdx = static_cast<int16_t>(V * 8u);
            pc.source.srcBcnt = static_cast<uint16_t>(V - 1u);
            pc.source.srcBIdx = 8;
            pc.source.srcRealComplex = HWA_SAMPLES_FORMAT_COMPLEX;
            pc.source.srcWidth = HWA_SAMPLES_WIDTH_16BIT;
            pc.source.srcSign = HWA_SAMPLES_SIGNED;
            pc.source.srcScale = 8u;
            // Each range bin's spectra take V * N * s bytes, Doppler bin outer and antenna inner,
            // so the second range bin starts after them: V 8, N 64, s 8 put it 4096 bytes into the
            // FFT bank.
            pc.dest.dstAddr = offsetOf(obj, fftBank, second * V * N * s);
            pc.dest.dstAcnt = static_cast<uint16_t>(N - 1u);
            pc.dest.dstAIdx = static_cast<int16_t>(V * s);
            pc.dest.dstBIdx = static_cast<int16_t>(s);
            pc.dest.dstRealComplex = HWA_SAMPLES_FORMAT_COMPLEX;
            pc.dest.dstWidth = width;
            pc.dest.dstSign = HWA_SAMPLES_SIGNED;
            pc.dest.dstScale = is16 ? 0u : 8u;
            pc.accelModeArgs.fftMode.fftEn = 1u;
            pc.accelModeArgs.fftMode.fftSize = sc.log2NumDopplerBins;
            // The window is applied only with 32 Doppler bins or more, that is a log2 of 5 and up.
            pc.accelModeArgs.fftMode.windowEn = sc.log2NumDopplerBins >= 5u ? 1u : 0u;
            pc.accelModeArgs.fftMode.windowStart = static_cast<uint16_t>(obj->winRamOffset);
            pc.accelModeArgs.fftMode.winSymm = cfg->hwRes.hwaCfg.winSym;
        } else {
            // Sum over the virtual antennas of the magnitude, per Doppler bin.
            pc.triggerMode = HWA_TRIG_MODE_IMMEDIATE;
            // Reads the spectra back antenna-fastest (A steps s over V antennas, B steps V * s
            // over N bins), so each accumulation spans the antennas of one Doppler bin.
            pc.source.srcAddr = offsetOf(obj, fftBank, second * V * N * s);
            pc.source.srcAcnt = static_cast<uint16_t>(V - 1u);
            pc.source.srcAIdx = static_cast<int16_t>(s);
            pc.source.srcBcnt = static_cast<uint16_t>(N - 1u);
            pc.source.srcBIdx = static_cast<int16_t>(V * s);
            pc.source.srcRealComplex = HWA_SAMPLES_FORMAT_COMPLEX;
            pc.source.srcWidth = width;
            pc.source.srcSign = HWA_SAMPLES_SIGNED;
            pc.source.srcScale = is16 ? 8u : 0u;
            // The sums go back into the input bank, whose samples this half's two FFT sets read
            // earlier. There is one 8-byte record per Doppler bin, so the second range bin's
            // records start N * 8 bytes in.
            pc.dest.dstAddr = offsetOf(obj, inBank, second * N * 8u);
            pc.dest.dstAcnt = 0u;
            pc.dest.dstAIdx = 8;
            pc.dest.dstBIdx = 8;
            pc.dest.dstRealComplex = HWA_SAMPLES_FORMAT_COMPLEX;
            pc.dest.dstWidth = HWA_SAMPLES_WIDTH_32BIT;
            pc.dest.dstSign = HWA_SAMPLES_UNSIGNED;
            pc.dest.dstScale = 8u;
            pc.accelModeArgs.fftMode.fftEn = 0u;
            pc.accelModeArgs.fftMode.magLogEn = HWA_FFT_MODE_MAGNITUDE_ONLY_ENABLED;
            pc.accelModeArgs.fftMode.fftOutMode = HWA_FFT_MODE_OUTPUT_SUM_STATS;
        }
        // Set indices are paramSetStartIdx + k, narrowed to 8 bits, matching the stop index that
        // config stores.
        const uint8_t idx = static_cast<uint8_t>(obj->hwaParamStartIdx + k);
        status = HWA_configParamSet(hwa, idx, &pc, nullptr);
        if (status == SystemP_SUCCESS) {
            // Both interrupt kinds are cleared on every set, so only the one enabled below fires.
            status = HWA_disableParamSetInterrupt(hwa, idx,
                                                  HWA_PARAMDONE_INTERRUPT_TYPE_CPU | HWA_PARAMDONE_INTERRUPT_TYPE_DMA);
        }
        // The last set of each half (k 3 and 7) signals that half's output EDMA channel, which
        // carries the finished sums out.
        if (status == SystemP_SUCCESS && (k % 4u) == 3u) {
            HWA_InterruptConfig ic;
            memset(&ic, 0, sizeof ic);
            ic.interruptTypeFlag = HWA_PARAMDONE_INTERRUPT_TYPE_DMA;
            ic.dma.dstChannel = dmaChan[half];
            status = HWA_enableParamSetInterrupt(hwa, idx, &ic);
        }
        if (status != SystemP_SUCCESS) {
            return status;
        }
    }
    return SystemP_SUCCESS;
}

// Per half, sets up three chained EDMA channels. The input channel copies two range bins of the
// cube into the half's input bank and chains to the signature channel, which triggers the half's
// first FFT set. The output channel, started by the half's last set, copies the sums into the
// matrix and chains back to the input channel for the next pair. Returns the first failing status.
int32_t configEdma(DopplerProcObj *obj, DPU_DopplerProcHWA_Config *cfg)
{
    const DPU_DopplerProcHWA_StaticConfig &sc = cfg->staticCfg;
    DPU_DopplerProcHWA_EdmaCfg &ec = cfg->hwRes.edmaCfg;
    EDMA_Handle handle = ec.edmaHandle;
    const uint32_t N = sc.numDopplerBins;
    const uint32_t matrix = static_cast<uint32_t>(SOC_virtToPhy(cfg->hwRes.detMatrix.data));
    const uint32_t cube = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cfg->hwRes.radar_1D_FFT_Cube.data));
    for (uint32_t half = 0; half < 2u; ++half) {
        DPEDMA_ChanCfg &out = half == 0u ? ec.edmaOutDetectionMatrix.ping : ec.edmaOutDetectionMatrix.pong;
        DPEDMA_ChanCfg &in = half == 0u ? ec.edmaIn.ping : ec.edmaIn.pong;
        DPEDMA_ChanCfg &sig = half == 0u ? ec.edmaHotSig.ping : ec.edmaHotSig.pong;
        const uint32_t inBank = obj->hwaMemBankAddr[2u * half];

        DPEDMA_syncABCfg g;
        memset(&g, 0, sizeof g);
        g.srcAddress = inBank + 4u;  // the real word of each sum record
        // Each range bin fills one matrix row of N 4-byte words: ping writes rows 4c and 4c+1 and
        // pong writes rows 4c+2 and 4c+3, hence the half * 8 * N start.
        g.destAddress = matrix + half * 8u * N;
        g.aCount = 4u;
        // 2N words, read at the 8-byte record step and written back to back. After each loop the
        // destination moves 16 * N bytes, four rows: with N 64, bCount is 128 and dstCIdx is 1024.
        g.bCount = static_cast<uint16_t>(2u * N);
        g.cCount = static_cast<uint16_t>(sc.numRangeBins / 4u);
        g.srcBIdx = 8;
        g.dstBIdx = 4;
        g.dstCIdx = static_cast<int16_t>(16u * N);
        // Chains to the same half's input channel, so writing one result pair starts loading that
        // half's next pair.
        DPEDMA_ChainingCfg toInput = {static_cast<uint8_t>(in.channel), true, false};
        // Only the pong output channel reports completion, to edmaDoneSemaHandle through intrObj.
        const bool last = half == 1u;
        int32_t status = DPEDMA_configSyncAB(handle, &out, &toInput, &g, true, false, last,
                                             last ? dopplerProcHWA_edmaDoneIsrCallback : nullptr,
                                             last ? &obj->edmaDoneSemaHandle : nullptr,
                                             last ? cfg->hwRes.intrObj : nullptr);
        if (status != SystemP_SUCCESS) {
            return status;
        }
        memset(&g, 0, sizeof g);
        // A cube row is numRangeBins 4-byte samples, one row per chirp, tx and rx. Each transfer
        // takes 8 bytes, two adjacent range bins (ping 4c and 4c+1, pong 4c+2 and 4c+3), and
        // srcCIdx 16 advances four range bins per loop. With 256 range bins a row step is 1024
        // bytes.
        g.srcAddress = cube + half * 8u;
        g.destAddress = inBank;
        g.aCount = 8u;
        // One record per chirp and virtual antenna, the layout the FFT sets read.
        g.bCount = static_cast<uint16_t>(sc.numTxAntennas * sc.numDopplerChirps * sc.numRxAntennas);
        g.cCount = static_cast<uint16_t>(sc.numRangeBins / 4u);
        g.srcBIdx = static_cast<int16_t>(sc.numRangeBins * 4u);
        g.dstBIdx = 8;
        g.srcCIdx = 16;
        DPEDMA_ChainingCfg toSignature = {static_cast<uint8_t>(sig.channel), true, true};
        status = DPEDMA_configSyncAB(handle, &in, &toSignature, &g, false, true, false, nullptr, nullptr, nullptr);
        if (status != SystemP_SUCCESS) {
            return status;
        }
        // Makes the signature channel fire this half's DMA trigger source, starting the half's
        // first FFT set once its input has landed in the bank.
        status = DPEDMAHWA_configOneHotSignature(handle, &sig, obj->hwaHandle,
                                                 half == 0u ? obj->hwaDmaTriggerSourcePing
                                                            : obj->hwaDmaTriggerSourcePong,
                                                 false);
        if (status != SystemP_SUCCESS) {
            return status;
        }
    }
    return SystemP_SUCCESS;
}

}  // namespace

extern "C" {

// Resets the single instance, records the accelerator handle, derives four bank addresses and
// builds two binary semaphores. On failure it returns null with *errCode set.
DPU_DopplerProcHWA_Handle DPU_DopplerProcHWA_init(DPU_DopplerProcHWA_InitParams *initCfg, int32_t *errCode)
{
    *errCode = 0;
    if (initCfg == nullptr || initCfg->hwaHandle == nullptr) {
        *errCode = DPU_DOPPLERPROCHWA_EINVAL;
        return nullptr;
    }
    DopplerProcObj *obj = &gDopplerProcHeapMem[0];
    memset(obj, 0, sizeof *obj);
    obj->hwaHandle = initCfg->hwaHandle;
    HWA_MemInfo info;
    int32_t status = HWA_getHWAMemInfo(obj->hwaHandle, &info);
    if (status != SystemP_SUCCESS) {
        *errCode = status;
        return nullptr;
    }
    // Two banks per half: one for input and sums, one for FFT output.
    if (info.numBanks < 4u) {
        *errCode = DPU_DOPPLERPROCHWA_EHWARES;
        return nullptr;
    }
    for (uint32_t i = 0; i < 4u; ++i) {
        obj->hwaMemBankAddr[i] = info.baseAddress + i * info.bankSize;
    }
    // Both start at 0, so the first pend in process blocks until a callback posts. If the first
    // construction fails, the second is not tried.
    if (SemaphoreP_constructBinary(&obj->edmaDoneSemaHandle, 0u) != SystemP_SUCCESS ||
        SemaphoreP_constructBinary(&obj->hwaDoneSemaHandle, 0u) != SystemP_SUCCESS) {
        *errCode = DPU_DOPPLERPROCHWA_ESEMA;
        return nullptr;
    }
    return obj;
}

// Validates the configuration and stores what process needs. Then, with the accelerator disabled,
// it loads the window RAM and programs the param sets and EDMA channels, returning the first
// error.
int32_t DPU_DopplerProcHWA_config(DPU_DopplerProcHWA_Handle handle, DPU_DopplerProcHWA_Config *cfg)
{
    DopplerProcObj *obj = static_cast<DopplerProcObj *>(handle);
    if (obj == nullptr || cfg == nullptr || cfg->hwRes.edmaCfg.edmaHandle == nullptr ||
        cfg->hwRes.hwaCfg.window == nullptr || cfg->hwRes.radar_1D_FFT_Cube.data == nullptr ||
        cfg->hwRes.detMatrix.data == nullptr) {
        return DPU_DOPPLERPROCHWA_EINVAL;
    }
    if (cfg->hwRes.radar_1D_FFT_Cube.datafmt != DPIF_DATAFORMAT_RADARCUBE_CHIRP_TX_RX_RANGE) {
        return DPU_DOPPLERPROCHWA_EINVALID_RADARCUBE_FORMAT;
    }
    if (cfg->hwRes.detMatrix.datafmt != DPIF_DATAFORMAT_DETMATRIX_U32) {
        return DPU_DOPPLERPROCHWA_EINVALID_DETMATRIX_FORMAT;
    }
    const DPU_DopplerProcHWA_StaticConfig &sc = cfg->staticCfg;
    const uint32_t V = static_cast<uint32_t>(sc.numTxAntennas) * sc.numRxAntennas;
    const uint32_t s = sc.doppFFT_is16b != 0u ? 4u : 8u;
    // A bank holds two range bins: the input pair of every chirp and antenna
    // (4 bytes each), and the two Doppler spectra of every antenna.
    if (V * sc.numDopplerChirps * 4u * 2u > kBankBytes || V * sc.numDopplerBins * s * 2u > kBankBytes) {
        // For example, 12 antennas, 128 chirps and 128 bins: the input needs 12288 bytes and fits,
        // 32-bit spectra need 24576 and are rejected, while 16-bit spectra need 12288 and fit.
        return DPU_DOPPLERPROCHWA_EEXCEEDHWAMEM;
    }
    // Four range bins per loop: a count that is not a multiple of 4 would
    // leave rows unwritten (or, below 4, never start).
    if (sc.numRangeBins == 0u || (sc.numRangeBins % 4u) != 0u) {
        return DPU_DOPPLERPROCHWA_EINVAL;
    }
    // numRangeBins rows of numDopplerBins 4-byte words: 256 by 64 needs 65536 bytes.
    if (cfg->hwRes.detMatrix.dataSize < static_cast<uint32_t>(sc.numRangeBins) * sc.numDopplerBins * 4u) {
        return DPU_DOPPLERPROCHWA_EDETM_SIZE;
    }
    // A symmetric window stores only its first half, rounded up: 64 chirps store 32 coefficients
    // (128 bytes), and 63 chirps also store 32.
    const uint32_t winCount = cfg->hwRes.hwaCfg.winSym != 0u ? (sc.numDopplerChirps + 1u) / 2u : sc.numDopplerChirps;
    if (cfg->hwRes.hwaCfg.windowSize != winCount * 4u) {
        return DPU_DOPPLERPROCHWA_EWINDSIZE;
    }
    // numDopplerBins must be exactly 2^log2NumDopplerBins and no smaller than the chirp count.
    // intrObj is required because the pong output channel registers its completion through it.
    if (V == 0u || sc.numVirtualAntennas != V || sc.numDopplerBins != (1u << sc.log2NumDopplerBins) ||
        sc.numDopplerChirps == 0u || sc.numDopplerChirps > sc.numDopplerBins || cfg->hwRes.intrObj == nullptr) {
        return DPU_DOPPLERPROCHWA_EINVAL;
    }

    obj->edmaHandle = cfg->hwRes.edmaCfg.edmaHandle;
    obj->edmaIn = cfg->hwRes.edmaCfg.edmaIn;
    obj->hwaNumLoops = static_cast<uint16_t>(sc.numRangeBins / 4u);
    obj->hwaParamStartIdx = static_cast<uint8_t>(cfg->hwRes.hwaCfg.paramSetStartIdx);
    obj->hwaParamStopIdx = static_cast<uint8_t>(obj->hwaParamStartIdx + kNumParamSets - 1u);
    obj->window = cfg->hwRes.hwaCfg.window;
    obj->windowSize = cfg->hwRes.hwaCfg.windowSize;
    obj->winRamOffset = cfg->hwRes.hwaCfg.winRamOffset;
    // The accelerator is disabled before the window RAM and param sets are written.
    int32_t status = HWA_enable(obj->hwaHandle, 0u);
    if (status == SystemP_SUCCESS) {
        status = HWA_configRam(obj->hwaHandle, HWA_RAM_TYPE_WINDOW_RAM, reinterpret_cast<uint8_t *>(obj->window),
                               obj->windowSize, obj->winRamOffset * 4u);
    }
    if (status != SystemP_SUCCESS) {
        return status;
    }
    // Stored before configAccelerator and configEdma, which both read them.
    obj->hwaDmaTriggerSourcePing = cfg->hwRes.hwaCfg.dmaTrigSrcPingChan;
    obj->hwaDmaTriggerSourcePong = cfg->hwRes.hwaCfg.dmaTrigSrcPongChan;
    status = configAccelerator(obj, cfg);
    if (status == SystemP_SUCCESS) {
        status = configEdma(obj, cfg);
    }
    return status;
}

// Runs one frame and blocks until the accelerator and then the EDMA completion have both posted;
// outParams is not used.
int32_t DPU_DopplerProcHWA_process(DPU_DopplerProcHWA_Handle handle, DPU_DopplerProcHWA_OutParams *outParams)
{
    (void)outParams;
    DopplerProcObj *obj = static_cast<DopplerProcObj *>(handle);
    if (obj == nullptr) {
        return DPU_DOPPLERPROCHWA_EINVAL;
    }
    const uint32_t baseAddr = EDMA_getBaseAddr(obj->edmaHandle);
    DebugP_assert(baseAddr != 0u);
    const uint32_t regionId = EDMA_getRegionId(obj->edmaHandle);
    DebugP_assert(regionId < SOC_EDMA_NUM_REGIONS);
    HWA_Handle hwa = obj->hwaHandle;
    // Everything the sets rely on is written here: the window RAM and the
    // common registers (the sum divider included), so no state another unit
    // left behind changes the result.
    int32_t status = HWA_configRam(hwa, HWA_RAM_TYPE_WINDOW_RAM, reinterpret_cast<uint8_t *>(obj->window),
                                   obj->windowSize, obj->winRamOffset * 4u);
    if (status == SystemP_SUCCESS) {
        // The done callback posts hwaDoneSemaHandle once the accelerator finishes all loops; it is
        // removed again after the wait.
        status = HWA_enableDoneInterrupt(hwa, dopplerProcHWADoneIsrCallback, &obj->hwaDoneSemaHandle);
    }
    if (status != SystemP_SUCCESS) {
        return status;
    }
    HWA_CommonConfig cc;
    memset(&cc, 0, sizeof cc);
    cc.configMask = HWA_COMMONCONFIG_MASK_NUMLOOPS | HWA_COMMONCONFIG_MASK_PARAMSTARTIDX |
                    HWA_COMMONCONFIG_MASK_PARAMSTOPIDX | HWA_COMMONCONFIG_MASK_FFT1DENABLE |
                    HWA_COMMONCONFIG_MASK_INTERFERENCETHRESHOLD | HWA_COMMONCONFIG_MASK_FFTSUMDIV;
    // The sets from start to stop repeat numLoops times, four range bins per pass.
    cc.numLoops = obj->hwaNumLoops;
    cc.paramStartIdx = obj->hwaParamStartIdx;
    cc.paramStopIdx = obj->hwaParamStopIdx;
    cc.fftConfig.fft1DEnable = 0u;
    cc.fftConfig.interferenceThreshold = 0xFFFFFFu;
    cc.fftConfig.fftSumDiv = 0u;
    status = HWA_configCommon(hwa, &cc);
    if (status == SystemP_SUCCESS) {
        // Enabled before the input channels start, since their chained signature transfers are
        // what trigger the first FFT sets.
        status = HWA_enable(hwa, 1u);
    }
    if (status == SystemP_SUCCESS) {
        // The only manual starts: the ping and pong input channels each load their first pair, and
        // later loads are chained from the output channels.
        status = DPEDMA_startTransfer(obj->edmaHandle, obj->edmaIn.ping.channel);
    }
    if (status == SystemP_SUCCESS) {
        status = DPEDMA_startTransfer(obj->edmaHandle, obj->edmaIn.pong.channel);
    }
    if (status != SystemP_SUCCESS) {
        return status;
    }
    (void)SemaphoreP_pend(&obj->hwaDoneSemaHandle, SystemP_WAIT_FOREVER_TICKS);
    (void)HWA_disableDoneInterrupt(hwa);
    // Runs after the accelerator done post: the accelerator is switched off, with its callback
    // already removed, before the wait on EDMA.
    status = HWA_enable(hwa, 0u);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    (void)SemaphoreP_pend(&obj->edmaDoneSemaHandle, SystemP_WAIT_FOREVER_TICKS);
    // Reached only after edmaDoneSemaHandle is posted by the pong output channel, which the last
    // set of each loop starts, so it ends after the accelerator does.
    return SystemP_SUCCESS;
}

// Destroys both semaphores; the static object remains, and init clears it again.
int32_t DPU_DopplerProcHWA_deinit(DPU_DopplerProcHWA_Handle handle)
{
    DopplerProcObj *obj = static_cast<DopplerProcObj *>(handle);
    if (obj == nullptr) {
        return DPU_DOPPLERPROCHWA_EINVAL;
    }
    SemaphoreP_destruct(&obj->edmaDoneSemaHandle);
    SemaphoreP_destruct(&obj->hwaDoneSemaHandle);
    return SystemP_SUCCESS;
}

// Reports the fixed eight sets whatever the configuration; only the pointers are checked.
int32_t DPU_DopplerProcHWA_GetNumUsedHwaParamSets(DPU_DopplerProcHWA_Handle handle, uint8_t *numUsedHwaParamSets)
{
    if (handle == nullptr || numUsedHwaParamSets == nullptr) {
        return DPU_DOPPLERPROCHWA_EINVAL;
    }
    *numUsedHwaParamSets = static_cast<uint8_t>(kNumParamSets);
    return SystemP_SUCCESS;
}

}  // extern "C"
