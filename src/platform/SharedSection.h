#pragma once

#include <cstddef>
#include <string>

#include "platform/UniqueFd.h"

// Named shared memory between processes of one user: a file in the private runtime folder
// (mode 0600, never through a symbolic link), mapped by each side.
namespace platform {

// The section itself, like a handle: it does not map anything. The side that created it
// owns the name and removes it on close, as the last handle of a named object takes the
// name with it; a side that opened it only closes its descriptor.
class SharedSection {
public:
    SharedSection() = default;
    // Creates the section exclusively with `size` zero bytes. A leftover of an earlier run
    // that ended without cleaning up (the folder is private, so it can only be ours) is
    // replaced. Invalid when that fails.
    static SharedSection Create(const std::string& name, std::size_t size);
    // Opens an existing section; invalid when there is none.
    static SharedSection Open(const std::string& name);

    SharedSection(SharedSection&& other) noexcept;
    SharedSection& operator=(SharedSection&& other) noexcept;
    SharedSection(const SharedSection&) = delete;
    SharedSection& operator=(const SharedSection&) = delete;
    ~SharedSection();

    bool Valid() const { return fd_.Valid(); }
    int Descriptor() const { return fd_.Get(); }
    void Close();

private:
    SharedSection(UniqueFd fd, std::string ownedName);
    UniqueFd fd_;
    std::string ownedName_;  // set on the creating side only
    // The file the name led to when we made it: a later object of the same name, made
    // after ours was replaced, keeps its name when ours closes.
    unsigned long long device_ = 0;
    unsigned long long inode_ = 0;
};

// A read/write view of a whole section. Its size is the section's size as it is now,
// exactly: nothing past the end of the file is ever in the view.
class SectionView {
public:
    SectionView() = default;
    explicit SectionView(const SharedSection& section);
    SectionView(SectionView&& other) noexcept;
    SectionView& operator=(SectionView&& other) noexcept;
    SectionView(const SectionView&) = delete;
    SectionView& operator=(const SectionView&) = delete;
    ~SectionView();

    void* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    void Unmap();

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// Removes a named object's file (a leftover, or a test's cleanup); true when none remains.
bool RemoveNamedObject(const std::string& name);

}  // namespace platform
