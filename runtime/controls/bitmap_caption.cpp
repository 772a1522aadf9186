// Bitmap captions: which picture a caption names, its loading, and the picture a control
// shows until its caption changes, for the wrappers of bitmap buttons and statics.
#include "bitmap_caption.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "quarn/bitmap_check.h"
#include "whole_file.h"

namespace quarn {
namespace {

constexpr std::size_t kCaptionRoom = 260;
constexpr std::size_t kLargestBitmapFile = 64u << 20;

// True when a bitmap file holds the pixels its header claims: the system's loader may read
// past the end of one that does not.
bool IsWholeBitmapFile(const char* path) {
  std::vector<std::uint8_t> bytes;
  return ReadWholeFile(path, bytes, kLargestBitmapFile) &&
         IsSoundBitmap(bytes.data(), bytes.size(), true);
}

HBITMAP LoadBitmapFile(const char* path) {
  if (!IsWholeBitmapFile(path)) return nullptr;
  return static_cast<HBITMAP>(
      LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADFROMFILE));
}

HBITMAP LoadBitmapResource(const char* name) {
  return static_cast<HBITMAP>(
      LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

}  // namespace

HBITMAP LoadCaptionBitmap(const char* caption) {
  if (!caption) return nullptr;
  std::size_t length = strnlen(caption, kCaptionRoom);
  if (length == 0 || length >= kCaptionRoom) return nullptr;
  if (std::strchr(caption, ':')) return LoadBitmapFile(caption);
  if (std::isdigit(static_cast<unsigned char>(caption[0]))) {
    unsigned id = std::strtoul(caption, nullptr, 0) & 0xFFFF;
    return id ? LoadBitmapResource(MAKEINTRESOURCEA(id)) : nullptr;
  }
  return LoadBitmapResource(caption);
}

void BitmapCaption::ShowFromWindowText(HWND control) {
  char caption[kCaptionRoom + 1] = {};
  int length = GetWindowTextLengthA(control);
  if (length < static_cast<int>(kCaptionRoom)) GetWindowTextA(control, caption, sizeof caption);
  Show(control, caption);
}

void BitmapCaption::Show(HWND control, const char* caption) {
  auto shown = reinterpret_cast<HBITMAP>(SendMessageA(control, getImage_, IMAGE_BITMAP, 0));
  HBITMAP next = LoadCaptionBitmap(caption);
  SendMessageA(control, setImage_, IMAGE_BITMAP, reinterpret_cast<LPARAM>(next));
  if (shown && shown != image_.Get()) DeleteObject(shown);
  image_.Attach(next);
}

const MessageEntry CPictureCaptionWnd::kEntries[] = {
    OnMessage(WM_SETTEXT, &CPictureCaptionWnd::OnSetText),
};
const MessageMap CPictureCaptionWnd::kMessages = {&CColorWnd::kMessages, kEntries,
                                                  sizeof kEntries / sizeof kEntries[0]};

void CPictureCaptionWnd::PreSubclassWindow() {
  if (ShowsPicture()) picture_.ShowFromWindowText(GetSafeHwnd());
  CColorWnd::PreSubclassWindow();
}

bool CPictureCaptionWnd::OnSetText(WPARAM, LPARAM lParam, LRESULT&) {
  if (ShowsPicture()) picture_.Show(GetSafeHwnd(), reinterpret_cast<const char*>(lParam));
  return false;  // the control stores the text
}

}  // namespace quarn
