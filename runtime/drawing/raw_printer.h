// Raw printing through the spooler, with no device context: open a printer with a document
// and a page started, write bytes, start new pages, close. The spooler calls go through
// `Spooler`, which tests replace.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <cstddef>
#include <string>

namespace quarn {

class Spooler {
 public:
  Spooler() = default;
  Spooler(const Spooler&) = delete;
  Spooler& operator=(const Spooler&) = delete;
  virtual ~Spooler() = default;
  virtual BOOL Open(const char* name, HANDLE* printer, PRINTER_DEFAULTSA* defaults) {
    return ::OpenPrinterA(const_cast<char*>(name), printer, defaults);
  }
  virtual DWORD StartDocument(HANDLE printer, DOC_INFO_1A* document) {
    return StartDocPrinterA(printer, 1, reinterpret_cast<BYTE*>(document));
  }
  virtual BOOL StartPage(HANDLE printer) { return StartPagePrinter(printer); }
  virtual BOOL EndPage(HANDLE printer) { return EndPagePrinter(printer); }
  virtual BOOL EndDocument(HANDLE printer) { return EndDocPrinter(printer); }
  virtual BOOL Close(HANDLE printer) { return ::ClosePrinter(printer); }
  virtual BOOL Write(HANDLE printer, const void* bytes, DWORD count) {
    DWORD written = 0;
    return WritePrinter(printer, const_cast<void*>(bytes), count, &written);
  }
  // The system's major version: 5 and above take a data type when opening.
  virtual DWORD MajorVersion() { return LOBYTE(LOWORD(GetVersion())); }
};

// The spooler the raw printer commands use: the system's, or the one a test installed.
Spooler& SystemSpooler();
// Installs a spooler in place of the system's; nullptr puts the system's back.
void UseSpooler(Spooler* spooler);

// A printer opened for raw output with a document and a page started, or nullptr.
HANDLE OpenRawPrinter(Spooler& spooler, const std::string& printer, const std::string& document,
                      const std::string& dataType);
// Ends the page and the document and closes the printer (older systems get a form feed
// first). Nothing for nullptr.
void CloseRawPrinter(Spooler& spooler, HANDLE printer);
// Ends the page and starts the next. Nothing for nullptr.
void NewRawPage(Spooler& spooler, HANDLE printer);
// Longest line that one write takes, its line feed included.
constexpr std::size_t kLongestRawLine = 32766;

}  // namespace quarn
