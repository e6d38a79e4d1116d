// Reading the committed test-bench files, and the comparison the
// demonstration programs make (a NaN never counts as a match).
#pragma once

#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

template <typename T>
std::vector<T> readBench(const std::string &name)
{
    std::vector<T> v;
    FILE *f = fopen((std::string(KIT_BENCH_DIR) + "/" + name).c_str(), "rb");
    if (f == nullptr) {
        return v;
    }
    T x;
    while (fread(&x, sizeof(T), 1, f) == 1) {
        v.push_back(x);
    }
    fclose(f);
    return v;
}

// Within the programs' tolerance and, tighter, within 1e-5 relative.
inline bool matches(float got, float want, float tolerance)
{
    if (isnan(got) || isnan(want)) {
        return false;
    }
    const double d = fabs(static_cast<double>(got) - static_cast<double>(want));
    return (d <= static_cast<double>(tolerance)) && (d <= 1e-5 * fmax(1.0, fabs(static_cast<double>(want))));
}

#define BENCH_HOOKS(prefix)                                                              \
    extern "C" void *prefix##_malloc(uint32_t size) { return malloc(size); }             \
    extern "C" void prefix##_free(void *p, uint32_t) { free(p); }
