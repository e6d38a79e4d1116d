// Cache maintenance on a core without cache: nothing to do.
#include <kernel/dpl/CacheP.h>

extern "C" {

void CacheP_init(void) {}
void CacheP_enable(uint32_t type) { (void)type; }
void CacheP_disable(uint32_t type) { (void)type; }
// Always 0, meaning no cache type is on, even after CacheP_enable, which ignores its type.
uint32_t CacheP_getEnabled(void) { return 0u; }
void CacheP_wbAll(uint32_t type) { (void)type; }
void CacheP_wbInvAll(uint32_t type) { (void)type; }

// The range calls ignore address, size and type, so a null pointer or a zero size returns at once
// like any other.
void CacheP_wb(void *addr, uint32_t size, uint32_t type)
{
    (void)addr;
    (void)size;
    (void)type;
}

void CacheP_inv(void *addr, uint32_t size, uint32_t type)
{
    (void)addr;
    (void)size;
    (void)type;
}

void CacheP_wbInv(void *addr, uint32_t size, uint32_t type)
{
    (void)addr;
    (void)size;
    (void)type;
}

}  // extern "C"
