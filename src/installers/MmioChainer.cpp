#include "installers/MmioChainer.h"

#include <cstring>

#include "app/TextConversion.h"

namespace ChainerSample {

// Holds the record mutex for a scope. The wait has no time limit; a mutex left behind by
// an installer that died holding it counts as acquired. Without a mutex (it could not be
// created) the record is used unguarded, as the other side cannot lock it either.
class MmioChainer::RecordLock {
public:
    explicit RecordLock(platform::RobustMutex& mutex)
        : mutex_(mutex), held_(platform::RobustMutex::Held(mutex.Lock())) {}
    ~RecordLock() { Release(); }
    void Release() {
        if (held_) {
            mutex_.Unlock();
            held_ = false;
        }
    }

private:
    platform::RobustMutex& mutex_;
    bool held_;
};

MmioChainerBase::MmioChainerBase(platform::SharedSection sectionHandle)
    : section(std::move(sectionHandle)), mapping(section) {
    view = mapping.Data();
    viewSize = mapping.Size();
}

MmioChainerBase::~MmioChainerBase() {
    mapping.Unmap();
    view = nullptr;
    viewSize = 0;
    updateEvent.Close();
    responseEvent.Close();
    recordMutex.Close();
}

MmioChainer::MmioChainer(const std::wstring& sectionName, const std::wstring& eventName)
    : MmioChainer(platform::SharedSection::Create(ToUtf8(sectionName), kSectionSize), eventName) {}

MmioChainer::MmioChainer(platform::SharedSection sectionHandle, const std::wstring& eventName)
    : MmioChainerBase(std::move(sectionHandle)) {
    InitRecord(eventName);
}

MmioChainer::~MmioChainer() {
    section.Close();
}

void MmioChainer::InitRecord(const std::wstring& eventName) {
    if (!view) {
        return;
    }
    const std::string name = ToUtf8(eventName);
    updateEvent = platform::NamedEvent::Create(name);
    responseEvent = platform::NamedEvent::Create(name + "_send");
    recordMutex = platform::RobustMutex::Create(name + "_mutex");

    RecordLock lock(recordMutex);
    ChainerRecord* record = Record();
    if (ViewReaches(view, viewSize,
                    offsetof(ChainerRecord, eventName) + sizeof(record->eventName))) {
        // At most 259 characters and the NUL; longer names are cut, as the field is fixed.
        std::memset(record->eventName, 0, sizeof(record->eventName));
        const std::size_t units = std::min(eventName.size(), kMaxRecordText - 1);
        for (std::size_t i = 0; i < units; ++i) {
            record->eventName[i] = static_cast<char16_t>(eventName[i]);
        }
    }
    if (ViewReaches(view, viewSize, offsetof(ChainerRecord, messageData))) {
        record->downloadFinished = 0;
        record->installFinished = 0;
        record->downloadAbort = 0;
        record->installAbort = 0;
        record->downloadResult = E_PENDING;
        record->installResult = E_PENDING;
        record->internalError = 0;
        record->downloadProgress = 0;
        record->installProgress = 0;
        record->version = 1;
        record->messageCode = 0;
        record->messageResponse = 0;
        record->messageDataLength = 0;
    }
}

bool MmioChainer::IsFinished() {
    if (!ViewReaches(view, viewSize, 2)) {
        return true;
    }
    RecordLock lock(recordMutex);
    const ChainerRecord* record = Record();
    return record->downloadFinished != 0 && record->installFinished != 0;
}

std::uint8_t MmioChainer::ReadProgressByte() {
    if (!ViewReaches(view, viewSize, offsetof(ChainerRecord, installProgress) + 1)) {
        return 255;
    }
    RecordLock lock(recordMutex);
    const ChainerRecord* record = Record();
    return static_cast<std::uint8_t>((record->downloadProgress + record->installProgress) / 2);
}

HRESULT MmioChainer::ReadResult() {
    if (!ViewReaches(view, viewSize, offsetof(ChainerRecord, internalError))) {
        return 1;
    }
    RecordLock lock(recordMutex);
    const ChainerRecord* record = Record();
    return record->installResult != 0 ? record->installResult : record->downloadResult;
}

HRESULT MmioChainer::ReadInternalError() {
    if (!ViewReaches(view, viewSize, offsetof(ChainerRecord, currentItem))) {
        return 1;
    }
    RecordLock lock(recordMutex);
    return Record()->internalError;
}

void MmioChainer::TakeMessage(std::uint32_t& code, std::vector<std::uint8_t>& data,
                              std::uint32_t& length) {
    if (!ViewReaches(view, viewSize, offsetof(ChainerRecord, messageData))) {
        return;
    }
    RecordLock lock(recordMutex);
    const ChainerRecord* record = Record();
    code = record->messageCode;
    data.clear();
    length = 0;
    if (code == 0) {
        return;
    }
    // The length is the other program's word: only data that lies inside our view is
    // taken, so a wrong length can neither make us allocate at will nor read past the view.
    const std::size_t stated = record->messageDataLength;
    if (stated > viewSize - offsetof(ChainerRecord, messageData)) {
        return;
    }
    data.assign(record->messageData, record->messageData + stated);
    length = static_cast<std::uint32_t>(stated);
}

void MmioChainer::Respond(std::uint32_t answer) {
    if (!ViewReaches(view, viewSize, offsetof(ChainerRecord, messageDataLength))) {
        return;
    }
    RecordLock lock(recordMutex);
    ChainerRecord* record = Record();
    record->messageCode = 0;
    record->messageResponse = answer;
    lock.Release();
    responseEvent.Set();
}

void MmioChainer::RunLoop(platform::Process& process, IProgressObserver& observer) {
    while (!IsFinished()) {
        switch (platform::WaitForProcessOrEvent(process, updateEvent, 100)) {
            case platform::WaitOutcome::ProcessEnded:
                if (IsFinished()) {
                    break;
                }
                {
                    const HRESULT result = ReadResult();
                    observer.NotifyFinished(result == E_PENDING ? E_FAIL : result);
                }
                return;
            case platform::WaitOutcome::EventSignalled: {
                observer.NotifyProgress(ReadProgressByte());
                std::uint32_t code = 0;
                std::uint32_t length = 0;
                std::vector<std::uint8_t> data;
                TakeMessage(code, data, length);
                if (code != 0) {
                    Respond(
                        observer.AnswerMessage(code, data.empty() ? nullptr : data.data(), length));
                }
                continue;
            }
            case platform::WaitOutcome::TimedOut:
                continue;
        }
        break;
    }
    observer.NotifyFinished(ReadResult());
}

}  // namespace ChainerSample
