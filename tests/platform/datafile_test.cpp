// SPDX-License-Identifier: MIT
// The data files kept outside the profile (the replays): a bounded read that takes regular files
// only, and the atomic write that the profile shares.
#include "platform/datafile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/support/special_files.h"

namespace {

// Runs the bounded whole-file read and the atomic write against real files in a temporary folder.
// SetUp makes a new folder for each test and keeps its path, the tests build their paths beneath
// it, and TearDown removes the whole tree. One test hands special files to the read, the other
// writes a file twice and reads it back.
class DataFileTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/torvan-datafile-XXXXXX";
        // mkdtemp fills in the X's in place, so the pattern has to be a writable array and is
        // copied to folder_ afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string folder_;
};

TEST_F(DataFileTest, SpecialFilesAreRefusedAtOnceAndLeftAsTheyAre) {
    for (special_files::Kind kind : special_files::allKinds()) {
        const std::string path = folder_ + "/" + special_files::nameOf(kind);
        ASSERT_TRUE(special_files::make(path, kind, 1 << 20)) << special_files::nameOf(kind);
        // Starts non-empty, so the check below shows that a refused read clears the buffer.
        std::vector<unsigned char> bytes = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(readWholeFile(path, 4096, &bytes, &error)) << special_files::nameOf(kind);
        EXPECT_TRUE(bytes.empty()) << special_files::nameOf(kind);
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}

TEST_F(DataFileTest, AWriteReplacesTheFileKeepsItsModeAndReadsBack) {
    const std::string path = folder_ + "/sub/last.tvr";
    std::string error;
    // The folder "sub" does not exist yet: the write has to create it.
    ASSERT_TRUE(writeFileAtomically(path, std::vector<unsigned char>{'o', 'l', 'd'}, &error)) << error;
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(writeFileAtomically(path, std::vector<unsigned char>{'n', 'e', 'w', '!'}, &error)) << error;
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    std::vector<unsigned char> bytes;
    // The limit is inclusive: four bytes pass with a limit of 4 and are refused with 3.
    ASSERT_TRUE(readWholeFile(path, 4, &bytes, &error)) << error;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new!");
    EXPECT_FALSE(readWholeFile(path, 3, &bytes, &error));
    // Nothing but the file is left in its folder.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ + "/sub")) entries += entry.exists();
    EXPECT_EQ(entries, 1);
}

// A name in a data folder: the folder joined on when there is one and the name is relative;
// the current folder's names, absolute names and empty ones stand as given.
TEST(DataFolderPath, JoinsOnlyARelativeNameToAGivenFolder) {
    struct Case {
        const char* folder;
        const char* name;
        const char* path;
    };
    for (const Case& c :
         {Case{"", "title.bmp", "title.bmp"}, Case{"sets/night", "title.bmp", "sets/night/title.bmp"},
          Case{"/usr/share/games/torvan/", "back0.bmp", "/usr/share/games/torvan/back0.bmp"},
          Case{"sets/night", "/tmp/mine.bmp", "/tmp/mine.bmp"}, Case{"sets/night", "", ""},
          Case{"own pictures", "sub/intro 1.bmp", "own pictures/sub/intro 1.bmp"}})
        EXPECT_EQ(pathInFolder(c.folder, c.name), c.path) << c.folder << " + " << c.name;
    EXPECT_EQ(pathInFolder("sets/night", nullptr), "");
}

}  // namespace
