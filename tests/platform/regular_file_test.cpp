// SPDX-License-Identifier: MIT
// Opening outside files: only regular files within the cap are opened or read; pipes, devices and
// folders are refused at once, and nothing in the folder changes.
#include "platform/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/special_files.h"

namespace {

using platform_file::OpenStatus;
using special_files::Kind;

// Each test gets a temporary folder of its own, made before it and deleted with its contents after
// it. Paths in that folder go to readRegularFile, which fills a string, or to RegularFile::open,
// which holds a descriptor, and the returned status is checked along with what the call left
// behind. The cap of 1000 bytes is inclusive: 1000 bytes open, 1001 are too large.
constexpr size_t cap = 1000;

class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/torvan-regular-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string write(const std::string& name, const std::string& text) const {
        const std::string path = folder + "/" + name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is used.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string folder;
};

TEST_F(RegularFileTest, ReadsARegularFileUpToAndIncludingTheCap) {
    const std::string small = "a few words\n";
    const std::string full(cap, 'x');
    // Old text here shows that a read replaces the string and does not append to it.
    std::string contents = "stale";
    EXPECT_EQ(platform_file::readRegularFile(write("small", small).c_str(), cap, contents),
              OpenStatus::Opened);
    EXPECT_EQ(contents, small);
    EXPECT_EQ(platform_file::readRegularFile(write("full", full).c_str(), cap, contents), OpenStatus::Opened);
    EXPECT_EQ(contents, full);
    EXPECT_EQ(platform_file::readRegularFile(write("empty", "").c_str(), cap, contents), OpenStatus::Opened);
    EXPECT_EQ(contents, "");
    // Reached through a link, a regular file is still one.
    ASSERT_EQ(symlink((folder + "/small").c_str(), (folder + "/link").c_str()), 0);
    EXPECT_EQ(platform_file::readRegularFile((folder + "/link").c_str(), cap, contents), OpenStatus::Opened);
    EXPECT_EQ(contents, small);
}

TEST_F(RegularFileTest, RefusesWhatIsNoRegularFileWithinTheCap) {
    const std::string path = folder + "/entry";
    const struct {
        const char* label;
        Kind kind;
        OpenStatus expected;
    } cases[] = {{"pipe", Kind::Pipe, OpenStatus::NotRegular},
                 {"link to /dev/zero", Kind::ZeroLink, OpenStatus::NotRegular},
                 {"folder", Kind::Folder, OpenStatus::NotRegular},
                 {"one byte over the cap", Kind::OverLarge, OpenStatus::TooLarge}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one path, so the last entry must go first; for a link this removes the
        // link, not its target.
        std::filesystem::remove_all(path);
        ASSERT_TRUE(special_files::make(path, c.kind, cap + 1));
        // Taken after the entry is made, so only changes by the two calls below can make it
        // differ.
        const std::string before = special_files::record(folder);
        std::string contents = "stale";
        EXPECT_EQ(platform_file::readRegularFile(path.c_str(), cap, contents), c.expected);
        // A refused read must also clear the old text.
        EXPECT_EQ(contents, "");
        platform_file::RegularFile file;
        EXPECT_EQ(file.open(path.c_str(), cap), c.expected);
        EXPECT_EQ(file.descriptor(), -1);
        EXPECT_EQ(special_files::record(folder), before);
    }
    std::string contents;
    EXPECT_EQ(platform_file::readRegularFile((folder + "/missing").c_str(), cap, contents),
              OpenStatus::Missing);
    EXPECT_EQ(platform_file::readRegularFile("", cap, contents), OpenStatus::Missing);
    EXPECT_EQ(platform_file::readRegularFile(nullptr, cap, contents), OpenStatus::Missing);
}

TEST_F(RegularFileTest, AnOpenedFileBlocksAsUsualAndIsNotHandedToChildren) {
    platform_file::RegularFile file;
    ASSERT_EQ(file.open(write("f", "12345").c_str(), cap), OpenStatus::Opened);
    EXPECT_EQ(file.size(), 5u);
    // O_NONBLOCK would stay in the descriptor's status flags if it were set at opening and not
    // cleared.
    EXPECT_EQ(fcntl(file.descriptor(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(file.descriptor(), F_GETFD) & FD_CLOEXEC, 0);
    // After release the caller owns the descriptor, hence the close at the end.
    const int fd = file.release();
    EXPECT_EQ(file.descriptor(), -1);
    // F_GETFD fails with -1 on a closed descriptor, so it serves as a probe.
    EXPECT_NE(fcntl(fd, F_GETFD), -1) << "a released descriptor stays open";
    close(fd);
}

}  // namespace
