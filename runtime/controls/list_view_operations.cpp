// The operations of command 222 on a list view ("SysListView32"): items, subitems, columns,
// selection and search.
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "control_operations.h"

namespace quarn {
namespace {

// Translates list view operations into LVM_ messages. kListView maps an operation number to a
// plain message or to one of the functions here, which read their arguments first and then fill a
// zeroed item, column or search structure for the control. Texts read from the control pass
// through a local buffer to ReturnText. Item, subitem and column numbers count from 0 and are
// passed on as given.
constexpr int kHeadingRoom = 255;

// A heading's width: its text's and that of "XX", for room on both sides.
int HeadingWidth(OperationCall& call, const std::string& heading) {
  // The control measures with its own font, so the width follows that font. A heading 40 pixels
  // wide, with "XX" at 16, gives 56.
  return static_cast<int>(
      call.Send(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(heading.c_str())) +
      call.Send(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>("XX")));
}

bool InsertItem(OperationCall& call) {
  std::int32_t item = 0;
  std::string text;
  if (!call.Number(3, item) || !call.Text(4, text)) return false;
  LVITEMA row = {};
  row.mask = LVIF_TEXT;
  row.iItem = item;
  // pszText is not const, hence the address of the string's own characters; for an empty text it
  // points at the terminator.
  row.pszText = &text[0];
  call.Send(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row));
  return true;
}

// Insert (op 4) or change (op 8) a column with a heading and the width that fits it.
bool PutColumn(OperationCall& call, UINT message, UINT mask) {
  std::int32_t column = 0;
  std::string heading;
  if (!call.Number(3, column) || !call.Text(4, heading)) return false;
  LVCOLUMNA entry = {};
  // The fields below are filled for both messages; the mask decides which of them the control
  // uses.
  entry.mask = mask;
  entry.fmt = LVCFMT_LEFT;
  entry.cx = HeadingWidth(call, heading);
  entry.pszText = &heading[0];
  entry.iSubItem = column;
  call.Send(message, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&entry));
  return true;
}

bool InsertColumn(OperationCall& call) {
  return PutColumn(call, LVM_INSERTCOLUMNA, LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM);
}

// Leaves out LVCF_FMT and LVCF_SUBITEM, so an existing column keeps its alignment and subitem
// number while its heading and width change.
bool SetColumn(OperationCall& call) {
  return PutColumn(call, LVM_SETCOLUMNA, LVCF_WIDTH | LVCF_TEXT);
}

bool SetText(OperationCall& call) {
  std::int32_t item = 0, subitem = 0;
  std::string text;
  if (!call.Number(3, item) || !call.Number(4, subitem) || !call.Text(5, text)) return false;
  LVITEMA row = {};
  row.mask = LVIF_TEXT;
  row.iItem = item;
  row.iSubItem = subitem;
  row.pszText = &text[0];
  call.Send(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&row));
  return true;
}

// A text with room for kOperationTextRoom characters.
bool GetText(OperationCall& call) {
  std::int32_t item = 0, subitem = 0;
  if (!call.Number(3, item) || !call.Number(4, subitem)) return false;
  // The extra byte holds the terminator, and the zeroed buffer gives an empty text when the
  // control copies nothing.
  std::vector<char> text(kOperationTextRoom + 1, '\0');
  LVITEMA row = {};
  row.iSubItem = subitem;
  row.pszText = text.data();
  row.cchTextMax = static_cast<int>(text.size());
  // This message takes the item in wParam, so row.iItem stays unset.
  call.Send(LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&row));
  text.back() = '\0';
  return call.ReturnText(text.data());
}

bool GetColumn(OperationCall& call) {
  std::int32_t column = 0;
  if (!call.Number(3, column)) return false;
  char heading[kHeadingRoom + 1] = {};
  LVCOLUMNA entry = {};
  entry.mask = LVCF_TEXT;
  entry.pszText = heading;
  // heading is a char array, so its size in bytes is also its room in characters, terminator
  // included: 256.
  entry.cchTextMax = sizeof heading;
  call.Send(LVM_GETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&entry));
  heading[kHeadingRoom] = '\0';
  return call.ReturnText(heading);
}

bool SetColumnWidth(OperationCall& call) {
  std::int32_t column = 0, width = 0;
  if (!call.Number(3, column) || !call.Number(4, width)) return false;
  // The width travels in the low word, as the ListView_SetColumnWidth macro packs it, so -1 is
  // sent as 65535.
  call.Send(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), LOWORD(width));
  return true;
}

bool SelectItem(OperationCall& call) {
  std::int32_t item = 0;
  if (!call.Number(3, item)) return false;
  LVITEMA row = {};
  row.mask = LVIF_STATE;
  row.iItem = item;
  // The state mask limits the change to the selected bit, so focus and other states stay. In a
  // list that allows several selected items, earlier selections remain.
  row.state = row.stateMask = LVIS_SELECTED;
  call.Send(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&row));
  return true;
}

bool IsSelected(OperationCall& call) {
  std::int32_t item = 0;
  if (!call.Number(3, item)) return false;
  LRESULT state = call.Send(LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_SELECTED);
  // Turns the state bit into 1 or 0, so callers need not know the value of LVIS_SELECTED.
  return call.ReturnInt((state & LVIS_SELECTED) ? 1 : 0);
}

bool FindItem(OperationCall& call) {
  std::string text;
  if (!call.Text(3, text)) return false;
  LVFINDINFOA find = {};
  find.flags = LVFI_STRING;
  find.psz = text.c_str();
  // Starting after -1 includes item 0 in the search. With LVFI_STRING alone the whole item text
  // must match, not just its beginning; no match returns -1.
  return call.ReturnInt(
      call.Send(LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

// A row's position is its operation number, so moving or removing a row changes what existing
// commands do. New rows belong at the end.
const Operation kListView[] = {
    Plain(LVM_DELETEALLITEMS),                  // 0
    Plain(LVM_DELETECOLUMN, Pass::kWParam),     // 1
    Plain(LVM_DELETEITEM, Pass::kWParam),       // 2
    Own(InsertItem),                            // 3
    Own(InsertColumn),                          // 4
    Own(SetText),                               // 5
    Own(GetText),                               // 6
    Result(LVM_GETSELECTEDCOUNT),               // 7
    Own(SetColumn),                             // 8
    Own(GetColumn),                             // 9
    Own(SetColumnWidth),                        // 10
    Result(LVM_GETCOLUMNWIDTH, Pass::kWParam),  // 11
    Own(SelectItem),                            // 12
    Own(IsSelected),                            // 13
    Own(FindItem),                              // 14
    Result(LVM_GETTOPINDEX),                    // 15
    Result(LVM_GETITEMCOUNT),                   // 16
};

}  // namespace

OperationTable ListViewOperations() { return TableOf(kListView); }

}  // namespace quarn
