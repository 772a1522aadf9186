// The image commands: load (148), draw (149) and free (150) bitmaps, icons, cursors, enhanced
// metafiles and pictures, and a bitmap's size (19).
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "arguments.h"
#include "bitmap_printer.h"
#include "drawing_context.h"
#include "picture.h"
#include "quarn/bitmap_check.h"
#include "quarn/drawing_commands.h"
#include "window_commands.h"

namespace quarn {
namespace {

enum ImageKind : std::int32_t { kBitmap = 0, kIcon = 1, kCursor = 2, kMetafile = 3, kPicture = 4 };

constexpr std::int32_t kMap3dColoursFlag = 0x1000;
constexpr std::int32_t kSystemFlag = 0x100;
constexpr std::int32_t kSystemTypeMask = 0xF;
constexpr char kPictureResourceType[] = "RTIMAGE";
constexpr DWORD kSourceCopy = 0xCC0020;

// What 148 and 150 read from their type argument.
struct ImageType {
  std::int32_t kind = kBitmap;
  UINT loadFlags = 0;
  bool system = false;
};

// The type without its flags: ErrorCode 7 when it is above 4 then.
bool ReadImageType(Quarn& q, ParsedLine& line, int index, ImageType& type) {
  Value value;
  if (!NumberArgument(q, line, index, value)) return false;
  std::int32_t kind = value.Int;
  if (kind & kMap3dColoursFlag) {
    kind &= ~kMap3dColoursFlag;
    type.loadFlags |= LR_LOADMAP3DCOLORS;
  }
  if (kind & kSystemFlag) {
    kind &= kSystemTypeMask;
    type.system = true;
  }
  if (kind < 0 || kind > kPicture) return q.Fail(ERR_OUT_OF_RANGE), false;
  type.kind = kind;
  return true;
}

// Where an image comes from: a resource identifier (a number), a file (a text with a dot)
// or a resource name (any other text).
struct ImageSource {
  bool isFile = false;
  std::string name;  // a file path or a resource name
  WORD id = 0;       // a resource identifier, when `name` is empty and it is no file
  const char* ResourceName() const { return name.empty() ? MAKEINTRESOURCEA(id) : name.c_str(); }
  bool Usable() const { return isFile || !name.empty() || id != 0; }
};

bool ReadImageSource(Quarn& q, ParsedLine& line, ImageSource& source) {
  Value value;
  if (!q.EvalArg(value, line, 0, kAnyType)) return false;
  if (value.Type == T_STRING) {
    source.name.assign(value.Str ? value.Str : "", TextLength(value));
    source.isFile = source.name.find('.') != std::string::npos;
  } else {
    source.id = static_cast<WORD>(value.Int & 0xFFFF);
  }
  return true;
}

// The executable's bitmap resource passes the bitmap check (SizeofResource its length).
bool SoundBitmapResource(HMODULE module, const char* name) {
  ResourceData data = FindResourceData(module, MAKEINTRESOURCEA(2), name);
  return data.bytes && IsSoundBitmap(data.bytes, data.size, false);
}

HANDLE LoadBitmapImage(const ImageSource& source, const ImageType& type) {
  HMODULE module = type.system ? nullptr : GetModuleHandleA(nullptr);
  UINT flags = type.loadFlags | LR_CREATEDIBSECTION;
  if (source.isFile) {
    std::vector<std::uint8_t> bytes = FileBytes(source.name);
    if (!IsSoundBitmap(bytes.data(), bytes.size(), true)) return nullptr;
    return LoadImageA(nullptr, source.name.c_str(), IMAGE_BITMAP, 0, 0, flags | LR_LOADFROMFILE);
  }
  if (!type.system && !SoundBitmapResource(module, source.ResourceName())) return nullptr;
  return LoadImageA(module, source.ResourceName(), IMAGE_BITMAP, 0, 0, flags);
}

HANDLE LoadIconOrCursor(const ImageSource& source, const ImageType& type) {
  UINT imageType = type.kind == kIcon ? IMAGE_ICON : IMAGE_CURSOR;
  UINT flags = type.loadFlags;
  if (source.isFile)
    return LoadImageA(nullptr, source.name.c_str(), imageType, 0, 0, flags | LR_LOADFROMFILE);
  if (type.system && source.name.empty()) flags |= LR_SHARED | LR_DEFAULTSIZE;
  HMODULE module = type.system ? nullptr : GetModuleHandleA(nullptr);
  return LoadImageA(module, source.ResourceName(), imageType, 0, 0, flags);
}

// An enhanced metafile from a file only, from the bytes read once: its header record, its
// signature and its sizes inside the data.
HANDLE LoadMetafile(const ImageSource& source) {
  if (!source.isFile) return nullptr;
  std::vector<std::uint8_t> bytes = FileBytes(source.name);
  constexpr std::size_t kHeaderSize = 88;
  constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
  if (bytes.size() < kHeaderSize) return nullptr;
  const std::uint8_t* b = bytes.data();
  std::uint32_t recordType = bitmap_check::Le(b, 4), headerSize = bitmap_check::Le(b + 4, 4),
                signature = bitmap_check::Le(b + 40, 4), total = bitmap_check::Le(b + 48, 4);
  if (recordType != EMR_HEADER || signature != kSignature || headerSize < kHeaderSize ||
      headerSize > total || total > bytes.size())
    return nullptr;
  return SetEnhMetaFileBits(total, b);
}

std::uintptr_t LoadPicture(const ImageSource& source, const ImageType& type) {
  if (type.system) return 0;
  auto picture = std::make_unique<CPicture>();
  bool loaded = source.isFile
                    ? picture->LoadFromFile(source.name)
                    : picture->LoadFromResource(kPictureResourceType, source.ResourceName());
  return loaded ? pictures::Keep(std::move(picture)) : 0;
}

std::uintptr_t LoadImageOf(const ImageSource& source, const ImageType& type) {
  if (!source.Usable()) return 0;
  switch (type.kind) {
    case kBitmap:
      return reinterpret_cast<std::uintptr_t>(LoadBitmapImage(source, type));
    case kIcon:
    case kCursor:
      return reinterpret_cast<std::uintptr_t>(LoadIconOrCursor(source, type));
    case kMetafile:
      return reinterpret_cast<std::uintptr_t>(LoadMetafile(source));
    default:
      return LoadPicture(source, type);
  }
}

// The arguments of 149 after the window.
struct DrawRequest {
  std::int32_t image = 0, kind = 0, x = 0, y = 0, width = 0, height = 0;
  DWORD operation = kSourceCopy;
  int count = 0;  // of all arguments
  bool Sized() const { return count >= 7; }
  bool Empty() const { return Sized() && (width <= 0 || height <= 0); }
};

bool ReadDrawRequest(Quarn& q, ParsedLine& line, DrawRequest& r) {
  std::int32_t n[7] = {};
  r.count = line.Count;
  if (!NumberArguments(q, line, 1, r.count - 1, n)) return false;
  r.image = n[0];
  r.kind = n[1];
  r.x = n[2];
  r.y = n[3];
  r.width = n[4];
  r.height = n[5];
  if (r.count == 8) r.operation = static_cast<DWORD>(n[6]);
  return true;
}

// ErrorCode 7 for a kind 149 cannot draw, 1 for an argument count the kind does not take.
bool CheckDrawRequest(Quarn& q, const DrawRequest& r) {
  if (r.kind != kBitmap && r.kind != kIcon && r.kind != kMetafile && r.kind != kPicture)
    return q.Fail(ERR_OUT_OF_RANGE), false;
  bool counted = r.kind == kBitmap     ? r.count >= 7
                 : r.kind == kMetafile ? r.count == 7
                 : r.kind == kPicture  ? r.count == 5 || r.count == 7
                                       : true;
  if (!counted) return q.Fail(ERR_MALFORMED), false;
  return true;
}

HANDLE HandleOf(std::int32_t image) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(image)));
}

