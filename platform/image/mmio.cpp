// SPDX-License-Identifier: MIT
// Image file services: identification, translated opening, header and pel reading, closing.
#include "platform/mmio.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "bmp_reader.h"
#include "mmio_image.h"
#include "mmio_test.h"
#include "platform/handle_table.h"
#include "platform/regular_file.h"
#include "platform/trace.h"

namespace platform_mmio {

namespace {
// 0: no cap below the bitmap limits.
uint64_t pelByteLimit = 0;
}  // namespace

// The signs are checked before the casts, since a negative side would turn into a huge unsigned
// number. The test cap counts 24-bit rows whatever the picture's own depth: 10 x 5 pels take rows
// of 32 bytes (30 padded), so 160 bytes in all.
bool sizeAllowed(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) return false;
    const auto w = static_cast<uint64_t>(width);
    const auto h = static_cast<uint64_t>(height);
    if (!platform_limits::bitmapSizeAllowed(w, h)) return false;
    return pelByteLimit == 0 || rowBytes(w, 24) * h <= pelByteLimit;
}

// Resets the whole header first, so nothing of an earlier picture or palette remains; rows and
// delivered are left to the caller. The size includes row padding: 5 pels at 4 bits are 20 bits,
// stored as 4 bytes. It is worked out in 64 bits and then narrowed to ULONG, so the sides must
// have passed the size check by then.
void initTranslatedHeader(TranslatedImage& image, uint32_t width, uint32_t height, uint16_t bits) {
    MMIMAGEHEADER& header = image.header;
    header = MMIMAGEHEADER{};
    header.ulHeaderLength = sizeof(MMIMAGEHEADER);
    header.ulMediaType = MMIO_MEDIATYPE_IMAGE;
    const uint64_t pelBytes = rowBytes(width, bits) * height;
    header.mmXDIBHeader.ulMemSize = static_cast<ULONG>(pelBytes);
    BITMAPINFOHEADER2& info = header.mmbmpInfoHeader;
    info.cbFix = sizeof(BITMAPINFOHEADER2);
    info.cx = width;
    info.cy = height;
    info.cPlanes = 1;
    info.cBitCount = bits;
    info.cbImage = static_cast<ULONG>(pelBytes);
}

}  // namespace platform_mmio

namespace {

using platform_mmio::TranslatedImage;

// Enough for the signature tests; the WAVE test, for one, needs 12 bytes.
constexpr size_t sniffBytes = 64;

// The picture is fully decoded when the file is opened, so header and pel reads come from memory.
// The position is an offset into the rows and must not pass image.delivered.
struct OpenFile {
    TranslatedImage image;
    size_t position = 0;
};

// Files are held by pointer because PelBlock can be neither copied nor moved. A reported header
// length of 0 means the real one.
struct Files {
    HandleTable<std::unique_ptr<OpenFile>, HMMIO> open;
    LONG reportedHeaderLength = 0;
};

Files& files() {
    static Files instance;
    return instance;
}

// The pointer is good until mmioClose erases the handle; an unknown handle gives null.
OpenFile* findFile(HMMIO hmmio) {
    std::unique_ptr<OpenFile>* file = files().open.find(hmmio);
    return file != nullptr ? file->get() : nullptr;
}

// Opens a picture file for reading. Devices, pipes and folders are no picture files, and a file
// too large for the largest picture is not read; either is traced (a missing file is not).
bool openPictureFile(const char* service, PCSZ fileName, platform_file::RegularFile& file) {
    const platform_file::OpenStatus status = file.open(fileName, platform_mmio::maxPictureFileBytes);
    if (status != platform_file::OpenStatus::Opened) {
        if (status != platform_file::OpenStatus::Missing) {
            trace((std::string(service) + ": picture file " + fileName +
                   " refused: " + platform_file::describe(status) + "\n")
                      .c_str());
        }
        return false;
    }
    return true;
}

// The file's first bytes, read where they lie without moving the file's position.
std::string fileHead(const platform_file::RegularFile& file) {
    std::string head(sniffBytes, '\0');
    size_t have = 0;
    while (have < head.size()) {
        // One pread may return less than asked, so the loop goes on from what it has until the
        // head is full, the file ends or a read fails.
        const ssize_t got =
            ::pread(file.descriptor(), head.data() + have, head.size() - have, static_cast<off_t>(have));
        if (got <= 0) break;
        have += static_cast<size_t>(got);
    }
    // A file shorter than 64 bytes gives a shorter head, so the tests check real bytes and not the
    // zero filling.
    head.resize(have);
    return head;
}

bool isWaveFile(const std::string& head) {
    // Bytes 4 to 7 hold the RIFF chunk's length, which differs from file to file, so they are
    // skipped. The size test comes first to keep both comparisons inside the head.
    return head.size() >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0 &&
           std::memcmp(head.data() + 8, "WAVE", 4) == 0;
}

bool isBitmapFile(const std::string& head) {
    return platform_bmp::looksLikeBitmapFile(reinterpret_cast<const uint8_t*>(head.data()), head.size());
}

// The I/O procedure that handles the file's content.
FOURCC identify(const platform_file::RegularFile& file, ULONG* mediaType) {
    const std::string head = fileHead(file);
    // Bitmaps are tested before the host's image reader is asked, since that reader may recognise
    // them too and they would then miss our own decoder. The head was read with pread, so the
    // descriptor is still at its start for the host's reader.
    if (isBitmapFile(head)) {
        *mediaType = MMIO_MEDIATYPE_IMAGE;
        return FOURCC_OS2BMP;
    }
    if (isWaveFile(head)) {
        *mediaType = MMIO_MEDIATYPE_AUDIO;
        return FOURCC_WAVE;
    }
    if (platform_mmio::otherImageRecognised(file.descriptor())) {
        *mediaType = MMIO_MEDIATYPE_IMAGE;
        return FOURCC_QTIMAGE;
    }
    *mediaType = 0;
    return FOURCC_DOS;
}

bool readBitmap(const platform_file::RegularFile& file, TranslatedImage& image) {
    const uint64_t size = file.size();
    // mmap refuses a length of 0, so an empty file is turned away first, without the mapping
    // trace.
    if (size == 0) return false;
    // Mapping keeps even a large file out of the heap; the reader looks only at what it needs.
    void* data = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, file.descriptor(), 0);
    if (data == MAP_FAILED) {
        trace("mmioOpen: a bitmap file could not be mapped\n");
        return false;
    }
    // The result is kept until the mapping is released, so success and failure both unmap. The
    // decoded rows lie in the image's own heap block and outlive the mapping.
    const bool ok =
        platform_bmp::decodeBitmapFile(static_cast<const uint8_t*>(data), static_cast<size_t>(size), image);
    ::munmap(data, static_cast<size_t>(size));
    return ok;
}

}  // namespace

