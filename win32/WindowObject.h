// The object a window of ours belongs to: handed to CreateWindowEx as the
// creation parameter, kept in the window's user data from WM_NCCREATE on,
// where its `handle` member learns the window. Null before that, and once
// the object has let go of the window.
#pragma once

#include <windows.h>

template <class T>
T* WindowObject(HWND hwnd, UINT msg, LPARAM lp, HWND T::*handle) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->*handle = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    return self;
  }
  return reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}
