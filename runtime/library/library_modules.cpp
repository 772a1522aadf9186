// Installing the runtime library's modules into an engine.
#include "library_modules.h"

#include "console.h"
#include "directories.h"
#include "files.h"

namespace quarn {

void InstallLibrary(Quarn& q) {
  q.InstallModule(ModuleSlot::kConsole, std::make_unique<ConsoleModule>());
  q.InstallModule(ModuleSlot::kFiles, std::make_unique<FileStreams>());
  q.InstallModule(ModuleSlot::kDirectories, std::make_unique<DirectorySearches>());
}

}  // namespace quarn
