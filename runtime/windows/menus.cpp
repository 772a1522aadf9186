// Menus: menu descriptions read into entries, menu bars and popups built from them, the
// commands that change a window's bar (11, 60, 224, 184, 185, 226, 227), popups (189) and
// menus loaded from the executable's resources (241).
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "arguments.h"
#include "deliver_event.h"
#include "events.h"
#include "quarn/windows_commands.h"
#include "window_commands.h"
#include "windows_module.h"

namespace quarn {
namespace {

constexpr char kConstantTokenLead = '\xFE';
constexpr std::size_t kTitleRoom = 254;
constexpr UINT kStopCheckMs = 50;

// One menu description read: what to append, and where in the tree.
struct MenuEntry {
  char kind = 'I';    // T a top-level menu, S a submenu, I an item
  bool up = false;    // ^: one submenu level up first
  UINT flags = 0;     // the AppendMenu flags, the description's ORed in
  UINT systemId = 0;  // an item's id plus 2024; 0 when the flags end at a double quote
  std::string title;
  bool Separator() const { return (flags & MF_SEPARATOR) != 0; }
};

// Where the kind letter stands (after an optional ^) and where the title ends, or false
// with ErrorCode 1.
bool ReadShape(Quarn& q, const std::string& text, MenuEntry& entry, std::size_t& titleEnd) {
  std::size_t at = 0;
  entry.up = !text.empty() && text[0] == '^';
  if (entry.up) ++at;
  if (at >= text.size()) return q.Fail(ERR_MALFORMED), false;
  entry.kind = text[at];
  if (entry.kind != 'I' && entry.kind != 'S' && entry.kind != 'T')
    return q.Fail(ERR_MALFORMED), false;
  // The character after the kind is the comma whatever it is; the text must go on past it.
  std::size_t titleStart = at + 2;
  if (titleStart > text.size()) return q.Fail(ERR_MALFORMED), false;
  titleEnd = text.find(',', titleStart);
  if (titleEnd == std::string::npos) return q.Fail(ERR_MALFORMED), false;
  entry.title = text.substr(titleStart, titleEnd - titleStart);
  entry.flags = entry.kind == 'I' ? 0 : MF_POPUP;
  if (!entry.title.empty() && entry.title[0] == '-') entry.flags = MF_SEPARATOR;
  return true;
}

bool IsExpressionStart(char c) {
  return c == '(' || c == '@' || c == kConstantTokenLead ||
         std::isalpha(static_cast<unsigned char>(c));
}

// A flags or id field: an expression when it starts like one, else an integer in automatic
// base (010 is 8, 0x10 is 16) as far as it goes.
bool ReadNumberField(Quarn& q, const std::string& field, std::uint32_t& value) {
  if (!field.empty() && IsExpressionStart(field[0])) {
    double number = q.EvalExpression(field.c_str());
    if (q.Failed()) return false;
    value = static_cast<std::uint32_t>(static_cast<std::int64_t>(number));
    return true;
  }
  value = static_cast<std::uint32_t>(std::strtoll(field.c_str(), nullptr, 0));
  return true;
}

// The flags after the title and the id after them.
bool ReadFields(Quarn& q, const std::string& text, std::size_t titleEnd, MenuEntry& entry) {
  std::size_t flagsStart = titleEnd + 1;
  std::size_t flagsEnd = text.find_first_of(",\"", flagsStart);
  if (flagsEnd == std::string::npos) return q.Fail(ERR_MALFORMED), false;
  std::uint32_t flags = 0, id = 0;
  if (!ReadNumberField(q, text.substr(flagsStart, flagsEnd - flagsStart), flags)) return false;
  entry.flags |= flags;
  if (text[flagsEnd] == '"') return true;  // no id: system id 0
  std::string idField = text.substr(flagsEnd + 1);
  if (!idField.empty() && IsExpressionStart(idField[0]))
    idField = idField.substr(0, idField.find(' '));
  if (!ReadNumberField(q, idField, id)) return false;
  entry.systemId = id + kProgramIdOffset;
  return true;
}

// Reads the descriptions from argument `first` on: the shapes of all first, then their
// fields, so that a malformed description stops the command before any expression in the
// others runs. Any error leaves nothing made.
bool ReadMenuSpecs(Quarn& q, ParsedLine& line, int first, std::vector<MenuEntry>& entries) {
  std::vector<std::string> texts;
  std::vector<std::size_t> titleEnds;
  for (int i = first; i < line.Count; ++i) {
    MenuEntry entry;
    std::size_t titleEnd = 0;
    texts.emplace_back();
    if (!TextArgument(q, line, i, texts.back()) || !ReadShape(q, texts.back(), entry, titleEnd))
      return false;
    entries.push_back(entry);
    titleEnds.push_back(titleEnd);
  }
  for (std::size_t n = 0; n < entries.size(); ++n)
    if (!ReadFields(q, texts[n], titleEnds[n], entries[n])) return false;
  return true;
}

// The popups made while a tree is built: those that no menu took over are destroyed with
// the builder.
class PopupHolder {
 public:
  PopupHolder() = default;
  PopupHolder(const PopupHolder&) = delete;
  PopupHolder& operator=(const PopupHolder&) = delete;
  ~PopupHolder() {
    for (HMENU popup : loose_) DestroyMenu(popup);
  }
  HMENU Make() {
    loose_.push_back(CreatePopupMenu());
    return loose_.back();
  }
  void Attached(HMENU popup) {
    for (HMENU& p : loose_)
      if (p == popup) p = loose_.back(), loose_.pop_back();
  }

