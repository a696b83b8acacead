#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

// The record at the start of the chainer's shared section, as both sides lay it out:
// little-endian, every field at its natural alignment, so the plain struct has exactly the
// offsets of the protocol (checked below). The section is shared with another program:
// a reader never touches a field unless the mapped view reaches it.
namespace ChainerSample {

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_PENDING = static_cast<HRESULT>(0x8000000Au);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

inline constexpr std::size_t kMaxRecordText = 260;  // UTF-16 units, NUL included
inline constexpr std::size_t kSectionSize = 0x10000;

// The installer's files-in-use question and the answers it expects.
inline constexpr std::uint32_t kMessageFilesInUse = 0x1070001;
inline constexpr std::uint32_t kAnswerCloseApplications = 6;
inline constexpr std::uint32_t kAnswerDoNotClose = 7;
inline constexpr std::uint32_t kAnswerRetry = 4;

struct ChainerRecord {
    std::uint8_t downloadFinished;
    std::uint8_t installFinished;
    std::uint8_t downloadAbort;
    std::uint8_t installAbort;
    HRESULT downloadResult;
    HRESULT installResult;
    HRESULT internalError;
    char16_t currentItem[kMaxRecordText];
    std::uint8_t downloadProgress;
    std::uint8_t installProgress;
    char16_t eventName[kMaxRecordText];
    std::uint8_t version;
    std::uint8_t padding;
    std::uint32_t messageCode;
    std::uint32_t messageResponse;
    std::uint32_t messageDataLength;
    std::uint8_t messageData[1];
};

static_assert(offsetof(ChainerRecord, downloadFinished) == 0);
static_assert(offsetof(ChainerRecord, installFinished) == 1);
static_assert(offsetof(ChainerRecord, downloadAbort) == 2);
static_assert(offsetof(ChainerRecord, installAbort) == 3);
static_assert(offsetof(ChainerRecord, downloadResult) == 4);
static_assert(offsetof(ChainerRecord, installResult) == 8);
static_assert(offsetof(ChainerRecord, internalError) == 12);
static_assert(offsetof(ChainerRecord, currentItem) == 16);
static_assert(offsetof(ChainerRecord, downloadProgress) == 536);
static_assert(offsetof(ChainerRecord, installProgress) == 537);
static_assert(offsetof(ChainerRecord, eventName) == 538);
static_assert(offsetof(ChainerRecord, version) == 1058);
static_assert(offsetof(ChainerRecord, messageCode) == 1060);
static_assert(offsetof(ChainerRecord, messageResponse) == 1064);
static_assert(offsetof(ChainerRecord, messageDataLength) == 1068);
static_assert(offsetof(ChainerRecord, messageData) == 1072);

// The view must reach at least `end` bytes for a field ending there to be touched.
inline bool ViewReaches(const void* view, std::size_t viewSize, std::size_t end) {
    return view != nullptr && viewSize >= end;
}

// The update event's name as the record holds it: up to the first NUL, and never past the
// field or the view, whether or not a NUL is there. "" when the view does not reach it.
// Non-ASCII units are dropped: every object name of the protocol is ASCII.
inline std::string ReadRecordEventName(const void* view, std::size_t viewSize) {
    const std::size_t begin = offsetof(ChainerRecord, eventName);
    if (!ViewReaches(view, viewSize, begin)) {
        return {};
    }
    const std::size_t units = std::min(kMaxRecordText, (viewSize - begin) / sizeof(char16_t));
    const auto* record = static_cast<const ChainerRecord*>(view);
    std::string name;
    for (std::size_t i = 0; i < units && record->eventName[i] != 0; ++i) {
        if (record->eventName[i] < 0x80) {
            name += static_cast<char>(record->eventName[i]);
        }
    }
    return name;
}

}  // namespace ChainerSample
