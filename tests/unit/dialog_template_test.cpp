// Dialog templates in memory: the bytes of the header and the items, the open and built
// states, the lookups, and templates the system's indirect dialog functions accept.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog_template.h"

namespace {

using quarn::CDlgTempl;

// Copies the built block and returns the template to its open state, so a test can go on changing
// it or build again. The copy has to be made before FreeBuilt, which gives up the block. A failed
// build yields an empty vector.
std::vector<std::uint8_t> Built(CDlgTempl& t) {
  const auto* block = reinterpret_cast<const std::uint8_t*>(t.Build());
  if (!block) return {};
  std::vector<std::uint8_t> bytes(block, block + t.TotalSize());
  t.FreeBuilt();
  return bytes;
}

// Widens plain ASCII to UTF-16 with the low byte first. The terminator is pushed before the loop
// tests for it, so "Hi" gives six bytes: two for each letter and two zeros.
std::vector<std::uint8_t> Wide(const char* text) {
  std::vector<std::uint8_t> bytes;
  for (const char* c = text;; ++c) {
    bytes.push_back(static_cast<std::uint8_t>(*c));
    bytes.push_back(0);
    if (!*c) return bytes;
  }
}

TEST(DialogTemplate, TitleOnlyIsTheTwentyEightBytesOfTheLayout) {
  CDlgTempl t;
  t.SetHeader(0x80000080, 0, 1, 2, 3, 4);
  ASSERT_TRUE(t.SetTitle("Hi"));
  // The numbers are stored low byte first. The fixed part takes 4 + 4 + 2 + 8 = 18 bytes, the
  // empty menu and class 2 each, and the title 6, which makes 28 and needs no padding.
  std::vector<std::uint8_t> expected = {0x80, 0, 0, 0x80, 0, 0, 0, 0, 0, 0,  // style, ex, count
                                        1,    0, 2, 0,    3, 0, 4, 0,        // x, y, cx, cy
                                        0,    0, 0, 0};                      // menu, class
  for (std::uint8_t b : Wide("Hi")) expected.push_back(b);
  EXPECT_EQ(t.TotalSize(), 28u);
  EXPECT_EQ(Built(t), expected);
}

TEST(DialogTemplate, FontAddsItsSizeFaceAndFlag) {
  CDlgTempl t;
  t.SetTitle("Hi");
  ASSERT_TRUE(t.SetFont(8, "MS Sans Serif"));
  EXPECT_EQ(t.Style() & DS_SETFONT, static_cast<DWORD>(DS_SETFONT));
  EXPECT_EQ(t.HeaderSize(), 60u);  // 28 + 2 + 28, rounded to 4
  std::vector<std::uint8_t> bytes = Built(t);
  ASSERT_EQ(bytes.size(), 60u);
  EXPECT_EQ(bytes[28], 8);
  EXPECT_EQ(bytes[29], 0);
  // The face name follows the two bytes of the size. Its 13 letters and terminator fill bytes 30
  // to 57.
  std::vector<std::uint8_t> face = Wide("MS Sans Serif");
  EXPECT_TRUE(std::equal(face.begin(), face.end(), bytes.begin() + 30));
  EXPECT_EQ(bytes[58], 0);  // padding
  EXPECT_EQ(bytes[59], 0);
  // Removing the font takes the flag away again.
  t.SetFont(0, nullptr);
  EXPECT_EQ(t.Style() & DS_SETFONT, 0u);
  EXPECT_EQ(t.HeaderSize(), 28u);
}

TEST(DialogTemplate, ItemRecordsAreAlignedAndZeroPadded) {
  struct Case {
    const char* title;
    // 18 fixed bytes, 14 for the class name, the title with its terminator and 2 for the length of
    // the extra data, rounded up to 4. "OK" gives 18 + 14 + 6 + 2 = 40, and "Yes" gives 42, padded
    // to 44.
    std::size_t record;
  } cases[] = {{"OK", 40}, {"Yes", 44}, {"", 36}};
  for (const Case& c : cases) {
    CDlgTempl t;
    t.SetTitle("Hi");
    ASSERT_TRUE(t.AddItem(5, 6, 7, 8, 2025, 0x50000000, "BUTTON", c.title, 0, nullptr, 0));
    EXPECT_EQ(t.ItemCount(), 1);
    EXPECT_EQ(t.TotalSize(), 28 + c.record) << c.title;
    std::vector<std::uint8_t> bytes = Built(t);
    ASSERT_EQ(bytes.size(), 28 + c.record);
    EXPECT_EQ(bytes[8], 1);  // the item count of the header
    const std::uint8_t* item = bytes.data() + 28;
    // The top byte of the style is at offset 3 because the low byte comes first. x starts at 8, cy
    // at 14 and the id at 16; 2025 is 0x07E9, stored as E9 07.
    EXPECT_EQ(item[3], 0x50);
    EXPECT_EQ(item[8], 5);
    EXPECT_EQ(item[14], 8);
    EXPECT_EQ(item[16] | item[17] << 8, 2025);
    std::vector<std::uint8_t> name = Wide("BUTTON");
    EXPECT_TRUE(std::equal(name.begin(), name.end(), item + 18));  // a name, not 0xFFFF
    // The last two bytes written are the length of the extra data, zero here. The loop starts
    // there and runs through the padding: for "Yes" it checks bytes 40 to 43.
    std::size_t written = 18 + 14 + (std::strlen(c.title) + 1) * 2 + 2;
    for (std::size_t i = written - 2; i < c.record; ++i) EXPECT_EQ(item[i], 0) << i;
  }
}

TEST(DialogTemplate, SecondBuildGivesNullAndLeavesTheBlock) {
  CDlgTempl t;
  t.SetTitle("Hi");
  const auto* first = reinterpret_cast<const std::uint8_t*>(t.Build());
  ASSERT_NE(first, nullptr);
  std::vector<std::uint8_t> before(first, first + 28);
  // Both calls are made while the block is out. Their results do not matter here, only that the
  // bytes already handed out stay as they were.
  t.SetTitle("Changed");
  t.AddItem(0, 0, 1, 1, 1, 0, "BUTTON", "x", 0, nullptr, 0);
  EXPECT_EQ(t.Build(), nullptr);
  EXPECT_TRUE(t.IsBuilt());
  EXPECT_EQ(std::vector<std::uint8_t>(first, first + 28), before);
  // The comparison above reads through first, so it has to come before this call. Afterwards a
  // build succeeds again.
  t.FreeBuilt();
  EXPECT_FALSE(t.IsBuilt());
  EXPECT_EQ(Built(t).size(), t.TotalSize());
}

TEST(DialogTemplate, LookupsByIdAndPosition) {
  CDlgTempl t;
  t.AddItem(0, 0, 1, 1, 2025, 0, "BUTTON", "a", 0, nullptr, 0);
  // 0xFFFF is what -1 becomes in 16 bits, so this item would be found if the lookup shortened its
  // argument before checking for -1.
  t.AddItem(0, 0, 1, 1, 0xFFFF, 0, "EDIT", "b", 0, nullptr, 0);
  EXPECT_EQ(t.FindItemIndex(2025), 0);
  EXPECT_EQ(t.FindItemIndex(2025 + 0x10000), 0);  // ids are 16 bits
  EXPECT_EQ(t.FindItemIndex(-1), -1);             // never looked for, though 0xFFFF is there
  EXPECT_EQ(t.FindItemIndex(7), -1);
  // The flag chooses how the number is read: false takes it as an id, true as a position from 0.
  // With two items, position 2 is already past the end.
  EXPECT_EQ(t.GetItem(7, false), nullptr);
  ASSERT_NE(t.GetItem(1, true), nullptr);
  EXPECT_EQ(t.GetItem(1, true)->Id, 0xFFFF);
  EXPECT_EQ(t.GetItem(2, true), nullptr);
  EXPECT_EQ(t.GetItem(-1, true), nullptr);
}

// Reads back what the system made of a template.
struct MadeControl {
  const char* dialogClass;
  const char* systemClass;
  // Added to the common child styles. The list box needs LBS_NOINTEGRALHEIGHT, as it would
  // otherwise shrink to whole lines and miss the expected height.
  DWORD style = 0;
  bool showsTitle = true;  // a combo box makes no text of its title
};
const MadeControl kEveryClass[] = {
    {"BUTTON", "Button"},
    {"EDIT", "Edit"},
    {"LISTBOX", "ListBox", LBS_NOINTEGRALHEIGHT},
    {"SCROLLBAR", "ScrollBar"},
    {"COMBOBOX", "ComboBox", CBS_DROPDOWN, false},
    {"STATIC", "Static"},
    {"SysListView32", "SysListView32"},
    {"msctls_statusbar32", "msctls_statusbar32"},
    {"RichEdit", "RICHEDIT"},
};

// The index of a class sets its id, its title and its row, and CheckEveryClass counts on the same
// numbering. Rows are 14 units apart and 12 high, so the nine controls do not overlap and the last
// starts at 2 + 8 * 14 = 114, well inside the height of 200.
void FillEveryClass(CDlgTempl& t) {
  t.SetHeader(WS_POPUP | DS_MODALFRAME | WS_CAPTION, 0, 0, 0, 300, 200);
  t.SetTitle("Every class");
  t.SetFont(8, "MS Sans Serif");
  std::int16_t y = 2;
  for (std::size_t i = 0; i < sizeof kEveryClass / sizeof kEveryClass[0]; ++i, y += 14)
    t.AddItem(3, y, 60, 12, static_cast<std::uint16_t>(2025 + i),
              WS_CHILD | WS_VISIBLE | kEveryClass[i].style, kEveryClass[i].dialogClass,
              ("t" + std::to_string(i)).c_str(), 0, nullptr, 0);
}

void CheckEveryClass(HWND dialog, const CDlgTempl& t) {
  for (std::size_t i = 0; i < sizeof kEveryClass / sizeof kEveryClass[0]; ++i) {
    HWND control = GetDlgItem(dialog, static_cast<int>(2025 + i));
    // A failed assertion leaves only this function, so CheckAndEnd still gets to end its dialog.
    ASSERT_NE(control, nullptr) << kEveryClass[i].dialogClass;
    char name[64] = {}, text[64] = {};
    GetClassNameA(control, name, sizeof name);
    EXPECT_STREQ(name, kEveryClass[i].systemClass);
    GetWindowTextA(control, text, sizeof text);
    EXPECT_EQ(std::string(text), kEveryClass[i].showsTitle ? "t" + std::to_string(i) : "") << name;
    const quarn::CDlgItemTempl* item = t.GetItem(static_cast<int>(i), true);
    if (std::strcmp(name, "msctls_statusbar32") == 0) continue;  // it docks at the bottom
    // The right and bottom fields carry width and height here. MapDialogRect only scales each
    // number, without an offset, so they come out as a size in pixels.
    RECT expected = {item->X, item->Y, item->Cx, item->Cy};
    MapDialogRect(dialog, &expected);
    RECT placed;
    GetWindowRect(control, &placed);
    // GetWindowRect answers in screen coordinates. Passing the rectangle as two points moves both
    // corners into the client area of the dialog, where the template's positions count.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, expected.left) << name;
    EXPECT_EQ(placed.top, expected.top) << name;
    if (std::strcmp(name, "ComboBox") == 0) continue;  // it chooses its own height
    EXPECT_EQ(placed.right - placed.left, expected.right) << name;
    EXPECT_EQ(placed.bottom - placed.top, expected.bottom) << name;
  }
}

class SystemDialogs : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The list view, status bar and rich edit classes
  // must be registered by then, because a dialog with an unknown control class is not created. The
  // library stays loaded, which keeps its class available.
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX init = {sizeof init,
                                 ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&init);
    LoadLibraryA("RICHED32.DLL");
  }
};

