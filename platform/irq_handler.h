#pragma once

namespace platform {

// A protected-mode interrupt handler.
using IrqHandler = void (*)();

}  // namespace platform
