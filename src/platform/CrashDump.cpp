#include "platform/CrashDump.h"

#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/procfs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <sys/user.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/FileDescriptors.h"
#include "platform/Folders.h"
#include "platform/UniqueFd.h"

// Everything below the handler runs inside a signal handler of a broken process: no heap,
// no locks, no stdio; only static storage and async-signal-safe system calls.
namespace platform {
namespace {

constexpr std::size_t kMaxPath = 4096;
constexpr std::size_t kMaxMappings = 8192;
constexpr std::size_t kMapsBufferBytes = 1 << 20;
constexpr std::size_t kAuxvBytes = 4096;
constexpr std::size_t kFileNoteBytes = 1 << 20;
constexpr std::uint64_t kPage = 4096;
// Sanitizer shadow regions are "readable" reservations of many gigabytes that hold nothing.
constexpr std::uint64_t kLargestMapping = 4ull << 30;
constexpr std::size_t kAltStackBytes = 64 * 1024;

struct Mapping {
    std::uint64_t start;
    std::uint64_t end;
    std::uint64_t offset;
    std::uint32_t flags;       // PF_R / PF_W / PF_X
    std::uint32_t nameOffset;  // into g_names, 0 when anonymous
};

char g_dumpPath[kMaxPath];
char g_maps[kMapsBufferBytes];
Mapping g_mappings[kMaxMappings];
char g_names[kMaxMappings * 64];
unsigned char g_auxv[kAuxvBytes];
unsigned char g_fileNote[kFileNoteBytes];
alignas(16) unsigned char g_altStack[kAltStackBytes];
volatile sig_atomic_t g_dumping = 0;

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// Memory that cannot be read (a guard page, a file truncated under its mapping) is written
// as zeros so that every later segment keeps its offset.
void WriteMemory(int fd, std::uint64_t start, std::uint64_t end) {
    static const unsigned char zeros[kPage] = {};
    for (std::uint64_t page = start; page < end; page += kPage) {
        const std::size_t length =
            static_cast<std::size_t>(end - page < kPage ? end - page : kPage);
        const ssize_t written = ::write(fd, reinterpret_cast<const void*>(page), length);
        if (written == static_cast<ssize_t>(length)) {
            continue;
        }
        const std::size_t done = written > 0 ? static_cast<std::size_t>(written) : 0;
        WriteAllBytes(fd, zeros, length - done);
    }
}

std::size_t ReadFileInto(const char* path, void* buffer, std::size_t capacity) {
    const UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return 0;
    }
    std::size_t total = 0;
    while (total < capacity) {
        const ssize_t n = ::read(fd.Get(), static_cast<char*>(buffer) + total, capacity - total);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        total += static_cast<std::size_t>(n);
    }
    return total;
}

std::uint64_t ParseHex(const char*& p) {
    std::uint64_t value = 0;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            value = value * 16 + static_cast<std::uint64_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value = value * 16 + static_cast<std::uint64_t>(c - 'a' + 10);
        } else {
            return value;
        }
    }
}

