// Values of automation calls: a VARIANT and a BSTR that free what they hold, and the
// conversions between the program's 8-bit texts and the wide texts of COM.
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <string>

class Variant {
 public:
  Variant() { VariantInit(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  ~Variant() { VariantClear(&value_); }
  VARIANT* Ptr() { return &value_; }
  VARIANT& Get() { return value_; }

 private:
  VARIANT value_;
};

class Bstr {
 public:
  explicit Bstr(const std::wstring& text)
      : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(text_); }
  BSTR Get() const { return text_; }

 private:
  BSTR text_;
};

// The program's text (the ANSI code page) as a wide text, whole.
std::wstring WideText(const std::string& text);
// A wide text of `length` characters as the program's text, whole.
std::string NarrowText(const wchar_t* text, std::size_t length);
// The text of a BSTR; empty for none.
inline std::string NarrowText(BSTR text) {
  return text ? NarrowText(text, SysStringLen(text)) : std::string();
}