// The template arrives as the last argument of the dialog call. Ending the dialog during
// WM_INITDIALOG closes it before it is shown, so nobody has to press anything, and 77 becomes the
// result of the modal call.
INT_PTR CALLBACK CheckAndEnd(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  CheckEveryClass(dialog, *reinterpret_cast<const CDlgTempl*>(lParam));
  EndDialog(dialog, 77);
  return TRUE;
}

// For modeless dialogs that are only inspected: FALSE leaves each message to the system's default
// handling.
INT_PTR CALLBACK Nothing(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST_F(SystemDialogs, EveryClassIsMadeModalAndModeless) {
  CDlgTempl t;
  FillEveryClass(t);
  // The block belongs to t and serves both dialogs, so it must stay built until the second one
  // exists.
  const DLGTEMPLATE* block = t.Build();
  ASSERT_NE(block, nullptr);
  // The result 77 can only come from CheckAndEnd; a dialog that could not be created would return
  // -1.
  EXPECT_EQ(DialogBoxIndirectParamA(GetModuleHandleA(nullptr), block, nullptr, CheckAndEnd,
                                    reinterpret_cast<LPARAM>(&t)),
            77);
  HWND modeless = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), block, nullptr, Nothing, 0);
  ASSERT_NE(modeless, nullptr);
  CheckEveryClass(modeless, t);
  DWORD style = static_cast<DWORD>(GetWindowLongA(modeless, GWL_STYLE));
  // The frame flag came from SetHeader, the font flag was added by SetFont, and the window must
  // carry both.
  EXPECT_EQ(style & (DS_MODALFRAME | DS_SETFONT), static_cast<DWORD>(DS_MODALFRAME | DS_SETFONT));
  DestroyWindow(modeless);
}

