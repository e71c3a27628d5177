#include "win32/Accessible.h"

#include <commctrl.h>

#include <cstdint>
#include <memory>
#include <string>

#include "archive/io/utf8.h"
#include "win32/Handles.h"

namespace accessible {
namespace {

// What a control says of itself; kept with the control's subclass and freed
// with it.
struct Answer {
  std::wstring name;
  std::wstring actionName, shortcut;
  std::function<void()> action;
  // A value's label, whose text is the name; the control's text is then
  // its value.
  HWND label = nullptr, value = nullptr;
  // A window named by its own text (a frame), and described by another's.
  bool nameIsText = false;
  HWND description = nullptr;
  // A role of ours (0: the standard object's), with states added to the
  // standard ones, and a value computed when asked.
  long role = 0, states = 0;
  std::function<std::string()> valueOf;
  // The row last told to a screen reader.
  mutable std::size_t row = SIZE_MAX;
};


bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

BSTR Copy(const std::wstring& text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

// The control's own answers over the standard object, which answers the
// rest. One is made for each WM_GETOBJECT and lives as long as a client
// holds it; it may outlive the control, when the standard object answers
// with failures of its own.
class Object final : public IAccessible {
 public:
  Object(HWND self, IAccessible* standard, std::shared_ptr<const Answer> answer)
      : self_(self), standard_(standard), answer_(std::move(answer)) {}

  // IUnknown. The standard object's other interfaces (the children's
  // enumeration, the window) are its own.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, kIid)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    return standard_->QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: the standard object's.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { return standard_->GetTypeInfoCount(n); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override {
    return standard_->GetTypeInfo(i, l, t);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT n, LCID l, DISPID* ids) override {
    return standard_->GetIDsOfNames(iid, names, n, l, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID l, WORD f, DISPPARAMS* p, VARIANT* r,
                                   EXCEPINFO* e, UINT* a) override {
    return standard_->Invoke(id, iid, l, f, p, r, e, a);
  }

  // IAccessible: the name and the default action of the control itself are
  // ours; its children's, and everything else, the standard object's.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!IsSelf(child)) return standard_->get_accName(child, name);
    if (name == nullptr) return E_POINTER;
    *name = Copy(answer_->label != nullptr ? WindowText(answer_->label)
                 : answer_->nameIsText         ? WindowText(self_)
                                               : answer_->name);
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (!IsSelf(child) || (answer_->value == nullptr && !answer_->valueOf))
      return standard_->get_accValue(child, value);
    if (value == nullptr) return E_POINTER;
    *value = Copy(answer_->valueOf ? lod::io::Widen(answer_->valueOf()) : WindowText(answer_->value));
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* d) override {
    if (!IsSelf(child) || answer_->description == nullptr) return standard_->get_accDescription(child, d);
    if (d == nullptr) return E_POINTER;
    *d = Copy(WindowText(answer_->description));
    return *d != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* r) override {
    if (!IsSelf(child) || answer_->role == 0) return standard_->get_accRole(child, r);
    if (r == nullptr) return E_POINTER;
    VariantInit(r);
    r->vt = VT_I4;
    r->lVal = answer_->role;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* s) override {
    const HRESULT standard = standard_->get_accState(child, s);
    if (IsSelf(child) && SUCCEEDED(standard) && s != nullptr && s->vt == VT_I4) s->lVal |= answer_->states;
    return standard;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* key) override {
    if (!IsSelf(child) || answer_->shortcut.empty()) return standard_->get_accKeyboardShortcut(child, key);
    if (key == nullptr) return E_POINTER;
    *key = Copy(answer_->shortcut);
    return *key != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (!IsSelf(child) || !answer_->action) return standard_->get_accDefaultAction(child, action);
    if (action == nullptr) return E_POINTER;
    *action = Copy(answer_->actionName);
    return *action != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    if (!IsSelf(child) || !answer_->action) return standard_->accDoDefaultAction(child);
    answer_->action();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** p) override { return standard_->get_accParent(p); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* n) override { return standard_->get_accChildCount(n); }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT c, IDispatch** p) override { return standard_->get_accChild(c, p); }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT c, BSTR* h) override { return standard_->get_accHelp(c, h); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* f, VARIANT c, long* t) override {
    return standard_->get_accHelpTopic(f, c, t);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* c) override { return standard_->get_accFocus(c); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* c) override { return standard_->get_accSelection(c); }
  HRESULT STDMETHODCALLTYPE accSelect(long f, VARIANT c) override { return standard_->accSelect(f, c); }
  HRESULT STDMETHODCALLTYPE accLocation(long* l, long* t, long* w, long* h, VARIANT c) override {
    return standard_->accLocation(l, t, w, h, c);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long d, VARIANT s, VARIANT* e) override {
    return standard_->accNavigate(d, s, e);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* c) override { return standard_->accHitTest(x, y, c); }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT c, BSTR n) override { return standard_->put_accName(c, n); }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT c, BSTR v) override { return standard_->put_accValue(c, v); }

 private:
  ~Object() { standard_->Release(); }

  LONG refs_ = 1;
  HWND self_;
  IAccessible* standard_;
  std::shared_ptr<const Answer> answer_;
};

