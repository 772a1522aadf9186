// The DirectX version probe: which DirectX the machine has, found step by step.
#pragma once

namespace quarn {

// The major version (0 to 8): the step that failed, or 0x801 when none did, shifted right by
// 8 bits. Each failing step writes its line to the debugger output.
int ProbeDirectXVersion();

}  // namespace quarn
