// SPDX-License-Identifier: MIT
// The profile service on real files: where profiles live, what reads give, what writes store,
// and that a file which is not a profile is never touched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/prf.h"

namespace {

std::string readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<none>";
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), bytes.size());
}

// Makes the parent folders first and replaces whatever the file held. The file is closed when the
// helper returns, so the text is on disk before the caller goes on. A failed ASSERT here leaves
// this helper but not the test that called it.
void writeFile(const QString& path, const std::string& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

// Every name in a folder, sorted, blank-separated.
std::string folderEntries(const QString& folder) {
    // Hidden and System matter: without them a leftover dot file, a FIFO or a dangling link would
    // not be listed and a folder could look cleaner than it is.
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
        .join(' ')
        .toStdString();
}

// Counts line ends, so a last line without one is not counted. The tests use it on captured stderr
// to demand exactly one trace line per refusal.
int lineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Runs a string query with a guard byte behind the buffer. The service is told size bytes but the
// vector has one more: with size 16, index 16 must still hold 0x7f afterwards. The result is read
// as a C string, so it relies on the service ending what it stores with a NUL. The count the
// service returned goes to stored when the caller asks for it.
std::string queryString(HINI profile, PCSZ app, PCSZ key, PCSZ fallback, ULONG size = 256,
                        ULONG* stored = nullptr) {
    std::vector<char> buffer(size + 1, '\x7f');
    const ULONG result = PrfQueryProfileString(profile, app, key, fallback, buffer.data(), size);
    if (stored != nullptr) *stored = result;
    EXPECT_EQ(buffer[size], '\x7f') << "wrote past the buffer";
    return buffer.data();
}

class ProfileTest : public testing::Test {
protected:
    // Points both environment variables into a temporary folder of the test's own, so the real
    // profile of whoever runs the tests stays out of it. The home and config folders are named
    // here but not made, which lets tests check when the service makes them.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        home_ = dir_.filePath("home");
        config_ = dir_.filePath("config");
        setenv("HOME", home_.toLocal8Bit().constData(), 1);
        setenv("XDG_CONFIG_HOME", config_.toLocal8Bit().constData(), 1);
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    // Where a relative profile name lands under the configuration folder.
    QString profileFile(const QString& name) const { return config_ + "/torvan/" + name; }

    // Opens, writes one value, closes; whether it was stored.
    static bool store(PCSZ name, PCSZ app, PCSZ key, PCSZ value) {
        // Uses a handle of its own from open to close. To a handle the test already holds, this
        // acts like a write by another run.
        const HINI profile = PrfOpenProfile(0, name);
        if (profile == NULLHANDLE) return false;
        const BOOL stored = PrfWriteProfileString(profile, app, key, value);
        PrfCloseProfile(profile);
        return stored == TRUE;
    }

    // Removes the folder and its contents when the fixture is destroyed, so files do not carry
    // over from one test to the next.
    QTemporaryDir dir_;
    QString home_;
    QString config_;
};

// Opening a profile that has no file yet still gives a handle, and reads from it give the default.
// The folder appears with the first write, including a subfolder that is part of the name.
TEST_F(ProfileTest, RelativeNameLivesInConfigFolderMadeOnFirstWrite) {
    const HINI profile = PrfOpenProfile(0, "torvan.ini");
    ASSERT_NE(profile, NULLHANDLE);
    EXPECT_EQ(PrfQueryProfileInt(profile, "torvan", "sound", 0), 0);
    EXPECT_FALSE(QFileInfo::exists(config_ + "/torvan")) << "reading made the folder";

    EXPECT_TRUE(PrfWriteProfileString(profile, "torvan", "sound", "1"));
    EXPECT_TRUE(PrfCloseProfile(profile));
    EXPECT_EQ(readFile(profileFile("torvan.ini")), "[torvan]\nsound=1\n");

    ASSERT_TRUE(store("saves/torvan.ini", "torvan", "hscore", "250"));
    EXPECT_EQ(readFile(profileFile("saves/torvan.ini")), "[torvan]\nhscore=250\n");
}

TEST_F(ProfileTest, ConfigFolderFallsBackToHome) {
    // An empty or relative XDG_CONFIG_HOME counts as not set. Both rounds must therefore write the
    // same file under the home folder, first sound=0 and then sound=1 over it.
    for (const char* xdg : {"", "relative/config"}) {
        setenv("XDG_CONFIG_HOME", xdg, 1);
        ASSERT_TRUE(store("torvan.ini", "torvan", "sound", xdg[0] == '\0' ? "0" : "1")) << xdg;
    }
    unsetenv("XDG_CONFIG_HOME");
    const HINI profile = PrfOpenProfile(0, "torvan.ini");
    // The default 7 is neither of the stored values, so a 1 here must come from the file the last
    // round wrote.
    EXPECT_EQ(PrfQueryProfileInt(profile, "torvan", "sound", 7), 1);
    PrfCloseProfile(profile);
    EXPECT_EQ(readFile(home_ + "/.config/torvan/torvan.ini"), "[torvan]\nsound=1\n");
    // A relative setting taken at its word would have made this folder in the working directory.
    EXPECT_FALSE(QFileInfo::exists("relative"));
}

// The folder "elsewhere" does not exist beforehand, so this also shows that a write makes missing
// folders for an absolute name.
TEST_F(ProfileTest, AbsoluteNameIsUsedAsItStands) {
    const QString path = dir_.filePath("elsewhere/my.ini");
    ASSERT_TRUE(store(path.toLocal8Bit().constData(), "torvan", "hsperson", "ANNA"));
    EXPECT_EQ(readFile(path), "[torvan]\nhsperson=ANNA\n");
}

TEST_F(ProfileTest, NamesThatLeaveTheConfigFolderAreRefused) {
    // Gives "../x.ini" a valid profile to reach, so its refusal can't come from a missing or
    // unreadable file.
    writeFile(config_ + "/x.ini", "[torvan]\nsound=1\n");
    // The check is on the name, not on where it ends up: "a/../x.ini" would stay inside the
    // configuration folder and is refused as well.
    for (const char* name : {"../x.ini", "a/../../x.ini", "a/../x.ini", "..", "sub/.."}) {
        // Capturing starts and ends within each round because GoogleTest allows one stderr capture
        // at a time.
        testing::internal::CaptureStderr();
        EXPECT_EQ(PrfOpenProfile(0, name), NULLHANDLE) << name;
        const std::string traced = testing::internal::GetCapturedStderr();
        EXPECT_EQ(lineCount(traced), 1) << name << ": " << traced;
    }
    EXPECT_EQ(readFile(config_ + "/x.ini"), "[torvan]\nsound=1\n");
    EXPECT_EQ(PrfOpenProfile(0, nullptr), NULLHANDLE);
    EXPECT_EQ(PrfOpenProfile(0, ""), NULLHANDLE);
}

TEST_F(ProfileTest, DefaultsWhenAbsentAndStringsCutToTheBuffer) {
    // Twenty letters, longer than the 16-byte buffer used below.
    ASSERT_TRUE(store("torvan.ini", "torvan", "hsperson", "ABCDEFGHIJKLMNOPQRST"));
    const HINI profile = PrfOpenProfile(0, "torvan.ini");
    ASSERT_NE(profile, NULLHANDLE);
    ULONG stored = 0;
    // Of 16 bytes, 15 go to letters and the last to the terminator. The returned count includes
    // the terminator, hence 16 here and 8 for the seven letters of "Default".
    EXPECT_EQ(queryString(profile, "torvan", "hsperson", "Default", 16, &stored), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(stored, 16u);
    EXPECT_EQ(queryString(profile, "torvan", "nobody", "Default", 16, &stored), "Default");
    EXPECT_EQ(stored, 8u);
    // The fallback is cut by the same rule as a stored value: 4 bytes hold "Def" and the
    // terminator.
    EXPECT_EQ(queryString(profile, "other", "hsperson", "Default", 4, &stored), "Def");
    // A null fallback gives an empty string, still terminated, but the count is 0 rather than 1
    // for the terminator.
    EXPECT_EQ(queryString(profile, "torvan", "nobody", nullptr, 16, &stored), "");
    EXPECT_EQ(stored, 0u);
    EXPECT_EQ(PrfQueryProfileInt(profile, "torvan", "hscore", 0), 0);
    PrfCloseProfile(profile);

    // Handle 0, the result of a failed open, and a closed handle give defaults too.
    for (const HINI gone : {NULLHANDLE, profile}) {
        // A query on a dead handle still fills the buffer from the fallback, so a caller may skip
        // checking the open before reading. Writes and a second close report FALSE.
        EXPECT_EQ(queryString(gone, "torvan", "hsperson", "Default", 16), "Default");
        EXPECT_EQ(PrfQueryProfileInt(gone, "torvan", "sound", 0), 0);
        EXPECT_FALSE(PrfWriteProfileString(gone, "torvan", "sound", "1"));
        EXPECT_FALSE(PrfCloseProfile(gone));
    }
}

// Leading blanks and one sign are accepted, reading stops at the first character that is no digit,
// and numbers out of range stop at the 32-bit limits. With no digit where the number should start,
// as in "- 5", the caller's default comes back.
TEST_F(ProfileTest, QueryIntReadsTheNumberTheValueStartsWith) {
    struct Case {
        const char* value;
        LONG expected;
    };
    // The default -99 is not the number any row spells out, so it marks a value with no number and
    // can't be confused with a parsed 0. The lowest value is written as a subtraction because
    // 2147483648 does not fit an int literal.
    const Case cases[] = {{"1", 1},
                          {"0", 0},
                          {"250", 250},
                          {"  42", 42},
                          {"7 lives", 7},
                          {"-13", -13},
                          {"+5", 5},
                          {"12abc", 12},
                          {"abc", -99},
                          {"", -99},
                          {"- 5", -99},
                          {" \t", -99},
                          {"2147483647", 2147483647},
                          {"99999999999999999999", 2147483647},
                          {"-2147483648", -2147483647 - 1},
                          {"-99999999999", -2147483647 - 1}};
    for (const Case& c : cases) {
        // Stores over the same key in each round; the handle opened next has to read the new value
        // from the file.
        ASSERT_TRUE(store("torvan.ini", "torvan", "hscore", c.value));
        const HINI profile = PrfOpenProfile(0, "torvan.ini");
        EXPECT_EQ(PrfQueryProfileInt(profile, "torvan", "hscore", -99), c.expected) << '"' << c.value << '"';
        PrfCloseProfile(profile);
    }
}

TEST_F(ProfileTest, NamesAndValuesAreKeptByteForByte) {
    struct Entry {
        const char* app;
        const char* key;
        const char* value;
    };
    // These values and names would break the file's syntax if written raw: line ends, outer
    // blanks, brackets, comment signs, and an equals sign as a key. The "slash" value holds a real
    // backslash followed by x41, which must come back as those four characters and not be taken
    // for an escape.
    const Entry entries[] = {
        {"torvan", "spaces", "  both ends  "},
        {"torvan", "lines", "one\ntwo\r\nthree"},
        {"torvan", "slash", "C:\\TORVAN\\x41"},
        {"torvan", "equals", "a=b=c"},
        {"torvan", "section", "[torvan]"},
        {"torvan", "comment", "# not a comment"},
        {"torvan", "control", "\x01\x1f\x7f\t"},
        {"torvan", "utf8", "\xe5\x90\x8d\xe5\x89\x8d"},
        {"torvan", "empty", ""},
        {"torvan", "=", "key is an equals sign"},
        {"torvan", " padded key ", "1"},
        {"torvan", "[k]", "2"},
        {"torvan", "#k", "3"},
        {"torvan", ";k", "4"},
        {"a]b", "key", "app with a bracket"},
        {" app ", "key", "app with blanks"},
        {"[x]", "key", "app in brackets"},
    };
    const HINI writer = PrfOpenProfile(0, "torvan.ini");
    for (const Entry& e : entries) EXPECT_TRUE(PrfWriteProfileString(writer, e.app, e.key, e.value)) << e.key;
    PrfCloseProfile(writer);

    // Every value is one line: nothing broke out of its line.
    const std::string text = readFile(profileFile("torvan.ini"));
    // 17 entries, 4 section headings and 3 blank lines between the sections make 24. A line end
    // written raw inside a value would raise the count.
    EXPECT_EQ(lineCount(text), static_cast<int>(std::size(entries)) + 4 + 3) << text;

    const HINI reader = PrfOpenProfile(0, "torvan.ini");
    ASSERT_NE(reader, NULLHANDLE) << text;
    for (const Entry& e : entries) {
        // The fallback "<absent>" keeps the entry with an empty value apart from a key that was
        // not found.
        EXPECT_EQ(queryString(reader, e.app, e.key, "<absent>"), e.value) << "key \"" << e.key << '"';
    }
    // Blanks around a stored key belong to its name, so the trimmed name must not find it.
    EXPECT_EQ(queryString(reader, "torvan", "padded key", "<absent>"), "<absent>");
    PrfCloseProfile(reader);
}

// Writes change the lines they concern and keep comments, blank lines and order. Line ends are the
// exception: the CRLF of the input comes back as LF throughout.
TEST_F(ProfileTest, HandEditedFileKeepsItsOtherLines) {
    const std::string edited =
        "# TORVAN settings\r\n"
        "\r\n"
        "[torvan]\r\n"
        "  sound = 1\r\n"
        "; best so far\r\n"
        "hsperson=ANNA\r\n"
        "\r\n"
        "[other]\r\n"
        "x=y\r\n";
    writeFile(profileFile("torvan.ini"), edited);
    const HINI profile = PrfOpenProfile(0, "torvan.ini");
    ASSERT_NE(profile, NULLHANDLE);
    EXPECT_EQ(PrfQueryProfileInt(profile, "torvan", "sound", 0), 1);
    // In a hand-written line the blanks around the key are dropped, but the one after the equals
    // sign is part of the value. The integer query above skips it and still gives 1.
    EXPECT_EQ(queryString(profile, "torvan", "sound", ""), " 1");
    EXPECT_EQ(queryString(profile, "torvan", "hsperson", ""), "ANNA");
    // A new key goes after the last setting of its section, before the blank line that parts it
    // from the next one. An existing key is changed in place, and a new section is added at the
    // end after a blank line.
    EXPECT_TRUE(PrfWriteProfileString(profile, "torvan", "hscore", "300"));
    EXPECT_TRUE(PrfWriteProfileString(profile, "torvan", "hsperson", "BOB"));
    EXPECT_TRUE(PrfWriteProfileString(profile, "new", "k", "v"));
    PrfCloseProfile(profile);
    EXPECT_EQ(readFile(profileFile("torvan.ini")),
              "# TORVAN settings\n"
              "\n"
              "[torvan]\n"
              "  sound = 1\n"
              "; best so far\n"
              "hsperson=BOB\n"
              "hscore=300\n"
              "\n"
              "[other]\n"
              "x=y\n"
              "\n"
              "[new]\n"
              "k=v\n");
}

TEST_F(ProfileTest, NullDataRemovesAKeyAndNullKeyAnApplication) {
    const HINI profile = PrfOpenProfile(0, "torvan.ini");
    EXPECT_TRUE(PrfWriteProfileString(profile, "torvan", "sound", "1"));
    EXPECT_TRUE(PrfWriteProfileString(profile, "torvan", "hscore", "250"));
    EXPECT_TRUE(PrfWriteProfileString(profile, "other", "x", "y"));
    EXPECT_TRUE(PrfWriteProfileString(profile, "torvan", "sound", nullptr));
    EXPECT_EQ(readFile(profileFile("torvan.ini")), "[torvan]\nhscore=250\n\n[other]\nx=y\n");
    // Takes away the heading, the remaining key and the blank line after them, so the file then
    // starts directly with the next section.
    EXPECT_TRUE(PrfWriteProfileString(profile, "torvan", nullptr, nullptr));
    EXPECT_EQ(readFile(profileFile("torvan.ini")), "[other]\nx=y\n");
    // A null or empty application name and an empty key are refused. A null key differs from an
    // empty one: it stands for the whole application.
    EXPECT_FALSE(PrfWriteProfileString(profile, nullptr, "x", "y"));
    EXPECT_FALSE(PrfWriteProfileString(profile, "", "x", "y"));
    EXPECT_FALSE(PrfWriteProfileString(profile, "torvan", "", "y"));
    PrfCloseProfile(profile);
}

// The game opens the profile for each read or write; another run may write in between.
TEST_F(ProfileTest, WriteKeepsWhatAnotherRunWroteSinceTheOpen) {
    ASSERT_TRUE(store("torvan.ini", "torvan", "sound", "0"));
    // This handle is opened before the other one writes, so what it read at the open is out of
    // date by the time it writes.
    const HINI sound = PrfOpenProfile(0, "torvan.ini");
    ASSERT_NE(sound, NULLHANDLE);
    const HINI score = PrfOpenProfile(0, "torvan.ini");
    ASSERT_NE(score, NULLHANDLE);
    EXPECT_TRUE(PrfWriteProfileString(score, "torvan", "hsperson", "ANNA"));
    EXPECT_TRUE(PrfWriteProfileString(score, "torvan", "hscore", "900"));
    PrfCloseProfile(score);
    // Had the handle written back its own copy from the open, the name and the score stored in
    // between would be lost. The write has to be applied to what the file holds now.
    EXPECT_TRUE(PrfWriteProfileString(sound, "torvan", "sound", "1"));
    EXPECT_EQ(PrfQueryProfileInt(sound, "torvan", "hscore", 0), 900) << "the handle reads what it wrote over";
    PrfCloseProfile(sound);

    const HINI reader = PrfOpenProfile(0, "torvan.ini");
    EXPECT_EQ(PrfQueryProfileInt(reader, "torvan", "sound", 0), 1);
    EXPECT_EQ(PrfQueryProfileInt(reader, "torvan", "hscore", 0), 900);
    EXPECT_EQ(queryString(reader, "torvan", "hsperson", "Default"), "ANNA");
    PrfCloseProfile(reader);
}

// A best score and its holder go in together, and only over a lower score than the one stored
// now: what another run stored since this handle was opened counts.
TEST_F(ProfileTest, WriteIfHigherStoresBothOnlyOverALowerNumberStoredNow) {
    struct Case {
        const char* label;
        const char* stored;  // null: no score stored
        LONG number;
        bool written;
    };
    // The rows cover both sides of the limit: over a stored 300, 301 is written while 300 and 299
    // are not. A missing score, or one that is no number, loses to any number given here.
    for (const Case& c : {Case{"none stored", nullptr, 10, true}, Case{"lower stored", "300", 301, true},
                          Case{"equal stored", "300", 300, false}, Case{"higher stored", "300", 299, false},
                          Case{"no number stored", "many", 5, true}}) {
        SCOPED_TRACE(c.label);
        // Starts each row without the score the row before it left.
        QFile::remove(profileFile("torvan.ini"));
        ASSERT_TRUE(store("torvan.ini", "torvan", "hsperson", "OLD"));
        const HINI profile = PrfOpenProfile(0, "torvan.ini");
        ASSERT_NE(profile, NULLHANDLE);
        // Another run stores its score after this one opened the profile.
        if (c.stored != nullptr) {
            ASSERT_TRUE(store("torvan.ini", "torvan", "hscore", c.stored));
        }
        BOOL stored = FALSE;
        // The return value says that the call worked, the last argument whether the number was
        // higher. A score that is too low therefore gives TRUE with stored left at FALSE.
        EXPECT_TRUE(
            PrfWriteProfileIfHigher(profile, "torvan", "hscore", c.number, "hsperson", "NEW", &stored));
        EXPECT_EQ(stored == TRUE, c.written);
        PrfCloseProfile(profile);
        const HINI reader = PrfOpenProfile(0, "torvan.ini");
        EXPECT_EQ(queryString(reader, "torvan", "hsperson", ""), c.written ? "NEW" : "OLD");
        // The stored text is used only when nothing was written. A row with a null stored score
        // must therefore expect a write, or a string would be built from a null pointer.
        EXPECT_EQ(queryString(reader, "torvan", "hscore", ""),
                  c.written ? std::to_string(c.number) : std::string(c.stored));
        PrfCloseProfile(reader);
    }
    // A file that is no profile by now is left as it is, and nothing is said stored.
    QFile file(profileFile("torvan.ini"));
    // Opened while the file is still a valid profile, so the refusal below has to come from
    // looking at the file again during the write.
    const HINI profile = PrfOpenProfile(0, "torvan.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not = a profile\n");
    file.close();
    // Starts as TRUE so that the call has to clear it when it fails.
    BOOL stored = TRUE;
    EXPECT_FALSE(PrfWriteProfileIfHigher(profile, "torvan", "hscore", 1000, "hsperson", "NEW", &stored));
    EXPECT_FALSE(stored);
    PrfCloseProfile(profile);
}

TEST_F(ProfileTest, FileThatStoppedBeingAProfileSinceTheOpenIsNotOverwritten) {
    const QString path = profileFile("torvan.ini");
    // The length 10 is given because the bytes hold NULs, at which a plain C string would end. The
    // literal is split after \x7f because the E that follows is a hex digit and would be read as
    // part of the escape.
    const std::string replacements[] = {std::string("\x7f"
                                                    "ELF\x02\x01\x01\0\0\0",
                                                    10),
                                        "[torvan]\nthis line is no setting\n"};
    for (const std::string& replacement : replacements) {
        QFile::remove(path);
        ASSERT_TRUE(store("torvan.ini", "torvan", "sound", "0"));
        const HINI profile = PrfOpenProfile(0, "torvan.ini");
        ASSERT_NE(profile, NULLHANDLE);
        ASSERT_TRUE(QFile::remove(path));
        writeFile(path, replacement);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(PrfWriteProfileString(profile, "torvan", "sound", "1"));
        EXPECT_EQ(lineCount(testing::internal::GetCapturedStderr()), 1);
        // The handle still gives the 0 it read at the open: neither the 1 that was not stored nor
        // the default 7.
        EXPECT_EQ(PrfQueryProfileInt(profile, "torvan", "sound", 7), 0) << "a lost write still reads back";
        PrfCloseProfile(profile);
        EXPECT_EQ(readFile(path), replacement);
    }
}

TEST_F(ProfileTest, ProfileRemovedSinceTheOpenIsWrittenAnew) {
    ASSERT_TRUE(store("torvan.ini", "torvan", "hscore", "900"));
    const HINI profile = PrfOpenProfile(0, "torvan.ini");
    ASSERT_TRUE(QFile::remove(profileFile("torvan.ini")));
    EXPECT_TRUE(PrfWriteProfileString(profile, "torvan", "sound", "1"));
    PrfCloseProfile(profile);
    // The old score does not come back, although the handle had read it. The write starts from the
    // file as it is now, and a missing file counts as empty.
    EXPECT_EQ(readFile(profileFile("torvan.ini")), "[torvan]\nsound=1\n");
}

// A profile kept elsewhere and linked into the configuration folder stays linked.
TEST_F(ProfileTest, SymlinkedProfileIsWrittenThroughTheLink) {
    const QString target = dir_.filePath("dotfiles/torvan.ini");
    writeFile(target, "[torvan]\nhscore=900\n");
    ASSERT_TRUE(QDir().mkpath(config_ + "/torvan"));
    ASSERT_TRUE(QFile::link(target, profileFile("torvan.ini")));
    // Replacing the file at the link's own path would turn the link into a plain file and leave
    // the target out of date, so the write has to reach the target.
    ASSERT_TRUE(store("torvan.ini", "torvan", "sound", "1"));
    EXPECT_EQ(QFileInfo(profileFile("torvan.ini")).symLinkTarget(), target);
    EXPECT_EQ(readFile(target), "[torvan]\nhscore=900\nsound=1\n");
}

// Gives the permission bits together with set-id and sticky bits, or -1, which equals no mode,
// when the file can't be examined.
int modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 07777);
}

