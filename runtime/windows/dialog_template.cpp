// CDlgTempl and its items: the texts they hold, the sizes, and the DLGTEMPLATE bytes.
#include "dialog_template.h"

#include <cstring>
#include <new>

namespace quarn {
namespace {

// Keeps a dialog as separate header fields, texts and owned items, and turns them into one
// DLGTEMPLATE block that the system can read. The setters and AddItem only change the stored
// parts; Build then measures them, allocates a zeroed block and has WriteTo fill it. The block is
// a copy, so later changes reach the system only after FreeBuilt and another Build. The size
// functions and the writers go through the same fields under the same conditions, so a field added
// to one must be added to the other.
constexpr std::size_t kFixedHeaderBytes = 18;  // style to cy
constexpr std::size_t kFixedItemBytes = 18;    // style to id
constexpr UINT kBlockFlags = LMEM_MOVEABLE | LMEM_ZEROINIT;

std::size_t RoundUp4(std::size_t n) { return (n + 3) & ~static_cast<std::size_t>(3); }
// The stored terminator is part of size(), so "OK" counts 3 units, 6 bytes.
std::size_t Bytes(const TemplateText& text) { return text.size() * sizeof(wchar_t); }

// Replaces `target` by the text and its terminator (nullptr: a single 0); on failure the
// previous text stays.
bool Replace(TemplateText& target, const wchar_t* text) {
  try {
    // Built aside and swapped in, so an allocation that throws leaves `target` untouched.
    TemplateText made = text ? TemplateText(text, text + wcslen(text) + 1) : TemplateText{0};
    target.swap(made);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The same for an ANSI text, converted in the current code page.
bool ReplaceAnsi(TemplateText& target, const char* text) {
  if (!text) return Replace(target, nullptr);
  // Counting the terminator makes the conversion write it too, and keeps the length above 0 for an
  // empty text, so that 0 units can only mean failure.
  int length = static_cast<int>(std::strlen(text)) + 1;
  try {
    int units = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    if (units <= 0) return false;
    TemplateText made(static_cast<std::size_t>(units));
    if (MultiByteToWideChar(CP_ACP, 0, text, length, made.data(), units) != units) return false;
    target.swap(made);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Returns the byte after the value, so calls chain in field order. The type of the argument sets
// the width written: it must match the field's width in the template exactly.
template <class T>
std::uint8_t* Put(std::uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof value);
  return at + sizeof value;
}

std::uint8_t* Put(std::uint8_t* at, const TemplateText& text) {
  std::memcpy(at, text.data(), Bytes(text));
  return at + Bytes(text);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Items

bool CDlgItemTempl::Create(std::int16_t x, std::int16_t y, std::int16_t cx, std::int16_t cy,
                           std::uint16_t id, DWORD style, const char* className, const char* title,
                           std::uint16_t dataCount, const std::uint8_t* data, DWORD exStyle) {
  Style = style;
  ExStyle = exStyle;
  X = x, Y = y, Cx = cx, Cy = cy;
  Id = id;
  bool made = SetClass(className) && SetTitle(title);
  try {
    if (made && dataCount != 0 && data) Data.assign(data, data + dataCount);
  } catch (const std::bad_alloc&) {
    made = false;
  }
  // A failed item is emptied rather than left half filled; AddItem then drops it.
  if (!made) Clear();
  return made;
}

bool CDlgItemTempl::SetClass(const char* text) { return ReplaceAnsi(Class, text ? text : ""); }
bool CDlgItemTempl::SetTitle(const char* text) { return ReplaceAnsi(Title, text ? text : ""); }

std::uint8_t* CDlgItemTempl::WriteTo(std::uint8_t* at) const {
  at = Put(at, Style);
  at = Put(at, ExStyle);
  for (std::int16_t v : {X, Y, Cx, Cy}) at = Put(at, v);
  at = Put(at, Id);
  at = Put(at, Class);
  at = Put(at, Title);
  // The count is written even when it is 0. It fits 16 bits because Create takes no more than
  // that.
  at = Put(at, static_cast<std::uint16_t>(Data.size()));
  if (!Data.empty()) std::memcpy(at, Data.data(), Data.size());
  return at + Data.size();
}

void CDlgItemTempl::Clear() {
  Style = ExStyle = 0;
  X = Y = Cx = Cy = 0;
  Id = 0;
  // An absent text is still one 0 unit in the record; an empty vector would write nothing and
  // shift the fields after it.
  Class.assign(1, 0);
  Title.assign(1, 0);
  Data.clear();
}

// Class "BUTTON" (14 bytes) and title "Yes" (8) without data give 18 + 14 + 8 + 2 = 42, rounded up
// to 44 so that the next item starts on a multiple of 4.
std::size_t CDlgItemTempl::RecordSize() const {
  return RoundUp4(kFixedItemBytes + Bytes(Class) + Bytes(Title) + 2 + Data.size());
}

// ---------------------------------------------------------------------------------------
// The template

void CDlgTempl::LocalBlock::operator()(void* memory) const {
  // Undoes the single lock that Build took, then frees the handle.
  LocalUnlock(memory);
  LocalFree(memory);
}

bool CDlgTempl::SetHeader(DWORD style, DWORD exStyle, std::int16_t x, std::int16_t y,
                          std::int16_t cx, std::int16_t cy) {
  // Replaces the whole style, the DS_SETFONT bit included, so SetFont has to come after this call.
  style_ = style;
  exStyle_ = exStyle;
  x_ = x, y_ = y, cx_ = cx, cy_ = cy;
  return true;
}

bool CDlgTempl::SetMenuName(const wchar_t* text) { return Replace(menu_, text); }
bool CDlgTempl::SetClassName(const wchar_t* text) { return Replace(class_, text); }
bool CDlgTempl::SetTitle(const char* text) { return ReplaceAnsi(title_, text); }

bool CDlgTempl::SetFont(std::uint16_t pointSize, const char* face) {
  // The bit decides whether size and font name are measured and written. It is set again only once
  // the name is stored, so a failed conversion leaves a template without a font.
  style_ &= ~static_cast<DWORD>(DS_SETFONT);
  face_.clear();
  pointSize_ = 0;
  if (!face) return true;
  if (!ReplaceAnsi(face_, face)) return false;
  style_ |= DS_SETFONT;
  pointSize_ = pointSize;
  return true;
}

bool CDlgTempl::AddItem(std::int16_t x, std::int16_t y, std::int16_t cx, std::int16_t cy,
                        std::uint16_t id, DWORD style, const char* className, const char* title,
                        std::uint16_t dataCount, const std::uint8_t* data, DWORD exStyle) {
  // The item count of the header is 16 bits wide.
  if (items_.size() >= 0xFFFF) return false;
  try {
    auto item = std::make_unique<CDlgItemTempl>();
    if (!item->Create(x, y, cx, cy, id, style, className, title, dataCount, data, exStyle))
      return false;
    // Appended only when complete: a failure at any step leaves the list as it was.
    items_.push_back(std::move(item));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int CDlgTempl::FindItemIndex(int id) const {
  // Without this test -1 would be cut to 0xFFFF and could match an item with that id.
  if (id == -1) return -1;
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->Id == static_cast<std::uint16_t>(id)) return static_cast<int>(i);
  return -1;
}

const CDlgItemTempl* CDlgTempl::GetItem(int idOrPosition, bool byPosition) const {
  int position = byPosition ? idOrPosition : FindItemIndex(idOrPosition);
  if (position < 0 || static_cast<std::size_t>(position) >= items_.size()) return nullptr;
  return items_[static_cast<std::size_t>(position)].get();
}

std::size_t CDlgTempl::HeaderSize() const {
  std::size_t size = kFixedHeaderBytes + Bytes(menu_) + Bytes(class_) + Bytes(title_);
  if (style_ & DS_SETFONT) size += 2 + Bytes(face_);
  return RoundUp4(size);
}

std::size_t CDlgTempl::TotalSize() const {
  std::size_t size = HeaderSize();
  for (const auto& item : items_) size += item->RecordSize();
  return size;
}

const DLGTEMPLATE* CDlgTempl::Build() {
  // One block at a time: until FreeBuilt, a second call gets nullptr and the first block stays
  // valid.
  if (IsBuilt()) return nullptr;
  std::size_t size = TotalSize();
  HLOCAL memory = LocalAlloc(kBlockFlags, size);
  if (!memory) return nullptr;
  auto* block = static_cast<std::uint8_t*>(LocalLock(memory));
  if (!block) {
    // handle_ does not own the memory yet, so it is freed by hand here.
    LocalFree(memory);
    return nullptr;
  }
  handle_.reset(memory);
  block_ = block;
  WriteTo(block_, size);
  return reinterpret_cast<const DLGTEMPLATE*>(block_);
}

void CDlgTempl::FreeBuilt() {
  handle_.reset();
  block_ = nullptr;
}

bool CDlgTempl::WriteTo(std::uint8_t* block, std::size_t size) const {
  if (!block || size < TotalSize()) return false;
  std::uint8_t* at = Put(block, style_);
  at = Put(at, exStyle_);
  at = Put(at, ItemCount());
  for (std::int16_t v : {x_, y_, cx_, cy_}) at = Put(at, v);
  at = Put(at, menu_);
  at = Put(at, class_);
  at = Put(at, title_);
  if (style_ & DS_SETFONT) {
    at = Put(at, pointSize_);
    at = Put(at, face_);
  }
  // Skips the padding after the last text, which stays 0 from the allocation; items advance by
  // RecordSize for the same reason.
  at = block + HeaderSize();
  for (const auto& item : items_) {
    item->WriteTo(at);
    at += item->RecordSize();
  }
  return true;
}

void CDlgTempl::Clear() {
  FreeBuilt();
  items_.clear();
  menu_.assign(1, 0);
  class_.assign(1, 0);
  title_.assign(1, 0);
  face_.clear();
}

}  // namespace quarn
