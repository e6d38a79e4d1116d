// Radar link: monitor commands.
#include "link_priv.h"

extern "C" {
ZEVEDOLINK_MONITOR_ONE(ZEVEDOLINK_DEFINE_ONE)
ZEVEDOLINK_MONITOR_TWO(ZEVEDOLINK_DEFINE_TWO)
}
