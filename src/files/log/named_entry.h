// What stands at a name, a link followed to say where it leads: asked when a file cannot be
// opened by that name, so that the operator is told what is there.
#pragma once

#include "base/text.h"

#include <cstdint>

enum class NamedEntry : uint8_t {
    Nothing,       // no entry by that name
    File,          // a file, or anything else that is not a folder or a link
    Folder,        // a folder
    LinkToFile,    // a link that leads to a file
    LinkToFolder,  // a link that leads to a folder
    LinkToNothing, // a link whose target does not exist
    LinkToItself,  // a link that leads back to itself, or round a circle of links
    Unknown,       // the system would not say
};

// Records nothing.
NamedEntry EntryAt(const Text& name);