TEST_F(ProfileTest, WriteKeepsTheFilesPermissions) {
    const QString path = profileFile("torvan.ini");
    // 0444 is written only by root (which may), and must stay read-only after it.
    for (const int mode : {0600, 0640, 0664, 0604, 0444}) {
        QFile::remove(path);
        writeFile(path, "[torvan]\nhscore=900\n");
        // Sets the mode with chmod because the mode of a newly made file would depend on the
        // umask.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);
        // Asks the system instead of working it out from the mode, since root may write a 0444
        // file. For other users that store must fail and leave the text alone, even though the
        // folder's permissions would let them replace the file.
        const bool writable = ::access(QFile::encodeName(path).constData(), W_OK) == 0;
        EXPECT_EQ(store("torvan.ini", "torvan", "sound", "1"), writable) << std::oct << mode;
        EXPECT_EQ(readFile(path), writable ? "[torvan]\nhscore=900\nsound=1\n" : "[torvan]\nhscore=900\n")
            << std::oct << mode;
        EXPECT_EQ(modeOf(path), mode) << std::oct << mode;
    }
    // A new profile takes what the umask leaves.
    QFile::remove(path);
    // A umask of 027 takes group write and all rights of others from 0666, which leaves 0640. The
    // old mask is put back before the check because it belongs to the whole process.
    const mode_t mask = ::umask(027);
    ASSERT_TRUE(store("torvan.ini", "torvan", "sound", "1"));
    ::umask(mask);
    EXPECT_EQ(modeOf(path), 0640);
}

