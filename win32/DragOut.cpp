/*
 * Offers a list of file paths to other programs as an OLE drag that allows copying only.
 * MakeFileDropData packs the paths into a reference-counted data object, which hands out a fresh
 * CF_HDROP block for each request. RunFileDrag passes that object to DoDragDrop with a drop source
 * on its own stack, and blocks until the drop or the cancel. The calling thread must have called
 * OleInitialize before.
 */
#include "win32/DragOut.h"

#include <ole2.h>
#include <shlobj.h>

#include <cstring>

namespace {

FORMATETC DropFormat() { return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// tymed is a set of bits, so a request that takes several media passes as long as global memory is
// among them.
bool IsDropFormat(const FORMATETC* f) {
  return f != nullptr && f->cfFormat == CF_HDROP && f->dwAspect == DVASPECT_CONTENT &&
         (f->tymed & TYMED_HGLOBAL) != 0;
}

class FileDropData final : public IDataObject {
 public:
  explicit FileDropData(const std::vector<std::wstring>& paths) {
    // Each name is copied with its null: "a" and "bc" become a, 0, b, c, 0, and the last push adds
    // the closing 0.
    for (const std::wstring& p : paths) list_.insert(list_.end(), p.c_str(), p.c_str() + p.size() + 1);
    list_.push_back(L'\0');  // the list ends in an empty name
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
      *out = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (medium == nullptr) return E_POINTER;
    if (!IsDropFormat(format)) return DV_E_FORMATETC;
    const std::size_t bytes = list_.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + bytes);
    if (memory == nullptr) return E_OUTOFMEMORY;
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // The offset from the start of the block to the names, which follow the header directly.
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list_.data(), bytes);
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    // With no release object named, the receiver frees the block through ReleaseStgMedium; that is
    // why each call makes its own copy of the list.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    return IsDropFormat(format) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out != nullptr) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  // Explorer offers its own formats back (drop descriptions); none is kept.
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    FORMATETC format = DropFormat();
    return SHCreateStdEnumFmtEtc(1, &format, out);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  // Private, so that the object can only be made with new and ended by Release.
  ~FileDropData() = default;
  // The first reference belongs to whoever created the object.
  LONG refs_ = 1;
  std::vector<wchar_t> list_;
};

// Lives on the stack for one drag.
class DropSource final : public IDropSource {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
      *out = static_cast<IDropSource*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants, because the object ends with RunFileDrag's scope and Release must
  // not delete it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    // Tested before the buttons, so Escape cancels even when they are released at the same moment.
    if (escape) return DRAGDROP_S_CANCEL;
    // The drag goes on while either button is down and drops once both are up.
    if ((keys & (MK_LBUTTON | MK_RBUTTON)) == 0) return DRAGDROP_S_DROP;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

}  // namespace

// The caller owns the returned reference and must Release it.
IDataObject* MakeFileDropData(const std::vector<std::wstring>& paths) { return new FileDropData(paths); }

bool RunFileDrag(IDataObject* data) {
  DropSource source;
  DWORD effect = DROPEFFECT_NONE;
  // A drop on a target that reports no effect counts as false, just as a cancelled drag does.
  return DoDragDrop(data, &source, DROPEFFECT_COPY, &effect) == DRAGDROP_S_DROP &&
         effect != DROPEFFECT_NONE;
}