namespace platform_test {

int openImageFiles() {
    return static_cast<int>(files().open.size());
}

// Changes only what mmioQueryHeaderLength reports; mmioGetHeader still requires and copies the
// full header. Setting 0 restores the real length.
void setReportedHeaderLength(LONG length) {
    files().reportedHeaderLength = length;
}

// The cap is shared by later size checks until it is set back to 0; pictures already open are
// unaffected.
void setPictureByteLimit(uint64_t bytes) {
    platform_mmio::pelByteLimit = bytes;
}

}  // namespace platform_test

ULONG mmioIdentifyFile(PCSZ fileName, PMMIOINFO info, PMMFORMATINFO formatInfo, PFOURCC storageSystem, ULONG,
                       ULONG flags) {
    if (info != nullptr) {
        TRACE_ONCE("mmioIdentifyFile: files in memory are not supported; the MMIOINFO is ignored\n");
    }
    if (flags != 0) {
        TRACE_ONCE("mmioIdentifyFile: identification flags are not supported; ignored\n");
    }
    // The format record is the one required output, so its absence is refused before the file is
    // opened.
    if (formatInfo == nullptr) return MMIO_ERROR;
    platform_file::RegularFile file;
    if (!openPictureFile("mmioIdentifyFile", fileName, file)) return MMIO_ERROR;
    ULONG mediaType = 0;
    const FOURCC procedure = identify(file, &mediaType);

    *formatInfo = MMFORMATINFO{};
    formatInfo->ulStructLen = sizeof(MMFORMATINFO);
    formatInfo->fccIOProc = procedure;
    formatInfo->ulMediaType = mediaType;
    // Content that nothing recognises is still a success: it keeps the "DOS " procedure, media
    // type 0, no flags and an empty extension.
    if (procedure == FOURCC_OS2BMP || procedure == FOURCC_QTIMAGE) {
        formatInfo->ulFlags = MMIO_CANREADTRANSLATED;
        // Four bytes are the three letters and their terminating zero.
        std::memcpy(formatInfo->szDefaultFormatExt, procedure == FOURCC_OS2BMP ? "BMP" : "IMG", 4);
    } else if (procedure == FOURCC_WAVE) {
        std::memcpy(formatInfo->szDefaultFormatExt, "WAV", 4);
    }
    if (storageSystem != nullptr) *storageSystem = FOURCC_DOS;
    return MMIO_SUCCESS;
}

