// The common file dialog (command 24): asks the user for the name of a file to open or save.
//
// Arguments: title, then optional owner (a window or dialog; a text starting with 0 for none),
// open flag, filter ("description|pattern|..."), default extension, flags and initial
// directory. An optional argument whose text is empty counts as absent. The result is the
// chosen full path; with OFN_ALLOWMULTISELECT every chosen full path followed by a vertical
// bar; the empty string when the user cancels.
#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "arguments.h"
#include "quarn/library_commands.h"
#include "system_dialogs.h"
#include "text.h"

namespace quarn {
namespace {

constexpr std::size_t kSingleNameRoom = MAX_PATH;
constexpr std::size_t kMultipleNamesRoom = 10000;

struct DialogRequest {
  std::string title;
  HWND owner = nullptr;
  bool open = false;
  std::string filter;  // NUL-separated pairs, double-NUL-terminated; empty for none
  std::string defaultExtension;
  DWORD flags = OFN_HIDEREADONLY;
  std::string initialDirectory;
};

bool Given(const ParsedLine& line, int index) {
  return index < line.Count && *SkipBlanks(line.Args[index]) != 0;
}

// The system window of a window or dialog that the program names; a number names no object.
bool OwnerArgument(Quarn& q, ParsedLine& line, HWND& owner) {
  owner = nullptr;
  if (!Given(line, 1) || *SkipBlanks(line.Args[1]) == '0') return true;
  Value value;
  if (!q.EvalArg(value, line, 1, kWindowOrDialog)) return false;
  owner = OwnerWindow(q, value);
  return true;
}

bool OptionalText(Quarn& q, ParsedLine& line, int index, std::string& text) {
  text.clear();
  return !Given(line, index) || TextArgument(q, line, index, text);
}

bool OptionalNumber(Quarn& q, ParsedLine& line, int index, std::int32_t& number) {
  Value value;
  if (!Given(line, index)) return true;
  if (!NumberArgument(q, line, index, value)) return false;
  number = value.Int;
  return true;
}

// The filter as the dialog wants it: bars become NUL separators.
std::string SystemFilter(std::string filter) {
  if (filter.empty()) return filter;
  std::replace(filter.begin(), filter.end(), '|', '\0');
  filter.append(2, '\0');
  return filter;
}

bool ReadRequest(Quarn& q, ParsedLine& line, DialogRequest& request) {
  std::int32_t open = 0, flags = 0;
  std::string filter;
  if (!TextArgument(q, line, 0, request.title) || !OwnerArgument(q, line, request.owner) ||
      !OptionalNumber(q, line, 2, open) || !OptionalText(q, line, 3, filter) ||
      !OptionalText(q, line, 4, request.defaultExtension) || !OptionalNumber(q, line, 5, flags) ||
      !OptionalText(q, line, 6, request.initialDirectory))
    return false;
  request.open = open != 0;
  request.filter = SystemFilter(filter);
  request.flags |= static_cast<DWORD>(flags) | (request.open ? 0 : OFN_OVERWRITEPROMPT);
  return true;
}

const char* OrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// The names of an explorer-style multiple selection: one full path, or the directory followed
// by the file names, each ended by a NUL, the list by a second NUL.
std::string BarredPaths(const char* names) {
  std::string directory = names;
  const char* name = names + directory.size() + 1;
  if (*name == 0) return directory + "|";
  if (!directory.empty() && directory.back() != '\\') directory += '\\';
  std::string paths;
  for (; *name; name += std::strlen(name) + 1) paths += directory + name + "|";
  return paths;
}

// Runs the dialog; false when it could not run.
bool RunDialog(Quarn& q, const DialogRequest& request, std::string& chosen) {
  bool multiple = (request.flags & OFN_ALLOWMULTISELECT) != 0;
  std::vector<char> names(multiple ? kMultipleNamesRoom : kSingleNameRoom, '\0');
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = request.owner;
  dialog.lpstrFilter = OrNull(request.filter);
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = names.data();
  dialog.nMaxFile = static_cast<DWORD>(names.size() - 1);
  dialog.lpstrInitialDir = OrNull(request.initialDirectory);
  dialog.lpstrTitle = OrNull(request.title);
  dialog.Flags = request.flags | OFN_EXPLORER;
  dialog.lpstrDefExt = OrNull(request.defaultExtension);
  SystemDialogLoop loop(q);
  BOOL confirmed = request.open ? GetOpenFileNameA(&dialog) : GetSaveFileNameA(&dialog);
  chosen.clear();
  if (!confirmed) return CommDlgExtendedError() == 0;  // 0: the user cancelled
  chosen = multiple ? BarredPaths(names.data()) : std::string(names.data());
  return true;
}

}  // namespace

bool FileDialog(Quarn& q, ParsedLine& line) {
  DialogRequest request;
  if (!ReadRequest(q, line, request)) return false;
  std::string chosen;
  q.StartWindowSystem();
  if (!RunDialog(q, request, chosen)) return q.Fail(ERR_FILE_DIALOG_FAILED), false;
  return ReturnText(q, line, chosen);
}

}  // namespace quarn