// The pid of a process that has ended.
pid_t endedProcess() {
    // The child leaves through _exit so that it neither runs the test program's exit handlers nor
    // writes its buffered output a second time. Waiting for it matters: until then the ended child
    // is a zombie and its pid still counts as existing.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST_F(ProfileTest, WriteRemovesTemporaryFilesThatKilledWritesLeft) {
    const QString path = profileFile("torvan.ini");
    writeFile(path, "[torvan]\nhscore=900\n");
    const std::string ended = std::to_string(endedProcess());
    // The parent waits for this test program and so is a process that is surely still running.
    const std::string running = std::to_string(getppid());
    const std::string own = std::to_string(getpid());
    // A name with the test's own pid counts as stale too, although that process is running: the
    // file was there before this write began.
    const std::vector<std::string> stale = {"torvan.ini.tmp-" + ended + "-a1B2c3",
                                            "torvan.ini.tmp-" + own + "-zzzzzz"};
    const std::vector<std::string> kept = {
        "torvan.ini.tmp-" + running + "-a1B2c3",  // a writer that still runs
        "other.ini.tmp-" + ended + "-a1B2c3",     // another profile's
        "torvan.ini.tmp-" + ended + "-abc",       // not our pattern
        "torvan.ini.tmp-x" + ended + "-a1B2c3",   // not our pattern
        "torvan.ini.bak",
    };
    for (const auto& name : stale)
        writeFile(config_ + "/torvan/" + QString::fromStdString(name), "[w]\nk=1\n");
    for (const auto& name : kept)
        writeFile(config_ + "/torvan/" + QString::fromStdString(name), "[w]\nk=1\n");

    // One ordinary write has to do all the clearing; the test calls nothing else for it.
    ASSERT_TRUE(store("torvan.ini", "torvan", "sound", "1"));
    QStringList expected = {"torvan.ini"};
    for (const auto& name : kept) expected << QString::fromStdString(name);
    // Brings the names into the order in which folderEntries lists them.
    expected.sort();
    EXPECT_EQ(folderEntries(config_ + "/torvan"), expected.join(' ').toStdString());
    EXPECT_EQ(readFile(path), "[torvan]\nhscore=900\nsound=1\n");
}

