// CColorToolbar: its buttons from an id list, its images, and the tooltip texts it answers
// its tooltip's requests with.
#include "color_toolbar.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "deliver_event.h"

namespace quarn {
namespace {

// Builds a toolbar in steps and serves its tooltip texts. Create comes first, since the later
// steps send messages to its window; SetButtons then counts the images its buttons need in
// images_, and AddBitmap passes that count on, so it has to follow. SetTooltip only fills a list,
// which OnTooltipNotify searches through TooltipOf whenever the tooltip asks for a text.
constexpr UINT kFirstTooltipNotification = TTN_FIRST - 1, kLastTooltipNotification = TTN_LAST;

}  // namespace

const MessageEntry CColorToolbar::kEntries[] = {
    OnMessage(WM_NOTIFY, &CColorToolbar::OnTooltipNotify),
};
const MessageMap CColorToolbar::kMessages = {&CColorWnd::kMessages, kEntries,
                                             sizeof kEntries / sizeof kEntries[0]};

bool CColorToolbar::Create(DWORD style, HWND parent, UINT systemId) {
  INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_BAR_CLASSES};
  InitCommonControlsEx(&classes);  // registers the toolbar class; again is harmless
  HWND toolbar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", style, 0, 0, 0, 0, parent,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(systemId)),
                                 GetModuleHandleA(nullptr), nullptr);
  if (!toolbar) return false;
  // Without the take-over no wrapper would own the window, so it is destroyed here.
  if (!SubclassWindow(toolbar)) {
    ::DestroyWindow(toolbar);
    return false;
  }
  SendMessageA(toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  return true;
}

int CColorToolbar::ButtonCount() const {
  return static_cast<int>(SendMessageA(GetSafeHwnd(), TB_BUTTONCOUNT, 0, 0));
}

bool CColorToolbar::SetButtons(const std::int32_t* ids, int count) {
  HWND self = GetSafeHwnd();
  // Index 0 is deleted each time because the remaining buttons move down by one.
  for (int left = ButtonCount(); left > 0; --left) SendMessageA(self, TB_DELETEBUTTON, 0, 0);
  // In a vertical toolbar every button ends its row, so that the buttons stand one below the
  // other.
  BYTE wrap = (GetWindowLongA(self, GWL_STYLE) & CCS_VERT) ? TBSTATE_WRAP : 0;
  std::vector<TBBUTTON> buttons;
  try {
    buttons.resize(static_cast<std::size_t>(std::max(count, 0)));
  } catch (const std::bad_alloc&) {
    return false;  // more buttons than memory
  } catch (const std::length_error&) {
    return false;  // more than a list can hold
  }
  images_ = 0;
  for (TBBUTTON& button : buttons) {
    std::int32_t id = ids ? ids[&button - buttons.data()] : 0;
    button.fsState = TBSTATE_ENABLED | wrap;
    // For a separator iBitmap holds a width, and no image is used up: ids 5, 0, 9 give command
    // 2029 with image 0, a separator, then command 2033 with image 1, and images_ ends at 2.
    if (ids && id == 0) {
      button.iBitmap = kSeparatorWidth;
      button.fsStyle = TBSTYLE_SEP;
      continue;
    }
    button.fsStyle = TBSTYLE_BUTTON;
    button.idCommand = ids ? id + kProgramIdOffset : 0;
    button.iBitmap = ids ? images_ : 0;
    button.iString = ids ? images_ : 0;
    ++images_;
  }
  // All in one request: the toolbar lays itself out once, however long the list.
  return buttons.empty() || SendMessageA(self, TB_ADDBUTTONSA, buttons.size(),
                                         reinterpret_cast<LPARAM>(buttons.data())) != 0;
}

bool CColorToolbar::AddBitmap(HBITMAP bitmap, bool owned) {
  if (owned) bitmap_.Attach(bitmap);
  TBADDBITMAP add = {nullptr, reinterpret_cast<UINT_PTR>(bitmap)};
  // At least one image is announced, even when the list held only separators.
  return SendMessageA(GetSafeHwnd(), TB_ADDBITMAP, static_cast<WPARAM>(std::max(images_, 1)),
                      reinterpret_cast<LPARAM>(&add)) != -1;
}

void CColorToolbar::SetTooltip(int id, const char* text) {
  if (id == 0 || !text) return;
  // Reads at most 79 characters, so a longer text needs no terminator within them; with one added,
  // the cut text just fills the 80 characters of szText.
  std::string cut(text, strnlen(text, kTooltipRoom));
  auto entry = std::find_if(tooltips_.begin(), tooltips_.end(),
                            [id](const std::pair<int, std::string>& e) { return e.first == id; });
  if (entry != tooltips_.end())
    entry->second = cut;
  else
    tooltips_.emplace_back(id, cut);
}

// Entries hold program ids, so the offset is added before comparing: system id 2029 finds the
// entry for 5. The pointer is into the entry and holds only until that text or the list changes.
const char* CColorToolbar::TooltipOf(UINT_PTR systemId) const {
  for (const auto& entry : tooltips_)
    if (static_cast<UINT_PTR>(entry.first + kProgramIdOffset) == systemId)
      return entry.second.c_str();
  return nullptr;
}

bool CColorToolbar::OnTooltipNotify(WPARAM, LPARAM lParam, LRESULT& result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  result = 0;
  // A number posted as the record's address: nobody reads through it, the toolbar included.
  if (!IsReadableMemory(header, sizeof(NMHDR))) return true;
  if (header->code == TTN_NEEDTEXTA) {
    // The first check covered only the header; the larger record is checked once the code shows
    // that it is one.
    if (!IsReadableMemory(header, sizeof(NMTTDISPINFOA))) return true;
    auto* request = reinterpret_cast<NMTTDISPINFOA*>(lParam);
    UINT_PTR id = header->idFrom;
    // With this flag idFrom is a window handle, not an id.
    if (request->uFlags & TTF_IDISHWND)
      id = static_cast<UINT_PTR>(GetDlgCtrlID(reinterpret_cast<HWND>(id)));
    if (const char* text = id ? TooltipOf(id) : nullptr) {
      // The text is copied into the request's own buffer, so later changes to the list cannot
      // affect it.
      lstrcpynA(request->szText, text, sizeof request->szText);
      request->lpszText = request->szText;
    }
    result = 1;
    return true;
  }
  // Notification codes are negative numbers held as unsigned, so the range runs downwards and its
  // first code is the largest.
  UINT code = header->code;
  return (code <= kFirstTooltipNotification && code >= kLastTooltipNotification) ||
         code == static_cast<UINT>(NM_CUSTOMDRAW);
}

}  // namespace quarn
