// Stamps of files: existence, attributes, size and last-write time, taken to tell whether a
// file is still the one that was read.
#pragma once

#include "files/text_files.h"

#include <cstdint>

struct FileStamp {
    bool Exists = false;
    uint32_t Attributes = 0; // FILE_ATTRIBUTE_* bits
    uint64_t Size = 0;
    uint64_t LastWriteTime = 0; // 100 ns units since 1601
};

// The stamp of an input file that was read to its physical end, through its handle. False when
// the file is not a disk file, holds more bytes than were read, or cannot be asked (the failure
// is recorded).
bool StampOfWholeReadFile(FileNumber number, FileStamp* stamp);
// The stamp of a file by name; a missing file (or folder) gives a stamp whose Exists is false.
// False when the file system cannot say (the failure is recorded).
bool StampOfNamedFile(const Text& name, FileStamp* stamp);
// Whether two stamps describe the same file content: both missing, or the same size and
// last-write time.
bool SameContentStamp(const FileStamp& a, const FileStamp& b);