// The content is a std::string because some cases hold NUL bytes.
struct NotAProfile {
    const char* name;
    std::string content;
};

// GoogleTest finds this by the argument's type and prints the case's name in messages instead of
// its raw bytes, which for the huge case are over a megabyte.
void PrintTo(const NotAProfile& file, std::ostream* out) {
    *out << file.name;
}

class ProfileRefusedTest : public ProfileTest, public testing::WithParamInterface<NotAProfile> {};

// Refusal has three parts: no handle, one trace line and the same bytes in the file afterwards.
// With no handle the game has nothing to write through, so the file can't be lost later either.
TEST_P(ProfileRefusedTest, IsLeftAsItIsAndGivesNoHandle) {
    const QString path = profileFile("torvan.ini");
    writeFile(path, GetParam().content);
    testing::internal::CaptureStderr();
    EXPECT_EQ(PrfOpenProfile(0, "torvan.ini"), NULLHANDLE);
    const std::string traced = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lineCount(traced), 1) << traced;
    EXPECT_EQ(readFile(path), GetParam().content);
}

// Adds ordinary key=value lines of 109 bytes until the text passes 1 MiB. After the 9-byte heading
// that takes 9620 lines, 1048589 bytes in all, just over 1048576.
std::string hugeProfile() {
    std::string text = "[torvan]\n";
    while (text.size() <= (1u << 20)) text += "padding=" + std::string(100, 'p') + "\n";
    return text;
}

