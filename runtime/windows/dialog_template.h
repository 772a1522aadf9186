// CDlgTempl: a dialog template laid out in memory in the system's DLGTEMPLATE form, from a
// header and control items that the run-time collects before the dialog is made.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quarn {

// A UTF-16 text with its terminator, as a template holds it.
using TemplateText = std::vector<wchar_t>;

// One control item of a template.
class CDlgItemTempl {
 public:
  // Stores the fields and the texts (ANSI, converted); false, with everything cleared, when a
  // text cannot be stored.
  bool Create(std::int16_t x, std::int16_t y, std::int16_t cx, std::int16_t cy, std::uint16_t id,
              DWORD style, const char* className, const char* title, std::uint16_t dataCount,
              const std::uint8_t* data, DWORD exStyle);
  // Replace the class name or the title; false, keeping the previous text, when the new one
  // cannot be had.
  bool SetClass(const char* text);
  bool SetTitle(const char* text);
  // Writes the record without its padding; the end of what was written.
  std::uint8_t* WriteTo(std::uint8_t* destination) const;
  void Clear();
  // Bytes of the record, rounded up to a multiple of 4.
  std::size_t RecordSize() const;

  DWORD Style = 0, ExStyle = 0;
  std::int16_t X = 0, Y = 0, Cx = 0, Cy = 0;
  std::uint16_t Id = 0;
  TemplateText Class{0}, Title{0};
  std::vector<std::uint8_t> Data;  // creation data; the run-time never gives any
};

class CDlgTempl {
 public:
  CDlgTempl() = default;
  CDlgTempl(const CDlgTempl&) = delete;
  CDlgTempl& operator=(const CDlgTempl&) = delete;
  ~CDlgTempl() { Clear(); }

  // The header values; the item count stays.
  bool SetHeader(DWORD style, DWORD exStyle, std::int16_t x, std::int16_t y, std::int16_t cx,
                 std::int16_t cy);
  // Replace an array by a text (nullptr: a single 0). False, keeping the previous array,
  // when the new one cannot be had.
  bool SetMenuName(const wchar_t* text);
  bool SetClassName(const wchar_t* text);
  bool SetTitle(const char* text);
  // Removes any font, then with a face sets DS_SETFONT, the point size and the face.
  bool SetFont(std::uint16_t pointSize, const char* face);
  // Appends an item made with CDlgItemTempl::Create; false, with nothing added, on failure.
  bool AddItem(std::int16_t x, std::int16_t y, std::int16_t cx, std::int16_t cy, std::uint16_t id,
               DWORD style, const char* className, const char* title, std::uint16_t dataCount,
               const std::uint8_t* data, DWORD exStyle);
  // Position of the first item with the 16-bit id, or -1 (also for the id -1).
  int FindItemIndex(int id) const;
  // The item with an id, or at a position; nullptr when there is none.
  const CDlgItemTempl* GetItem(int idOrPosition, bool byPosition) const;

  std::size_t HeaderSize() const;
  std::size_t TotalSize() const;
  // The template in a zero-filled, locked block of local memory, or nullptr when it is built
  // already (the block stays as it was) or there is no memory.
  const DLGTEMPLATE* Build();
  bool IsBuilt() const { return block_ != nullptr; }
  void FreeBuilt();
  // Writes the template into `block` of `size` bytes; false when it does not fit.
  bool WriteTo(std::uint8_t* block, std::size_t size) const;
  // Frees the built block, the arrays and the items.
  void Clear();

  DWORD Style() const { return style_; }
  std::uint16_t ItemCount() const { return static_cast<std::uint16_t>(items_.size()); }

 private:
  struct LocalBlock {
    void operator()(void* memory) const;
  };

  std::unique_ptr<void, LocalBlock> handle_;
  std::uint8_t* block_ = nullptr;
  std::vector<std::unique_ptr<CDlgItemTempl>> items_;
  DWORD style_ = 0, exStyle_ = 0;
  std::int16_t x_ = 0, y_ = 0, cx_ = 0, cy_ = 0;
  std::uint16_t pointSize_ = 0;
  TemplateText menu_{0}, class_{0}, title_{0};
  TemplateText face_;  // empty without a font
};

}  // namespace quarn
