// CQuarnDlg: the dialog units, the controls of the template, and the dialog's window
// procedure with its OK and Cancel.
#include "quarn_dlg.h"

#include "control_styles.h"
#include "deliver_event.h"
#include "message_wait.h"

namespace quarn {
namespace {

// A device context and the GDI object selected into it, put back and freed on leaving.
class MeasuringContext {
 public:
  MeasuringContext() : dc_(CreateCompatibleDC(nullptr)) {
    LOGFONTA font = {};
    font.lfHeight = 8;
    font.lfWeight = FW_NORMAL;
    lstrcpynA(font.lfFaceName, "MS Sans Serif", LF_FACESIZE);
    font_ = CreateFontIndirectA(&font);
    if (dc_ && font_) old_ = SelectObject(dc_, font_);
  }
  MeasuringContext(const MeasuringContext&) = delete;
  MeasuringContext& operator=(const MeasuringContext&) = delete;
  ~MeasuringContext() {
    if (old_) SelectObject(dc_, old_);
    if (font_) DeleteObject(font_);
    if (dc_) DeleteDC(dc_);
  }
  bool Metrics(TEXTMETRICA& metrics) const {
    return dc_ && font_ && GetTextMetricsA(dc_, &metrics);
  }

 private:
  HDC dc_;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

DialogUnits MeasureDialogUnits() {
  TEXTMETRICA metrics = {};
  MeasuringContext context;
  // Without a font the classic units stand in, so that no conversion divides by 0.
  if (!context.Metrics(metrics) || metrics.tmHeight <= 0) return {6, 13};
  return {static_cast<int>(metrics.tmAveCharWidth) + 1, static_cast<int>(metrics.tmHeight)};
}

RECT ToDialogUnits(const RECT& pixels, DialogUnits units) {
  auto across = [&](LONG v) { return static_cast<LONG>(static_cast<long long>(v) * 4 / units.x); };
  auto down = [&](LONG v) { return static_cast<LONG>(static_cast<long long>(v) * 8 / units.y); };
  return {across(pixels.left), down(pixels.top), across(pixels.right), down(pixels.bottom)};
}

const CRuntimeClass CQuarnDlg::kRuntimeClass = {"CQuarnDlg", &CDialog::kRuntimeClass};

CQuarnDlg::CQuarnDlg(HWND parent) : ParentWnd(parent) {
  DialogUnits units = MeasureDialogUnits();
  BaseUnitX = units.x;
  BaseUnitY = units.y;
}

bool CQuarnDlg::AddControl(std::unique_ptr<CControlWnd> object, ControlKind kind,
                           const std::string& title, DWORD style, const RECT& box, UINT systemId) {
  const ControlClass* type = ClassOfKind(kind);
  if (!type || !object) return false;
  style = ChildStyle(style) | type->dialogStyle;
  auto unit = [](LONG v) { return static_cast<std::int16_t>(v); };
  if (!Template->AddItem(unit(box.left), unit(box.top), unit(box.right - box.left),
                         unit(box.bottom - box.top), static_cast<std::uint16_t>(systemId), style,
                         type->dialogClass, title.c_str(), 0, nullptr, 0))
    return false;
  // The template's ids are 16 bits wide: the control is found by the id it has.
  Controls.push_back({static_cast<std::uint16_t>(systemId), std::move(object)});
  return true;
}

void CQuarnDlg::AttachControl(std::unique_ptr<CWnd> control, UINT systemId) {
  Controls.push_back({systemId, std::move(control)});
}

LRESULT CQuarnDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  MSG record = EventRecord(this, message, wParam, lParam, true);
  LRESULT result = CDialog::WindowProc(message, wParam, lParam);
  // After the dialog's own processing: the handler sees what the dialog did, and cannot
  // change its result.
  if (Engine) DeliverEvent(*Engine, this, Handler, record);
  return result;
}

bool CQuarnDlg::ContinueModal() {
  if (Engine && (Engine->Failed() || Engine->StopIfRequested())) return false;
  return CDialog::ContinueModal();
}

void CQuarnDlg::AfterModalMessage(const MSG& message) { DeliverCloseRequest(message); }

bool CQuarnDlg::OnInitDialog() {
  // Controls made by earlier commands keep their objects: they take over the new windows.
  for (Control& control : Controls)
    if (!control.object->GetSafeHwnd())
      control.object->SubclassDlgItem(control.systemId, GetSafeHwnd());
  return true;
}

void CQuarnDlg::OnOK() {
  if (!Modeless) CDialog::OnOK();
}

void CQuarnDlg::OnCancel() {
  if (!Modeless) return CDialog::OnCancel();
  // The dialog stays open; the program decides at the close request.
  PostMessageA(GetSafeHwnd(), kCloseRequest, 0, 0);
}

}  // namespace quarn
