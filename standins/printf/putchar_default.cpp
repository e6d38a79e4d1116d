// Sink of formatted output for programs that define no putchar_ of their own:
// the debugger console (the C runtime's putchar). A program's putchar_
// replaces this one.
#include <stdio.h>

#include "printf.h"

extern "C" __attribute__((weak)) void putchar_(char c) { (void)putchar(static_cast<unsigned char>(c)); }
