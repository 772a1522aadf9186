// System functions looked up at their first call.
#pragma once
#include <windows.h>

namespace quarn {

// The function `name` of `library`, or nullptr when either is missing; callers keep it in a
// static, so the library is loaded at the first call. File dialogs, documents and sounds
// are reached this way, so that only programs that use them load their libraries: under
// Wine each of them, with what it pulls in, costs start-up time and megabytes of memory.
template <class Function>
Function LateBound(const char* library, const char* name) {
  HMODULE module = LoadLibraryA(library);
  FARPROC found = module ? GetProcAddress(module, name) : nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(found));
}

}  // namespace quarn
