// SPDX-License-Identifier: MIT
#include "game/hall.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/datafile.h"
#include "platform/folder_lock.h"
#include "platform/regular_file.h"
#include "platform/trace.h"

namespace hall {

namespace {

// format() writes this as the first line and parse() compares that line with it in full, so any
// change here turns every table already on disk into a damaged one that is shown but no longer
// written.
constexpr std::string_view kHeader = "# TORVAN hall of fame 1";
// The limit counts bytes, not characters: 40 plain letters fit, but just 20 of two bytes each.
constexpr std::size_t kNameBytes = 40;
constexpr std::size_t kDateBytes = 32;

// A whole number of at most maxDigits digits, nothing else.
bool parseNumber(std::string_view text, int maxDigits, int* value) {
    // The digit limit also keeps the value inside an int: the longest number asked for here has
    // nine digits, at most 999999999.
    if (text.empty() || static_cast<int>(text.size()) > maxDigits) return false;
    // One spelling per number: "0" passes and "07" does not, so what is read is written back with
    // the same digits.
    if (text.size() > 1 && text[0] == '0') return false;
    // from_chars alone would take "12x" as 12 and accept a minus sign, so each character is
    // checked first.
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return std::from_chars(text.data(), text.data() + text.size(), *value).ec == std::errc();
}

// The recordings the table names lie in its folder under plain names: a table edited by hand can
// make the hall remove nothing else.
bool recordingName(std::string_view name) {
    // Five bytes are one character and ".tvr". A leading dot is refused, which keeps out hidden
    // files.
    if (name.size() < 5 || name.size() > 64 || name[0] == '.' || !name.ends_with(".tvr")) return false;
    // No slash is in the set, so joining the name to the folder cannot lead into another one.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_' || c == '.';
    });
}

// Only length and printable ASCII are checked, not the form of a date: "yesterday" would pass and
// be shown as it stands.
bool dateText(std::string_view date) {
    if (date.empty() || date.size() > kDateBytes) return false;
    return std::all_of(date.begin(), date.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// Empty fields are kept, so four tabs give five fields even when the name after the last one is
// empty. The views point into the line's own text and must not outlive it.
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

// The length of the UTF-8 character that starts at text[i]; 0 when none does.
std::size_t characterLength(std::string_view text, std::size_t i) {
    // The index must lie inside the text: the lead byte is read before any length check. The cast
    // matters where char is signed, as bytes from 0x80 up would compare as negative.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 could begin nothing but over-long forms of ASCII, 0xF5 and above lie past the
    // last code point, and 0x80 to 0xBF are continuation bytes; these all fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    // A character cut off by the end of the text is refused here, before the loop below would read
    // past it.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    // Over-long forms and surrogates.
    if (lead == 0xE0 && byte(i + 1) < 0xA0) return 0;
    if (lead == 0xED && byte(i + 1) > 0x9F) return 0;
    if (lead == 0xF0 && byte(i + 1) < 0x90) return 0;
    // F4 90 would be the first code point above U+10FFFF.
    if (lead == 0xF4 && byte(i + 1) > 0x8F) return 0;
    return length;
}

// Used for column widths: a two-byte letter counts as one.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const std::size_t length = characterLength(text, i);
        // A byte that starts no character counts as one and is stepped over, so the loop moves on
        // whatever the text holds.
        i += length == 0 ? 1 : length;
    }
    return count;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

// The place a game of this score takes: after every game that scored as much.
std::size_t placeFor(const Table& table, int score) {
    // Relies on the entries being sorted best first, as parse() leaves them. With scores 50, 30,
    // 30 and 10, a new 30 gets index 3, behind both older ones.
    std::size_t place = 0;
    while (place < table.entries.size() && table.entries[place].score >= score) ++place;
    return place;
}

bool store(const platform_folder::Folder& folder, const Table& table, std::string* error) {
    // The trial read also stops values the format has no room for, such as a negative score, a
    // score of ten digits or a level of four, before the file on disk is touched.
    const std::string text = format(table);
    // What is written must read back as it stands, or the next read would call it damaged.
    const Table back = parse(text);
    if (back.damaged || back.entries != table.entries) {
        *error = "the hall of fame table would not read back as written";
        return false;
    }
    return folder.replace(tableName, text, error);
}

// "YYYYMMDD-HHMMSS-SCORE.tvr", or with "-N" before ".tvr": the names the hall gives recordings.
bool givenRecordingName(std::string_view name) {
    if (!name.ends_with(".tvr")) return false;
    name.remove_suffix(4);
    const auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // Seventeen is the shortest stem: 8 digits, a dash, 6 digits, a dash and one digit of score.
    // The length is tested first, which makes the fixed indexes after it valid.
    if (name.size() < 17 || !digits(name.substr(0, 8)) || name[8] != '-' || !digits(name.substr(9, 6)) ||
        name[15] != '-')
        return false;
    // What remains is "4200" or "4200-2". Without a dash the first substr takes the whole rest;
    // with one, both parts must be digits and neither may be empty.
    name.remove_prefix(16);
    const std::size_t dash = name.find('-');
    return digits(name.substr(0, dash)) && (dash == std::string_view::npos || digits(name.substr(dash + 1)));
}

bool named(const Table& table, std::string_view file) {
    return std::any_of(table.entries.begin(), table.entries.end(),
                       [&](const Entry& e) { return e.file == file; });
}

// Writes the recording under a name of its own: made only where no file is, so that two games
// ending in the same second with the same score never write one file.
bool writeRecording(const platform_folder::Folder& folder, const Table& table, int score, std::time_t when,
                    const std::vector<unsigned char>& recording, std::string* file, std::string* error) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = std::string(stamp) + "-" + std::to_string(score);
    // A view of the recording's own bytes, not a copy; the vector stays unchanged until the file
    // is made.
    const std::string_view bytes(reinterpret_cast<const char*>(recording.data()), recording.size());
    for (int n = 1; n <= 1000; ++n) {
        // The first try has no number, the next ones end in "-2", "-3" and so on.
        const std::string name = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".tvr";
        // A row may name a file that has since gone from the disk. Taking that name again would
        // leave two rows with one recording, which parse() reports as damage.
        if (named(table, name)) continue;
        switch (folder.createExclusive(name, bytes, error)) {
            case platform_folder::CreateStatus::Created:
                *file = name;
                return true;
            case platform_folder::CreateStatus::Taken:
                // This continues the for loop, not the switch: the next number is tried.
                continue;
            // Any other failure would not be cured by another name, so the search ends with the
            // error createExclusive() was handed.
            case platform_folder::CreateStatus::Failed:
                return false;
        }
    }
    *error = "no free name for the recording in " + folder.path();
    return false;
}

