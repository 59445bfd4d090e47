// The log's owner and group by name: the file's security descriptor gives the account's
// identifier, and the system names it.
#include "files/log/log_owner.h"

#include "files/system/call_file_api.h"
#include "files/system/counted_name.h"
#include "base/text_conversion.h"

#include <vector>

namespace {

constexpr DWORD AccountNameCapacity = 256; // UTF-16 units, the longest name Windows allows

// The file's security descriptor with the asked part (owner or group), or an empty one.
std::vector<uint8_t> SecurityOf(const CountedName& name, SECURITY_INFORMATION part) {
    DWORD needed = 0;
    ErrorNumberValue ignored = 0;
    CallFileApi(&ignored, [&] { return GetFileSecurityW(name.Units, part, nullptr, 0, &needed); });
    std::vector<uint8_t> descriptor(needed);
    BOOL got = needed > 0 && CallFileApi(&ignored, [&] {
                   return GetFileSecurityW(name.Units, part, descriptor.data(), needed, &needed);
               });
    if (!got) descriptor.clear();
    return descriptor;
}

// The name of the account that the identifier stands for, or the empty text.
Text AccountNamed(PSID sid) {
    WCHAR account[AccountNameCapacity + 1] = {};
    WCHAR domain[AccountNameCapacity + 1] = {};
    DWORD accountUnits = AccountNameCapacity + 1;
    DWORD domainUnits = AccountNameCapacity + 1;
    SID_NAME_USE use = SidTypeUnknown;
    if (!LookupAccountSidW(nullptr, sid, account, &accountUnits, domain, &domainUnits, &use))
        return {};
    return WideToAnsi(WideText(account, accountUnits));
}

} // namespace

Text OwningAccount(const Text& name, OwnershipRefusal which) {
    CountedName counted;
    if (which == OwnershipRefusal::None || !SetCountedName(AnsiToWide(name), &counted)) return {};
    bool owner = which == OwnershipRefusal::Owner;
    std::vector<uint8_t> descriptor =
        SecurityOf(counted, owner ? OWNER_SECURITY_INFORMATION : GROUP_SECURITY_INFORMATION);
    if (descriptor.empty()) return {};
    PSID sid = nullptr;
    BOOL defaulted = FALSE;
    BOOL found = owner ? GetSecurityDescriptorOwner(descriptor.data(), &sid, &defaulted)
                       : GetSecurityDescriptorGroup(descriptor.data(), &sid, &defaulted);
    return found && sid != nullptr ? AccountNamed(sid) : Text();
}
