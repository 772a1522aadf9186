// The resolver of the system functions that are loaded at their first call: the stubs
// that startup/system_imports.py writes come here once per function.
#include <windows.h>

namespace {

struct ImportEntry {
  void** slot;
  const char* name;
  const char* library;
};

// Only kernel32 is sure to be there: nothing from the libraries being loaded can report.
[[noreturn]] void ReportMissing(const ImportEntry& entry) {
  char text[256] = "";
  lstrcpynA(text, entry.name, 100);
  lstrcatA(text, " is missing from ");
  lstrcpynA(text + lstrlenA(text), entry.library, 100);
  FatalAppExitA(0, text);
  ExitProcess(255);
}

}  // namespace

extern "C" void* __stdcall QuarnResolveImport(const ImportEntry* entry) {
  HMODULE module = GetModuleHandleA(entry->library);
  if (!module) module = LoadLibraryA(entry->library);
  FARPROC function = module ? GetProcAddress(module, entry->name) : nullptr;
  if (!function) ReportMissing(*entry);
  void* target = reinterpret_cast<void*>(function);
  *entry->slot = target;
  return target;
}
