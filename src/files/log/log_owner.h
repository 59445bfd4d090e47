// Whose log it is, when the log's owner or group keeps it from being replaced: the copy that
// takes the log's place must take its owner and group too (else WSJT-X, running as the owner,
// could no longer write it), and a user who may not give the copy those fails the move.
#pragma once

#include "base/text.h"
#include "platform/win32.h"

#include <cstdint>

enum class OwnershipRefusal : uint8_t {
    None,
    Owner, // the log's owner
    Group, // the log's group
};

// The name of the account that owns the file (Owner) or of the file's group (Group), as the
// system names it (GetFileSecurityW, LookupAccountSidW); the empty text when it cannot say.
// Records nothing.
Text OwningAccount(const Text& name, OwnershipRefusal which);
