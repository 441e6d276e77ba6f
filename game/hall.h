// SPDX-License-Identifier: MIT
// The hall of fame: the ten best finished games, each with its recording, kept beside the high
// score in a small text table (hall.txt) and the .tvr files it names, in one folder.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/account.h"

namespace hall {

inline constexpr int places = 10;
inline constexpr const char* tableName = "hall.txt";
// A table is a few hundred bytes; anything far larger is not one.
inline constexpr std::size_t tableCap = 64 * 1024;

struct Entry {
    int score = 0;
    int level = 0;     // the level the game ended in, as the status panel counts them
    std::string date;  // "YYYY-MM-DD HH:MM", local time
    std::string file;  // the recording, a plain name in the hall's folder
    std::string name;
    bool operator==(const Entry&) const = default;
};

struct Table {
    // Best first; equal scores in the order they entered.
    std::vector<Entry> entries;
    // Something in the file could not be read: it is shown as far as it goes but never rewritten.
    bool damaged = false;
    // What was wrong, for the trace line; empty when nothing.
    std::string problem;
};

// $XDG_DATA_HOME/torvan/hall, else ~/.local/share/torvan/hall.
std::string defaultFolder();
// Reads the folder's table; a missing one is an empty, writable table. A table (or folder) that
// is a symbolic link is read through it but counts as damaged.
Table read(const std::string& folder);
// The bytes of a recording of the folder, of at most maxBytes, a link not followed.
bool readRecording(const std::string& folder, const std::string& file, std::size_t maxBytes,
                   std::vector<unsigned char>* bytes, std::string* error);
// The table as the file holds it.
std::string format(const Table& table);
// The table a text holds (a UTF-8 mark and CR LF line ends are taken); problem names the line
// where reading failed.
Table parse(std::string_view text);

// Enters a finished game: its recording is written first, under a name no file has, then the
// table, and the game it pushes out of the ten loses its file last. The games of other runs take
// turns through a lock file in the folder, under which what killed writers left is removed.
// *file gets the recording's name; empty when the game did not make the ten. False with *error
// when it made them but could not be stored (a damaged or linked table, or a folder that is a
// link or another user's, is left as it is). Nothing is opened through a link.
bool enter(const std::string& folder, int score, int level, std::time_t when, const std::string& name,
           const std::vector<unsigned char>& recording, std::string* file, std::string* error);
// Gives the entry of that recording a new name, under the same lock; false with *error when it cannot.
bool rename(const std::string& folder, const std::string& file, const std::string& name, std::string* error);

// What a replay's name stands for: the game kept as best or last, a place of the hall, or
// (None) a recording's file.
enum class RankKind { None, Best, Last, Place };
struct Rank {
    RankKind kind = RankKind::None;
    // 1 … 10 for a Place, else 0.
    int place = 0;
    bool operator==(const Rank&) const = default;
};
// "best", "last", "1" … "10": the one rule for the names of kept games; None for any other name.
Rank rankOf(std::string_view name);
// The recording at a rank (1 best) of the hall in folder (empty: the default one); false with
// the user's message when the hall has no game there.
bool recordingOfRank(int rank, const std::string& folder, std::string* path, std::string* error);

// The player as the system account knows them: the full name when set, else the login, else the
// first of the login variables given (LOGNAME, USER) that is set; each as cleanName makes it.
std::string accountName();
std::string accountName(const Account& account, const std::vector<const char*>& loginVariables);
// A name as the table keeps it: no control characters or tabs, at most 40 bytes of whole
// UTF-8 characters.
std::string cleanName(std::string_view name);

// The table for standard output: rank, score, level, name and date, one line each.
std::string listing(const Table& table);

}  // namespace hall