// Several cases begin with valid lines, so one bad line must be enough to refuse the whole file.
// Texts with NULs are given a length, or they would end at the first one. The names become part of
// the test names, so they must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Files, ProfileRefusedTest,
    testing::Values(NotAProfile{"binary", std::string("\x7f"
                                                      "ELF\x02\x01\x01\0\0\0[torvan]\nsound=1\n",
                                                      26)},
                    NotAProfile{"nul", std::string("[torvan]\nsound=1\0\n", 18)},
                    NotAProfile{"prose", "[torvan]\nsound=1\nthis line is no setting\n"},
                    NotAProfile{"keyBeforeSection", "sound=1\n[torvan]\n"},
                    NotAProfile{"emptySection", "[]\nsound=1\n"},
                    NotAProfile{"unclosedSection", "[torvan\nsound=1\n"},
                    NotAProfile{"badEscape", "[torvan]\nhsperson=A\\qB\n"},
                    NotAProfile{"cutEscape", "[torvan]\nhsperson=A\\x4\n"},
                    NotAProfile{"emptyKey", "[torvan]\n=1\n"}, NotAProfile{"huge", hugeProfile()}),
    [](const testing::TestParamInfo<NotAProfile>& test) { return test.param.name; });

TEST_F(ProfileTest, FolderInThePlaceOfTheFileIsLeftAlone) {
    const QString path = profileFile("torvan.ini");
    // The subfolder makes the folder non-empty, and the last check shows that its contents
    // survived.
    ASSERT_TRUE(QDir().mkpath(path + "/inside"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(PrfOpenProfile(0, "torvan.ini"), NULLHANDLE);
    EXPECT_EQ(lineCount(testing::internal::GetCapturedStderr()), 1);
    EXPECT_TRUE(QFileInfo(path + "/inside").isDir());
}

// One thing other than a regular file that can stand at the profile's path. The make function
// expects the path to be free and its parent folder to exist.
struct SpecialFile {
    const char* name;
    // Puts the special file at the path; false when it could not.
    bool (*make)(const QString& path);
    // Whether the path still holds what make put there.
    bool (*unchanged)(const QString& path);
};

void PrintTo(const SpecialFile& file, std::ostream* out) {
    *out << file.name;
}

const SpecialFile specialFiles[] = {
    {"fifo", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0; },
     [](const QString& p) {
         // Uses lstat so that the entry itself is examined and a link put in its place would not
         // pass.
         struct stat info {};
         return ::lstat(QFile::encodeName(p).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
     }},
    {"linkToDevZero", [](const QString& p) { return QFile::link("/dev/zero", p); },
     [](const QString& p) { return QFileInfo(p).symLinkTarget() == "/dev/zero"; }},
    {"folder", [](const QString& p) { return QDir().mkpath(p + "/inside"); },
     [](const QString& p) { return QFileInfo(p + "/inside").isDir(); }},
};

class ProfileSpecialFileTest : public ProfileTest, public testing::WithParamInterface<SpecialFile> {};

// Neither opened for good (a FIFO would block, /dev/zero never ends) nor replaced.
TEST_P(ProfileSpecialFileTest, IsNeitherReadNorOverwritten) {
    const QString path = profileFile("torvan.ini");
    ASSERT_TRUE(QDir().mkpath(config_ + "/torvan"));
    ASSERT_TRUE(GetParam().make(path));
    testing::internal::CaptureStderr();
    // If the service opened and read these like a regular file, the test would hang here rather
    // than fail.
    EXPECT_EQ(PrfOpenProfile(0, "torvan.ini"), NULLHANDLE);
    const std::string traced = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lineCount(traced), 1) << traced;
    EXPECT_TRUE(GetParam().unchanged(path));

    // One that takes the profile's place after the open.
    QDir(path).removeRecursively();
    // The call above clears the folder case; this one removes the FIFO or the link. For a link it
    // is the link that goes, not /dev/zero.
    QFile::remove(path);
    ASSERT_TRUE(store("torvan.ini", "torvan", "sound", "0"));
    const HINI profile = PrfOpenProfile(0, "torvan.ini");
    ASSERT_NE(profile, NULLHANDLE);
    // The handle is already valid at this point, so the check made at the open no longer helps and
    // the write has to examine the path again.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(GetParam().make(path));
    EXPECT_FALSE(PrfWriteProfileString(profile, "torvan", "sound", "1"));
    PrfCloseProfile(profile);
    EXPECT_TRUE(GetParam().unchanged(path));
    // The refused write must not leave a temporary file beside the special one either.
    EXPECT_EQ(folderEntries(config_ + "/torvan"), "torvan.ini");
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileSpecialFileTest, testing::ValuesIn(specialFiles),
                         [](const testing::TestParamInfo<SpecialFile>& test) { return test.param.name; });

TEST_F(ProfileTest, UnwritableLocationLosesWritesAndReadsDefaults) {
    // A file where the configuration folder should be, and a folder nobody can make.
    writeFile(config_, "not a folder");
    // Folders can't be made under /proc, not even by root, so this case also holds when the tests
    // run with full rights.
    const std::string blocked = "/proc/torvan-profile-test/torvan.ini";
    for (const std::string& name : {std::string("torvan.ini"), blocked}) {
        const HINI profile = PrfOpenProfile(0, name.c_str());
        // A place that can't be written still gives a handle, unlike a file that is no profile:
        // the missing file reads as empty and the loss shows at the write.
        ASSERT_NE(profile, NULLHANDLE) << name;
        EXPECT_FALSE(PrfWriteProfileString(profile, "torvan", "sound", "1")) << name;
        EXPECT_EQ(PrfQueryProfileInt(profile, "torvan", "sound", 0), 0) << "a lost write still reads back";
        EXPECT_EQ(queryString(profile, "torvan", "hsperson", "Default"), "Default");
        EXPECT_TRUE(PrfCloseProfile(profile));
    }
    EXPECT_EQ(readFile(config_), "not a folder");
}

// The value alone is 1 MiB, so the heading, the keys and the other setting take the file over the
// size that the huge case shows being refused at the open. Storing it would make the profile
// unreadable, so the old text has to stay.
TEST_F(ProfileTest, WriteThatWouldMakeTheFileTooLargeIsRefused) {
    ASSERT_TRUE(store("torvan.ini", "torvan", "sound", "1"));
    const std::string big(1u << 20, 'x');
    EXPECT_FALSE(store("torvan.ini", "torvan", "hsperson", big.c_str()));
    EXPECT_EQ(readFile(profileFile("torvan.ini")), "[torvan]\nsound=1\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Set before any test runs, because many of them expect a refusal to give exactly one line on
    // stderr.
    setenv("TORVAN_TRACE", "1", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
