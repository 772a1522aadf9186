// The commands of the standard controls: scroll bars (124-127), list and combo box items
// (220, 132-139) and check states (9, 54).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "arguments.h"
#include "quarn/controls_commands.h"
#include "window_commands.h"

namespace quarn {
namespace {

constexpr std::size_t kItemRoom = 65535;  // the most characters an item read gives

// The owner and the control that arguments 0 and 1 name, with its class name read into
// 10 bytes, as the system gives it (at most 9 characters).
struct Control {
  CWnd* owner = nullptr;
  HWND window = nullptr;
  char className[10] = {};
  bool Is(const char* name) const { return std::strcmp(className, name) == 0; }
};

bool ClassControl(Quarn& q, CWnd* owner, std::int32_t id, Control& c) {
  c.owner = owner;
  if (!(c.window = ControlById(q, owner, id))) return false;
  GetClassNameA(c.window, c.className, sizeof c.className);
  return true;
}

bool FindControl(Quarn& q, ParsedLine& line, Control& c) {
  CWnd* owner = nullptr;
  Value id;
  return OwnerArgument(q, line, 0, owner) && NumberArgument(q, line, 1, id) &&
         ClassControl(q, owner, id.Int, c);
}

bool OfClass(Quarn& q, const Control& c, const char* name) {
  return c.Is(name) ? true : (q.Fail(ERR_OTHER_CONTROL_CLASS), false);
}

// The control, which must be of class `name`: ErrorCode 31 otherwise.
bool FindControlOf(Quarn& q, ParsedLine& line, const char* name, Control& c) {
  return FindControl(q, line, c) && OfClass(q, c, name);
}

std::int32_t IntArgument(Quarn& q, ParsedLine& line, int index, bool& ok) {
  Value value;
  ok = ok && NumberArgument(q, line, index, value);
  return ok ? value.Int : 0;
}

// ---------------------------------------------------------------------------------------
// Scroll bars: a negative id is the owner's own bar (-1 horizontal, any other vertical).

struct ScrollBar {
  HWND window = nullptr;
  int bar = SB_CTL;
};

bool FindScrollBar(Quarn& q, ParsedLine& line, ScrollBar& s) {
  CWnd* owner = nullptr;
  Value id;
  if (!OwnerArgument(q, line, 0, owner) || !NumberArgument(q, line, 1, id)) return false;
  if (id.Int < 0) {
    s.window = owner->GetSafeHwnd();
    s.bar = id.Int == -1 ? SB_HORZ : SB_VERT;
    return true;
  }
  Control c;
  if (!ClassControl(q, owner, id.Int, c) || !OfClass(q, c, "ScrollBar")) return false;
  s.window = c.window;
  return true;
}

// ---------------------------------------------------------------------------------------
// List and combo boxes: the same commands, each class with its own messages.

struct ListMessages {
  UINT add, insert, text, textLength, remove, count, selection, select, extent;
};
constexpr ListMessages kComboBox = {CB_ADDSTRING,    CB_INSERTSTRING, CB_GETLBTEXT,
                                    CB_GETLBTEXTLEN, CB_DELETESTRING, CB_GETCOUNT,
                                    CB_GETCURSEL,    CB_SETCURSEL,    CB_SETHORIZONTALEXTENT};
constexpr ListMessages kListBox = {LB_ADDSTRING,  LB_INSERTSTRING, LB_GETTEXT,
                                   LB_GETTEXTLEN, LB_DELETESTRING, LB_GETCOUNT,
                                   LB_GETCURSEL,  LB_SETCURSEL,    LB_SETHORIZONTALEXTENT};

struct List {
  HWND window = nullptr;
  bool combo = false;
  const ListMessages* messages = nullptr;
  LRESULT Send(UINT ListMessages::*message, WPARAM w = 0, LPARAM l = 0) const {
    return SendMessageA(window, messages->*message, w, l);
  }
};

// A combo box is tested first: its class name is no list box's.
bool FindList(Quarn& q, ParsedLine& line, List& list) {
  Control c;
  if (!FindControl(q, line, c)) return false;
  list.window = c.window;
  list.combo = c.Is("ComboBox");
  if (!list.combo && !c.Is("ListBox")) return q.Fail(ERR_OTHER_CONTROL_CLASS), false;
  list.messages = list.combo ? &kComboBox : &kListBox;
  return true;
}

// An item's text, asked for its length first so that any length fits, cut to kItemRoom.
// A missing item reads as the empty string.
std::string ItemText(const List& list, std::int32_t index) {
  LRESULT length = list.Send(&ListMessages::textLength, static_cast<WPARAM>(index));
  if (length <= 0) return {};
  std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
  LRESULT copied = list.Send(&ListMessages::text, static_cast<WPARAM>(index),
                             reinterpret_cast<LPARAM>(text.data()));
  if (copied <= 0) return {};
  return std::string(text.data(), std::min<std::size_t>(std::strlen(text.data()), kItemRoom));
}

bool IsSelected(const List& list, std::int32_t index) {
  if (list.combo) return list.Send(&ListMessages::selection) == index;
  LRESULT state = SendMessageA(list.window, LB_GETSEL, static_cast<WPARAM>(index), 0);
  return state != 0 && state != LB_ERR;
}

void Select(const List& list, std::int32_t index) {
  if (!list.combo && (GetWindowLongA(list.window, GWL_STYLE) & LBS_EXTENDEDSEL))
    SendMessageA(list.window, LB_SETSEL, TRUE, static_cast<LPARAM>(index));
  else
    list.Send(&ListMessages::select, static_cast<WPARAM>(index));
}

// A list command whose third argument is a number (an index, or the extent): `action` gets the
// list and the number once both are read.
template <class Action>
bool WithIndex(Quarn& q, ParsedLine& line, Action action) {
  List list;
  bool ok = FindList(q, line, list);
  std::int32_t index = IntArgument(q, line, 2, ok);
  return ok && action(list, index);
}

}  // namespace

bool SetScrollPosition(Quarn& q, ParsedLine& line) {
  ScrollBar s;
  bool ok = FindScrollBar(q, line, s);
  std::int32_t position = IntArgument(q, line, 2, ok);
  if (ok) ::SetScrollPos(s.window, s.bar, position, TRUE);
  return ok;
}

bool GetScrollPosition(Quarn& q, ParsedLine& line) {
  ScrollBar s;
  return FindScrollBar(q, line, s) && ReturnInt(q, line, ::GetScrollPos(s.window, s.bar));
}

bool SetScrollLimits(Quarn& q, ParsedLine& line) {
  ScrollBar s;
  bool ok = FindScrollBar(q, line, s);
  std::int32_t minimum = IntArgument(q, line, 2, ok), maximum = IntArgument(q, line, 3, ok);
  if (ok) ::SetScrollRange(s.window, s.bar, minimum, maximum, TRUE);
  return ok;
}

bool GetScrollLimits(Quarn& q, ParsedLine& line) {
  ScrollBar s;
  if (!FindScrollBar(q, line, s) || !OutputVariable(q, line, 2, ERR_WRONG_TYPE) ||
      !OutputVariable(q, line, 3, ERR_WRONG_TYPE))
    return false;
  int minimum = 0, maximum = 0;
  ::GetScrollRange(s.window, s.bar, &minimum, &maximum);
  const std::int32_t values[] = {minimum, maximum};
  return StoreOutputs(q, line, 2, values, 2);
}

bool SetItemsExtent(Quarn& q, ParsedLine& line) {
  return WithIndex(q, line, [](const List& list, std::int32_t extent) {
    list.Send(&ListMessages::extent, static_cast<WPARAM>(extent));
    return true;
  });
}

bool AddListItem(Quarn& q, ParsedLine& line) {
  List list;
  std::string text;
  if (!FindList(q, line, list) || !TextArgument(q, line, 2, text)) return false;
  list.Send(&ListMessages::add, 0, reinterpret_cast<LPARAM>(text.c_str()));
  return true;
}

bool InsertListItem(Quarn& q, ParsedLine& line) {
  std::string text;
  return WithIndex(q, line, [&](const List& list, std::int32_t index) {
    if (!TextArgument(q, line, 3, text)) return false;
    list.Send(&ListMessages::insert, static_cast<WPARAM>(index),
              reinterpret_cast<LPARAM>(text.c_str()));
    return true;
  });
}

bool ReadListItem(Quarn& q, ParsedLine& line) {
  return WithIndex(q, line, [&](const List& list, std::int32_t index) {
    return ReturnText(q, line, ItemText(list, index));
  });
}

bool DeleteListItem(Quarn& q, ParsedLine& line) {
  return WithIndex(q, line, [](const List& list, std::int32_t index) {
    list.Send(&ListMessages::remove, static_cast<WPARAM>(index));
    return true;
  });
}

bool ListItemCount(Quarn& q, ParsedLine& line) {
  List list;
  return FindList(q, line, list) && ReturnInt(q, line, list.Send(&ListMessages::count));
}

bool IsListItemSelected(Quarn& q, ParsedLine& line) {
  return WithIndex(q, line, [&](const List& list, std::int32_t index) {
    return ReturnInt(q, line, IsSelected(list, index) ? 1 : 0);
  });
}

bool ListSelection(Quarn& q, ParsedLine& line) {
  List list;
  return FindList(q, line, list) && ReturnInt(q, line, list.Send(&ListMessages::selection));
}

bool SelectListItem(Quarn& q, ParsedLine& line) {
  return WithIndex(q, line, [](const List& list, std::int32_t index) {
    Select(list, index);
    return true;
  });
}

bool ReadCheckState(Quarn& q, ParsedLine& line) {
  Control c;
  return FindControlOf(q, line, "Button", c) &&
         ReturnInt(q, line, SendMessageA(c.window, BM_GETCHECK, 0, 0));
}

// The state is checked before the class: 3 gives ErrorCode 7 on any control.
bool WriteCheckState(Quarn& q, ParsedLine& line) {
  Control c;
  bool ok = FindControl(q, line, c);
  std::int32_t state = IntArgument(q, line, 2, ok);
  if (!ok) return false;
  if (state < 0 || state > 2) return q.Fail(ERR_OUT_OF_RANGE), false;
  if (!OfClass(q, c, "Button")) return false;
  SendMessageA(c.window, BM_SETCHECK, static_cast<WPARAM>(state), 0);
  return true;
}

}  // namespace quarn
