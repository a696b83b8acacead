#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "installers/ChainerRecord.h"
#include "platform/NamedEvent.h"
#include "platform/Process.h"
#include "platform/RobustMutex.h"
#include "platform/SharedSection.h"

// The chainer protocol of the framework's web installer: we create a named section, its
// update and response events and the record mutex; the installer, told the section's name
// on its command line, writes its progress, results and questions into the record.
namespace ChainerSample {

// Receives what the chainer reads from the record.
class IProgressObserver {
public:
    virtual ~IProgressObserver() = default;
    virtual void NotifyProgress(std::uint8_t progress) = 0;
    virtual void NotifyFinished(HRESULT result) = 0;
    virtual std::uint32_t AnswerMessage(std::uint32_t code, const void* data,
                                        std::uint32_t length) = 0;
};

// Maps a section and holds the objects that go with it.
class MmioChainerBase {
public:
    // Maps the whole section; `view` stays none (and `viewSize` 0) when the section is not
    // valid or cannot be mapped.
    explicit MmioChainerBase(platform::SharedSection sectionHandle);
    virtual ~MmioChainerBase();
    MmioChainerBase(const MmioChainerBase&) = delete;
    MmioChainerBase& operator=(const MmioChainerBase&) = delete;

protected:
    ChainerRecord* Record() const { return static_cast<ChainerRecord*>(mapping.Data()); }

    platform::SharedSection section;
    platform::NamedEvent updateEvent;
    platform::NamedEvent responseEvent;
    platform::RobustMutex recordMutex;
    platform::SectionView mapping;
    void* view = nullptr;
    std::size_t viewSize = 0;
};

// Creates the section and the record; speaks the protocol over it. Every operation holds
// the record mutex while it touches the record and first checks that the view reaches the
// fields it needs, doing nothing (or returning its default) otherwise.
class MmioChainer : public MmioChainerBase {
public:
    MmioChainer(const std::wstring& sectionName, const std::wstring& eventName);
    // Over a section made elsewhere (of any size: the record operations check it).
    MmioChainer(platform::SharedSection sectionHandle, const std::wstring& eventName);
    ~MmioChainer() override;

    // Creates the events and the mutex named after `eventName` and fills the record with
    // its starting values.
    void InitRecord(const std::wstring& eventName);
    // True when there is no record to watch, or both finished flags are set.
    bool IsFinished();
    // The mean of download and install progress, 0 to 255; 255 when there is no record.
    std::uint8_t ReadProgressByte();
    // The install result when not 0, else the download result; 1 when there is no record.
    HRESULT ReadResult();
    // 1 when there is no record.
    HRESULT ReadInternalError();
    // The pending question: `code` 0 when there is none. Its data comes along only when
    // the stated length lies inside the view; otherwise `data` stays empty.
    void TakeMessage(std::uint32_t& code, std::vector<std::uint8_t>& data, std::uint32_t& length);
    // Stores the answer, clears the question and signals the response event.
    void Respond(std::uint32_t answer);
    // Follows the installer until both finished flags are set or the process ends.
    void RunLoop(platform::Process& process, IProgressObserver& observer);

private:
    class RecordLock;
};

}  // namespace ChainerSample
