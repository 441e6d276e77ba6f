// SPDX-License-Identifier: MIT
// Basic types, handles and parameter packing of the window and drawing services.
// Handles are 32-bit numbers; 0 is always "no handle".
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using CHAR = char;
using SHORT = int16_t;
using USHORT = uint16_t;
using LONG = int32_t;
using ULONG = uint32_t;
using BOOL = uint32_t;
using APIRET = ULONG;
using PSZ = char*;
using PCSZ = const char*;
using PCH = const char*;
using PVOID = void*;
using PBYTE = BYTE*;
using PLONG = LONG*;
using PULONG = ULONG*;
using FOURCC = ULONG;
using PFOURCC = FOURCC*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

using LHANDLE = uint32_t;
using HAB = LHANDLE;
using HMQ = LHANDLE;
using HWND = LHANDLE;
using HPS = LHANDLE;
using HDC = LHANDLE;
using HBITMAP = LHANDLE;
using HMODULE = LHANDLE;
using HINI = LHANDLE;
using HMF = LHANDLE;
using PHWND = HWND*;

constexpr LHANDLE NULLHANDLE = 0;
constexpr HWND HWND_DESKTOP = 1;

// Message parameters and results are pointer-sized, as the old system's were.
using MPARAM = void*;
using MRESULT = void*;

// Zero-extends into the pointer: a LONG of -1 arrives as 0xFFFFFFFF with the upper half of a
// 64-bit pointer clear, so a signed value has to be cast back to LONG after LONGFROMMP.
inline MPARAM MPFROMLONG(ULONG l) {
    return reinterpret_cast<MPARAM>(static_cast<uintptr_t>(l));
}
inline MPARAM MPFROMSHORT(USHORT s) {
    return MPFROMLONG(s);
}
// lo takes bits 0 to 15 and hi bits 16 to 31: (2, 1) packs to 0x00010002, which SHORT1FROMMP and
// SHORT2FROMMP take apart again. hi is widened first, because a USHORT shifted as a signed int
// could overflow from 0x8000 on.
inline MPARAM MPFROM2SHORT(USHORT lo, USHORT hi) {
    return MPFROMLONG(static_cast<ULONG>(lo) | (static_cast<ULONG>(hi) << 16));
}
// (0x1234, 0x56, 0x78) packs to 0x78561234: CHAR3FROMMP gives back 0x56 and CHAR4FROMMP 0x78,
// while SHORT2FROMMP sees both as 0x7856.
inline MPARAM MPFROMSH2CH(USHORT s, BYTE c1, BYTE c2) {
    return MPFROMLONG(static_cast<ULONG>(s) | (static_cast<ULONG>(c1) << 16) |
                      (static_cast<ULONG>(c2) << 24));
}
// Keeps the low 32 bits, so a real pointer carried in an MPARAM does not survive this on a 64-bit
// system.
inline ULONG LONGFROMMP(MPARAM mp) {
    return static_cast<ULONG>(reinterpret_cast<uintptr_t>(mp));
}
inline USHORT SHORT1FROMMP(MPARAM mp) {
    return static_cast<USHORT>(LONGFROMMP(mp) & 0xFFFF);
}
inline USHORT SHORT2FROMMP(MPARAM mp) {
    return static_cast<USHORT>(LONGFROMMP(mp) >> 16);
}
inline BYTE CHAR3FROMMP(MPARAM mp) {
    return static_cast<BYTE>((LONGFROMMP(mp) >> 16) & 0xFF);
}
inline BYTE CHAR4FROMMP(MPARAM mp) {
    return static_cast<BYTE>(LONGFROMMP(mp) >> 24);
}
inline MRESULT MRFROMLONG(ULONG l) {
    return reinterpret_cast<MRESULT>(static_cast<uintptr_t>(l));
}
inline MRESULT MRFROMSHORT(USHORT s) {
    return MRFROMLONG(s);
}
inline ULONG LONGFROMMR(MRESULT mr) {
    return static_cast<ULONG>(reinterpret_cast<uintptr_t>(mr));
}
inline USHORT SHORT1FROMMR(MRESULT mr) {
    return static_cast<USHORT>(LONGFROMMR(mr) & 0xFFFF);
}

struct POINTL {
    LONG x;
    LONG y;
};
using PPOINTL = POINTL*;

// Brace initialisers follow this order, with the bottom edge before the top.
struct RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
};
using PRECTL = RECTL*;

struct SIZEL {
    LONG cx;
    LONG cy;
};
using PSIZEL = SIZEL*;
