// Conversions between the program's 8-bit texts and the wide texts of automation calls.
#include "automation.h"

std::wstring WideText(const std::string& text) {
  if (text.empty()) return {};
  // With no buffer the call only measures; passing the size instead of -1 keeps embedded nulls and
  // counts no terminator.
  int length =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0)
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
  return wide;
}

std::string NarrowText(const wchar_t* text, std::size_t length) {
  if (!text || length == 0) return {};
  int size =
      WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  // Sized by the measured bytes, not by length, since one wide character can take two bytes in a
  // double-byte code page. A failed measurement yields an empty text.
  std::string narrow(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), &narrow[0], size, nullptr,
                        nullptr);
  return narrow;
}
