#include "files/call_file_api.h"
#include "files/error_table.h"
#include "frame/error_numbers.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

TEST(ErrorTable, TurnsEachLastErrorCodeIntoItsNumber) {
    const std::map<DWORD, ErrorNumberValue> listed = {
        {2, 53},  {18, 53},  {3, 76},  {4, 67},  {5, 70},  {19, 70},  {32, 70}, {33, 70},
        {36, 70}, {6, 51},   {11, 51}, {12, 51}, {13, 51}, {22, 51},  {24, 51}, {7, 241},
        {9, 241}, {10, 241}, {8, 7},   {14, 7},  {15, 68}, {20, 68},  {17, 74}, {21, 71},
        {23, 72}, {25, 72},  {26, 72}, {27, 72}, {28, 72}, {29, 72},  {30, 72}, {31, 72},
        {34, 72}, {35, 72},  {38, 62}, {39, 61}, {87, 5},  {112, 61},
    };
    for (DWORD code = 0; code <= 39; ++code) {
        auto entry = listed.find(code);
        ErrorNumberValue expected = entry == listed.end() ? 75 : entry->second; // 0, 1, 16, 37
        EXPECT_EQ(ErrorNumberForCode(code), expected) << "code " << code;
    }
    for (DWORD code : {87u, 112u})
        EXPECT_EQ(ErrorNumberForCode(code), listed.at(code)) << code;
    for (DWORD code : {40u, 50u, 80u, 123u, 183u, 1004u, 0xFFFFFFFFu}) {
        EXPECT_EQ(ErrorNumberForCode(code), 75) << "code " << code;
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
    EXPECT_EQ(error, 53);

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
