// SPDX-License-Identifier: MIT
// The README's key tables and command lines against the manual page and the help library: every
// key a README table lists (any table whose first heading starts with "Key") and every option a
// README command line shows is named in both, so a key or option added to the README and
// forgotten in either fails here; and every key of the game's own key tables is named in all
// three.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/keys.h"
#include "platform/resources.h"
#include "platform/win.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string trim(std::string s) {
    const char* blanks = " \t`*()";
    s.erase(0, s.find_first_not_of(blanks));
    s.erase(s.find_last_not_of(blanks) + 1);
    return s;
}

// Splits "A, B or C" (and "A and B") into its parts; "Ctrl and =" is one key.
std::vector<std::string> alternatives(const std::string& list) {
    const std::string chords = std::regex_replace(list, std::regex(R"(\bCtrl and )"), "Ctrl+");
    const std::string text = std::regex_replace(chords, std::regex(R"(,?\s+(or|and)\s+|,\s+)"), "\n");
    std::vector<std::string> parts;
    for (const std::string& part : linesOf(text))
        if (!trim(part).empty()) parts.push_back(trim(part));
    return parts;
}

// One spelling for a key however a document writes it: "←", "Left", "Left arrow" are "Left";
// "comma" is ","; "Ctrl and =" and "Ctrl+`=`" are "Ctrl+="; letters in lower case.
std::string canonicalKey(std::string key) {
    key = std::regex_replace(key, std::regex("`"), "");
    key = std::regex_replace(key, std::regex(R"(\\-)"), "-");
    key = trim(key);
    if (key.rfind("the ", 0) == 0) key = key.substr(4);
    key = std::regex_replace(key, std::regex(R"( arrow$)"), "");
    static const std::vector<std::pair<std::string, std::string>> names = {
        {"←", "Left"},      {"→", "Right"},         {"↑", "Up"},       {"↓", "Down"}, {"comma", ","},
        {"full stop", "."}, {"space bar", "Space"}, {"space", "Space"}};
    for (const auto& [from, to] : names)
        if (key == from) return to;
    if (key.size() == 1) key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
    if (key.size() == 6 && key.rfind("Ctrl+", 0) == 0)
        key[5] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[5])));
    return key;
}

std::set<std::string> optionsIn(const std::string& text, const std::regex& option) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        found.insert("--" + std::regex_replace((*it)[1].str(), std::regex(R"(\\-)"), "-"));
    return found;
}

struct Readme {
    std::set<std::string> keys;
    std::set<std::string> options;
};

Readme readReadme() {
    Readme readme;
    bool keyTable = false, fenced = false;
    for (const std::string& line : linesOf(readFile(TORVAN_SOURCE_DIR "/README.md"))) {
        if (line.rfind("```", 0) == 0) fenced = !fenced;
        if (line.rfind("|", 0) == 0) {
            const std::string first = trim(line.substr(1, line.find('|', 1) - 1));
            if (first.rfind("---", 0) == 0) continue;
            if (!keyTable && first.rfind("Key", 0) == 0) {
                keyTable = true;
                continue;
            }
            // A click or the mouse is no key.
            if (keyTable)
                for (const std::string& key : alternatives(first))
                    if (!std::regex_search(key, std::regex("click|mouse")))
                        readme.keys.insert(canonicalKey(key));
        } else {
            keyTable = false;
        }
        // Command lines: in a fenced block or indented by four, starting with the command.
        const bool code = fenced || line.rfind("    ", 0) == 0;
        if (code && std::regex_search(line, std::regex(R"(^\s*torvan\b)")))
            for (const std::string& option : optionsIn(line, std::regex(R"(--([a-z][a-z-]*))")))
                readme.options.insert(option);
    }
    return readme;
}

struct Document {
    const char* name;
    std::set<std::string> keys;
    std::set<std::string> options;
    std::string text;
};

// The manual page: the bold words of the KEYS section, the options anywhere.
Document readManualPage() {
    Document page{"the manual page", {}, {}, readFile(TORVAN_SOURCE_DIR "/data/torvan.6")};
    bool keys = false;
    const std::regex quoted(R"re("([^"]*)"|(\S+))re");
    for (const std::string& line : linesOf(page.text)) {
        if (line.rfind(".SH", 0) == 0) keys = line == ".SH KEYS";
        if (!keys) continue;
        const bool bold = line.rfind(".B ", 0) == 0;
        const bool alternating = line.rfind(".BR ", 0) == 0;
        if (!bold && !alternating) continue;
        const std::string arguments = line.substr(line.find(' ') + 1);
        int position = 0;
        for (auto it = std::sregex_iterator(arguments.begin(), arguments.end(), quoted);
             it != std::sregex_iterator(); ++it, ++position) {
            if (alternating && position % 2 == 1) continue;  // the roman words between
            const std::string word = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
            page.keys.insert(canonicalKey(word));
        }
    }
    page.options = optionsIn(page.text, std::regex(R"(\\-\\-([a-z](?:[a-z]|\\-)*))"));
    return page;
}

// The help library: the keys of its list items ("- Left arrow, comma or h: steer left."), the
// options anywhere.
Document readHelpLibrary() {
    Document library{"the help library", {}, {}, readFile(TORVAN_DATA_DIR "/TORVAN.HLP")};
    for (const std::string& line : linesOf(library.text)) {
        if (line.rfind("- ", 0) != 0 || line.find(": ") == std::string::npos) continue;
        for (const std::string& key : alternatives(line.substr(2, line.find(": ") - 2)))
            library.keys.insert(canonicalKey(key));
    }
    library.options = optionsIn(library.text, std::regex(R"(--([a-z][a-z-]*))"));
    return library;
}

std::string joined(const std::set<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : " ") + item;
    return text;
}

TEST(Documentation, TheReadmeListsTheKeysAndOptions) {
    const Readme readme = readReadme();
    // The tables' keys as the parser sees them, so that a parser that finds nothing fails.
    for (const char* key : {"Enter", "Space", "Left", ",", "h", "Esc", "q", "p", "Ctrl+=", "Ctrl+-", "F11"})
        EXPECT_EQ(readme.keys.count(key), 1u) << key << " among: " << joined(readme.keys);
    for (const char* option : {"--replay", "--help", "--version"})
        EXPECT_EQ(readme.options.count(option), 1u) << option << " among: " << joined(readme.options);
}

Document readDocument(const std::string& which) {
    return which == "ManualPage" ? readManualPage() : readHelpLibrary();
}

class EveryReadmeKey : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryReadmeKey, AndOptionIsNamed) {
    const Readme readme = readReadme();
    const Document document = readDocument(GetParam());
    ASSERT_FALSE(document.text.empty()) << "cannot read " << document.name;
    for (const std::string& key : readme.keys)
        EXPECT_EQ(document.keys.count(key), 1u)
            << document.name << " does not name the key " << key << "; it names: " << joined(document.keys);
    for (const std::string& option : readme.options)
        EXPECT_EQ(document.options.count(option), 1u) << document.name << " does not name " << option;
    // The README's sections on the gamepad and the replays' folder.
    for (const char* topic : {"gamepad", "torvan/replays/", "SDL2"})
        EXPECT_NE(document.text.find(topic), std::string::npos)
            << document.name << " never mentions " << topic;
}

