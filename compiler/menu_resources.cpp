// Menu resources: reading #MENU blocks and writing their menu trees in the system's standard
// menu template (a header, then each menu's items, the last of each level marked MF_END).
#include "menu_resources.h"

#include <cctype>
#include <cstdlib>
#include <memory>

#include "keywords.h"
#include "table_file.h"

namespace quarn {
namespace {

// Turns each #MENU block of the source into the bytes of one menu template. TakeMenuBlocks finds a
// block, empties its lines and passes the descriptions, with their line numbers, to BuildTree,
// which parses them through ReadDescription and FieldValue and hangs them under a root node.
// MenuTemplate then fills empty popups and writes the tree depth first. Errors are collected in
// the diagnostics while reading goes on, and a block with a bad description yields no template.
constexpr std::uint16_t kPopup = 0x10, kSeparator = 0x800, kEnd = 0x80;

struct MenuNode {
  std::uint16_t flags = 0;
  std::uint16_t id = 0;
  std::u16string title;
  // Children are held by pointer so that a node keeps its address when this vector grows;
  // BuildTree keeps raw pointers to nodes while it adds more.
  std::vector<std::unique_ptr<MenuNode>> items;  // a popup's
};

std::string Trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// "#MENU" and its operand, or "#END MENU", at the start of a trimmed line.
bool StartsWithWord(const std::string& line, const char* word) {
  std::string upper = UpperAscii(line);
  std::size_t n = std::char_traits<char>::length(word);
  // The compare fails on a line shorter than the word, so upper[n] is read only when it exists.
  // The test after the word keeps #MENUS from matching, while #MENU"Main" passes.
  return upper.compare(0, n, word) == 0 &&
         (upper.size() == n || upper[n] == ' ' || upper[n] == '\t' || upper[n] == '"');
}

// The space between the two words is optional and may be of any length, but text after MENU makes
// the line no match.
bool IsEndMenu(const std::string& line) {
  std::string upper = UpperAscii(line);
  if (upper.compare(0, 4, "#END") != 0) return false;
  return Trimmed(upper.substr(4)) == "MENU";
}

// A flags or id field: numbers (automatic base: 010 is 8, 0x10 is 16) and named numbers,
// joined by OR.
bool FieldValue(const std::string& field, long& value, std::string& problem) {
  value = 0;
  std::string rest = Trimmed(field);
  if (rest.empty()) return true;
  for (;;) {
    // The search runs on an upper-case copy, so "1 or 0x10" splits too: the first term is "1", the
    // rest "0x10", and the value 0x11.
    std::size_t end = UpperAscii(rest).find(" OR ");
    std::string term = Trimmed(rest.substr(0, end));
    char* stop = nullptr;
    long number = 0;
    if (!term.empty() && std::isdigit(static_cast<unsigned char>(term[0]))) {
      number = std::strtol(term.c_str(), &stop, 0);
      // Leftover characters refuse the whole field: 12x fails, and so does 09, because a leading 0
      // selects octal and reading stops at the 9.
      if (*stop) return problem = "'" + term + "' is not a number", false;
    } else {
      const NamedConstant* c = BuiltinConstants().Find(term);
      if (!c || !c->IsNamedNumber())
        return problem = "'" + term +
                         "': the fields of #MENU lines are numbers or named numbers "
                         "such as MF_GRAYED, joined by OR",
               false;
      number = c->value;
    }
    value |= number;
    if (end == std::string::npos) return true;
    rest = rest.substr(end + 4);
  }
}

// One description line as the run-time reads it: [^]kind,title,flags,id.
struct Description {
  bool up = false;
  char kind = 'I';
  std::string title;
  long flags = 0, id = 0;
};

bool ReadDescription(const std::string& text, Description& d, std::string& problem) {
  std::size_t at = !text.empty() && text[0] == '^' ? 1 : 0;
  d.up = at == 1;
  if (at >= text.size() || (text[at] != 'T' && text[at] != 'S' && text[at] != 'I'))
    return problem =
               "a menu description starts with its kind: T, S or I (upper case), after "
               "an optional ^",
           false;
  d.kind = text[at];
  std::size_t titleEnd = at + 2 <= text.size() ? text.find(',', at + 2) : std::string::npos;
  if (titleEnd == std::string::npos)
    return problem = "a menu description needs a comma after its title: kind,title,flags,id", false;
  // In "^I,E&xit,0,5" at is 1, so the title starts at index 3 and runs to the comma at 8. The
  // first comma ends it, so a title cannot contain one.
  d.title = text.substr(at + 2, titleEnd - at - 2);
  std::size_t flagsEnd = text.find(',', titleEnd + 1);
  if (flagsEnd == std::string::npos)
    return problem =
               "a menu description cannot end after its flags: write the id too (T,&File,0,0)",
           false;
  // The id field is all that remains, so a fifth field ends up in it and is refused as not a
  // number.
  return FieldValue(text.substr(titleEnd + 1, flagsEnd - titleEnd - 1), d.flags, problem) &&
         FieldValue(text.substr(flagsEnd + 1), d.id, problem);
}

// The tree the descriptions describe, built as the run-time builds a bar from them.
bool BuildTree(const std::vector<std::pair<int, std::string>>& lines, MenuNode& root,
               Diagnostics& diagnostics) {
  MenuNode* current = &root;
  std::vector<MenuNode*> stack;
  bool ok = true;
  for (const auto& [line, text] : lines) {
    Description d;
    std::string problem;
    if (!ReadDescription(text, d, problem)) {
      diagnostics.Error(line, 1, problem);
      ok = false;
      // Reading goes on so that one pass reports every bad line; the false result keeps the caller
      // from using the incomplete tree.
      continue;
    }
    auto node = std::make_unique<MenuNode>();
    bool separator = !d.title.empty() && d.title[0] == '-';
    // MF_END is masked out of the written flags because WriteItems sets it by position; a stray
    // one would end a level early.
    node->flags = static_cast<std::uint16_t>(((separator       ? kSeparator
                                               : d.kind == 'I' ? 0
                                                               : kPopup) |
                                              d.flags) &
                                             ~kEnd & 0xFFFF);
    node->id = static_cast<std::uint16_t>(d.kind == 'I' ? d.id + 2024 : 0);
    if (!separator) node->title = Utf16FromAnsi(d.title);
    MenuNode* made = node.get();
    if (d.kind == 'T') {
      root.items.push_back(std::move(node));
      current = made;
      // A T line starts again from the bar, so levels left open by earlier S lines are forgotten.
      stack.clear();
      continue;
    }
    if (d.up && !stack.empty()) {
      current = stack.back();
      stack.pop_back();
    }
    current->items.push_back(std::move(node));
    if (d.kind == 'S') {
      stack.push_back(current);
      current = made;
    }
  }
  return ok;
}

// Low byte first, as the template's words are stored.
void Put16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A popup's items; an item that opens a popup is followed by the popup's own items.
void WriteItems(const MenuNode& menu, Bytes& out) {
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const MenuNode& item = *menu.items[i];
    bool popup = (item.flags & kPopup) != 0;
    Put16(out, static_cast<std::uint16_t>(item.flags | (i + 1 == menu.items.size() ? kEnd : 0)));
    // A popup has no id word in the template; writing one would shift everything after it. A last
    // item "A" with id 2025 becomes 80 00 E9 07 41 00 00 00.
    if (!popup) Put16(out, item.id);
    for (char16_t c : item.title) Put16(out, static_cast<std::uint16_t>(c));
    Put16(out, 0);
    if (popup) WriteItems(item, out);
  }
}

// A popup with no items still needs one in the template: the loader reads a level until
// its MF_END item.
void FillEmptyPopups(MenuNode& menu) {
  for (auto& item : menu.items) {
    if (!(item->flags & kPopup)) continue;
    // The default node is a plain item with no title and id 0; WriteItems marks it MF_END as the
    // only one of its level.
    if (item->items.empty()) item->items.push_back(std::make_unique<MenuNode>());
    FillEmptyPopups(*item);
  }
}

Bytes MenuTemplate(MenuNode& root) {
  Bytes out;
  Put16(out, 0);  // version
  Put16(out, 0);  // header size after this word
  FillEmptyPopups(root);
  WriteItems(root, out);
  return out;
}

// The operand of a #MENU line: a number or a name in quotes.
bool MenuName(const std::string& operand, std::string& name) {
  std::string text = Trimmed(operand);
  // The length test keeps a single quote mark from counting as both the opening and the closing
  // one.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    name = text.substr(1, text.size() - 2);
    return !name.empty() && name.find('"') == std::string::npos;
  }
  char* stop = nullptr;
  long number = std::strtol(text.c_str(), &stop, 10);
  if (text.empty() || *stop || number < 1 || number > 0xFFFF) return false;
  // Rebuilding the text gives equal numbers one name: 007 becomes 7. Base 10 is fixed here, unlike
  // in the flags and id fields.
  name = std::to_string(number);
  return true;
}

}  // namespace

