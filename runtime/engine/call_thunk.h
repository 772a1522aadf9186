// The routine that calls a library function with a slot list built at run time.
#pragma once
#include <cstdint>

extern "C" {

// Pushes slots[count-1] .. slots[0] and calls fn; ESP is restored afterwards whether fn
// popped its arguments (callee-cleans) or not (caller-cleans). Returns EDX:EAX. A
// floating-point result left in ST0 is popped and stored at *st0 (when st0 is not null);
// without one, *st0 is left unchanged. Defined in call_thunk.S.
std::uint64_t QuarnCallSlots(void* fn, const std::uint32_t* slots, std::uint32_t count,
                             double* st0);
}
