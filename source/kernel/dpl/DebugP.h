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
