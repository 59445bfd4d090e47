// The proof that a copy was made from the whole log: every byte the log holds was handed to the
// selection rule, from the first to the last, in order and once.
#pragma once

#include "files/text_files.h"

// Whether the reading of the input file handed out every byte from offset 0 to the file's length
// as it is now, in order, with no gap and nothing twice (InputBytesHandedOut). False when the
// number is not open for input or its size cannot be had. Records nothing.
bool HandedOutWhole(FileNumber number);
