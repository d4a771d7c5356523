// A file's owner and permissions on Windows (ADVAPI32): read for the target
// of a save, and its DACL copied to the new file. Part of the system calls
// under the file layer (file-access-native.h); what the answers mean is
// decided in windows-answers.h and file-decisions.h.
#include "file-access-native.h"  // private to this folder
#include "windows-security.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <aclapi.h>

#include <utility>
#include <vector>

namespace velmo::platform::native
{
namespace
{
// The owners a new file made by this process gets: its token's owner (the
// Administrators group for an elevated administrator) or its user. Read once.
struct ProcessOwners
{
    std::vector<unsigned char> owner;
    std::vector<unsigned char> user;
};

const ProcessOwners& processOwners()
{
    static const ProcessOwners owners = [] {
        ProcessOwners read;
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return read;
        const auto information = [token](TOKEN_INFORMATION_CLASS what, std::vector<unsigned char>& into) {
            into.assign(256, 0);
            readAtItsSize(into, [&](void* data, std::uint32_t size, std::uint32_t& needed) {
                DWORD got = 0;
                const bool done = GetTokenInformation(token, what, data, size, &got) != 0;
                needed = got;
                return done;
            });
        };
        information(TokenOwner, read.owner);
        information(TokenUser, read.user);
        CloseHandle(token);
        return read;
    }();
    return owners;
}

// True when sid is an owner this process gives its new files, or Everyone,
// the owner a file system without permissions (FAT, exFAT) reports for all.
bool isOwnOwner(PSID sid)
{
    if (IsWellKnownSid(sid, WinWorldSid))
        return true;
    const ProcessOwners& owners = processOwners();
    const auto matches = [sid](const std::vector<unsigned char>& held, bool isOwner) {
        if (held.empty())
            return false;
        const PSID own = isOwner ? reinterpret_cast<const TOKEN_OWNER*>(held.data())->Owner
                                 : reinterpret_cast<const TOKEN_USER*>(held.data())->User.Sid;
        return own != nullptr && EqualSid(sid, own);
    };
    return matches(owners.owner, true) || matches(owners.user, false);
}

}  // namespace

void readSecurity(Handle handle, TargetFacts& facts, TargetReport& report)
{
    HANDLE file = reinterpret_cast<HANDLE>(handle);
    // Most descriptors fit; a larger one is read again at its size.
    std::vector<unsigned char> descriptor(512);
    const bool read = readAtItsSize(descriptor, [file](void* data, std::uint32_t size, std::uint32_t& needed) {
        DWORD wanted = 0;
        const bool done = GetKernelObjectSecurity(file, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, data,
                                                  size, &wanted) != 0;
        needed = wanted;
        return done;
    });
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!read || !IsValidSecurityDescriptor(descriptor.data())
        || !GetSecurityDescriptorDacl(descriptor.data(), &present, &dacl, &defaulted)
        || !GetSecurityDescriptorControl(descriptor.data(), &control, &revision))
    {
        report.permissionsUnreadable = true;
        return;
    }
    PSID owner = nullptr;
    report.otherOwner = GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) && owner != nullptr
                        && !isOwnOwner(owner);
    if (present && daclNeedsCopying(dacl, (control & SE_DACL_PROTECTED) != 0))
    {
        descriptor.resize(GetSecurityDescriptorLength(descriptor.data()));
        facts.permissions = std::move(descriptor);
    }
}

bool hasPermissionsToCopy(const TargetFacts& facts) noexcept
{
    return !facts.permissions.empty();
}

bool copyPermissions(Handle handle, const TargetFacts& facts) noexcept
{
    if (facts.permissions.empty())
        return true;
    // The DACL as read, with its own entries and the inherited ones, set with
    // its protection: SetSecurityInfo then gives an inheriting DACL the
    // folder's inherited entries anew.
    auto* descriptor = const_cast<unsigned char*>(facts.permissions.data());
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorControl(descriptor, &control, &revision)
        || !GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present)
        return false;
    return SetSecurityInfo(reinterpret_cast<HANDLE>(handle), SE_FILE_OBJECT, daclInformationFor((control & SE_DACL_PROTECTED) != 0),
                           nullptr, nullptr, dacl, nullptr)
           == ERROR_SUCCESS;
}

}  // namespace velmo::platform::native