// Reads /proc/self/maps: "start-end perms offset dev inode   path".
std::size_t CollectMappings() {
    const std::size_t length = ReadFileInto("/proc/self/maps", g_maps, sizeof(g_maps) - 1);
    g_maps[length] = '\0';
    std::size_t count = 0;
    std::size_t namesUsed = 1;  // offset 0 means "no name"
    g_names[0] = '\0';
    const char* p = g_maps;
    while (*p && count < kMaxMappings) {
        Mapping m{};
        m.start = ParseHex(p);
        if (*p == '-') {
            ++p;
        }
        m.end = ParseHex(p);
        while (*p == ' ') {
            ++p;
        }
        const bool readable = p[0] == 'r';
        m.flags = (p[0] == 'r' ? PF_R : 0) | (p[1] == 'w' ? PF_W : 0) | (p[2] == 'x' ? PF_X : 0);
        while (*p && *p != ' ') {
            ++p;
        }
        while (*p == ' ') {
            ++p;
        }
        m.offset = ParseHex(p);
        // dev and inode
        for (int field = 0; field < 2; ++field) {
            while (*p == ' ') {
                ++p;
            }
            while (*p && *p != ' ' && *p != '\n') {
                ++p;
            }
        }
        while (*p == ' ') {
            ++p;
        }
        const char* name = p;
        while (*p && *p != '\n') {
            ++p;
        }
        const std::size_t nameLength = static_cast<std::size_t>(p - name);
        if (*p == '\n') {
            ++p;
        }
        const bool special = nameLength > 0 && name[0] == '[';
        const bool unreadableSpecial = special && (std::strncmp(name, "[vvar]", 6) == 0 ||
                                                   std::strncmp(name, "[vsyscall]", 10) == 0);
        if (!readable || unreadableSpecial || m.end <= m.start ||
            m.end - m.start > kLargestMapping) {
            continue;
        }
        if (nameLength > 0 && name[0] == '/' && namesUsed + nameLength + 1 <= sizeof(g_names)) {
            m.nameOffset = static_cast<std::uint32_t>(namesUsed);
            std::memcpy(g_names + namesUsed, name, nameLength);
            g_names[namesUsed + nameLength] = '\0';
            namesUsed += nameLength + 1;
        }
        g_mappings[count++] = m;
    }
    return count;
}

std::size_t NoteSize(std::size_t nameSize, std::size_t descSize) {
    const auto align4 = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
    return sizeof(Elf64_Nhdr) + align4(nameSize) + align4(descSize);
}

bool WriteNote(int fd, std::uint32_t type, const char* name, const void* desc,
               std::size_t descSize) {
    static const unsigned char padding[4] = {};
    const std::size_t nameSize = std::strlen(name) + 1;
    Elf64_Nhdr header{};
    header.n_namesz = static_cast<Elf64_Word>(nameSize);
    header.n_descsz = static_cast<Elf64_Word>(descSize);
    header.n_type = type;
    return WriteAllBytes(fd, &header, sizeof(header)) && WriteAllBytes(fd, name, nameSize) &&
           WriteAllBytes(fd, padding, (4 - nameSize % 4) % 4) &&
           WriteAllBytes(fd, desc, descSize) && WriteAllBytes(fd, padding, (4 - descSize % 4) % 4);
}

// NT_FILE: count, page size, then (start, end, offset in pages) per file mapping, then the
// names. gdb uses it to find the executable and libraries at their load addresses.
std::size_t BuildFileNote(std::size_t count) {
    std::uint64_t files = 0;
    for (std::size_t i = 0; i < count; ++i) {
        files += g_mappings[i].nameOffset != 0;
    }
    auto* words = reinterpret_cast<std::uint64_t*>(g_fileNote);
    std::size_t used = 2 * sizeof(std::uint64_t) + files * 3 * sizeof(std::uint64_t);
    if (used > sizeof(g_fileNote)) {
        return 0;
    }
    words[0] = files;
    words[1] = kPage;
    std::size_t slot = 2;
    for (std::size_t i = 0; i < count; ++i) {
        const Mapping& m = g_mappings[i];
        if (m.nameOffset == 0) {
            continue;
        }
        words[slot++] = m.start;
        words[slot++] = m.end;
        words[slot++] = m.offset / kPage;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Mapping& m = g_mappings[i];
        if (m.nameOffset == 0) {
            continue;
        }
        const char* name = g_names + m.nameOffset;
        const std::size_t length = std::strlen(name) + 1;
        if (used + length > sizeof(g_fileNote)) {
            return 0;
        }
        std::memcpy(g_fileNote + used, name, length);
        used += length;
    }
    return used;
}

