// SPDX-License-Identifier: MIT
// The help library as installed: well-formed panels, the panels the help tables name, links
// that lead somewhere, every panel reachable from the index, and the topics a player looks for.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Parses the help text into panels keyed by number and gathers faults as messages, so one run can
// report several. The fixture parses the installed file afresh before each test. The tests then
// check those messages, the text of the panels, the graph their links form from panel 201, and the
// wording of panel 202.
struct Panel {
    std::string title;
    std::string body;
    std::vector<int> links;
    int line = 0;
};

struct Library {
    std::map<int, Panel> panels;
    std::vector<std::string> errors;
};

// A file that cannot be opened gives one error and no panels. Otherwise each line is a comment, a
// panel header or body text for the panel that current points to.
Library parse(const std::string& path) {
    Library library;
    std::ifstream file(path);
    if (!file) {
        library.errors.push_back("cannot open " + path);
        return library;
    }
    const std::regex header(R"(^\.panel ([0-9]+) (\S.*)$)");
    const std::regex link(R"(\[\[([0-9]+)\|([^\]|]+)\]\])");
    Panel* current = nullptr;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        // Comment lines are dropped even inside a panel, but the loop still counts them, so
        // reported numbers match the file.
        if (!line.empty() && line[0] == '#') continue;
        std::smatch match;
        if (line.rfind(".panel", 0) == 0) {
            if (!std::regex_match(line, match, header)) {
                library.errors.push_back("line " + std::to_string(number) + ": malformed panel line");
                // Text under a malformed header must not be added to the panel before it; with no
                // current panel, its non-blank lines are reported too.
                current = nullptr;
                continue;
            }
            const int id = std::stoi(match[1]);
            if (library.panels.count(id) != 0)
                library.errors.push_back("panel " + std::to_string(id) + " twice");
            // The pointer stays valid while later panels are added, because std::map does not move
            // its elements. For a repeated number this is the existing panel: the title and line
            // are replaced, while body and links go on growing.
            current = &library.panels[id];
            current->title = match[2];
            current->line = number;
            continue;
        }
        if (current == nullptr) {
            if (line.find_first_not_of(" \t") != std::string::npos) {
                library.errors.push_back("line " + std::to_string(number) + ": text before the first panel");
            }
            continue;
        }
        current->body += line + "\n";
        for (auto it = std::sregex_iterator(line.begin(), line.end(), link); it != std::sregex_iterator();
             ++it) {
            current->links.push_back(std::stoi((*it)[1]));
        }
        // Whatever is left of "[[" after the well-formed links is a broken link.
        const std::string rest = std::regex_replace(line, link, "");
        // For "[[201|Index]] [[x|y]]" the first link is removed and " [[x|y]]" remains, so the
        // line is reported.
        if (rest.find("[[") != std::string::npos || rest.find("]]") != std::string::npos) {
            library.errors.push_back("line " + std::to_string(number) + ": broken link");
        }
    }
    return library;
}

bool validUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the number of continuation bytes: 0xC3 >> 5 is 0x6, so
        // one follows. A stray continuation byte such as 0x80 gives -1.
        const int extra = c < 0x80           ? 0
                          : (c >> 5) == 0x6  ? 1
                          : (c >> 4) == 0xE  ? 2
                          : (c >> 3) == 0x1E ? 3
                                             : -1;
        // The last byte of the sequence must lie inside the text: a two-byte lead at index 1 of a
        // two-byte string gives 2 >= 2 and fails.
        if (extra < 0 || i + extra >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
        }
        i += extra + 1;
    }
    return true;
}

class HelpLibrary : public ::testing::Test {
protected:
    void SetUp() override { library = parse(std::string(TORVAN_DATA_DIR) + "/TORVAN.HLP"); }
    Library library;
};

TEST_F(HelpLibrary, IsWellFormedWithTheTablesPanels) {
    for (const std::string& error : library.errors) ADD_FAILURE() << error;
    for (int id : {91, 201, 202, 203}) {
        ASSERT_EQ(library.panels.count(id), 1u) << "panel " << id << " is named by the help tables";
    }
    for (const auto& [id, panel] : library.panels) {
        EXPECT_NE(panel.body.find_first_not_of(" \n"), std::string::npos) << "panel " << id << " is empty";
        EXPECT_TRUE(validUtf8(panel.title + panel.body)) << "panel " << id;
    }
}

TEST_F(HelpLibrary, EveryLinkLeadsToAPanelAndTheIndexReachesThemAll) {
    for (const auto& [id, panel] : library.panels) {
        for (int target : panel.links) {
            EXPECT_EQ(library.panels.count(target), 1u)
                << "panel " << id << " links to missing panel " << target;
        }
    }
    // Numbers enter seen when they are queued, not when visited, so each is queued at most once
    // and panels that link in a circle still let the walk end.
    std::set<int> seen{201};
    std::vector<int> queue{201};
    while (!queue.empty()) {
        const int id = queue.back();
        queue.pop_back();
        auto panel = library.panels.find(id);
        // A missing target was already reported by the loop above; here it has no links to follow.
        if (panel == library.panels.end()) continue;
        for (int target : panel->second.links) {
            if (seen.insert(target).second) queue.push_back(target);
        }
    }
    for (const auto& [id, panel] : library.panels)
        EXPECT_EQ(seen.count(id), 1u) << "panel " << id << " is unreachable";
}

TEST_F(HelpLibrary, GeneralHelpCoversEveryKeyTheScoringAndTheHighScore) {
    // Must come before the lookup below, since operator[] would insert an empty panel for a
    // missing number.
    ASSERT_EQ(library.panels.count(202), 1u);
    const std::string& general = library.panels[202].body;
    for (const char* topic :
         {"title screen", "level intro", "while playing", "ending screen", "name entry",
          "Left arrow",   "Right arrow", "Up arrow",      "Down arrow",    "comma",
          "full stop",    "space bar",   "Esc or Q",      "Home or R",     "S: fast forward",
          "BS",           "END",         "5 points",      "2 points",      "second touch",
          "Sound menu",   "8 characters"}) {
        // The match is exact, including case, and the body keeps its line breaks, so a topic split
        // over two lines is not found.
        EXPECT_NE(general.find(topic), std::string::npos)
            << "general help does not mention \"" << topic << "\"";
    }
    for (const char* level :
         {"sliding paddle", "roaming paddle", "hopping paddle", "falling ball", "fast ball"}) {
        EXPECT_NE(general.find(level), std::string::npos) << level;
    }
}

}  // namespace
