// The count of the bytes handed out, held against the file's length.
#include "files/copy_proof.h"

bool HandedOutWhole(FileNumber number) {
    uint64_t size = 0;
    return InputFileSize(number, &size) && InputBytesHandedOut(number) == size;
}