// What writers killed before they were done left, while the lock keeps every other writer out:
// recordings no row names and the temporaries of writes that never ended.
void removeLeftovers(const platform_folder::Folder& folder, const Table& table) {
    // Call this with the lock held and a table that read whole. Without the lock, a recording
    // another run has just written but not yet entered would be deleted; with a damaged table, the
    // files of the rows that were lost would seem to belong to no game.
    for (const std::string& name : folder.removeStaleTemporaries())
        trace(
            ("hall: removed " + folder.path() + "/" + name + ", left by a write that was cut off\n").c_str());
    for (const std::string& name : folder.fileNames()) {
        // Both tests are needed: the shape spares foreign files, the table spares the recordings
        // still in use.
        if (!givenRecordingName(name) || named(table, name)) continue;
        if (folder.remove(name))
            trace(
                ("hall: removed " + folder.path() + "/" + name + ", a recording no game of the table names\n")
                    .c_str());
    }
}

// The table of an open folder; a table that is a link is shown as far as it reads, never written.
Table readIn(const platform_folder::Folder& folder) {
    std::string text;
    platform_file::OpenStatus status = folder.read(tableName, tableCap, &text);
    Table table;
    // No file yet is not damage: the empty table returned can be written, which is how the first
    // game gets in.
    if (status == platform_file::OpenStatus::Missing) return table;
    if (status == platform_file::OpenStatus::Link) {
        // The link is followed for showing the games. The damaged mark below is set even when the
        // text parsed well, and that is what makes openLocked() refuse to write.
        status = folder.readFollowingLink(tableName, tableCap, &text);
        if (status == platform_file::OpenStatus::Opened) table = parse(text);
        table.damaged = true;
        table.problem = "it is a symbolic link" + (table.problem.empty() ? "" : "; " + table.problem);
        if (status != platform_file::OpenStatus::Opened)
            table.problem += std::string(" to what is ") + platform_file::describe(status);
        return table;
    }
    if (status != platform_file::OpenStatus::Opened) {
        table.damaged = true;
        table.problem = platform_file::describe(status);
        return table;
    }
    return parse(text);
}

void traceDamage(const std::string& folder, const Table& table) {
    if (!table.damaged) return;
    trace(("hall: " + joinPath(folder, tableName) + " not read whole (" + table.problem +
           "); shown as far as it reads, never rewritten\n")
              .c_str());
}

