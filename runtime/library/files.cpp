// Text and binary files: open (14), close (15), read (16), write (17), end-of-file test (116),
// position (117), and records by number (118, 119).
//
// Streams: a FILE or BFILE element holds a C stream. Only streams that command 14 opened are
// ever closed here; closing a variable that holds another stream (SYSTEM_STDOUT0 and
// SYSTEM_STDIN0 hold the console code's standard streams) detaches it. Opening a variable that
// still holds a stream closes that stream first, so no stream is left without its variable.
//
// Text reads: a STRING target takes one line, at most its capacity minus 2 characters, without
// the newline; a STRING shorter than two bytes cannot take one (ErrorCode 14). CHAR and the
// integer types scan one value with the type's print format, FLOAT and DOUBLE a decimal
// number. Any other target stops with ErrorCode 14.
//
// Binary transfer follows storage.h; no file bytes go into elements that hold runtime objects
// (FILE, BFILE, WINDOW, DIALOG): ErrorCode 14.
#include "files.h"

#include <cinttypes>
#include <cstring>
#include <set>
#include <string>

#include "arguments.h"
#include "console.h"
#include "quarn/constant_names.h"
#include "quarn/library_commands.h"
#include "instances.h"
#include "storage.h"
#include "text.h"

namespace quarn {
namespace {

constexpr std::int32_t kNothingRead = 999;
constexpr std::int32_t kAtEnd = 16;

struct OpenMode {
  char letter;
  const char* text;
  const char* binary;
  std::int32_t failure;
};

// A writes at the end of a text file but opens a binary file for reading and writing from its
// start, without creating it.
constexpr OpenMode kModes[] = {
    {'R', "r", "rb", 205},
    {'W', "w+", "wb+", 206},
    {'A', "a+", "rb+", 207},
};

const OpenMode* ModeOf(const std::string& mode) {
  char letter = mode.empty() ? 0 : UpperAscii(mode[0]);
  for (const OpenMode& m : kModes)
    if (m.letter == letter) return &m;
  return nullptr;
}

bool IsFileType(int type) { return type == T_FILE || type == T_BFILE; }

std::FILE* StreamIn(const std::uint8_t* cell) {
  return cell ? CellPointer<std::FILE>(cell) : nullptr;
}

// The variable that argument `index` names.
Variable* NamedVariable(Quarn& q, ParsedLine& line, int index) {
  Variable* v = q.FindVariable(line.Args[index]);
  if (!v && !q.Failed()) q.Fail(ERR_NO_VARIABLE);
  return v;
}

// The stream of a file variable: ErrorCode 14 for another type, 52 when it holds none.
std::FILE* OpenStreamOf(Quarn& q, const Variable& file) {
  if (!IsFileType(file.Type)) return q.Fail(ERR_WRONG_TYPE), nullptr;
  std::FILE* stream = StreamIn(file.Data);
  if (!stream) q.Fail(ERR_FILE_NOT_OPEN);
  return stream;
}

// The stream of argument 0 evaluated as a BFILE; ErrorCode 52 when it holds none.
std::FILE* BinaryStreamArgument(Quarn& q, ParsedLine& line) {
  Value file;
  if (!q.EvalArg(file, line, 0, T_BFILE)) return nullptr;
  auto* stream = reinterpret_cast<std::FILE*>(file.Object);
  if (!stream) q.Fail(ERR_FILE_NOT_OPEN);
  return stream;
}

// ---------------------------------------------------------------------------------------
// Text reads

template <class T>
bool ScanValue(std::FILE* stream, const char* format, std::uint8_t* element) {
  T value{};
  if (std::fscanf(stream, format, &value) != 1) return false;
  std::memcpy(element, &value, sizeof value);
  return true;
}

bool ScanWord(std::FILE* stream, std::uint8_t* element) {
  int value = 0;
  if (std::fscanf(stream, "%d", &value) != 1) return false;
  auto word = static_cast<std::uint16_t>(value);
  std::memcpy(element, &word, sizeof word);
  return true;
}

// One line with fgets semantics: a longer line goes on in the next read.
bool ReadTextLine(std::FILE* stream, Variable& target) {
  char* text = reinterpret_cast<char*>(target.Data);
  if (!std::fgets(text, target.Capacity - 1, stream)) return false;
  std::size_t length = std::strlen(text);
  if (length > 0 && text[length - 1] == '\n') text[length - 1] = 0;
  return true;
}

// Reads one value of a text file into `target`; `got` tells whether anything was read.
bool ReadText(Quarn& q, std::FILE* stream, Variable& target, bool& got) {
  std::uint8_t* element = target.Data;
  if (!element) return q.Fail(ERR_WRONG_TYPE), false;
  switch (target.Type) {
    case T_STRING:
      if (target.Capacity < 2) return q.Fail(ERR_WRONG_TYPE), false;
      got = ReadTextLine(stream, target);
      return true;
    case T_CHAR:
      got = ScanValue<char>(stream, "%c", element);
      return true;
    case T_INT:
      got = ScanValue<std::int32_t>(stream, "%" SCNd32 " ", element);
      return true;
    case T_UINT:
      got = ScanValue<std::uint32_t>(stream, "%" SCNu32 " ", element);
      return true;
    case T_INT64:
      got = ScanValue<std::int64_t>(stream, "%" SCNd64 " ", element);
      return true;
    case T_UINT64:
      got = ScanValue<std::uint64_t>(stream, "%" SCNu64 " ", element);
      return true;
    case T_WORD:
      got = ScanWord(stream, element);
      return true;
    case T_FLOAT:
      got = ScanValue<float>(stream, "%f ", element);
      return true;
    case T_DOUBLE:
      got = ScanValue<double>(stream, "%lf", element);
      return true;
    default:
      return q.Fail(ERR_WRONG_TYPE), false;
  }
}

// ---------------------------------------------------------------------------------------
// Binary transfer

// Reads a variable's storage; `bytes` is how many bytes arrived.
bool ReadBinary(Quarn& q, std::FILE* stream, Variable& target, std::size_t& bytes) {
  bytes = 0;
  if (target.Type == USER_0) {
    Variable* record = RecordOf(target);
    if (!record) return true;
    long long before = _ftelli64(stream);
    ReadInstance(stream, record);
    bytes = static_cast<std::size_t>(_ftelli64(stream) - before);
    return true;
  }
  if (HoldsObjects(target.Type)) return q.Fail(ERR_WRONG_TYPE), false;
  StorageSpan span;
  if (!StorageOf(q, target, Access::kWrite, span)) return false;
  if (span.size > 0) bytes = std::fread(span.data, 1, span.size, stream);
  return true;
}

// Writes a variable's storage; write failures are not reported.
bool WriteBinary(Quarn& q, std::FILE* stream, const Variable& source) {
  if (source.Type == USER_0) {
    if (const Variable* record = RecordOf(source)) WriteInstance(stream, record);
    return true;
  }
  StorageSpan span;
  if (!StorageOf(q, source, Access::kRead, span)) return false;
  if (span.size > 0) std::fwrite(span.data, 1, span.size, stream);
  return true;
}

// Bytes of one record of a file whose records are `v`: a record's size, else its storage's.
bool RecordSize(Quarn& q, const Variable& v, Access access, long long& size) {
  if (v.Type == USER_0) {
    const Variable* record = RecordOf(v);
    size = record ? static_cast<long long>(InstanceSize(record)) : 0;
    return true;
  }
  StorageSpan span;
  if (!StorageOf(q, v, access, span)) return false;
  size = static_cast<long long>(span.size);
  return true;
}

// Moves to record n (from 1); false when the file cannot be positioned there.
bool SeekRecord(std::FILE* stream, long long n, long long size) {
  long long offset = 0;
  if (__builtin_mul_overflow(n - 1, size, &offset)) return false;
  return _fseeki64(stream, offset, SEEK_SET) == 0;
}

// Command 17 on a text file: the values formatted as print formats them, and a line end.
bool WriteText(Quarn& q, ParsedLine& line) {
  line.FileOutput = 1;
  return PrintValues(q, line);
}

// Command 17 on a binary file: the storage of every variable named from argument 1 on.
bool WriteVariables(Quarn& q, ParsedLine& line, std::FILE* stream) {
  for (int i = 1; i < line.Count; ++i) {
    Variable* source = NamedVariable(q, line, i);
    if (!source || !WriteBinary(q, stream, *source)) return false;
  }
  return true;
}

// Commands 118 and 119.
bool TransferRecord(Quarn& q, ParsedLine& line, bool write) {
  std::FILE* stream = BinaryStreamArgument(q, line);
  if (!stream) return false;
  Value number;
  if (!NumberArgument(q, line, 1, number)) return false;
  if (number.Int64 <= 0) return q.Fail(ERR_NEGATIVE_COUNT), false;
  Variable* v = NamedVariable(q, line, 2);
  long long size = 0;
  if (!v || !RecordSize(q, *v, write ? Access::kRead : Access::kWrite, size)) return false;
  bool placed = SeekRecord(stream, number.Int64, size);
  if (write) {
    if (placed && !WriteBinary(q, stream, *v)) return false;
    return SetFileResult(q, line, 0);
  }
  std::size_t bytes = 0;
  if (placed && !ReadBinary(q, stream, *v, bytes)) return false;
  bool nothing = bytes == 0 && v->Type != USER_0;  // records report no count
  return SetFileResult(q, line, nothing ? kNothingRead : 0);
}

// Reads into one target of command 16.
bool ReadInto(Quarn& q, const Variable& file, std::FILE* stream, Variable& target,
              std::int32_t& status) {
  if (file.Type == T_FILE) {
    bool got = false;
    if (!ReadText(q, stream, target, got)) return false;
    status = got ? 0 : kNothingRead;
    return true;
  }
  std::size_t bytes = 0;
  if (!ReadBinary(q, stream, target, bytes)) return false;
  status = bytes > 0 ? 0 : kNothingRead;
  return true;
}

}  // namespace

void FileStreams::Close(std::FILE* stream) {
  if (!stream || streams_.erase(stream) == 0) return;
  std::fclose(stream);
}

void FileStreams::CloseAll() {
  for (std::FILE* stream : streams_) std::fclose(stream);
  streams_.clear();
}

bool FileStreams::ReleaseObject(Quarn&, int type, std::uint8_t* cell) {
  if (!IsFileType(type)) return false;
  Close(StreamIn(cell));
  return true;
}

bool SetFileResult(Quarn& q, ParsedLine& line, std::int32_t value) {
  q.SetIntResult(line, value);
  q.ConstantTable[CONST_FILERESULT] = value;
  return true;
}

// ---------------------------------------------------------------------------------------
// Handlers

bool OpenFileVariable(Quarn& q, ParsedLine& line) {
  Value file;
  if (!q.EvalArg(file, line, 0, kAnyType)) return false;
  if (!IsFileType(file.Type) || !file.DataPtr) return q.Fail(ERR_WRONG_TYPE), false;
  std::string name, modeText;
  if (!TextArgument(q, line, 1, name) || !TextArgument(q, line, 2, modeText)) return false;
  const OpenMode* mode = ModeOf(modeText);
  if (!mode) return q.Fail(ERR_MALFORMED), false;
  FileStreams& streams = q.ModuleOf<FileStreams>();
  streams.Close(StreamIn(file.DataPtr));
  std::FILE* stream = std::fopen(name.c_str(), file.Type == T_BFILE ? mode->binary : mode->text);
  if (stream) streams.Opened(stream);
  SetCellPointer(file.DataPtr, stream);
  return SetFileResult(q, line, stream ? 0 : mode->failure);
}

bool CloseFileVariable(Quarn& q, ParsedLine& line) {
  Variable* file = NamedVariable(q, line, 0);
  if (!file) return false;
  if (!IsFileType(file->Type)) return q.Fail(ERR_WRONG_TYPE), false;
  if (file->Data) {
    q.ModuleOf<FileStreams>().Close(StreamIn(file->Data));
    SetCellPointer<std::FILE>(file->Data, nullptr);
  }
  return true;
}

bool EndOfFileTest(Quarn& q, ParsedLine& line) {
  Value file;
  if (!q.EvalArg(file, line, 0, kAnyType)) return false;
  if (!IsFileType(file.Type)) return q.Fail(ERR_WRONG_TYPE), false;
  auto* stream = reinterpret_cast<std::FILE*>(file.Object);
  if (!stream) return q.Fail(ERR_FILE_NOT_OPEN), false;
  return SetFileResult(q, line, std::feof(stream) ? kAtEnd : 0);
}

bool ReadFromFile(Quarn& q, ParsedLine& line) {
  Variable* file = NamedVariable(q, line, 0);
  if (!file) return false;
  std::int32_t status = 0;
  for (int i = 1; i < line.Count && status == 0; ++i) {
    Variable* target = NamedVariable(q, line, i);
    std::FILE* stream = target ? OpenStreamOf(q, *file) : nullptr;
    if (!stream || !ReadInto(q, *file, stream, *target, status)) return false;
  }
  return SetFileResult(q, line, status);
}

bool WriteToFile(Quarn& q, ParsedLine& line) {
  Variable* file = NamedVariable(q, line, 0);
  std::FILE* stream = file ? OpenStreamOf(q, *file) : nullptr;
  if (!stream) return false;
  bool written = file->Type == T_FILE ? WriteText(q, line) : WriteVariables(q, line, stream);
  return written && SetFileResult(q, line, 0);
}

bool ReadRecord(Quarn& q, ParsedLine& line) { return TransferRecord(q, line, false); }

bool WriteRecord(Quarn& q, ParsedLine& line) { return TransferRecord(q, line, true); }

bool FilePosition(Quarn& q, ParsedLine& line) {
  std::FILE* stream = BinaryStreamArgument(q, line);
  if (!stream) return false;
  if (line.Count == 1) return SetFileResult(q, line, static_cast<std::int32_t>(_ftelli64(stream)));
  Value offset;
  if (!NumberArgument(q, line, 1, offset)) return false;
  _fseeki64(stream, offset.Int64, SEEK_SET);
  return true;
}

}  // namespace quarn