constexpr UINT_PTR kSubclass = 0x2a11;
// The control's answer, kept also as a property, where it can be found again
// (MinGW's comctl32 has no GetWindowSubclass).
constexpr wchar_t kAnswerProp[] = L"ZorvikAccessible";

LRESULT CALLBACK Subclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  auto* answer = reinterpret_cast<std::shared_ptr<const Answer>*>(data);
  switch (msg) {
    case WM_GETOBJECT:
      if (static_cast<LONG>(lp) == static_cast<LONG>(OBJID_CLIENT)) {
        IAccessible* standard = nullptr;
        if (FAILED(CreateStdAccessibleObject(hwnd, OBJID_CLIENT, kIid, reinterpret_cast<void**>(&standard))))
          break;
        auto* object = new Object(hwnd, standard, *answer);
        const LRESULT result = LresultFromObject(kIid, wp, object);
        object->Release();
        return result;
      }
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, Subclass, kSubclass);
      RemovePropW(hwnd, kAnswerProp);
      delete answer;
      break;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

LRESULT CALLBACK FocusShown(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  switch (msg) {
    case WM_UPDATEUISTATE:
      if (LOWORD(wp) != UIS_CLEAR && (HIWORD(wp) & UISF_HIDEFOCUS)) {
        const LRESULT result = DefSubclassProc(hwnd, msg, wp, lp);
        DefSubclassProc(hwnd, msg, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
        return result;
      }
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, FocusShown, kSubclass + 1);
      break;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

// A status line that describes its frame: a new text is a new description.
LRESULT CALLBACK Describes(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR frame) {
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, Describes, kSubclass + 2);
  const LRESULT result = DefSubclassProc(hwnd, msg, wp, lp);
  if (msg == WM_SETTEXT && result == TRUE)
    NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, reinterpret_cast<HWND>(frame), OBJID_CLIENT, CHILDID_SELF);
  return result;
}

}  // namespace

void AlwaysShowFocus(HWND control) {
  SetWindowSubclass(control, FocusShown, kSubclass + 1, 0);
  SendMessageW(control, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

namespace {

using Held = std::shared_ptr<const Answer>;

// What `control` says of itself now; null before Attach.
const Answer* AnswerOf(HWND control) {
  const auto* held = static_cast<const Held*>(GetPropW(control, kAnswerProp));
  return held != nullptr ? held->get() : nullptr;
}

// Gives `control` `answer`, in place of what it said before.
void Attach(HWND control, std::shared_ptr<const Answer> answer) {
  auto* before = static_cast<Held*>(GetPropW(control, kAnswerProp));
  auto* data = new Held(std::move(answer));
  if (!SetWindowSubclass(control, Subclass, kSubclass, reinterpret_cast<DWORD_PTR>(data))) {
    delete data;
    return;
  }
  SetPropW(control, kAnswerProp, data);
  delete before;
}

}  // namespace

void Name(HWND control, const char* name, const char* actionName, const char* shortcut,
          std::function<void()> action) {
  auto answer = std::make_shared<Answer>();
  answer->name = lod::io::Widen(name);
  if (actionName != nullptr) answer->actionName = lod::io::Widen(actionName);
  if (shortcut != nullptr) answer->shortcut = lod::io::Widen(shortcut);
  answer->action = std::move(action);
  Attach(control, std::move(answer));
}

void LabelledBy(HWND value, HWND label) {
  auto answer = std::make_shared<Answer>();
  answer->label = label;
  answer->value = value;
  Attach(value, std::move(answer));
}

void Preview(HWND frame, HWND status, HWND pane, const std::string& name, bool picture,
             std::function<std::string()> value) {
  const bool replaced = AnswerOf(pane) != nullptr;
  auto described = std::make_shared<Answer>();
  described->nameIsText = true;
  described->description = status;
  Attach(frame, std::move(described));
  SetWindowSubclass(status, Describes, kSubclass + 2, reinterpret_cast<DWORD_PTR>(frame));
  auto answer = std::make_shared<Answer>();
  answer->name = lod::io::Widen(name);
  if (picture) {
    answer->role = ROLE_SYSTEM_GRAPHIC;
  } else {
    answer->role = ROLE_SYSTEM_TEXT;
    answer->states = STATE_SYSTEM_READONLY;
    answer->valueOf = std::move(value);
    answer->row = 0;  // a pane opens on its first row
  }
  Attach(pane, std::move(answer));
  // Another content in the same pane: its name and value are new.
  if (replaced) {
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, pane, OBJID_CLIENT, CHILDID_SELF);
    if (!picture) NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, pane, OBJID_CLIENT, CHILDID_SELF);
  }
}

void RowShown(HWND pane, std::size_t row) {
  const Answer* answer = AnswerOf(pane);
  if (answer == nullptr || !answer->valueOf || answer->row == row) return;
  answer->row = row;
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, pane, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace accessible