std::uintptr_t NumberOf(std::int32_t image) {
  return static_cast<std::uintptr_t>(static_cast<std::uint32_t>(image));
}

// The memory context that bitmaps are copied from, compatible with the screen and made once
// for the thread, with the last bitmap copied left selected in it: under Wine making a
// context, and selecting a bitmap into one, each cost more than copying a small bitmap. A
// bitmap is let go before it is freed or printed, since a selected one can be neither.
class BitmapSource {
 public:
  BitmapSource() : memory_(nullptr) {}
  BitmapSource(const BitmapSource&) = delete;
  BitmapSource& operator=(const BitmapSource&) = delete;
  ~BitmapSource() { Release(selected_); }

  // The context with `bitmap` selected; with the context's own empty bitmap when `bitmap`
  // cannot be selected (it is no bitmap, or a program's context holds it).
  HDC With(HBITMAP bitmap) {
    if (bitmap != selected_) {
      Release(selected_);
      HGDIOBJ previous = SelectObject(memory_.Get(), bitmap);
      if (previous) {
        if (!empty_) empty_ = previous;
        selected_ = bitmap;
      }
    }
    return memory_.Get();
  }
  // Gives the context's own bitmap back in place of `bitmap`, when that is the one selected.
  void Release(HBITMAP bitmap) {
    if (!bitmap || bitmap != selected_) return;
    SelectObject(memory_.Get(), empty_);
    selected_ = nullptr;
  }

