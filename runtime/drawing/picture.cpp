// CPicture's loading and drawing through OLE's picture object, and the set of kept pictures.
#include "picture.h"

#include <climits>
#include <cstring>
#include <map>
#include <vector>

#include "quarn/bitmap_check.h"
#include "whole_file.h"

namespace quarn {
namespace {

// Bytes from a file or from a resource of the running executable all pass through LoadFromMemory,
// which wraps them in a memory stream for OLE to decode into the one IPicture that a CPicture
// holds. Draw and NaturalSize work from that object's HIMETRIC size, and DrawNatural joins the
// two. A picture handed to Keep is afterwards reached by its address, through one process-wide map
// that takes no lock.
constexpr int kHimetricPerInch = 2540;
// 256 << 20 is 268,435,456 bytes, which stays below the LONG_MAX that LoadFromMemory accepts.
constexpr std::size_t kLargestPictureFile = 256u << 20;

// A movable global block with a copy of the bytes, in a stream that frees it when released.
ComPtr<IStream> StreamOf(const std::uint8_t* bytes, std::size_t count) {
  ComPtr<IStream> stream;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, count);
  if (!block) return stream;
  if (void* target = GlobalLock(block)) {
    std::memcpy(target, bytes, count);
    GlobalUnlock(block);
    // TRUE passes the block to the stream, so success must return before the GlobalFree below;
    // after a failure the block is still this function's to free.
    if (SUCCEEDED(CreateStreamOnHGlobal(block, TRUE, stream.Receive()))) return stream;
  }
  GlobalFree(block);
  return stream;
}

bool LooksLikeBmp(const std::uint8_t* bytes, std::size_t count) {
  return count >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

}  // namespace

bool CPicture::LoadFromMemory(const std::uint8_t* bytes, std::size_t count) {
  Empty();
  // OleLoadPicture takes the length as a LONG, and a count above 2,147,483,647 would turn negative
  // in the cast.
  if (count == 0 || count > LONG_MAX) return false;
  if (LooksLikeBmp(bytes, count) && !IsSoundBitmap(bytes, count, true)) return false;
  ComPtr<IStream> stream = StreamOf(bytes, count);
  if (!stream) return false;
  return OleLoadPicture(stream.Get(), static_cast<LONG>(count), FALSE, IID_IPicture,
                        picture_.ReceiveVoid()) == S_OK &&
         picture_;
}

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  ReadWholeFile(path, bytes, kLargestPictureFile);
  return bytes;
}

ResourceData FindResourceData(HMODULE module, const char* type, const char* name) {
  HRSRC found = FindResourceA(module, name, type);
  DWORD size = found ? SizeofResource(module, found) : 0;
  HGLOBAL loaded = size ? LoadResource(module, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return {};
  return {static_cast<const std::uint8_t*>(data), size};
}

// Emptied here too, since a missing resource returns before LoadFromMemory could drop the old
// picture.
bool CPicture::LoadFromResource(const char* type, const char* name) {
  Empty();
  ResourceData data = FindResourceData(GetModuleHandleA(nullptr), type, name);
  if (!data.bytes) return false;
  std::vector<std::uint8_t> copy(data.bytes, data.bytes + data.size);
  return LoadFromMemory(copy.data(), copy.size());
}

bool CPicture::LoadFromFile(const std::string& path) {
  Empty();
  std::vector<std::uint8_t> bytes = FileBytes(path);
  return LoadFromMemory(bytes.data(), bytes.size());
}

bool CPicture::Draw(HDC dc, int x, int y, int width, int height) {
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  if (!picture_ || FAILED(picture_->get_Width(&w)) || FAILED(picture_->get_Height(&h)))
    return false;
  // HIMETRIC y runs upward, so the source starts at its top edge, y = h, and extends by -h. A
  // picture 1270 high is read from 1270 down to 0.
  return picture_->Render(dc, x, y, width, height, 0, h, w, -h, nullptr) == S_OK;
}

bool CPicture::NaturalSize(HDC dc, int& width, int& height) {
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  if (!picture_ || FAILED(picture_->get_Width(&w)) || FAILED(picture_->get_Height(&h)))
    return false;
  // A width of 5080 at 96 pixels per inch gives 5080 * 96 / 2540 = 192 pixels.
  width = MulDiv(w, GetDeviceCaps(dc, LOGPIXELSX), kHimetricPerInch);
  height = MulDiv(h, GetDeviceCaps(dc, LOGPIXELSY), kHimetricPerInch);
  return true;
}

bool CPicture::DrawNatural(HDC dc, int x, int y) {
  int width = 0, height = 0;
  return NaturalSize(dc, width, height) && Draw(dc, x, y, width, height);
}

namespace pictures {
namespace {

// The pictures a program has not freed are left to the process's end: OLE may be closed
// by the time static objects go, and releasing a picture then could fault.
struct Kept {
  std::map<std::uintptr_t, std::unique_ptr<CPicture>> byNumber;
  ~Kept() {
    // release() gives up each pointer without deleting it, so the map's own destruction finds only
    // null ones.
    for (auto& entry : byNumber) static_cast<void>(entry.second.release());
  }
};

Kept& TheKept() {
  static Kept kept;
  return kept;
}

}  // namespace

std::uintptr_t Keep(std::unique_ptr<CPicture> picture) {
  // Taken before the move below, which leaves `picture` null.
  const auto number = reinterpret_cast<std::uintptr_t>(picture.get());
  TheKept().byNumber[number] = std::move(picture);
  return number;
}

// The pointer is borrowed from the map and lasts until Free is called with its number.
CPicture* Find(std::uintptr_t number) {
  auto found = TheKept().byNumber.find(number);
  return found == TheKept().byNumber.end() ? nullptr : found->second.get();
}

void Free(std::uintptr_t number) { TheKept().byNumber.erase(number); }

std::size_t Count() { return TheKept().byNumber.size(); }

}  // namespace pictures

}  // namespace quarn
