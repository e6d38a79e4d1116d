/*
 * Diagnostic output: zone-filtered log messages and the two forms of
 * assertion (with and without a report). Formatting follows the C printf
 * conventions; every character goes to the program's sink putchar_.
 */
#ifndef DEBUGP_H_
#define DEBUGP_H_

#include <stdint.h>
#include <kernel/dpl/SystemP.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DebugP_ZONE_ALWAYS_ON (1U)
#define DebugP_ZONE_ERROR (2U)
#define DebugP_ZONE_WARNING (4U)
#define DebugP_ZONE_INFO (8U)

/** Enabled zones; starts at DebugP_ZONE_ALWAYS_ON. */
extern uint32_t gDebugLogZone;

void _DebugP_logZone(uint32_t logZone, const char *format, ...) __attribute__((format(printf, 2, 3)));
int _DebugP_log(const char *format, ...) __attribute__((format(printf, 1, 2)));
void DebugP_logChar(char c);
uint32_t DebugP_logZoneEnable(uint32_t mask);
uint32_t DebugP_logZoneDisable(uint32_t mask);
void DebugP_logZoneRestore(uint32_t mask);
void _DebugP_assert(int expression, const char *file, const char *function, int line, const char *expressionString);
void _DebugP_assertNoLog(int expression);

/* UART log writer and line input. */
extern uint32_t gDebugP_uartDrvIndex;
void DebugP_uartSetDrvIndex(uint32_t uartDrvIndex);
void DebugP_uartLogWriterPutChar(char character);
void DebugP_uartLogWriterPutLine(uint8_t *lineBuf, uint16_t count);
void DebugP_uartLogWriterPutCharBuffered(char character);
int32_t DebugP_readLine(char *lineBuf, uint32_t bufSize);
int32_t DebugP_scanf(const char *format, ...);

/*
 * Log text in memory: the shared-memory writer puts complete lines into a
 * ring record shared with another processor or a debugger, the memory-trace
 * writer fills the program's buffer gDebugMemLog cyclically, and the
 * shared-memory reader (an RTOS task) empties rings and prints their lines.
 * Every line starts with "[<core>] <seconds>.<microseconds>s : ".
 *
 * Never let putchar_ feed the writer of a ring that this program's own reader
 * prints: each printed line would come back with a new prefix. A line that
 * reaches the writer of such a ring while the reader prints is dropped.
 */
#define DebugP_SHM_LOG_IS_VALID (0x12345678U)
#define DebugP_SHM_LOG_SIZE (2048U)
#define DebugP_SHM_LOG_BUF_SIZE (DebugP_SHM_LOG_SIZE - 16U)
#define DebugP_MEM_LOG_LINE_CHARS (120U)
#define DebugP_SHM_LOG_READER_LINE_CHARS (130U)
#define DebugP_SHM_LOG_MAX_CORES (1U)

/** The shared ring record (little-endian; the interface between writer and reader). */
typedef struct DebugP_ShmLog_s {
    volatile uint32_t isValid;
    volatile uint32_t rdIndex;
    volatile uint32_t wrIndex;
    volatile uint32_t rsv;
    volatile uint8_t buffer[DebugP_SHM_LOG_BUF_SIZE];
} DebugP_ShmLog;

/** State of the shared-memory log reader. */
typedef struct DebugP_ShmLogReaderCtrl_s {
    uint8_t isCoreShmLogInialized[DebugP_SHM_LOG_MAX_CORES];
    DebugP_ShmLog *shmLog;
    uint8_t numCores;
    char lineBuf[DebugP_SHM_LOG_READER_LINE_CHARS + 3U];
} DebugP_ShmLogReaderCtrl;

extern DebugP_ShmLogReaderCtrl gDebugShmLogReaderCtrl;

/** The memory-trace buffer and its size, defined by the program that uses the memory-trace writer. */
extern char gDebugMemLog[];
extern uint32_t gDebugMemLogSize;
extern uint32_t gDebugMemLogWriteIndex;
extern uint32_t gDebugMemLogIsWrapAround;

void DebugP_shmLogWriterInit(DebugP_ShmLog *shmLog, uint16_t selfCoreId);
void DebugP_shmLogWriterPutChar(char character);
void DebugP_shmLogWriterPutLine(uint8_t *buf, uint16_t count);
void DebugP_memLogWriterInit(uint16_t selfCoreId);
void DebugP_memLogWriterPutChar(char character);
void DebugP_memTraceLogWriterPutLine(uint8_t *buf, uint16_t count);
void DebugP_shmLogReaderInit(DebugP_ShmLog *shmLog, uint16_t numCores);
/* Takes one line of at most bufSize characters (buf holds bufSize + 3); bufSize 0 takes nothing and returns 0. */
uint32_t DebugP_shmLogReaderGetString(DebugP_ShmLog *shmLog, char *buf, uint32_t bufSize);
void DebugP_shmLogReaderTaskMain(void *args);
void DebugP_shmLogReaderTaskCreate(void);

/*
 * The file named in an assertion report is the module's name (the source
 * file's base name); the build defines KIT_MODULE_NAME for each source.
 */
#if defined(KIT_MODULE_NAME)
#define DebugP_FILE KIT_MODULE_NAME
#else
#define DebugP_FILE __FILE__
#endif

#define DebugP_assert(expression) \
    _DebugP_assert((int)((expression) ? 1 : 0), DebugP_FILE, __func__, __LINE__, #expression)
#define DebugP_assertNoLog(expression) _DebugP_assertNoLog((int)((expression) ? 1 : 0))

#define DebugP_log(format, ...) _DebugP_logZone(DebugP_ZONE_ALWAYS_ON, format, ##__VA_ARGS__)
#define DebugP_logError(format, ...) \
    _DebugP_logZone(DebugP_ZONE_ERROR, "ERROR: %s:%d: " format, __func__, __LINE__, ##__VA_ARGS__)
#define DebugP_logWarn(format, ...) \
    _DebugP_logZone(DebugP_ZONE_WARNING, "WARNING: %s:%d: " format, __func__, __LINE__, ##__VA_ARGS__)
#define DebugP_logInfo(format, ...) \
    _DebugP_logZone(DebugP_ZONE_INFO, "INFO: %s:%d: " format, __func__, __LINE__, ##__VA_ARGS__)

#ifdef __cplusplus
}
#endif

#endif /* DEBUGP_H_ */
