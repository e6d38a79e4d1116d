// A fixed-seed generator for synthetic scenes: xorshift32 with a uniform
// and an approximately Gaussian draw (sum of twelve uniforms), built from
// integer and float arithmetic only so that every platform draws the same
// numbers.
#ifndef GTRACK_TEST_RNG_H_
#define GTRACK_TEST_RNG_H_

#include <cstdint>

class Rng {
public:
    explicit Rng(uint32_t seed) : state_((seed != 0U) ? seed : 0x9E3779B9U) {}

    uint32_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

    // Uniform in [0, 1).
    float uniform() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }

    // Uniform in [lo, hi).
    float uniform(float lo, float hi) { return lo + (hi - lo) * uniform(); }

    // Zero mean, standard deviation sigma, bounded at six sigma.
    float gaussian(float sigma)
    {
        float sum = 0.0f;
        for (int i = 0; i < 12; i++) {
            sum += uniform();
        }
        return (sum - 6.0f) * sigma;
    }

private:
    uint32_t state_;
};

#endif  // GTRACK_TEST_RNG_H_