std::string damageError(const std::string& folder, const Table& table) {
    return joinPath(folder, tableName) + " cannot be read whole (" + table.problem + ") and is left as it is";
}

// How long a game waits for another that is writing the hall: far longer than any write takes.
constexpr std::chrono::seconds kLockWait{10};
// The name does not end in ".tvr", so removeLeftovers() passes over the lock file.
constexpr const char* kLockName = "hall.lock";

// Opens the folder to change its table and takes its lock; the table as it is now.
bool openLocked(const std::string& path, platform_folder::Folder* folder, Table* table, std::string* error) {
    // The folder has to be open before a lock can be taken in it, and the table is read after
    // that, so the rows changed are those the last writer left.
    if (!folder->openToWrite(path, error) || !folder->lock(kLockName, kLockWait, error)) return false;
    // Its damage, if any, is the error's; the callers trace that.
    *table = readIn(*folder);
    // Refusing here protects more than the table: enter() gets no further, so removeLeftovers()
    // never sees a table with rows missing.
    if (table->damaged) {
        *error = damageError(path, *table);
        return false;
    }
    return true;
}

}  // namespace

std::string defaultFolder() {
    return userDataFolder("hall");
}

// Cleaning a clean name changes nothing. parse() depends on that: it accepts a name when this
// function returns it unaltered.
std::string cleanName(std::string_view name) {
    std::string clean;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = characterLength(name, i);
        if (length == 0) {
            // Each bad byte becomes one question mark, so the result is valid UTF-8 whatever came
            // in.
            clean += '?';
            i += 1;
        } else if (length == 1) {
            const char c = name[i];
            // Tabs and line ends are among these; left in, they would split the row when the table
            // is read back.
            clean += c < ' ' || c == 0x7F ? ' ' : c;
            i += 1;
        } else {
            // A character is taken whole or not at all: after 39 bytes, a two-byte letter ends the
            // name at 39.
            if (clean.size() + length > kNameBytes) break;
            clean.append(name.substr(i, length));
            i += length;
        }
        if (clean.size() >= kNameBytes) break;
    }
    // Spaces at the ends would not survive being read back from a hand-edited table anyway.
    const std::size_t first = clean.find_first_not_of(' ');
    // A name of nothing but spaces comes back empty, which accountName() takes as not set.
    // Trimming comes last, so leading spaces have already counted towards the 40 bytes.
    if (first == std::string::npos) return {};
    return clean.substr(first, clean.find_last_not_of(' ') - first + 1);
}

std::string format(const Table& table) {
    // The column line starts with '#', so parse() skips it.
    std::string text = std::string(kHeader) + "\n# score\tlevel\tdate\trecording\tname\n";
    for (const Entry& e : table.entries) {
        // Nothing is escaped: the fields must be free of tabs and line ends already. Their order
        // is the one parse() indexes by number, so change both together.
        text += std::to_string(e.score) + "\t" + std::to_string(e.level) + "\t" + e.date + "\t" + e.file +
                "\t" + e.name + "\n";
    }
    return text;
}

Table parse(std::string_view text) {
    Table table;
    std::vector<std::string> problems;
    // Reading goes on after a problem, so the good rows can still be shown, but a single note is
    // enough to keep the table from being rewritten.
    const auto note = [&](std::string what) {
        table.damaged = true;
        problems.push_back(std::move(what));
    };
    // A table saved by an editor that marks UTF-8 or ends its lines with CR LF is still the table.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::size_t start = 0;
    int lineNumber = 0;
    bool headerSeen = false;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack its line end. Then start ends up one past the text, which ends
        // the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        start = end + 1;
        ++lineNumber;
        // A first line that is not the heading falls through and is tried as a game, so a table
        // that lost its heading still shows its first row.
        if (lineNumber == 1) {
            headerSeen = line == kHeader;
            if (headerSeen) continue;
        }
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string_view> fields = splitTabs(line);
        Entry entry;
        // The field count is tested first because the indexes after it depend on it. The name must
        // already be clean: it is refused rather than mended.
        const bool readable = fields.size() == 5 && parseNumber(fields[0], 9, &entry.score) &&
                              parseNumber(fields[1], 3, &entry.level) && dateText(fields[2]) &&
                              recordingName(fields[3]) && cleanName(fields[4]) == fields[4];
        if (!readable) {
            note("line " + std::to_string(lineNumber) + " is not a game");
            continue;
        }
        entry.date = fields[2];
        entry.file = fields[3];
        entry.name = fields[4];
        const bool twice = std::any_of(table.entries.begin(), table.entries.end(),
                                       [&](const Entry& e) { return e.file == entry.file; });
        // Two rows must not share a recording: when one of them was pushed out of the table, the
        // file of the other would be deleted with it.
        if (twice) {
            note("line " + std::to_string(lineNumber) + " names " + entry.file + " again");
            continue;
        }
        table.entries.push_back(std::move(entry));
    }
    // An empty file passes as an empty table that can be written.
    if (!text.empty() && !headerSeen) note("line 1 is not the hall's heading");
    // Stable, so that games of equal score keep the order of their rows, which is the order they
    // entered.
    std::stable_sort(table.entries.begin(), table.entries.end(),
                     [](const Entry& a, const Entry& b) { return a.score > b.score; });
    // The cut comes after the sort, so the rows dropped are the lowest, wherever they stood in the
    // file.
    if (table.entries.size() > static_cast<std::size_t>(places)) {
        note("it holds " + std::to_string(table.entries.size()) + " games");
        table.entries.resize(places);
    }
    for (std::size_t i = 0; i < problems.size(); ++i) table.problem += (i == 0 ? "" : "; ") + problems[i];
    return table;
}

