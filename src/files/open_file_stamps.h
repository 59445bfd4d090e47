// Stamps of the files open in the text-file layer, by their numbers.
#pragma once

#include "files/file_stamp.h"
#include "files/text_files.h"

// The stamp of an open disk file, from its handle. False when the number is not open or not a
// disk file, or the handle cannot be asked (the failure is recorded).
bool StampOfOpenFile(FileNumber number, FileStamp* stamp);
// The stamp of an input file that was read to its physical end and is still the file it was
// when it was opened (same size, last-write time and identity), taken when it was opened.
// False when the file is not a disk file, holds more bytes than were read, changed while it was
// read, or cannot be asked (the failure is recorded).
bool StampOfWholeReadFile(FileNumber number, FileStamp* stamp);
