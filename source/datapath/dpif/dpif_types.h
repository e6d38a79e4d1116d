/*
 * Datapath interface types: the buffer descriptors, sample formats and
 * result records the processing units pass to one another.
 *
 * Radar cube (data format 6): complex 16-bit samples, range bin fastest, then
 * receive antenna, transmitter and chirp. Detection matrix (data format 1):
 * one uint32_t per cell, range bin major, Doppler bin fastest.
 * Complex words of the accelerator carry the imaginary part first.
 */
#ifndef DPIF_TYPES_H_
#define DPIF_TYPES_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Complex samples. */
typedef struct cmplx16ImRe_t_ {
    int16_t imag;
    int16_t real;
} cmplx16ImRe_t;

typedef struct cmplx32ImRe_t_ {
    int32_t imag;
    int32_t real;
} cmplx32ImRe_t;

typedef struct cmplx32ReIm_t_ {
    int32_t real;
    int32_t imag;
} cmplx32ReIm_t;

/* Data formats of ADC buffers, radar cubes and matrices. */
typedef uint32_t DPIF_DATAFORMAT;
#define DPIF_DATAFORMAT_COMPLEX16_IMRE   0U /* ADC data: complex, 4 bytes per sample */
#define DPIF_DATAFORMAT_DETMATRIX_U32    1U /* detection matrix: u32 per cell, Doppler fastest */
#define DPIF_DATAFORMAT_REAL16           5U /* ADC data: real 16-bit, 2 bytes per sample */
#define DPIF_DATAFORMAT_RADARCUBE_CHIRP_TX_RX_RANGE 6U /* chirp x tx x rx x range bin, cmplx16ImRe_t */

/* How the receive channels lie in the ADC buffer. */
typedef uint32_t DPIF_RXCHAN_INTERLEAVE;
#define DPIF_RXCHAN_NON_INTERLEAVE_MODE 0U /* channels one after another */
#define DPIF_RXCHAN_INTERLEAVE_MODE     1U /* channels interleaved sample by sample */

#define DPIF_RXCHAN_OFFSET_NUM 3U

typedef struct DPIF_ADCBufProperty_t {
    DPIF_DATAFORMAT dataFmt;
    DPIF_RXCHAN_INTERLEAVE interleave;
    uint8_t numChirpsPerChirpEvent;
    uint8_t adcBits;
    uint8_t numRxAntennas;
    uint16_t numAdcSamples;
    uint16_t rxChanOffset[DPIF_RXCHAN_OFFSET_NUM]; /* byte offsets of receive channels 0 to 2 */
} DPIF_ADCBufProperty;

/* The ADC buffer: its properties and its address as the EDMA sees it. */
typedef struct DPIF_ADCBufData_t {
    DPIF_ADCBufProperty dataProperty;
    uint32_t dataSize;
    void *data;
} DPIF_ADCBufData;

typedef struct DPIF_RadarCube_t {
    uint32_t datafmt;
    uint32_t dataSize; /* bytes */
    void *data;
} DPIF_RadarCube;

/* Detection matrix; also used for Doppler- and elevation-index matrices. */
typedef struct DPIF_DetMatrix_t {
    uint32_t datafmt;
    uint32_t dataSize; /* bytes */
    void *data;
} DPIF_DetMatrix;

/* One detected point in Cartesian form (y along boresight, x to the side,
 * z up, metres; radial velocity in m/s; SNR and noise in dB). */
typedef struct DPIF_PointCloudCartesianExt_t {
    float x;
    float y;
    float z;
    float velocity;
    float snr;
    float noise;
} DPIF_PointCloudCartesianExt;

/* Bin indices written beside a point: signed bins around the spectrum centre. */
typedef struct DPIF_PointCloudRngAzimElevDopInd_t {
    uint16_t rangeInd;
    int16_t azimuthInd;
    int16_t elevationInd;
    int16_t dopplerInd;
} DPIF_PointCloudRngAzimElevDopInd;

/* One range/Doppler detection. */
typedef struct DPIF_CFARRngDopDetListElement_t {
    float range;       /* metres */
    float doppler;     /* radial velocity, m/s */
    uint16_t rangeIdx; /* range bin */
    int16_t dopplerIdx; /* signed Doppler bin, negative for the upper half */
    float snrdB;
    float noisedB;
} DPIF_CFARRngDopDetListElement;

typedef struct DPIF_DetectedRangeGate_t {
    uint16_t rangeIdx;
    uint16_t numDopplerBins; /* detections in that range bin */
} DPIF_DetectedRangeGate;

typedef struct DPIF_DetectedRangeGates_t {
    uint16_t numRangeGates;    /* filled by process */
    uint16_t maxNumRangeGates; /* capacity */
    DPIF_DetectedRangeGate *array;
} DPIF_DetectedRangeGates;

/* The accelerator's CFAR list entry (8 bytes): word 0 the noise estimate or
 * the cell value, word 1 bits 0-11 the cell index, 12-23 the column. */
typedef struct DPIF_HWA_CFAR_DetOutput_t {
    union {
        uint32_t noise;
        uint32_t cut;
    };
    uint32_t cellIdx : 12;
    uint32_t iterNum : 12;
    uint32_t reserved : 8;
} DPIF_HWA_CFAR_DetOutput;

/* The accelerator's maximum statistics of one row (8 bytes). */
typedef struct DPIF_HWA_STATS_MaxOutput_t {
    uint32_t maxInd;
    uint32_t peak;
} DPIF_HWA_STATS_MaxOutput;

#ifdef __cplusplus
}
#endif

#endif /* DPIF_TYPES_H_ */
