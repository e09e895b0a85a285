// Stand-in until the pack builder writes this file.
#include "data/sequence_offsets.h"

namespace data {

const std::array<uint32_t, SequenceImages> SequenceOffsets{};

}  // namespace data