HMMIO mmioOpen(PCSZ fileName, PMMIOINFO info, ULONG flags) {
    // Both halves together accept exactly MMIO_READ: 4 passes, while 5 fails the first test and 0
    // the second.
    if ((flags & ~MMIO_READ) != 0 || (flags & MMIO_READ) == 0) {
        TRACE_ONCE("mmioOpen: only reading (MMIO_READ) is supported\n");
        return NULLHANDLE;
    }
    constexpr ULONG fullTranslation = MMIO_TRANSLATEDATA | MMIO_TRANSLATEHEADER;
    // Both translation bits must be set, as in 3; a value of 1 or 2 alone is refused, and further
    // bits are ignored.
    if (info == nullptr || (info->ulTranslate & fullTranslation) != fullTranslation) {
        TRACE_ONCE("mmioOpen: only translated reading of header and data is supported\n");
        return NULLHANDLE;
    }
    platform_file::RegularFile file;
    if (!openPictureFile("mmioOpen", fileName, file)) return NULLHANDLE;
    // A procedure named by the caller is taken without looking at the content, so a wrong one
    // shows up as a failed decode. Only 0 asks for identification.
    FOURCC procedure = info->fccIOProc;
    if (procedure == 0) {
        ULONG mediaType = 0;
        procedure = identify(file, &mediaType);
    }
    auto opened = std::make_unique<OpenFile>();
    bool ok = false;
    if (procedure == FOURCC_OS2BMP) {
        ok = readBitmap(file, opened->image);
    } else if (procedure == FOURCC_QTIMAGE) {
        ok = platform_mmio::readOtherImage(file.descriptor(), opened->image);
    } else {
        TRACE_ONCE("mmioOpen: translated reading is supported for pictures only\n");
    }
    // The handle is given out only after a complete decode; on failure the unique_ptr frees the
    // half-built picture and info->hmmio is not touched.
    if (!ok) return NULLHANDLE;

    const HMMIO handle = files().open.add(std::move(opened));
    info->hmmio = handle;
    return handle;
}

ULONG mmioQueryHeaderLength(HMMIO hmmio, PLONG length, ULONG, ULONG) {
    if (length == nullptr) return MMIO_ERROR;
    *length = 0;
    if (findFile(hmmio) == nullptr) return MMIO_ERROR;
    const LONG reported = files().reportedHeaderLength;
    *length = reported != 0 ? reported : static_cast<LONG>(sizeof(MMIMAGEHEADER));
    return MMIO_SUCCESS;
}

ULONG mmioGetHeader(HMMIO hmmio, PVOID header, LONG headerLength, PLONG bytesRead, ULONG, ULONG) {
    if (bytesRead != nullptr) *bytesRead = 0;
    OpenFile* file = findFile(hmmio);
    // The header is copied whole or not at all: a buffer of 1115 bytes is refused and bytesRead
    // stays 0.
    if (file == nullptr || header == nullptr || headerLength < static_cast<LONG>(sizeof(MMIMAGEHEADER))) {
        return MMIO_ERROR;
    }
    std::memcpy(header, &file->image.header, sizeof(MMIMAGEHEADER));
    if (bytesRead != nullptr) *bytesRead = sizeof(MMIMAGEHEADER);
    return MMIO_SUCCESS;
}

LONG mmioRead(HMMIO hmmio, char* buffer, LONG count) {
    OpenFile* file = findFile(hmmio);
    // A negative count must be stopped here, before its cast to size_t. A count of 0 is allowed
    // even without a buffer and returns 0.
    if (file == nullptr || count < 0 || (count > 0 && buffer == nullptr)) return -1;
    // The subtraction is unsigned and relies on position not exceeding delivered, which the min
    // below preserves. With 100 bytes delivered and 90 read, a request for 32 returns 10 and the
    // next one returns 0, the end.
    const size_t left = file->image.delivered - file->position;
    const size_t n = std::min(left, static_cast<size_t>(count));
    if (n > 0) std::memcpy(buffer, file->image.rows.data() + file->position, n);
    file->position += n;
    return static_cast<LONG>(n);
}

USHORT mmioClose(HMMIO hmmio, USHORT flags) {
    if (flags != 0) {
        TRACE_ONCE("mmioClose: close flags are not supported; ignored\n");
    }
    // Erasing the entry frees the decoded picture with it. An unknown handle gives 0xFFFF, the
    // part of MMIO_ERROR that fits in a USHORT.
    return files().open.erase(hmmio) ? static_cast<USHORT>(MMIO_SUCCESS) : static_cast<USHORT>(0xFFFF);
}
