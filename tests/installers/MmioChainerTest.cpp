/*
 * Checks the shared-memory record that MmioChainer creates and reads. Each test makes an isolated
 * machine and a chainer, then opens the same section by name through PeerView to act as the
 * installer's side. Raw byte offsets pin down the layout: completion flags at 0 and 1, result
 * words at 4, 8 and 12, and progress bytes at 536 and 537. A UTF-16 event name starts at 538, a
 * marker byte sits at 1058, and the message code, answer, length and data sit at 1060, 1064, 1068
 * and 1072. Sections of chosen sizes show that every accessor stays inside the view and falls back
 * to fixed values when its field is out of reach.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "DriverTestSupport.h"
#include "installers/MmioChainer.h"

using namespace ChainerSample;
using testing_support::IsolatedMachine;

namespace {

// Reads through memcpy rather than a pointer cast, so offsets that are not aligned for T, such as
// 538 or 1058, can be read without undefined behaviour.
template <typename T>
T At(const platform::SectionView& view, std::size_t offset) {
    T value{};
    std::memcpy(&value, static_cast<const char*>(view.Data()) + offset, sizeof(T));
    return value;
}

// Writes the way the installer side would; the view is const, but Data() yields writable memory,
// so tests can change the record under the chainer.
template <typename T>
void Put(const platform::SectionView& view, std::size_t offset, T value) {
    std::memcpy(static_cast<char*>(view.Data()) + offset, &value, sizeof(T));
}

// The other side's view of the section: opened by name, as the installer does.
struct PeerView {
    explicit PeerView(const std::string& name)
        : section(platform::SharedSection::Open(name)), view(section) {}
    // Declared before view, so it is constructed first and view maps a section that is already
    // open.
    platform::SharedSection section;
    platform::SectionView view;
};

}  // namespace

TEST(MmioChainer, LaysOutTheStartingRecordByteForByte) {
    IsolatedMachine machine;
    MmioChainer chainer(L"Sec", L"Ev");
    PeerView peer("Sec");
    // A default section is 0x10000 bytes, well past the message data that starts at 1072.
    ASSERT_EQ(peer.view.Size(), 0x10000u);
    const auto& v = peer.view;
    // Bytes 0 to 3 start clear; they include both completion flags, so a new record does not read
    // as finished.
    for (std::size_t offset : {0, 1, 2, 3}) {
        EXPECT_EQ(At<std::uint8_t>(v, offset), 0) << offset;
    }
    // Offsets 4 and 8 both start at 0x8000000A, which ReadResult reports as E_PENDING on a fresh
    // record in the next test.
    EXPECT_EQ(At<std::uint32_t>(v, 4), 0x8000000Au);
    EXPECT_EQ(At<std::uint32_t>(v, 8), 0x8000000Au);
    EXPECT_EQ(At<std::uint32_t>(v, 12), 0u);
    EXPECT_EQ(At<std::uint8_t>(v, 536), 0);
    EXPECT_EQ(At<std::uint8_t>(v, 537), 0);
    // The name is little-endian UTF-16 with a terminating NUL: each letter is followed by a zero
    // byte, then two zero bytes end it.
    const char expectedName[] = {'E', 0, 'v', 0, 0, 0};
    EXPECT_EQ(
        std::memcmp(static_cast<const char*>(v.Data()) + 538, expectedName, sizeof(expectedName)),
        0);
    // The byte at 1058 lies just past a 260-unit name field (538 + 520) and is set to 1 on
    // creation.
    EXPECT_EQ(At<std::uint8_t>(v, 1058), 1);
    EXPECT_EQ(At<std::uint32_t>(v, 1060), 0u);
    EXPECT_EQ(At<std::uint32_t>(v, 1064), 0u);
    EXPECT_EQ(At<std::uint32_t>(v, 1068), 0u);
    EXPECT_EQ(ReadRecordEventName(v.Data(), v.Size()), "Ev");
    // Creating the chainer also creates the named event, a second event with _send appended and a
    // mutex with _mutex appended, each showing up as a file in the runtime directory.
    for (const char* name : {"Ev", "Ev_send", "Ev_mutex"}) {
        EXPECT_TRUE(std::filesystem::exists(machine.RuntimeDir() / name)) << name;
    }
}

TEST(MmioChainer, ReadsWhatTheInstallerWrites) {
    IsolatedMachine machine;
    MmioChainer chainer(L"Sec", L"Ev");
    PeerView peer("Sec");
    const auto& v = peer.view;

    Put<std::uint8_t>(v, 536, 128);
    Put<std::uint8_t>(v, 537, 64);
    // The progress byte is the mean of the bytes at 536 and 537: (128 + 64) / 2 = 96.
    EXPECT_EQ(chainer.ReadProgressByte(), 96);
    // (255 + 254) / 2 = 254.5, truncated to 254; the sum exceeds a byte, so it has to be formed in
    // a wider type to give this result.
    Put<std::uint8_t>(v, 536, 255);
    Put<std::uint8_t>(v, 537, 254);
    EXPECT_EQ(chainer.ReadProgressByte(), 254) << "rounded down";

    EXPECT_EQ(chainer.ReadResult(), E_PENDING);
    // ReadResult reports the word at 8 unless it is zero, and then falls back to the word at 4, as
    // shown here with 8 cleared.
    Put<std::int32_t>(v, 4, static_cast<std::int32_t>(0x80070005u));
    Put<std::int32_t>(v, 8, 0);
    EXPECT_EQ(chainer.ReadResult(), static_cast<HRESULT>(0x80070005u))
        << "install 0: the download's";
    Put<std::int32_t>(v, 8, 3010);
    EXPECT_EQ(chainer.ReadResult(), 3010);
    Put<std::int32_t>(v, 12, 0x1234);
    EXPECT_EQ(chainer.ReadInternalError(), 0x1234);

    struct Flags {
        std::uint8_t download, install;
        bool finished;
    };
    // IsFinished needs both flag bytes non-zero, and any non-zero value counts, as the 7/255 case
    // shows.
    for (const Flags f : {Flags{0, 0, false}, Flags{1, 0, false}, Flags{0, 1, false},
                          Flags{1, 1, true}, Flags{7, 255, true}}) {
        Put(v, 0, f.download);
        Put(v, 1, f.install);
        EXPECT_EQ(chainer.IsFinished(), f.finished) << int(f.download) << "/" << int(f.install);
    }
}

TEST(MmioChainer, TakesAQuestionAndRespondsWithTheResponseEvent) {
    IsolatedMachine machine;
    MmioChainer chainer(L"Sec", L"Ev");
    PeerView peer("Sec");
    const auto& v = peer.view;
    // The response event is opened by its derived name so the test can see what Respond signals.
    platform::NamedEvent response = platform::NamedEvent::Open("Ev_send");
    ASSERT_TRUE(response.Valid());

    std::uint32_t code = 99;
    std::vector<std::uint8_t> data{1};
    std::uint32_t length = 99;
    // With no message posted (code 0 at 1060), TakeMessage clears all three outputs, including the
    // stale vector content.
    chainer.TakeMessage(code, data, length);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(length, 0u);

    // A posted message has its code at 1060, its length at 1068 and its data bytes from 1072.
    Put<std::uint32_t>(v, 1060, kMessageFilesInUse);
    Put<std::uint32_t>(v, 1068, 6);
    std::memcpy(static_cast<char*>(v.Data()) + 1072, "abcdef", 6);
    chainer.TakeMessage(code, data, length);
    EXPECT_EQ(code, kMessageFilesInUse);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(std::string(data.begin(), data.end()), "abcdef");

    // Nothing has signalled the response event yet, so a zero-time wait fails.
    EXPECT_FALSE(response.Wait(0));
    // Respond clears the code at 1060, so the same message is not taken again, stores the answer
    // at 1064 and signals the _send event.
    chainer.Respond(kAnswerDoNotClose);
    EXPECT_EQ(At<std::uint32_t>(v, 1060), 0u);
    EXPECT_EQ(At<std::uint32_t>(v, 1064), 7u);
    EXPECT_TRUE(response.Wait(0));
}

TEST(MmioChainer, TakesMessageDataOnlyWhenItLiesInsideTheView) {
    IsolatedMachine machine;
    struct Case {
        std::size_t section;
        std::uint32_t length;
        bool taken;
    };
    // Data is taken only when 1072 + length fits in the section: for 0x10000 bytes that allows at
    // most 64464, and at 1072 bytes only an empty message fits. The code is still reported when
    // the data is refused, and length and data then come back empty.
    const Case cases[] = {
        {0x10000, 0xffffffffu, false},  // no 4 GiB allocation on the other side's word
        {0x10000, 0x10000 - 1072 + 1, false},
        {0x10000, 0x10000 - 1072, true},
        {4096, 4096 - 1072, true},
        {4096, 4096 - 1072 + 1, false},
        {1072, 0, true},
        {1072, 1, false},
    };
    for (const auto& c : cases) {
        // Each case hands the chainer a new section of its chosen size under the same name.
        MmioChainer chainer(platform::SharedSection::Create("Sec", c.section), L"Ev");
        PeerView peer("Sec");
        Put<std::uint32_t>(peer.view, 1060, 0x42);
        Put<std::uint32_t>(peer.view, 1068, c.length);
        std::uint32_t code = 0;
        std::uint32_t length = 12345;
        std::vector<std::uint8_t> data;
        chainer.TakeMessage(code, data, length);
        EXPECT_EQ(code, 0x42u) << c.section << "/" << c.length;
        EXPECT_EQ(length, c.taken ? c.length : 0u) << c.section << "/" << c.length;
        EXPECT_EQ(data.size(), c.taken ? c.length : 0u) << c.section << "/" << c.length;
    }
}

TEST(MmioChainer, EveryOperationChecksThatTheViewReachesItsFields) {
    IsolatedMachine machine;
    // The sizes sit just below and at each field's end: 2 for the flags, 12 and 16 for the result
    // words, 538 for the progress bytes, and 1068 and 1072 for the message fields. Size 0 yields
    // no mapping.
    const std::size_t sizes[] = {0, 1, 2, 11, 12, 15, 16, 537, 538, 1067, 1068, 1071, 1072};
    for (const std::size_t size : sizes) {
        MmioChainer chainer(platform::SharedSection::Create("Sec", size), L"Ev");
        PeerView peer("Sec");
        const bool mapped = peer.view.Data() != nullptr;
        ASSERT_EQ(mapped, size > 0);
        // Whatever the view holds, each field it reaches reads non-default.
        if (mapped) {
            // Reachable fields get values unlike the fallbacks, so each result shows whether the
            // field was read: 77 against 1, 88 against 1, 10 against 255, and 5 against the
            // untouched 1234.
            std::memset(peer.view.Data(), 0, size);
            char* bytes = static_cast<char*>(peer.view.Data());
            if (size >= 2)
                bytes[0] = bytes[1] = 1;
            if (size >= 12)
                Put<std::int32_t>(peer.view, 8, 77);
            if (size >= 16)
                Put<std::int32_t>(peer.view, 12, 88);
            if (size >= 538)
                bytes[536] = bytes[537] = 10;
            if (size >= 1072)
                Put<std::uint32_t>(peer.view, 1060, 5);
        }
        EXPECT_EQ(chainer.IsFinished(), true) << size;  // no view, too small, or both flags set
        EXPECT_EQ(chainer.ReadResult(), size >= 12 ? 77 : 1) << size;
        EXPECT_EQ(chainer.ReadInternalError(), size >= 16 ? 88 : 1) << size;
        EXPECT_EQ(chainer.ReadProgressByte(), size >= 538 ? 10 : 255) << size;
        std::uint32_t code = 1234;
        std::uint32_t length = 0;
        std::vector<std::uint8_t> data;
        chainer.TakeMessage(code, data, length);
        EXPECT_EQ(code, size >= 1072 ? 5u : 1234u) << size;
        chainer.Respond(9);
        // Respond writes its answer whenever the word at 1064 fits, that is from 1068 bytes on,
        // even when the data at 1072 is out of reach.
        if (size >= 1068) {
            EXPECT_EQ(At<std::uint32_t>(peer.view, 1064), 9u) << size;
        }
    }
}

TEST(MmioChainer, BoundsTheEventNameByTheFieldAndTheView) {
    IsolatedMachine machine;
    // Written by us: a name longer than the field is cut to 259 characters and a NUL, and
    // nothing after the field is touched.
    const std::wstring longName(300, L'N');
    MmioChainer chainer(L"Sec", longName);
    PeerView peer("Sec");
    EXPECT_EQ(ReadRecordEventName(peer.view.Data(), peer.view.Size()), std::string(259, 'N'));
    EXPECT_EQ(At<std::uint8_t>(peer.view, 1058), 1);

    // Read by the other side from memory it does not trust: no NUL anywhere in the field,
    // or a view that ends inside it. A heap buffer of the exact size lets the sanitizer see
    // any read past it.
    for (const std::size_t size : {std::size_t{1072}, std::size_t{600}, std::size_t{539},
                                   std::size_t{538}, std::size_t{10}}) {
        std::vector<std::uint8_t> record(size);
        for (std::size_t i = 0; i < size; ++i) {
            record[i] = i % 2 == 0 ? 'A' : 0;  // UTF-16 "AAAA...", little-endian
        }
        // With no NUL, the reader stops at the view's end or at the 260-unit field, whichever
        // comes first. For 1072 bytes that is min(260, 267) = 260 units and for 600 it is 31; 539
        // leaves one byte, too short for a unit, so 0.
        const std::size_t units = size > 538 ? std::min<std::size_t>(260, (size - 538) / 2) : 0;
        EXPECT_EQ(ReadRecordEventName(record.data(), record.size()).size(), units) << size;
    }
    // A null record reads as an empty name, whatever size is given.
    EXPECT_EQ(ReadRecordEventName(nullptr, 4096), "");
}

TEST(MmioChainer, DestroyingItReleasesTheSectionEventsAndMutex) {
    IsolatedMachine machine;
    const auto runtime = machine.RuntimeDir();
    {
        MmioChainer chainer(L"TheSectionName", L"TheEventName");
        for (const char* name :
             {"TheSectionName", "TheEventName", "TheEventName_send", "TheEventName_mutex"}) {
            EXPECT_TRUE(std::filesystem::exists(runtime / name)) << name;
        }
    }
    // All four runtime files go away with the chainer, which lets a second chainer with the same
    // names start a fresh record.
    EXPECT_TRUE(std::filesystem::is_empty(runtime));
    MmioChainer again(L"TheSectionName", L"TheEventName");
    EXPECT_FALSE(again.IsFinished()) << "a new record can be made at once";
}

TEST(MmioChainer, WithoutASectionTheRecordReadsAsFinished) {
    IsolatedMachine machine;
    // The slash makes section creation fail. With no view the chainer reports finished, result 1
    // and progress 255, and creates no events.
    MmioChainer chainer(L"bad/name", L"Ev");
    EXPECT_TRUE(chainer.IsFinished());
    EXPECT_EQ(chainer.ReadResult(), 1);
    EXPECT_EQ(chainer.ReadProgressByte(), 255);
    EXPECT_FALSE(std::filesystem::exists(machine.RuntimeDir() / "Ev"))
        << "no objects without a view";
}
