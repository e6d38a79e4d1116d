/*
 * Formatted output with the C printf conventions.
 *
 * Conversions: d i u o x X c s p f F e E %, flags - 0 + space #, field width
 * and precision (digits or *), length modifiers hh h l ll z j t (L is read
 * and ignored). %n is not supported and prints nothing. Every function
 * returns the number of characters the complete output has, whether or not
 * it all fitted.
 *
 * %f, %F, %e and %E print what the C library prints for every double: the
 * exact binary value rounded to the precision (6 when none is given), ties
 * to even, with every digit, at any magnitude and precision. %g and %a are
 * not supported: they are printed as written, like any unknown conversion.
 */
#ifndef STANDIN_PRINTF_H_
#define STANDIN_PRINTF_H_

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/** The output sink, defined by the program: receives every character of printf_ and vprintf_. */
void putchar_(char c);

int printf_(const char *format, ...) __attribute__((format(printf, 1, 2)));
int vprintf_(const char *format, va_list va);
/** Formats into buffer; at most count - 1 characters plus the terminating NUL (nothing when count is 0). */
int snprintf_(char *buffer, size_t count, const char *format, ...) __attribute__((format(printf, 3, 4)));
int vsnprintf_(char *buffer, size_t count, const char *format, va_list va);

#ifdef __cplusplus
}
#endif

#endif /* STANDIN_PRINTF_H_ */
