// The gate through which window procedures, dialog procedures and timers enter the
// interpreter (Quarn::RunEventSubroutine), and the modal loops it can end.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "quarn.h"
#include "quarn/constant_names.h"

namespace quarn {

// The entries of the constant table that carry an event: message, the two parameters, x, y,
// notification, menu id, control id, and the current window.
constexpr int kEventEntries[] = {CONST_EVENTMESSAGE, CONST_EVENTPARAM1,    CONST_EVENTPARAM2,
                                 CONST_EVENTX,       CONST_EVENTY,         CONST_EVENTNOTIFY,
                                 CONST_EVENTMENUID,  CONST_EVENTCONTROLID, CONST_CURRENTWINDOW};
constexpr int kEventMenuIdEntry =
    CONST_EVENTMENUID;  // left set after the event: a menu event's id stays
constexpr int kEventEntryCount = sizeof kEventEntries / sizeof kEventEntries[0];
// Events nested deeper than this stop the program with ErrorCode 34, as a full control stack
// does; the native stack has room for them with calls of their own inside.
constexpr int kMaxNestedEvents = 256;

// A loop that runs inside a command and dispatches messages without looking at ErrorCode
// itself: a modal dialog, a message box. It is registered for its lifetime, innermost last,
// so that an event that fails inside it can end it and let the program stop.
class ModalLoop {
 public:
  explicit ModalLoop(Quarn& q) : q_(q) { q_.ModalLoops.push_back(this); }
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;
  virtual ~ModalLoop() { q_.ModalLoops.pop_back(); }
  virtual void End() = 0;

 private:
  Quarn& q_;
};

// What an event must leave as it found it: the result registers, the string result, the
// arrays' current elements and the event entries of the constant table.
class InterruptedState {
 public:
  explicit InterruptedState(Quarn& q);
  void Restore(Quarn& q);

 private:
  struct Element {
    Variable* array;
    std::uint8_t* data;
    std::int32_t capacity;
  };
  void SaveArrays(Variable* chain);
  bool StillLinked(Quarn& q, const Variable* array) const;

  std::int32_t entries_[kEventEntryCount];
  std::uint8_t numbers_[4 + 4 + 8 + 8 + 4];  // SYSTEM_INT0, FLOAT0, DOUBLE0, INT64, POINTER0
  Variable* pointerTarget_;
  std::string text_;  // SYSTEM_STRING0
  bool stringResult_;
  std::vector<Element> elements_;
  std::uint64_t epoch_;
};

}  // namespace quarn
