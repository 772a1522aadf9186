// Raw printing through the spooler: opening with the defaults and document data of the
// system's version, pages, and closing.
#include "raw_printer.h"

namespace quarn {
namespace {

// Opens a printer for raw bytes as one spooler document with a page started, moves on to new
// pages, and closes page, document and printer in the reverse order of opening. Between calls the
// caller holds the handle, and the work goes through the Spooler passed in.
constexpr DWORD kModernMajorVersion = 5;
constexpr DWORD kPrinterUse = STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_USE;  // 0xF0008
constexpr char kFormFeed = 0x0C;

}  // namespace

namespace {
// Borrowed, not owned: an installed spooler must outlive its use here.
Spooler* installed = nullptr;
}  // namespace

Spooler& SystemSpooler() {
  static Spooler system;
  return installed ? *installed : system;
}

void UseSpooler(Spooler* spooler) { installed = spooler; }

HANDLE OpenRawPrinter(Spooler& spooler, const std::string& printer, const std::string& document,
                      const std::string& dataType) {
  const bool modern = spooler.MajorVersion() >= kModernMajorVersion;
  PRINTER_DEFAULTSA defaults = {const_cast<char*>(dataType.c_str()), nullptr, kPrinterUse};
  HANDLE handle = nullptr;
  if (!spooler.Open(printer.c_str(), &handle, modern ? &defaults : nullptr) || !handle)
    return nullptr;
  DOC_INFO_1A info = {const_cast<char*>(document.c_str()), nullptr,
                      modern ? const_cast<char*>(dataType.c_str()) : nullptr};
  if (!spooler.StartDocument(handle, &info)) {
    spooler.Close(handle);
    return nullptr;
  }
  if (!spooler.StartPage(handle)) {
    // Each failed step undoes the ones before it, so the caller gets either a handle ready for
    // writing or nothing to close.
    spooler.EndDocument(handle);
    spooler.Close(handle);
    return nullptr;
  }
  return handle;
}

void CloseRawPrinter(Spooler& spooler, HANDLE printer) {
  if (!printer) return;
  // Written while the page is still open, before EndPage.
  if (spooler.MajorVersion() < kModernMajorVersion) spooler.Write(printer, &kFormFeed, 1);
  spooler.EndPage(printer);
  spooler.EndDocument(printer);
  spooler.Close(printer);
}

void NewRawPage(Spooler& spooler, HANDLE printer) {
  if (!printer) return;
  spooler.EndPage(printer);
  spooler.StartPage(printer);
}

}  // namespace quarn
