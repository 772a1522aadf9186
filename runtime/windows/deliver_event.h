// DeliverEvent: the one path from a message of a run-time window to the program's handler.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

class CWnd;

namespace quarn {

class CQuarnWnd;
class Quarn;

// The run-time's own event codes.
constexpr UINT kCloseRequest = 0x8002;
constexpr UINT kMenuEvent = 0x8003;
constexpr UINT kControlEvent = 0x8004;
constexpr UINT kSizeEvent = 0x8009;
constexpr UINT kIdleEvent = 0x800C;       // a wait found no message: a screen's next frame
constexpr UINT kNavigateEvent = 0x800D;   // before a browser navigates
constexpr UINT kNavigatedEvent = 0x800E;  // a browser navigation completed
// The difference between a program id and the system id of its control or menu item.
constexpr int kProgramIdOffset = 2024;

// Runs the handler of `target` for the message of `record` (a MSG: from the queue, or made
// by a window procedure with time and position 0) with the event values it gives, through
// the engine's event gate. The handler's INT result, or 0: also when the window has no
// engine or the gate refuses the event.
std::int32_t DeliverEvent(CQuarnWnd* target, const MSG& record);
// The same with the engine given: WM_DESTROY is delivered after the window lost its engine.
std::int32_t DeliverEvent(Quarn& engine, CQuarnWnd* target, const MSG& record);
// The same for any run-time window or dialog, with the name of its handler.
std::int32_t DeliverEvent(Quarn& engine, CWnd* target, const std::string& handler,
                          const MSG& record);

// The record a window procedure makes of a message for the program's handler: WM_SIZE and
// WM_SIZING become the size event with lParam the object (and with `clearSizeParam` wParam
// 0), WM_COMMAND from a control the control event.
MSG EventRecord(CWnd* target, UINT message, WPARAM wParam, LPARAM lParam, bool clearSizeParam);

}  // namespace quarn
