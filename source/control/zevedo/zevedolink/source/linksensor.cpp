// Radar link: sensor commands (profiles, chirps, frames, start, stop, status,
// power save and loop-back).
#include "link_priv.h"

extern "C" {
ZEVEDOLINK_SENSOR_ONE(ZEVEDOLINK_DEFINE_ONE)
ZEVEDOLINK_SENSOR_TWO(ZEVEDOLINK_DEFINE_TWO)
}
