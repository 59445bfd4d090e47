// A fresh folder for each test, with the few helpers the file tests need: names as the program
// builds them (folder, the system's separator, the file), whole-file bytes, and the read-only
// attribute.
#pragma once

#include "base/text.h"
#include "base/error_state.h"
#include "base/text_conversion.h"
#include "platform/win32.h"
#include "support/kept_process_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

class TempFolderTest : public testing::Test {
  protected:
    // The environment (LOCALAPPDATA, say) and the system-call table that a test of files
    // changes, put back after it.
    KeptProcessState KeptState;
    std::filesystem::path Folder;
    ErrorState Errors;

    void SetUp() override {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        static std::atomic<int> serial{0};
        // Another build's tests may run beside these (one machine, several work trees): each
        // process has folders of its own.
        static const std::string process = std::to_string(std::random_device{}());
        std::string leaf = std::string("calltrim-") + test->test_suite_name() + "-" + test->name() +
                           "-" + process + "-" + std::to_string(serial++);
        for (char& c : leaf) {
            if (c == '/') c = '-';
        }
        Folder = std::filesystem::temp_directory_path() / leaf;
        RemoveFolder(Folder); // left over from a run that was cut short
        std::filesystem::create_directories(Folder);
        AttachErrorState(&Errors);
    }

    void TearDown() override {
        AttachErrorState(nullptr);
        LetGo();
        RemoveFolder(Folder);
    }

    // The program's name of a file in the folder (or in a folder below it, the folders of
    // relative separated by "/"), joined with the system's separator as the program joins its
    // names.
    Text Name(const std::string& relative) const {
        Text name = Folder.string() + PathSeparator + relative;
        for (char& c : name) {
            if (c == '/') c = PathSeparator;
        }
        return name;
    }

    static std::filesystem::path PathOf(const Text& name) { return std::filesystem::path(name); }

    static WideText Wide(const Text& name) { return AnsiToWide(name); }

    static void WriteFileBytes(const Text& name, const std::string& bytes) {
        std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    static std::string FileBytes(const Text& name) {
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static bool Exists(const Text& name) { return std::filesystem::exists(PathOf(name)); }

    void MakeReadOnly(const Text& name) {
        ASSERT_TRUE(SetFileAttributesW(Wide(name).c_str(), FILE_ATTRIBUTE_READONLY));
    }

    // Whether the file system keeps writers out of a read-only file. Wine run as root does not:
    // it opens read-only files for writing as root may.
    bool RefusesWriting(const Text& name) {
        HANDLE file =
            CreateFileW(Wide(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return true;
        CloseHandle(file);
        return false;
    }

    // Another program holding a file open without sharing it, until LetGo.
    void Hold(const Text& name) {
        Held = CreateFileW(Wide(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(Held, INVALID_HANDLE_VALUE);
    }
    void LetGo() {
        if (Held != INVALID_HANDLE_VALUE) CloseHandle(Held);
        Held = INVALID_HANDLE_VALUE;
    }

  private:
    // Read-only files are made writable first: Windows deletes none of them.
    static void RemoveFolder(const std::filesystem::path& folder) {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
            SetFileAttributesW(Wide(entry.path().string()).c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        std::filesystem::remove_all(folder, ignored);
    }

    HANDLE Held = INVALID_HANDLE_VALUE;
};