Table read(const std::string& folder) {
    platform_folder::Folder opened;
    std::string problem;
    const platform_file::OpenStatus status = opened.openToRead(folder, &problem);
    Table table;
    if (status == platform_file::OpenStatus::Missing) return table;
    if (status != platform_file::OpenStatus::Opened) {
        table.damaged = true;
        table.problem = problem;
    } else {
        table = readIn(opened);
        // A folder can open and still come with a problem. Its games are shown, but the table
        // counts as damaged.
        if (!problem.empty()) {
            table.damaged = true;
            table.problem = problem + (table.problem.empty() ? "" : "; " + table.problem);
        }
    }
    traceDamage(folder, table);
    return table;
}

bool readRecording(const std::string& folder, const std::string& file, std::size_t maxBytes,
                   std::vector<unsigned char>* bytes, std::string* error) {
    // Cleared first, so a failed read leaves no bytes of an earlier recording behind.
    bytes->clear();
    platform_folder::Folder opened;
    std::string problem;
    platform_file::OpenStatus status = opened.openToRead(folder, &problem);
    std::string text;
    // One status serves both steps, so a folder that does not open and a file that cannot be read
    // end in the same message.
    if (status == platform_file::OpenStatus::Opened) status = opened.read(file, maxBytes, &text);
    if (status != platform_file::OpenStatus::Opened) {
        *error = "cannot read " + joinPath(folder, file) + ": " + platform_file::describe(status);
        return false;
    }
    bytes->assign(text.begin(), text.end());
    return true;
}

bool enter(const std::string& folder, int score, int level, std::time_t when, const std::string& name,
           const std::vector<unsigned char>& recording, std::string* file, std::string* error) {
    file->clear();
    // A game below the tenth changes nothing, and needs neither the lock nor a folder to write in.
    const Table before = read(folder);
    // True with an empty *file means the game did not make it. When the tenth score is 500,
    // another 500 gets index 10 and is out, while 501 gets 9 or better.
    if (placeFor(before, score) >= static_cast<std::size_t>(places)) return true;
    platform_folder::Folder opened;
    Table table;
    if (!openLocked(folder, &opened, &table, error)) return false;
    removeLeftovers(opened, table);
    // Read again under the lock: the games entered meanwhile may leave this one out.
    const std::size_t place = placeFor(table, score);
    if (place >= static_cast<std::size_t>(places)) return true;
    Entry entry;
    entry.score = score;
    entry.level = level;
    char date[32];
    std::tm local{};
    localtime_r(&when, &local);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
    entry.date = date;
    entry.name = cleanName(name);
    // The recording goes before the row: a run killed between the two leaves a file without a row,
    // which removeLeftovers() clears next time, and not a row without its file.
    if (!writeRecording(opened, table, score, when, recording, &entry.file, error)) return false;
    table.entries.insert(table.entries.begin() + static_cast<std::ptrdiff_t>(place), entry);
    std::string pushedOut;
    // The new game stands at index 9 or better, so the one dropped from the end is an older one.
    if (table.entries.size() > static_cast<std::size_t>(places)) {
        pushedOut = table.entries.back().file;
        table.entries.pop_back();
    }
    if (!store(opened, table, error)) {
        // Without its row the new recording would be an orphan. The game that was to be pushed out
        // still has its file at this point.
        opened.remove(entry.file);
        return false;
    }
    // Removed after the table is stored, so the table on disk does not name a file already
    // deleted.
    if (!pushedOut.empty()) opened.remove(pushedOut);
    *file = entry.file;
    return true;
}