 private:
  CMemoryDC memory_;
  HGDIOBJ empty_ = nullptr;
  HBITMAP selected_ = nullptr;
};

BitmapSource& Bitmaps() {
  thread_local BitmapSource source;
  return source;
}

HBITMAP BitmapOf(std::int32_t image) { return static_cast<HBITMAP>(HandleOf(image)); }

// While the window is printed its bitmaps are stretched onto the printer into their
// rectangle, in the print's own coordinates.
void PrintBitmap(HDC printer, const DrawRequest& r) {
  Bitmaps().Release(BitmapOf(r.image));
  GBitmapPrinter bitmap;
  bitmap.SetImage(BitmapOf(r.image), nullptr);
  bitmap.SetTargetRect({r.x, r.y, Plus(r.x, r.width), Plus(r.y, r.height)});
  bitmap.PrintOn(printer);
}

void DrawBitmap(CQuarnWnd& window, HDC dc, const DrawRequest& r) {
  if (window.PrintDC) return PrintBitmap(dc, r);
  BitBlt(dc, r.x, r.y, r.width, r.height, Bitmaps().With(BitmapOf(r.image)), 0, 0, r.operation);
}

void DrawImageOn(CQuarnWnd& window, HDC dc, const DrawRequest& r) {
  if (r.image == 0 || r.Empty()) return;
  switch (r.kind) {
    case kBitmap:
      return DrawBitmap(window, dc, r);
    case kIcon:
      DrawIcon(dc, r.x, r.y, static_cast<HICON>(HandleOf(r.image)));
      return;
    case kMetafile: {
      RECT box = {r.x, r.y, Plus(r.x, r.width), Plus(r.y, r.height)};
      PlayEnhMetaFile(dc, static_cast<HENHMETAFILE>(HandleOf(r.image)), &box);
      return;
    }
    default:
      if (CPicture* picture = pictures::Find(NumberOf(r.image))) {
        if (r.Sized())
          picture->Draw(dc, r.x, r.y, r.width, r.height);
        else
          picture->DrawNatural(dc, r.x, r.y);
      }
  }
}

void FreeImageOf(std::int32_t image, std::int32_t kind) {
  HANDLE handle = HandleOf(image);
  switch (kind) {
    case kBitmap:
      Bitmaps().Release(static_cast<HBITMAP>(handle));
      DeleteObject(handle);
      return;
    case kIcon:
      DestroyIcon(static_cast<HICON>(handle));
      return;
    case kCursor:
      DestroyCursor(static_cast<HCURSOR>(handle));
      return;
    case kMetafile:
      DeleteEnhMetaFile(static_cast<HENHMETAFILE>(handle));
      return;
    default:
      pictures::Free(NumberOf(image));
  }
}

}  // namespace

bool LoadImageCommand(Quarn& q, ParsedLine& line) {
  ImageSource source;
  ImageType type;
  if (!ReadImageSource(q, line, source) || !ReadImageType(q, line, 1, type)) return false;
  q.StartWindowSystem();
  return ReturnInt(q, line, static_cast<std::int64_t>(LoadImageOf(source, type)));
}

bool DrawImage(Quarn& q, ParsedLine& line) {
  CQuarnWnd* window = nullptr;
  if (!WindowArgument(q, line, 0, window)) return false;
  DrawingContext context(*window, true, Changes::kNothing);
  DrawRequest r;
  if (!ReadDrawRequest(q, line, r) || !CheckDrawRequest(q, r)) return false;
  if (context) DrawImageOn(*window, context.Get(), r);
  return true;
}

bool FreeImage(Quarn& q, ParsedLine& line) {
  Value image;
  ImageType type;
  if (!NumberArgument(q, line, 0, image) || !ReadImageType(q, line, 1, type)) return false;
  if (image.Int != 0) FreeImageOf(image.Int, type.kind);
  return true;
}

bool BitmapSize(Quarn& q, ParsedLine& line) {
  Value image;
  if (!NumberArgument(q, line, 0, image)) return false;
  if (image.Int == 0) return q.Fail(ERR_BITMAP_ZERO), false;
  HGDIOBJ handle = HandleOf(image.Int);
  BITMAP bitmap = {};
  if (GetObjectType(handle) != OBJ_BITMAP || !GetObjectA(handle, sizeof bitmap, &bitmap))
    return q.Fail(ERR_NOT_A_BITMAP), false;
  const std::int32_t values[] = {bitmap.bmWidth, bitmap.bmHeight};
  return StoreOutputs(q, line, 1, values, 2);
}

}  // namespace quarn