void FillRegisters(elf_prstatus& status, const ucontext_t* context) {
    const greg_t* g = context->uc_mcontext.gregs;
    user_regs_struct regs{};
    regs.r8 = static_cast<unsigned long long>(g[REG_R8]);
    regs.r9 = static_cast<unsigned long long>(g[REG_R9]);
    regs.r10 = static_cast<unsigned long long>(g[REG_R10]);
    regs.r11 = static_cast<unsigned long long>(g[REG_R11]);
    regs.r12 = static_cast<unsigned long long>(g[REG_R12]);
    regs.r13 = static_cast<unsigned long long>(g[REG_R13]);
    regs.r14 = static_cast<unsigned long long>(g[REG_R14]);
    regs.r15 = static_cast<unsigned long long>(g[REG_R15]);
    regs.rdi = static_cast<unsigned long long>(g[REG_RDI]);
    regs.rsi = static_cast<unsigned long long>(g[REG_RSI]);
    regs.rbp = static_cast<unsigned long long>(g[REG_RBP]);
    regs.rbx = static_cast<unsigned long long>(g[REG_RBX]);
    regs.rdx = static_cast<unsigned long long>(g[REG_RDX]);
    regs.rax = static_cast<unsigned long long>(g[REG_RAX]);
    regs.rcx = static_cast<unsigned long long>(g[REG_RCX]);
    regs.rsp = static_cast<unsigned long long>(g[REG_RSP]);
    regs.rip = static_cast<unsigned long long>(g[REG_RIP]);
    regs.eflags = static_cast<unsigned long long>(g[REG_EFL]);
    const auto csgsfs = static_cast<unsigned long long>(g[REG_CSGSFS]);
    regs.cs = csgsfs & 0xffff;
    regs.gs = (csgsfs >> 16) & 0xffff;
    regs.fs = (csgsfs >> 32) & 0xffff;
    regs.orig_rax = ~0ull;
    static_assert(sizeof(regs) == sizeof(status.pr_reg));
    std::memcpy(&status.pr_reg, &regs, sizeof(regs));
}

void WriteCore(int fd, int signal, const ucontext_t* context) {
    const std::size_t count = CollectMappings();
    const std::size_t auxvSize = ReadFileInto("/proc/self/auxv", g_auxv, sizeof(g_auxv));
    const std::size_t fileNoteSize = BuildFileNote(count);

    elf_prstatus status{};
    status.pr_info.si_signo = signal;
    status.pr_cursig = static_cast<short>(signal);
    status.pr_pid = static_cast<pid_t>(::syscall(SYS_gettid));
    status.pr_ppid = ::getppid();
    status.pr_pgrp = ::getpgrp();
    status.pr_sid = ::getsid(0);
    if (context) {
        FillRegisters(status, context);
    }
    elf_prpsinfo info{};
    info.pr_pid = ::getpid();
    info.pr_ppid = ::getppid();
    info.pr_uid = ::getuid();
    info.pr_gid = ::getgid();
    const std::size_t cmdLength =
        ReadFileInto("/proc/self/cmdline", info.pr_psargs, sizeof(info.pr_psargs) - 1);
    for (std::size_t i = 0; i < cmdLength; ++i) {
        if (info.pr_psargs[i] == '\0') {
            info.pr_psargs[i] = ' ';
        }
    }
    ReadFileInto("/proc/self/comm", info.pr_fname, sizeof(info.pr_fname) - 1);
    for (char& c : info.pr_fname) {
        if (c == '\n') {
            c = '\0';
        }
    }

    const std::size_t notesSize = NoteSize(5, sizeof(status)) + NoteSize(5, sizeof(info)) +
                                  (auxvSize ? NoteSize(5, auxvSize) : 0) +
                                  (fileNoteSize ? NoteSize(5, fileNoteSize) : 0);
    const std::size_t phnum = count + 1;
    const std::uint64_t notesOffset = sizeof(Elf64_Ehdr) + phnum * sizeof(Elf64_Phdr);
    const std::uint64_t dataOffset = (notesOffset + notesSize + kPage - 1) & ~(kPage - 1);

    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_ident[EI_OSABI] = ELFOSABI_NONE;
    header.e_type = ET_CORE;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_phoff = sizeof(Elf64_Ehdr);
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_phentsize = sizeof(Elf64_Phdr);
    header.e_phnum = static_cast<Elf64_Half>(phnum);
    if (!WriteAllBytes(fd, &header, sizeof(header))) {
        return;
    }
    Elf64_Phdr note{};
    note.p_type = PT_NOTE;
    note.p_offset = notesOffset;
    note.p_filesz = notesSize;
    note.p_align = 4;
    if (!WriteAllBytes(fd, &note, sizeof(note))) {
        return;
    }
    std::uint64_t offset = dataOffset;
    for (std::size_t i = 0; i < count; ++i) {
        Elf64_Phdr load{};
        load.p_type = PT_LOAD;
        load.p_flags = g_mappings[i].flags;
        load.p_offset = offset;
        load.p_vaddr = g_mappings[i].start;
        load.p_filesz = g_mappings[i].end - g_mappings[i].start;
        load.p_memsz = load.p_filesz;
        load.p_align = kPage;
        offset += load.p_filesz;
        if (!WriteAllBytes(fd, &load, sizeof(load))) {
            return;
        }
    }
    if (!WriteNote(fd, NT_PRSTATUS, "CORE", &status, sizeof(status)) ||
        !WriteNote(fd, NT_PRPSINFO, "CORE", &info, sizeof(info)) ||
        (auxvSize && !WriteNote(fd, NT_AUXV, "CORE", g_auxv, auxvSize)) ||
        (fileNoteSize && !WriteNote(fd, NT_FILE, "CORE", g_fileNote, fileNoteSize))) {
        return;
    }
    static const unsigned char zeros[kPage] = {};
    if (!WriteAllBytes(fd, zeros, dataOffset - notesOffset - notesSize)) {
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        WriteMemory(fd, g_mappings[i].start, g_mappings[i].end);
    }
}