bool rename(const std::string& folder, const std::string& file, const std::string& name, std::string* error) {
    platform_folder::Folder opened;
    Table table;
    if (!openLocked(folder, &opened, &table, error)) return false;
    // Found by recording, not by place: games entered by other runs may have moved the row since,
    // and a file name stands in the table once.
    const auto it = std::find_if(table.entries.begin(), table.entries.end(),
                                 [&](const Entry& e) { return e.file == file; });
    if (it == table.entries.end()) {
        *error = "the hall of fame no longer holds " + file;
        return false;
    }
    it->name = cleanName(name);
    return store(opened, table, error);
}

Rank rankOf(std::string_view name) {
    if (name == "best") return {RankKind::Best, 0};
    if (name == "last") return {RankKind::Last, 0};
    int place = 0;
    // "0", "01", "11" and "+1" all fail here and give None.
    if (!parseNumber(name, 2, &place) || place < 1 || place > places) return {};
    return {RankKind::Place, place};
}

bool recordingOfRank(int rank, const std::string& folder, std::string* path, std::string* error) {
    const std::string where = folder.empty() ? defaultFolder() : folder;
    const Table table = read(where);
    // Damage is tested before the plain count: the row asked for may be among those that could not
    // be read, so saying the hall holds no such game could be untrue.
    if (table.damaged && rank > static_cast<int>(table.entries.size())) {
        *error = "the hall of fame (" + joinPath(where, tableName) + ") cannot be read" +
                 (table.entries.empty() ? "" : " past rank " + std::to_string(table.entries.size())) + " (" +
                 table.problem + "), so it shows no game at rank " + std::to_string(rank);
        return false;
    }
    if (rank < 1 || rank > static_cast<int>(table.entries.size())) {
        *error = "the hall of fame (" + joinPath(where, tableName) + ") holds " +
                 std::to_string(table.entries.size()) + (table.entries.size() == 1 ? " game" : " games") +
                 ", none at rank " + std::to_string(rank);
        return false;
    }
    // Rank 1 is index 0. The path is filled in before the file is checked, so go by the result and
    // not by whether *path holds something.
    const std::string& file = table.entries[static_cast<std::size_t>(rank - 1)].file;
    *path = joinPath(where, file);
    // Nothing outside the folder is played for one of its games.
    platform_folder::Folder opened;
    std::string problem;
    if (opened.openToRead(where, &problem) != platform_file::OpenStatus::Opened ||
        !opened.holdsRegularFile(file)) {
        *error = "the recording of the game at rank " + std::to_string(rank) + " (" + *path +
                 ") is missing or not a file of its own";
        return false;
    }
    return true;
}

std::string accountName() {
    return accountName(currentAccount(), {std::getenv("LOGNAME"), std::getenv("USER")});
}

// Each source is tried while the name is still empty after cleaning, so a full name of spaces
// falls back to the login. The variables may be null, as getenv returns for one not set.
std::string accountName(const Account& account, const std::vector<const char*>& loginVariables) {
    std::string name = cleanName(account.fullName);
    if (name.empty()) name = cleanName(account.login);
    for (const char* login : loginVariables) {
        if (name.empty() && login != nullptr) name = cleanName(login);
    }
    return name;
}

std::string listing(const Table& table) {
    // Four is the width of the heading "Name".
    std::size_t nameWidth = 4;
    for (const Entry& e : table.entries) nameWidth = std::max(nameWidth, characterCount(e.name));
    // Padding is counted in characters; a printf width counts bytes and would shift the date after
    // an accented name.
    const auto padded = [](const std::string& text, std::size_t width) {
        const std::size_t shown = characterCount(text);
        return text + std::string(width > shown ? width - shown : 0, ' ');
    };
    std::string text = "Rank  Score  Level  " + padded("Name", nameWidth) + "  Date\n";
    char line[64];
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        const Entry& e = table.entries[i];
        // The widths 4, 5 and 5 with two spaces after each make 20 columns, the same as the
        // heading up to "Name".
        std::snprintf(line, sizeof line, "%4zu  %5d  %5d  ", i + 1, e.score, e.level);
        text += line + padded(e.name, nameWidth) + "  " + e.date + "\n";
    }
    return text;
}

}  // namespace hall