TEST_F(SystemDialogs, TheHiTemplateIsAccepted) {
  CDlgTempl t;
  t.SetHeader(WS_POPUP | DS_MODALFRAME, 0, 0, 0, 50, 20);
  t.SetTitle("Hi");
  t.SetFont(8, "MS Sans Serif");
  const DLGTEMPLATE* block = t.Build();
  ASSERT_EQ(t.TotalSize(), 60u);
  HWND dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), block, nullptr, Nothing, 0);
  ASSERT_NE(dialog, nullptr);
  // A dialog unit is a quarter of the average character width and an eighth of the height. Mapping
  // 4 and 8 therefore gives one whole character cell.
  RECT units = {4, 8, 0, 0};
  MapDialogRect(dialog, &units);
  EXPECT_EQ(units.left, 6);  // the font's own units, 6 x 13
  EXPECT_EQ(units.top, 13);
  DestroyWindow(dialog);
}

TEST_F(SystemDialogs, AnItemWithAnEmptyClassIsRefused) {
  CDlgTempl t;
  // The style lacks DS_NOFAILCREATE, so a single control that cannot be created makes the whole
  // dialog fail.
  t.SetHeader(WS_POPUP, 0, 0, 0, 50, 20);
  t.AddItem(0, 0, 10, 10, 2025, WS_CHILD, "", "x", 0, nullptr, 0);
  EXPECT_EQ(CreateDialogIndirectParamA(GetModuleHandleA(nullptr), t.Build(), nullptr, Nothing, 0),
            nullptr);
}

}  // namespace