 private:
  std::vector<HMENU> loose_;
};

// Adds one entry to `menu`: at `position` by position when it is not negative, else at the
// end. A popup taken over by the menu is no longer the holder's.
void AddEntry(HMENU menu, const MenuEntry& entry, HMENU popup, int position, PopupHolder& holder) {
  UINT_PTR item =
      popup && (entry.flags & MF_POPUP) ? reinterpret_cast<UINT_PTR>(popup) : entry.systemId;
  const char* title = entry.Separator() ? nullptr : entry.title.c_str();
  bool added = position >= 0 ? InsertMenuA(menu, static_cast<UINT>(position),
                                           entry.flags | MF_BYPOSITION, item, title)
                             : AppendMenuA(menu, entry.flags, item, title);
  if (added && popup && (entry.flags & MF_POPUP)) holder.Attached(popup);
}

// Builds the entries into `root`. With `insertAt` not negative the top-level menus are
// inserted from that position on, one further each, and only the low 16 bits of the flags
// count; entries before the first top-level menu go to the end of the root.
void BuildMenu(HMENU root, std::vector<MenuEntry> entries, int insertAt = -1) {
  PopupHolder holder;
  HMENU current = root;
  std::vector<HMENU> stack;
  for (MenuEntry& entry : entries) {
    if (insertAt >= 0) entry.flags &= 0xFFFF;
    if (entry.kind == 'T') {
      HMENU popup = holder.Make();
      AddEntry(root, entry, popup, insertAt, holder);
      if (insertAt >= 0) ++insertAt;
      current = popup;
      stack.clear();
      continue;
    }
    if (entry.up && !stack.empty()) {
      current = stack.back();
      stack.pop_back();
    }
    if (entry.kind == 'S') {
      HMENU popup = holder.Make();
      AddEntry(current, entry, popup, -1, holder);
      stack.push_back(current);
      current = popup;
      continue;
    }
    AddEntry(current, entry, nullptr, -1, holder);
  }
}

// Argument 0 of the commands that also take 0: no owner then, the menu is made and thrown
// away. Any other value must name a live window or shown dialog (ErrorCode 25).
bool OptionalOwner(Quarn& q, ParsedLine& line, CWnd*& owner) {
  Value value;
  if (!q.EvalArg(value, line, 0, kWindowOrDialog)) return false;
  owner = nullptr;
  if (value.Object == 0) return true;
  owner = q.ModuleOf<WindowsModule>().LiveOwner(value.Object);
  return owner ? true : (q.Fail(ERR_WINDOW_NOT_OPEN), false);
}

// The bar a window keeps for itself: an MDI frame's first bar, which its MDI client uses.
HMENU KeptBar(CWnd* owner) {
  return owner->IsKindOf(&CQuarnWnd::kRuntimeClass) ? static_cast<CQuarnWnd*>(owner)->FrameMenu()
                                                    : nullptr;
}

// Gives `owner` the bar and shows it; the bar it had goes, unless it is the one it keeps.
void GiveBar(CWnd* owner, OwnedMenu& bar) {
  HWND window = owner->GetSafeHwnd();
  HMENU previous = GetMenu(window);
  if (!SetMenu(window, bar.Get())) return;
  bar.Release();
  DrawMenuBar(window);
  if (previous && previous != GetMenu(window) && previous != KeptBar(owner)) DestroyMenu(previous);
}

// The bar of the window or dialog of argument 0 (ErrorCode 25 for 0), or nullptr when it
// has none; `owner` is set either way.
bool BarOf(Quarn& q, ParsedLine& line, CWnd*& owner, HMENU& bar) {
  if (!OwnerArgument(q, line, 0, owner)) return false;
  bar = GetMenu(owner->GetSafeHwnd());
  return true;
}

// The numbers of arguments `first` to `first + count - 1`.
bool Numbers(Quarn& q, ParsedLine& line, int first, int count, std::int32_t* values) {
  for (int i = 0; i < count; ++i) {
    Value n;
    if (!NumberArgument(q, line, first + i, n)) return false;
    values[i] = n.Int;
  }
  return true;
}

UINT EnableFlag(std::int32_t flag) { return flag ? MF_ENABLED : MF_GRAYED; }

// The popup at a position of a bar (a negative position is 0), or nullptr.
HMENU PopupAt(HMENU bar, std::int32_t position) {
  return bar ? GetSubMenu(bar, position < 0 ? 0 : position) : nullptr;
}

// A popup menu being tracked: an event that fails in it, or a stop the host asks for, ends
// it, so that the command returns.
class TrackedPopup : public ModalLoop {
 public:
  explicit TrackedPopup(Quarn& q) : ModalLoop(q), previous_(tracking_) {
    tracking_ = &q;
    timer_ = SetTimer(nullptr, 0, kStopCheckMs, CheckStop);
  }
  ~TrackedPopup() override {
    if (timer_) KillTimer(nullptr, timer_);
    tracking_ = previous_;
  }
  TrackedPopup(const TrackedPopup&) = delete;
  TrackedPopup& operator=(const TrackedPopup&) = delete;
  void End() override { EndMenu(); }

