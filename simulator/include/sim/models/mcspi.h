// The device's multi-channel SPI controller A as the simulator models it, and
// the other controller on its bus when it runs as peripheral.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/time.h"

namespace sim::mcspi {

// Another controller on the bus selects the module (running as peripheral,
// channel 0) after `delay` and clocks `words` back to back, one every
// `word_time`, taking the module's words in exchange.
void external_transfer(const std::vector<uint32_t> &words, Time word_time = microseconds(8),
                       Time delay = microseconds(100));
// The words that controller took from the module in its last transfer.
const std::vector<uint32_t> &external_received();

}  // namespace sim::mcspi
