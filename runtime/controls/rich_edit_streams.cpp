// Rich edit streams through variables: a STRING is filled up to its capacity and read from
// its read position (`Extra`); a FILE is written and read with its C stream.
#include "rich_edit_streams.h"

#include <richedit.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace quarn {
namespace {

constexpr DWORD kGoOn = 0, kStop = 1;

std::size_t StringLength(const Variable& v) {
  auto capacity = static_cast<std::size_t>(std::max(v.Capacity, 0));
  return strnlen(reinterpret_cast<const char*>(v.Data), capacity);
}

std::FILE* StreamOf(const Variable& v) { return CellPointer<std::FILE>(v.Data); }

// Appends what fits before the string's capacity, with room for its terminating zero.
DWORD CALLBACK OutToString(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done) {
  auto& v = *reinterpret_cast<Variable*>(cookie);
  *done = 0;
  if (v.Capacity < 1) return kGoOn;
  std::size_t most = static_cast<std::size_t>(v.Capacity) - 1;
  std::size_t length = std::min(StringLength(v), most);
  std::size_t taken = std::min(most - length, static_cast<std::size_t>(std::max<LONG>(count, 0)));
  std::memcpy(v.Data + length, buffer, taken);
  v.Data[length + taken] = 0;
  *done = static_cast<LONG>(taken);
  return kGoOn;
}

DWORD CALLBACK InFromString(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done) {
  auto& v = *reinterpret_cast<Variable*>(cookie);
  std::size_t length = StringLength(v);
  auto position = static_cast<std::size_t>(std::max(v.Extra, 0));
  std::size_t left = position < length ? length - position : 0;
  std::size_t taken = std::min(left, static_cast<std::size_t>(std::max<LONG>(count, 0)));
  std::memcpy(buffer, v.Data + position, taken);
  v.Extra = static_cast<std::int32_t>(position + taken);
  *done = static_cast<LONG>(taken);
  return kGoOn;
}

DWORD CALLBACK OutToFile(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done) {
  std::FILE* stream = StreamOf(*reinterpret_cast<Variable*>(cookie));
  if (!stream) return kStop;
  *done = static_cast<LONG>(std::fwrite(buffer, 1, static_cast<std::size_t>(count), stream));
  return kGoOn;
}

DWORD CALLBACK InFromFile(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* done) {
  std::FILE* stream = StreamOf(*reinterpret_cast<Variable*>(cookie));
  if (!stream) return kStop;
  *done = static_cast<LONG>(std::fread(buffer, 1, static_cast<std::size_t>(count), stream));
  return kGoOn;
}

// The STRING or FILE variable of argument 3: ErrorCode 14 for anything else.
Variable* StreamVariable(OperationCall& call) {
  if (call.line.Count <= 3) return call.q.Fail(ERR_WRONG_COUNT), nullptr;
  Variable* v =
      call.line.Kinds[3] == kVariableRef ? call.q.FindVariable(call.line.Args[3]) : nullptr;
  if (call.q.Failed()) return nullptr;
  if (!v || !v->Data || (v->Type != T_STRING && v->Type != T_FILE))
    return call.q.Fail(ERR_WRONG_TYPE), nullptr;
  return v;
}

bool Stream(OperationCall& call, bool out) {
  Variable* v = StreamVariable(call);
  std::int32_t rich = 0;
  if (!v || !call.Number(4, rich)) return false;
  bool text = v->Type == T_STRING;
  if (text && out && v->Capacity > 0) v->Data[0] = 0;
  if (text && !out) v->Extra = 0;
  // A stream that was last written must be positioned before it is read, and the other way
  // round; without it a read of a stream opened for writing can lose what was written.
  if (!text && StreamOf(*v)) std::fseek(StreamOf(*v), 0, SEEK_CUR);
  EDITSTREAM stream = {};
  stream.dwCookie = reinterpret_cast<DWORD_PTR>(v);
  stream.pfnCallback = out ? (text ? OutToString : OutToFile) : (text ? InFromString : InFromFile);
  call.Send(out ? EM_STREAMOUT : EM_STREAMIN, rich ? SF_RTF : SF_TEXT,
            reinterpret_cast<LPARAM>(&stream));
  return call.ReturnInt(stream.dwError);
}

}  // namespace

bool StreamOut(OperationCall& call) { return Stream(call, true); }
bool StreamIn(OperationCall& call) { return Stream(call, false); }

}  // namespace quarn
