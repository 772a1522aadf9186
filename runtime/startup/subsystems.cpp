// Assembling the run-time: the layers above the engine installed into it, bottom up.
#include "subsystems.h"

#include "commands.h"
#include "controls_module.h"
#include "directx_module.h"
#include "library_modules.h"
#include "window_painter.h"
#include "windows_module.h"

namespace quarn {

void InstallSubsystems(Quarn& q) {
  RegisterAllCommands(q);
  InstallLibrary(q);
  InstallWindows(q);
  InstallControls(q);
  InstallDrawing(q);
  InstallDirectX(q);
}

}  // namespace quarn
