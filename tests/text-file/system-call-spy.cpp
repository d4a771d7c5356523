#include "tests/text-file/system-call-spy.h"

#include <mutex>
#include <utility>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cwchar>
#else
#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmo::text_file_tests
{
namespace
{
std::mutex guard;
std::vector<Flushed> flushes;
int flushesToFail = 0;
#if !defined(_WIN32)
int chownsToRefuse = 0;
#endif

// True when an armed failure is used up by this call.
bool takeArmed(int& armed)
{
    const std::lock_guard<std::mutex> lock(guard);
    if (armed <= 0)
        return false;
    --armed;
    return true;
}

void note(const Flushed& flushed)
{
    const std::lock_guard<std::mutex> lock(guard);
    flushes.push_back(flushed);
}
}  // namespace

std::vector<Flushed> takeFlushes()
{
    const std::lock_guard<std::mutex> lock(guard);
    return std::exchange(flushes, {});
}

int failFlushes(int count)
{
    const std::lock_guard<std::mutex> lock(guard);
    return std::exchange(flushesToFail, count);
}

#if !defined(_WIN32)
int refuseChown(int count)
{
    const std::lock_guard<std::mutex> lock(guard);
    return std::exchange(chownsToRefuse, count);
}
}  // namespace velmo::text_file_tests

// The C library's own, found past this executable.
template <class Function>
static Function* next(const char* name)
{
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

extern "C" int fsync(int fd)
{
    using velmo::text_file_tests::Flushed;
    static const auto real = next<int(int)>("fsync");
    struct stat status;
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (velmo::text_file_tests::takeArmed(velmo::text_file_tests::flushesToFail))
    {
        errno = EIO;
        return -1;
    }
    const int result = real(fd);
    if (regular && result == 0)
        velmo::text_file_tests::note(
            Flushed{static_cast<std::uint64_t>(status.st_ino), static_cast<std::uint64_t>(status.st_size)});
    return result;
}

extern "C" int fchown(int fd, uid_t owner, gid_t group) noexcept
{
    static const auto real = next<int(int, uid_t, gid_t)>("fchown");
    if (velmo::text_file_tests::takeArmed(velmo::text_file_tests::chownsToRefuse))
    {
        errno = EPERM;
        return -1;
    }
    return real(fd, owner, group);
}

#else
namespace
{
bool diskFull = false;

using FlushFunction = BOOL(WINAPI*)(HANDLE);
using SetEndFunction = BOOL(WINAPI*)(HANDLE);
using WriteFunction = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
FlushFunction realFlush = nullptr;
SetEndFunction realSetEnd = nullptr;
WriteFunction realWrite = nullptr;

BOOL WINAPI spiedFlush(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information;
    const bool regular = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information);
    if (regular && takeArmed(flushesToFail))
    {
        SetLastError(ERROR_IO_DEVICE);
        return FALSE;
    }
    const BOOL result = realFlush(file);
    if (regular && result)
        note(Flushed{(std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow,
                     (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow});
    return result;
}

// How many bytes from the file's position fit while the disk is full: those
// before its end.
std::uint64_t roomAt(HANDLE file, std::uint64_t wanted)
{
    LARGE_INTEGER position{};
    LARGE_INTEGER size{};
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT) || !GetFileSizeEx(file, &size))
        return wanted;
    return position.QuadPart >= size.QuadPart ? 0
                                              : std::min<std::uint64_t>(wanted, size.QuadPart - position.QuadPart);
}

BOOL WINAPI spiedSetEnd(HANDLE file)
{
    LARGE_INTEGER position{};
    LARGE_INTEGER size{};
    if (diskFull && GetFileType(file) == FILE_TYPE_DISK
        && SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT) && GetFileSizeEx(file, &size)
        && position.QuadPart > size.QuadPart)
    {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return realSetEnd(file);
}

BOOL WINAPI spiedWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (!diskFull || overlapped != nullptr || GetFileType(file) != FILE_TYPE_DISK)
        return realWrite(file, data, size, written, overlapped);
    const auto fits = static_cast<DWORD>(roomAt(file, size));
    DWORD put = 0;
    if (fits > 0 && !realWrite(file, data, fits, &put, nullptr))
        return FALSE;
    if (written != nullptr)
        *written = put;
    if (fits == size)
        return TRUE;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

NewFileCalls newFileCalls;

using CreateFunction = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
using SetTimeFunction = BOOL(WINAPI*)(HANDLE, const FILETIME*, const FILETIME*, const FILETIME*);
using SetInformationFunction = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
CreateFunction realCreate = nullptr;
SetTimeFunction realSetTime = nullptr;
SetInformationFunction realSetInformation = nullptr;

HANDLE WINAPI spiedCreate(LPCWSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                          DWORD flags, HANDLE pattern)
{
    if (disposition == CREATE_NEW)
    {
        const std::lock_guard<std::mutex> lock(guard);
        newFileCalls.createdSharing.push_back(sharing);
    }
    return realCreate(name, access, sharing, security, disposition, flags, pattern);
}

BOOL WINAPI spiedSetTime(HANDLE file, const FILETIME* creation, const FILETIME* access, const FILETIME* written)
{
    if (creation != nullptr)
    {
        const std::lock_guard<std::mutex> lock(guard);
        newFileCalls.creationTimes.push_back((std::uint64_t{creation->dwHighDateTime} << 32) | creation->dwLowDateTime);
    }
    return realSetTime(file, creation, access, written);
}

BOOL WINAPI spiedSetInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS what, LPVOID information, DWORD size)
{
    {
        const std::lock_guard<std::mutex> lock(guard);
        if (what == FileBasicInfo)
        {
            newFileCalls.attributes.push_back(static_cast<const FILE_BASIC_INFO*>(information)->FileAttributes);
        }
        else if (what == FileRenameInfo || what == static_cast<FILE_INFO_BY_HANDLE_CLASS>(22))
        {
            const auto* rename = static_cast<const FILE_RENAME_INFO*>(information);
            const std::size_t room = (size - offsetof(FILE_RENAME_INFO, FileName)) / sizeof(WCHAR);
            const std::size_t characters = wcsnlen(rename->FileName, room);
            newFileCalls.renameNameBytes.emplace_back(rename->FileNameLength,
                                                      static_cast<std::uint32_t>(characters * sizeof(WCHAR)));
        }
    }
    return realSetInformation(file, what, information, size);
}

