#include "host/common/seeker.h"

namespace host::common {

bool Seeker::passEnded(uint32_t tick) {
  if (!target_ || tick < *target_) return false;
  target_.reset();
  return true;
}

}  // namespace host::common