std::vector<MenuResource> TakeMenuBlocks(SourceFile& source, Diagnostics& diagnostics) {
  std::vector<MenuResource> menus;
  for (std::size_t i = 0; i < source.lines.size(); ++i) {
    std::string line = Trimmed(source.lines[i].text);
    int number = static_cast<int>(i) + 1;
    if (IsEndMenu(line)) {
      diagnostics.Error(number, 1, "#END MENU without its #MENU");
      source.lines[i] = {};
      continue;
    }
    if (!StartsWithWord(line, "#MENU")) continue;
    MenuResource menu;
    menu.line = number;
    // After a bad name the block is still read, so its lines leave the source and its descriptions
    // are checked too.
    if (!MenuName(line.substr(5), menu.name))
      diagnostics.Error(number, 1,
                        "#MENU needs a number from 1 to 65535 or a name in quotes: #MENU 1");
    std::vector<std::pair<int, std::string>> descriptions;
    std::size_t end = i + 1;
    for (; end < source.lines.size(); ++end) {
      std::string text = Trimmed(source.lines[end].text);
      // Emptying trails the reading by one line: the first pass clears the #MENU line itself, and
      // the #END MENU line is cleared after the loop.
      source.lines[end - 1] = {};
      if (IsEndMenu(text)) break;
      if (!text.empty() && text[0] != '\'')
        descriptions.emplace_back(static_cast<int>(end) + 1, text);
    }
    if (end == source.lines.size()) {
      diagnostics.Error(number, 1, "#MENU without its #END MENU");
      return menus;
    }
    source.lines[end] = {};
    MenuNode root;
    if (BuildTree(descriptions, root, diagnostics)) {
      menu.menuTemplate = MenuTemplate(root);
      menus.push_back(std::move(menu));
    }
    // The loop's own increment then moves past the #END MENU line.
    i = end;
  }
  return menus;
}

}  // namespace quarn