// Puts replacement in this executable's import slot of function, through
// which the file layer linked into it calls the system; the function it held,
// nullptr when there is no such slot.
template <class Function>
Function takeOverImport(const char* function, Function replacement)
{
    auto* const base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* const headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library)
    {
        const auto* name = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; name->u1.AddressOfData != 0; ++name, ++slot)
        {
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal))
                continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0)
                continue;
            DWORD protection = 0;
            if (!VirtualProtect(&slot->u1.Function, sizeof(slot->u1.Function), PAGE_READWRITE, &protection))
                return nullptr;
            const auto original = reinterpret_cast<Function>(slot->u1.Function);
            slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slot->u1.Function, sizeof(slot->u1.Function), protection, &protection);
            return original;
        }
    }
    return nullptr;
}

// Taken over as the executable starts, each on its own. Without them no flush
// is noted or the disk never fills, and the tests that look for either fail.
const struct TakenOver
{
    TakenOver()
    {
        realFlush = takeOverImport("FlushFileBuffers", &spiedFlush);
        realSetEnd = takeOverImport("SetEndOfFile", &spiedSetEnd);
        realWrite = takeOverImport("WriteFile", &spiedWrite);
        realCreate = takeOverImport("CreateFileW", &spiedCreate);
        realSetTime = takeOverImport("SetFileTime", &spiedSetTime);
        realSetInformation = takeOverImport("SetFileInformationByHandle", &spiedSetInformation);
    }
} takenOver;
}  // namespace

NewFileCalls takeNewFileCalls()
{
    const std::lock_guard<std::mutex> lock(guard);
    return std::exchange(newFileCalls, {});
}

void fillDisk(bool full)
{
    const std::lock_guard<std::mutex> lock(guard);
    diskFull = full;
}
}  // namespace velmo::text_file_tests
#endif