// The dump file, emptied, or an invalid owner. The dump holds all of the process's
// memory: a file someone else made (in a folder others can write, they may hold it open to
// read what we write) or one with another name linked to it is refused, never emptied. A
// pipe in its place is refused without waiting for a reader (O_NONBLOCK), so a dying
// process never hangs on it.
UniqueFd OpenDumpFile() {
    UniqueFd fd(::open(g_dumpPath, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat info {};
    if (!fd || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid() || info.st_nlink != 1 || ::ftruncate(fd.Get(), 0) != 0 ||
        ::fchmod(fd.Get(), 0600) != 0) {
        return UniqueFd();
    }
    return fd;
}

void OnFatalSignal(int signal, siginfo_t*, void* context) {
    if (!g_dumping) {
        g_dumping = 1;
        if (const UniqueFd fd = OpenDumpFile()) {
            WriteCore(fd.Get(), signal, static_cast<const ucontext_t*>(context));
        }
    }
    // The handler was installed to run once; die of the original signal.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

std::string DefaultCrashDumpPath() {
    if (::geteuid() == 0) {
        return "/var/crash/OnlineStall_dmp.dmp";
    }
    const std::string folder = PrivateRuntimeFolder();
    return folder.empty() ? std::string() : folder + "OnlineStall_dmp.dmp";
}

void InstallCrashHandler(const std::string& dumpPath) {
    if (dumpPath.empty() || dumpPath.size() >= sizeof(g_dumpPath)) {
        return;
    }
    std::memcpy(g_dumpPath, dumpPath.c_str(), dumpPath.size() + 1);
    // The folder is made now: a dying process should not have to.
    const auto slash = dumpPath.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        ::mkdir(dumpPath.substr(0, slash).c_str(), 0700);
    }
    // A stack overflow leaves no stack to run the handler on.
    stack_t alternate{};
    alternate.ss_sp = g_altStack;
    alternate.ss_size = sizeof(g_altStack);
    ::sigaltstack(&alternate, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace platform
