// The executable's entry: find the program image resource, unscramble it, run it.
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "../engine/quarn.h"
#include "commands.h"
#include "image_scramble.h"

namespace {

constexpr char kImageResourceName[] = "A6F2D1FB";

// The directory of the running executable, with its trailing backslash.
std::string ModuleDirectory() {
  char path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(GetModuleHandleA(nullptr), path, MAX_PATH);
  std::string directory(path, n);
  std::size_t slash = directory.find_last_of('\\');
  return slash == std::string::npos ? std::string() : directory.substr(0, slash + 1);
}

// The unscrambled program image, or an empty buffer when the executable carries none.
std::unique_ptr<std::uint8_t[]> LoadProgramImage() {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC resource = FindResourceA(module, kImageResourceName, MAKEINTRESOURCEA(10));
  if (!resource) return nullptr;
  DWORD size = SizeofResource(module, resource);
  HGLOBAL loaded = LoadResource(module, resource);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes || size == 0) return nullptr;
  // One byte more than the resource, so an image without its zero byte still ends.
  std::unique_ptr<std::uint8_t[]> image(new (std::nothrow) std::uint8_t[size + 1]);
  if (!image) return nullptr;
  std::memcpy(image.get(), bytes, size);
  quarn::UnscrambleImage(image.get(), size);
  image[size] = 0;
  return image;
}

void RunProgram(std::uint8_t* image) {
  auto engine = std::make_unique<quarn::Quarn>();
  quarn::RegisterAllCommands(*engine);
  engine->ProgramImage = image;
  if (!engine->Load()) return;
  engine->ModuleDirectory = ModuleDirectory();
  engine->Run();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // OLE starts with the window system, when the program first needs it.
  if (auto image = LoadProgramImage()) RunProgram(image.get());
  return 0;
}
