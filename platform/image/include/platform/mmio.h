// SPDX-License-Identifier: MIT
// Image file services: identification and translated reading of picture files.
#pragma once

#include "platform/gpi.h"
#include "platform/os2def.h"

using HMMIO = LHANDLE;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
    return static_cast<FOURCC>(static_cast<BYTE>(a)) | (static_cast<FOURCC>(static_cast<BYTE>(b)) << 8) |
           (static_cast<FOURCC>(static_cast<BYTE>(c)) << 16) |
           (static_cast<FOURCC>(static_cast<BYTE>(d)) << 24);
}

constexpr FOURCC FOURCC_DOS = mmioFOURCC('D', 'O', 'S', ' ');
constexpr FOURCC FOURCC_OS2BMP = mmioFOURCC('O', 'S', '2', '0');
constexpr FOURCC FOURCC_QTIMAGE = mmioFOURCC('Q', 'T', 'I', 'M');
constexpr FOURCC FOURCC_WAVE = mmioFOURCC('W', 'A', 'V', 'E');

constexpr ULONG MMIO_SUCCESS = 0;
constexpr ULONG MMIO_ERROR = 0xFFFFFFFF;
constexpr ULONG MMIO_READ = 0x00000004;
constexpr ULONG MMIO_TRANSLATEDATA = 0x00000001;
constexpr ULONG MMIO_TRANSLATEHEADER = 0x00000002;
constexpr ULONG MMIO_MEDIATYPE_IMAGE = 0x00000001;
constexpr ULONG MMIO_MEDIATYPE_AUDIO = 0x00000002;
constexpr ULONG MMIO_CANREADTRANSLATED = 0x00000001;

#pragma pack(push, 1)
struct MMFORMATINFO {
    ULONG ulStructLen;
    FOURCC fccIOProc;
    ULONG ulIOProcType;
    ULONG ulMediaType;
    ULONG ulFlags;
    CHAR szDefaultFormatExt[8];
    ULONG ulCodePage;
    ULONG ulLanguage;
    LONG lNameLength;
};

// Pointer-sized fields of the old record are kept as 32-bit reserved words so that the
// record keeps its size (80) and the offsets of fccIOProc (4) and ulTranslate (64).
struct MMIOINFO {
    ULONG ulFlags;
    FOURCC fccIOProc;
    ULONG reservedIOProc;
    ULONG ulErrorRet;
    LONG cchBuffer;
    ULONG reservedBuffer;
    ULONG reservedNext;
    ULONG reservedEndRead;
    ULONG reservedEndWrite;
    LONG lBufOffset;
    LONG lDiskOffset;
    ULONG aulInfo[4];
    LONG lLogicalFilePos;
    ULONG ulTranslate;
    FOURCC fccChildIOProc;
    ULONG reservedExtraInfo;
    ULONG hmmio;
};

struct MMXDIBHEADER {
    ULONG ulMemSize;
    ULONG ulPelFormat;
    USHORT usTransType;
    USHORT usReserved;
    ULONG ulTransVal;
};

struct MMIMAGEHEADER {
    ULONG ulHeaderLength;
    ULONG ulContentType;
    ULONG ulMediaType;
    MMXDIBHEADER mmXDIBHeader;
    BITMAPINFOHEADER2 mmbmpInfoHeader;
    RGB2 bmiColors[256];
};
#pragma pack(pop)

static_assert(sizeof(MMIOINFO) == 80);
static_assert(offsetof(MMIOINFO, fccIOProc) == 4);
static_assert(offsetof(MMIOINFO, ulTranslate) == 64);
static_assert(offsetof(MMFORMATINFO, fccIOProc) == 4);
static_assert(offsetof(MMFORMATINFO, ulMediaType) == 12);
static_assert(offsetof(MMFORMATINFO, ulFlags) == 16);
static_assert(offsetof(MMIMAGEHEADER, mmbmpInfoHeader) == 28);
static_assert(offsetof(MMIMAGEHEADER, bmiColors) == 92);
static_assert(sizeof(MMIMAGEHEADER) == 1116);

using PMMIOINFO = MMIOINFO*;
using PMMFORMATINFO = MMFORMATINFO*;
using PMMIMAGEHEADER = MMIMAGEHEADER*;

// Identifies a file: its I/O procedure ("DOS " for a plain file), media type and abilities;
// MMIO_ERROR for a missing or unreadable file.
ULONG mmioIdentifyFile(PCSZ fileName, PMMIOINFO info, PMMFORMATINFO formatInfo, PFOURCC storageSystem,
                       ULONG reserved, ULONG flags);
// Opens a file with the I/O procedure and translation of info; 0 when it cannot.
HMMIO mmioOpen(PCSZ fileName, PMMIOINFO info, ULONG flags);
// The length of the translated header (1116 for a picture).
ULONG mmioQueryHeaderLength(HMMIO hmmio, PLONG length, ULONG reserved, ULONG flags);
// Copies the translated header (an MMIMAGEHEADER for a picture); 0 on success.
ULONG mmioGetHeader(HMMIO hmmio, PVOID header, LONG headerLength, PLONG bytesRead, ULONG reserved,
                    ULONG flags);
// Reads translated pel rows (bottom first, padded to 4 bytes); the count read, 0 at the end, -1 on error.
LONG mmioRead(HMMIO hmmio, char* buffer, LONG count);
// Closes a file and releases its handle.
USHORT mmioClose(HMMIO hmmio, USHORT flags);