 private:
  static void CALLBACK CheckStop(HWND, UINT, UINT_PTR, DWORD) {
    if (tracking_ && tracking_->StopIfRequested()) EndMenu();
  }
  static Quarn* tracking_;
  Quarn* previous_;
  UINT_PTR timer_ = 0;
};
Quarn* TrackedPopup::tracking_ = nullptr;

}  // namespace

bool SetMenuBar(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  std::vector<MenuEntry> entries;
  if (!OptionalOwner(q, line, owner) || !ReadMenuSpecs(q, line, 1, entries)) return false;
  OwnedMenu bar;
  bar.Reset(CreateMenu());
  BuildMenu(bar.Get(), std::move(entries));
  if (owner) GiveBar(owner, bar);
  return true;
}

bool InsertMenus(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  HMENU current = nullptr;
  std::int32_t position = 0;
  std::vector<MenuEntry> entries;
  if (!BarOf(q, line, owner, current) || !Numbers(q, line, 1, 1, &position) ||
      !ReadMenuSpecs(q, line, 2, entries))
    return false;
  OwnedMenu bar;
  if (!current) bar.Reset(CreateMenu());
  HMENU root = current ? current : bar.Get();
  BuildMenu(root, std::move(entries), position < 0 ? 0 : position);
  HWND window = owner->GetSafeHwnd();
  if (!current && SetMenu(window, root)) bar.Release();
  DrawMenuBar(window);
  return true;
}

bool OpenPopupMenu(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  std::int32_t point[2] = {};
  std::vector<MenuEntry> entries;
  if (!OptionalOwner(q, line, owner) || !Numbers(q, line, 1, 2, point) ||
      !ReadMenuSpecs(q, line, 3, entries))
    return false;
  OwnedMenu popup;  // destroyed with its submenus when the command ends
  popup.Reset(CreatePopupMenu());
  BuildMenu(popup.Get(), std::move(entries));
  if (!owner) return true;
  POINT at = {point[0], point[1]};
  ClientToScreen(owner->GetSafeHwnd(), &at);
  TrackedPopup tracked(q);
  TrackPopupMenu(popup.Get(), TPM_RIGHTBUTTON, at.x, at.y, 0, owner->GetSafeHwnd(), nullptr);
  return !q.Failed();
}

bool LoadMenuCommand(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  Value name;
  if (!OptionalOwner(q, line, owner) || !q.EvalArg(name, line, 1, kAnyType)) return false;
  std::string text;
  LPCSTR resource = nullptr;
  switch (name.Type) {
    case T_STRING:
      text.assign(name.Str ? name.Str : "", TextLength(name));
      resource = text.c_str();
      break;
    case T_INT:
    case T_UINT:
    case T_FLOAT:
    case T_DOUBLE:
    case T_INT64:
    case T_UINT64:
      resource = MAKEINTRESOURCEA(static_cast<WORD>(name.Int64 & 0xFFFF));
      break;
    default:
      return q.Fail(ERR_WRONG_COUNT), false;
  }
  OwnedMenu menu;
  menu.Reset(LoadMenuA(GetModuleHandleA(nullptr), resource));
  bool loaded = menu.Get() != nullptr;
  if (loaded && owner) GiveBar(owner, menu);
  return ReturnInt(q, line, loaded ? 1 : 0);
}

bool EnableMenu(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  HMENU bar = nullptr;
  std::int32_t values[2] = {};
  if (!BarOf(q, line, owner, bar) || !Numbers(q, line, 1, 2, values)) return false;
  if (!bar) return true;
  EnableMenuItem(bar, static_cast<UINT>(values[0]), MF_BYPOSITION | EnableFlag(values[1]));
  DrawMenuBar(owner->GetSafeHwnd());
  return true;
}

bool EnableMenuEntry(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  HMENU bar = nullptr;
  std::int32_t values[2] = {};
  if (!BarOf(q, line, owner, bar) || !Numbers(q, line, 1, 2, values)) return false;
  if (bar)
    EnableMenuItem(bar, static_cast<UINT>(values[0]) + kProgramIdOffset,
                   MF_BYCOMMAND | EnableFlag(values[1]));
  return true;
}

bool CheckMenuEntry(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  HMENU bar = nullptr;
  std::int32_t values[2] = {};
  if (!BarOf(q, line, owner, bar) || !Numbers(q, line, 1, 2, values)) return false;
  if (bar)
    CheckMenuItem(bar, static_cast<UINT>(values[0]) + kProgramIdOffset,
                  MF_BYCOMMAND | (values[1] ? MF_CHECKED : MF_UNCHECKED));
  return true;
}

bool AppendMenuEntry(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  HMENU bar = nullptr;
  std::int32_t position = 0, rest[2] = {};
  std::string title;
  if (!BarOf(q, line, owner, bar) || !Numbers(q, line, 1, 1, &position) ||
      !TextArgument(q, line, 2, title) || !Numbers(q, line, 3, 2, rest))
    return false;
  HMENU popup = PopupAt(bar, position);
  if (!popup) return true;
  title = title.substr(0, kTitleRoom);
  UINT flags = static_cast<UINT>(rest[0]);
  if (!title.empty() && title[0] == '-') flags |= MF_SEPARATOR;
  AppendMenuA(popup, flags, static_cast<UINT>(rest[1]) + kProgramIdOffset,
              (flags & MF_SEPARATOR) ? nullptr : title.c_str());
  return true;
}

bool RemoveMenuEntry(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  HMENU bar = nullptr;
  std::int32_t values[2] = {};
  if (!BarOf(q, line, owner, bar) || !Numbers(q, line, 1, 2, values)) return false;
  if (!bar) return true;
  std::int32_t position = values[0] < 0 ? 0 : values[0];
  if (values[1] != 0) {
    HMENU popup = PopupAt(bar, position);
    if (popup) RemoveMenu(popup, static_cast<UINT>(values[1]) + kProgramIdOffset, MF_BYCOMMAND);
    return true;
  }
  RemoveMenu(bar, static_cast<UINT>(position), MF_BYPOSITION);
  DrawMenuBar(owner->GetSafeHwnd());
  return true;
}

}  // namespace quarn
