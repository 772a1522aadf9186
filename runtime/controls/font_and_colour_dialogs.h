// The font and colour dialogs that the commands run, and the custom colours they share.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "quarn.h"

namespace quarn {

// Font flags, as commands take and give them: the character set in bits 16 to 23.
constexpr std::int32_t kFontItalic = 0x01, kFontUnderline = 0x10, kFontStrikeOut = 0x20;

struct FontChoice {
  std::int32_t size;    // points
  std::int32_t weight;  // 400 normal, 700 bold
  std::int32_t flags;
  std::int32_t colour;  // COLORREF
};

// The 16 custom colours of the colour dialog: one table for the whole run, so that colours the
// user defines are offered again.
COLORREF* CustomColours();

// Each runs its dialog and gives back what the user chose; false (and nothing changed) when
// the dialog was cancelled or ended because the program stops.
bool AskFont(Quarn& q, HWND owner, const std::string& face, FontChoice& choice,
             std::string& chosenFace);
bool AskColour(Quarn& q, HWND owner, COLORREF& colour);

}  // namespace quarn
