// A decoded picture as the bytes of a PNG file, through the system's imaging
// component (WIC) and its PNG encoder, written into memory.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include <vector>

// The PNG file of the top-down 32-bit DIB section `dib` at 1:1, its pixels
// read as `pixels` says (GUID_WICPixelFormat32bppBGR for opaque ones,
// 32bppBGRA or 32bppPBGRA to keep their alpha). Needs COM on the calling
// thread. Throws lod::EOutOfMemory when memory runs out and lod::Exception
// with the system's text for any other refusal.
std::vector<unsigned char> EncodePng(HBITMAP dib, const WICPixelFormatGUID& pixels);
