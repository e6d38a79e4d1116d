// The fused values of the top efuse block, for tests.
#pragma once

#include <cstdint>

namespace sim::models {

// Value of EFUSE0_ROW_18 out of the box: silicon revision (bits 3:0) 2.
constexpr uint32_t kDefaultEfuseRow18 = 0x00000002u;

// Sets the fused value of EFUSE0_ROW_18 (bits 3:0: the silicon revision).
// Fuses keep their value across device resets.
void set_efuse_row18(uint32_t value);

}  // namespace sim::models
