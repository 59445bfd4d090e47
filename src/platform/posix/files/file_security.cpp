// Who owns a file, as Windows asks it: GetFileSecurityW with the owner and the group,
// GetSecurityDescriptorOwner and GetSecurityDescriptorGroup, LookupAccountSidW.
//
// A POSIX user or group is named by a security identifier as Samba names it: S-1-22-1-<uid> for
// a user, S-1-22-2-<gid> for a group. GetFileSecurityW gives a self-relative security descriptor
// (the layout Windows documents: a 20-byte header, then the owner's and the group's identifier)
// that holds no access list: POSIX permissions are not Windows access lists. LookupAccountSidW
// names an identifier of that kind by the user's or the group's name in the system's databases
// (getpwuid_r, getgrgid_r), or, where they have none, by its number as `ls -l` shows it; the
// domain is "Unix User" or "Unix Group".
#include "internal/file_names.h"

#include "platform/posix/base/codepage.h"
#include "platform/posix/base/errors.h"

#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <vector>

namespace posix {
namespace {

constexpr BYTE kRevision = 1;
constexpr WORD kSelfRelative = 0x8000; // SE_SELF_RELATIVE
constexpr size_t kHeaderSize = 20;     // revision, padding, control, four offsets
constexpr BYTE kUnixAuthority = 22;    // S-1-22-...
constexpr DWORD kUnixUser = 1;
constexpr DWORD kUnixGroup = 2;
constexpr size_t kSidSize = 8 + 2 * 4; // revision, count, authority, two sub-authorities

void PutDword(BYTE* at, DWORD value) {
    std::memcpy(at, &value, sizeof value);
}

DWORD TakeDword(const BYTE* at) {
    DWORD value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// S-1-22-<kind>-<id> at `at`.
void PutUnixSid(BYTE* at, DWORD kind, DWORD id) {
    const BYTE head[8] = {kRevision, 2, 0, 0, 0, 0, 0, kUnixAuthority};
    std::memcpy(at, head, sizeof head);
    PutDword(at + 8, kind);
    PutDword(at + 12, id);
}

// The identifier at the header's offset field `field` (4: owner, 8: group), or nullptr.
BOOL IdentifierAt(PSECURITY_DESCRIPTOR descriptor, size_t field, PSID* sid, LPBOOL defaulted) {
    if (descriptor == nullptr || sid == nullptr || defaulted == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    const auto* bytes = static_cast<const BYTE*>(descriptor);
    WORD control = 0;
    std::memcpy(&control, bytes + 2, sizeof control);
    if (bytes[0] != kRevision || (control & kSelfRelative) == 0)
        return FailWith(ERROR_INVALID_SECURITY_DESCR);
    DWORD offset = TakeDword(bytes + field);
    *sid = offset == 0 ? nullptr : static_cast<BYTE*>(descriptor) + offset;
    *defaulted = FALSE;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// The name of a user or group by its number, or the number itself where the databases have none.
std::string AccountName(DWORD kind, DWORD id) {
    std::vector<char> storage(16384);
    if (kind == kUnixUser) {
        struct passwd entry {
        }, *found = nullptr;
        if (getpwuid_r(id, &entry, storage.data(), storage.size(), &found) == 0 && found)
            return found->pw_name;
    } else {
        struct group entry {
        }, *found = nullptr;
        if (getgrgid_r(id, &entry, storage.data(), storage.size(), &found) == 0 && found)
            return found->gr_name;
    }
    return std::to_string(id);
}

// Copies text with its terminating zero into a buffer of *capacity units; on success *capacity is
// the units copied without the zero, else the units needed with it.
bool CopyOut(const std::u16string& text, LPWSTR out, LPDWORD capacity) {
    if (out == nullptr || *capacity < text.size() + 1) {
        *capacity = static_cast<DWORD>(text.size() + 1);
        return false;
    }
    std::memcpy(out, text.data(), text.size() * sizeof(WCHAR));
    out[text.size()] = 0;
    *capacity = static_cast<DWORD>(text.size());
    return true;
}

} // namespace
} // namespace posix

BOOL WINAPI GetFileSecurityW(LPCWSTR lpFileName, SECURITY_INFORMATION RequestedInformation,
                             PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD nLength,
                             LPDWORD lpnLengthNeeded) {
    using namespace posix;
    if (lpnLengthNeeded == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    std::string path;
    struct stat st {};
    if (!PosixPath(lpFileName, &path)) return FALSE;
    if (!StatPath(path, &st)) return FailWithPathErrno(errno, path.c_str());
    bool owner = (RequestedInformation & OWNER_SECURITY_INFORMATION) != 0;
    bool group = (RequestedInformation & GROUP_SECURITY_INFORMATION) != 0;
    size_t needed = kHeaderSize + (owner ? kSidSize : 0) + (group ? kSidSize : 0);
    *lpnLengthNeeded = static_cast<DWORD>(needed);
    if (pSecurityDescriptor == nullptr || nLength < needed)
        return FailWith(ERROR_INSUFFICIENT_BUFFER);
    auto* bytes = static_cast<BYTE*>(pSecurityDescriptor);
    std::memset(bytes, 0, needed);
    bytes[0] = kRevision;
    std::memcpy(bytes + 2, &kSelfRelative, sizeof kSelfRelative);
    size_t at = kHeaderSize;
    if (owner) {
        PutDword(bytes + 4, static_cast<DWORD>(at));
        PutUnixSid(bytes + at, kUnixUser, st.st_uid);
        at += kSidSize;
    }
    if (group) {
        PutDword(bytes + 8, static_cast<DWORD>(at));
        PutUnixSid(bytes + at, kUnixGroup, st.st_gid);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID* pOwner,
                                       LPBOOL lpbOwnerDefaulted) {
    return posix::IdentifierAt(pSecurityDescriptor, 4, pOwner, lpbOwnerDefaulted);
}

BOOL WINAPI GetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID* pGroup,
                                       LPBOOL lpbGroupDefaulted) {
    return posix::IdentifierAt(pSecurityDescriptor, 8, pGroup, lpbGroupDefaulted);
}

BOOL WINAPI LookupAccountSidW(LPCWSTR lpSystemName, PSID Sid, LPWSTR Name, LPDWORD cchName,
                              LPWSTR ReferencedDomainName, LPDWORD cchReferencedDomainName,
                              PSID_NAME_USE peUse) {
    using namespace posix;
    if (Sid == nullptr || cchName == nullptr || cchReferencedDomainName == nullptr ||
        peUse == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    if (lpSystemName != nullptr && *lpSystemName != 0) return FailWith(ERROR_NONE_MAPPED);
    const auto* sid = static_cast<const BYTE*>(Sid);
    const BYTE unixAuthority[6] = {0, 0, 0, 0, 0, kUnixAuthority};
    DWORD kind = sid[1] == 2 ? TakeDword(sid + 8) : 0;
    if (sid[0] != kRevision || std::memcmp(sid + 2, unixAuthority, 6) != 0 ||
        (kind != kUnixUser && kind != kUnixGroup))
        return FailWith(ERROR_NONE_MAPPED);
    std::u16string name = SystemBytesToUtf16(AccountName(kind, TakeDword(sid + 12)));
    std::u16string domain = kind == kUnixUser ? u"Unix User" : u"Unix Group";
    bool nameFits = CopyOut(name, Name, cchName);
    bool domainFits = CopyOut(domain, ReferencedDomainName, cchReferencedDomainName);
    if (!nameFits || !domainFits) return FailWith(ERROR_INSUFFICIENT_BUFFER);
    *peUse = kind == kUnixUser ? SidTypeUser : SidTypeGroup;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