// The spellings canonicalKey gives for the keys of the game's own tables: a row's virtual key
// and characters, a letter in both cases once (the documents name one case and say both work).
std::vector<std::string> tableKeyNames(const KeyRow& row) {
    std::vector<std::string> names;
    switch (row.virtualKey) {
        case 0:
            break;
        case VK_LEFT:
            names.push_back("Left");
            break;
        case VK_RIGHT:
            names.push_back("Right");
            break;
        case VK_UP:
            names.push_back("Up");
            break;
        case VK_DOWN:
            names.push_back("Down");
            break;
        case VK_NEWLINE:
            names.push_back("Enter");
            break;
        case VK_ESC:
            names.push_back("Esc");
            break;
        case VK_HOME:
            names.push_back("Home");
            break;
        case VK_F11:
            names.push_back("F11");
            break;
        default:
            names.push_back("virtual key " + std::to_string(row.virtualKey));
            break;
    }
    for (USHORT c : {row.character1, row.character2}) {
        if (c == 0) continue;
        std::string name = c == ' ' ? "Space" : std::string(1, static_cast<char>(std::tolower(c)));
        if (row.withCtrl) name = "Ctrl+" + name;
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

// Every key of every table the game reads keys from is named by the README's key tables, the
// manual page and the help library: a key added to a table and to no document fails here.
TEST(Documentation, EveryKeyOfTheGamesTablesIsNamed) {
    const Readme readme = readReadme();
    const Document manual = readManualPage();
    const Document help = readHelpLibrary();
    const std::pair<const char*, std::span<const KeyRow>> tables[] = {
        {"title", phaseKeys(PhaseTitle)},
        {"hall", hallKeys()},
        {"level intro", phaseKeys(PhaseLevelIntro)},
        {"play", phaseKeys(PhasePlaying)},
        {"ending", phaseKeys(PhaseEnding)},
        {"window", windowKeys()},
        {"replay", replayKeys()}};
    for (const auto& [table, rows] : tables) {
        ASSERT_FALSE(rows.empty()) << table;
        for (const KeyRow& row : rows) {
            for (const std::string& key : tableKeyNames(row)) {
                EXPECT_EQ(readme.keys.count(key), 1u)
                    << "README does not name " << key << " (" << table << ")";
                EXPECT_EQ(manual.keys.count(key), 1u)
                    << manual.name << " does not name " << key << " (" << table << ")";
                EXPECT_EQ(help.keys.count(key), 1u)
                    << help.name << " does not name " << key << " (" << table << ")";
            }
        }
    }
}

// The keys the menu shows beside its items ("~Quit\tCtrl+Q"): each is named by the README's key
// tables, the manual page and the help library, as the keys of the game's tables are.
TEST(Documentation, EveryKeyTheMenuShowsIsNamed) {
    const MenuTemplate* menu = programMenuResource(1);
    ASSERT_NE(menu, nullptr);
    const Readme readme = readReadme();
    const Document manual = readManualPage();
    const Document help = readHelpLibrary();
    std::vector<std::string> shown;
    for (int i = 0; i < menu->count; ++i) {
        const std::string text = menu->entries[i].text;
        if (const std::size_t tab = text.find('\t'); tab != std::string::npos)
            shown.push_back(text.substr(tab + 1));
    }
    ASSERT_GE(shown.size(), 5u) << "the parser found no keys in the menu";
    for (const std::string& item : shown) {
        const std::string key = canonicalKey(item);
        EXPECT_EQ(readme.keys.count(key), 1u) << "README does not name " << item << " (" << key << ")";
        EXPECT_EQ(manual.keys.count(key), 1u) << manual.name << " does not name " << item;
        EXPECT_EQ(help.keys.count(key), 1u) << help.name << " does not name " << item;
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, EveryReadmeKey, ::testing::Values("ManualPage", "HelpLibrary"),
                         [](const auto& test) { return test.param; });

}  // namespace
