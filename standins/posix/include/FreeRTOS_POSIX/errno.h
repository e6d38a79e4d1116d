/* Error numbers of the POSIX layer: those of the C library's <errno.h>. */
#ifndef FREERTOS_POSIX_ERRNO_H_
#define FREERTOS_POSIX_ERRNO_H_

#include <errno.h>

#endif /* FREERTOS_POSIX_ERRNO_H_ */
