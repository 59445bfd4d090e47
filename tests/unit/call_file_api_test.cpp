#include "files/system/call_file_api.h"
#include "files/system/error_table.h"
#include "base/error_numbers.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

TEST(ErrorTable, TurnsEachLastErrorCodeIntoItsNumber) {
    const std::map<DWORD, ErrorNumberValue> listed = {
        {2, FileNotFoundError},       {18, FileNotFoundError},       {3, PathNotFoundError},
        {4, TooManyFilesError},       {5, PermissionDeniedError},    {19, PermissionDeniedError},
        {32, PermissionDeniedError},  {33, PermissionDeniedError},   {36, PermissionDeniedError},
        {6, InternalError},           {11, InternalError},           {12, InternalError},
        {13, InternalError},          {22, InternalError},           {24, InternalError},
        {7, FirstFatalError},         {9, FirstFatalError},          {10, FirstFatalError},
        {8, OutOfMemoryError},        {14, OutOfMemoryError},        {15, DeviceUnavailableError},
        {20, DeviceUnavailableError}, {17, RenameAcrossDrivesError}, {21, DiskNotReadyError},
        {23, DiskMediaError},         {25, DiskMediaError},          {26, DiskMediaError},
        {27, DiskMediaError},         {28, DiskMediaError},          {29, DiskMediaError},
        {30, DiskMediaError},         {31, DiskMediaError},          {34, DiskMediaError},
        {35, DiskMediaError},         {38, InputPastEndError},       {39, DiskFullError},
        {87, InvalidArgumentError},   {112, DiskFullError},
    };
    for (DWORD code = 0; code <= 39; ++code) {
        auto entry = listed.find(code);
        ErrorNumberValue expected =
            entry == listed.end() ? PathFileAccessError : entry->second; // 0, 1, 16, 37
        EXPECT_EQ(ErrorNumberForCode(code), expected) << "code " << code;
    }
    for (DWORD code : {87u, 112u})
        EXPECT_EQ(ErrorNumberForCode(code), listed.at(code)) << code;
    for (DWORD code : {40u, 50u, 80u, 123u, 183u, 1004u, 0xFFFFFFFFu}) {
        EXPECT_EQ(ErrorNumberForCode(code), PathFileAccessError) << "code " << code;
    }
}

TEST(CallFileApi, ClearsTheLastErrorBeforeAndMapsItAfter) {
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD atStart = 1;
    ErrorNumberValue error = 0;
    int result = CallFileApi(&error, [&] {
        atStart = GetLastError();
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 42;
    });
    EXPECT_EQ(atStart, 0u);
    EXPECT_EQ(result, 42); // the call's own result comes back unchanged
    EXPECT_EQ(error, FileNotFoundError);

    CallFileApi(&error, [] { return TRUE; });
    EXPECT_EQ(error, 0); // no last-error code: success
}

TEST(CallFileApi, SuppressesErrorBoxesForTheCallOnly) {
    SetErrorMode(0);
    UINT during = 0;
    ErrorNumberValue error = 0;
    CallFileApi(&error, [&] {
        during = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        return TRUE;
    });
    EXPECT_EQ(during, static_cast<UINT>(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX));
    EXPECT_EQ(SetErrorMode(0), 0u); // the earlier mode is back
}

// What the run cannot go on from: only the codes that say the system's own memory is damaged
// map to a number that ends the process; a missing, held or unreadable file never does.
TEST(ErrorTable, OnlyDamagedSystemMemoryEndsTheRun) {
    std::vector<DWORD> fatal;
    for (DWORD code = 0; code < 20000; ++code) {
        if (ErrorNumberForCode(code) >= FirstFatalError) fatal.push_back(code);
    }
    EXPECT_EQ(fatal, (std::vector<DWORD>{ERROR_ARENA_TRASHED, ERROR_INVALID_BLOCK,
                                         ERROR_BAD_ENVIRONMENT}));
}
