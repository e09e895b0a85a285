// Stand-in until the font generator writes this file: every slot blank.
#include "data/font.h"

namespace data {

const std::array<uint32_t, FontSlots> FontDirectory{};
const uint8_t FontBlock[] = {0, 0, 0, 0};
const uint32_t FontBlockBytes = sizeof FontBlock;

}  // namespace data
