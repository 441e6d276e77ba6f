// SPDX-License-Identifier: MIT
// The installation's picture sets in the build tree, the default one and each under sets/: the
// settings file names pictures that exist, every picture reads back at its size, the chip
// sheet's masks and images agree, and the pictures keep the game's texts readable where the
// game draws them.
// Built twice: with the game's own bitmap loader (TORVAN_WITH_LOADER) and with Qt's reader.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#ifdef TORVAN_WITH_LOADER
#include "graphics/bitmap_file.h"
#endif

namespace {

// The folders of the sets under the data folder: "" is the default set.
const char* const setFolders[] = {"", "sets/night", "sets/paper"};

std::string setName(const char* folder) {
    return *folder == '\0' ? std::string("default") : std::string(folder).substr(5);
}

// The set the running test looks at; every test of this file is run once per set.
std::string dataDir = TORVAN_DATA_DIR;

void useSet(const char* folder) {
    dataDir = std::string(TORVAN_DATA_DIR) + (*folder == '\0' ? "" : "/") + folder;
}

// A picture as the game holds it: rows bottom first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<QRgb> pels;
    // Pel at column x, row y counted from the bottom.
    QRgb at(int x, int y) const { return pels[static_cast<size_t>(y) * width + x]; }
};

bool loadPicture(const std::string& path, Picture& out) {
#ifdef TORVAN_WITH_LOADER
    PictureInfo info{};
    void* bits = nullptr;
    BITMAPINFOHEADER2 header{};
    BITMAPINFO2* table = nullptr;
    if (readBitmapFile(info, path.c_str(), &bits, &header, &table) != 1) return false;
    const bool ok =
        info.bitCount == 24 && info.planes == 1 && header.cx == info.width && header.cy == info.height;
    if (ok) {
        out.width = static_cast<int>(info.width);
        out.height = static_cast<int>(info.height);
        const int stride = (out.width * 3 + 3) / 4 * 4;
        out.pels.resize(static_cast<size_t>(out.width) * out.height);
        const auto* rows = static_cast<const unsigned char*>(bits);
        for (int y = 0; y < out.height; ++y) {
            for (int x = 0; x < out.width; ++x) {
                const unsigned char* p = rows + y * stride + 3 * x;
                out.pels[static_cast<size_t>(y) * out.width + x] = qRgb(p[2], p[1], p[0]);
            }
        }
    }
    std::free(bits);
    std::free(table);
    return ok;
#else
    QImageReader reader(QString::fromStdString(path), "bmp");
    const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return false;
    out.width = image.width();
    out.height = image.height();
    out.pels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            out.pels[static_cast<size_t>(y) * out.width + x] = image.pixel(x, out.height - 1 - y);
        }
    }
    return true;
#endif
}

std::vector<std::string> settingsWords() {
    std::ifstream file(dataDir + "/initial.txt");
    std::vector<std::string> words;
    for (std::string word; file >> word;) words.push_back(word);
    return words;
}

Picture mustLoad(const std::string& name) {
    Picture picture;
    EXPECT_TRUE(loadPicture(dataDir + "/" + name, picture)) << name;
    return picture;
}

double linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb c) {
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Mean colour of x0..x1 x y0..y1 (rows from the bottom, half-open).
QRgb meanColour(const Picture& p, int x0, int x1, int y0, int y1) {
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            r += qRed(p.at(x, y));
            g += qGreen(p.at(x, y));
            b += qBlue(p.at(x, y));
            ++n;
        }
    }
    return qRgb(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n));
}

const QRgb white = qRgb(255, 255, 255);
const QRgb black = qRgb(0, 0, 0);
const QRgb darkGrey = qRgb(128, 128, 128);

class EverySet : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { useSet(GetParam()); }
};

TEST_P(EverySet, SettingsNameTheProfileAndEveryShippedPictureAndFiveTints) {
    const std::vector<std::string> words = settingsWords();
    ASSERT_EQ(words.size(), 30u) << "15 names and 5 tints of three numbers";
    EXPECT_EQ(words[0], "torvan.ini")
        << "a relative profile name, kept under the user's configuration folder";
    for (int i = 1; i < 15; ++i) {
        std::ifstream picture(dataDir + "/" + words[i]);
        EXPECT_TRUE(picture.good()) << words[i] << " is named but missing";
    }
    for (int i = 15; i < 30; ++i) {
        char* end = nullptr;
        std::strtoul(words[i].c_str(), &end, 16);
        EXPECT_EQ(*end, '\0') << words[i] << " is not a hexadecimal number";
    }
}

TEST_P(EverySet, PicturesLoadAtTheScreenSizeAndTheChipSheetAtItsOwn) {
    const std::vector<std::string> words = settingsWords();
    ASSERT_GE(words.size(), 15u);
    for (int i = 1; i < 15; ++i) {
        const Picture picture = mustLoad(words[i]);
        if (i == 3) {  // the chip sheet
            EXPECT_GE(picture.width, 192) << words[i];
            EXPECT_GE(picture.height, 32) << words[i];
        } else {
            EXPECT_EQ(picture.width, 420) << words[i];
            EXPECT_EQ(picture.height, 416) << words[i];
        }
    }
}

#ifdef TORVAN_WITH_LOADER
// Every depth and layout the art uses (24, 8, RLE8, 4 and 1 bits; Windows and OS/2 headers)
// must come out of the game's loader as an independent reader sees it.
TEST_P(EverySet, TheGamesLoaderAgreesWithQtOnEveryPel) {
    const std::vector<std::string> words = settingsWords();
    ASSERT_GE(words.size(), 15u);
    for (int i = 1; i < 15; ++i) {
        const Picture loaded = mustLoad(words[i]);
        const QImage reference = QImageReader(QString::fromStdString(dataDir + "/" + words[i]), "bmp")
                                     .read()
                                     .convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(loaded.width, reference.width()) << words[i];
        ASSERT_EQ(loaded.height, reference.height()) << words[i];
        int differing = 0;
        for (int y = 0; y < loaded.height; ++y) {
            for (int x = 0; x < loaded.width; ++x) {
                differing += loaded.at(x, y) != (reference.pixel(x, loaded.height - 1 - y) | 0xFF000000u);
            }
        }
        EXPECT_EQ(differing, 0) << words[i];
    }
}
#endif

class ChipSheet : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        useSet(GetParam());
        const std::vector<std::string> words = settingsWords();
        ASSERT_GE(words.size(), 4u);
        ASSERT_TRUE(loadPicture(dataDir + "/" + words[3], sheet));
        ASSERT_GE(sheet.width, 192);
        ASSERT_GE(sheet.height, 32);
    }
    // Opaque pels of the mask cell x0..x0+w, y0..y0+h.
    int opaque(int x0, int y0, int w, int h) const {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) n += sheet.at(x, y) != white;
        }
        return n;
    }
    bool clear(int x, int y) const { return sheet.at(x, y) == white; }
    Picture sheet;
};

TEST_P(ChipSheet, ImageEqualsMaskWhereOpaqueAndIsBlackElsewhere) {
    // Mask columns 0..32, 64..96 and 128..160; each image lies a chip (32 pels) to the right.
    for (int maskLeft : {0, 64, 128}) {
        for (int y = 0; y < 32; ++y) {
            for (int x = maskLeft; x < maskLeft + 32; ++x) {
                const QRgb mask = sheet.at(x, y);
                const QRgb image = sheet.at(x + 32, y);
                if (mask == white) {
                    ASSERT_EQ(image, black) << "image not black under a clear mask at " << x + 32 << "," << y;
                } else {
                    ASSERT_EQ(image, mask) << "image differs from its mask at " << x + 32 << "," << y;
                }
            }
        }
    }
}

TEST_P(ChipSheet, SpritesFillTheirCellsWithTheRightShapes) {
    // The paddle is round: its centre is opaque and its corners are clear.
    EXPECT_FALSE(clear(16, 16));
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}})
        EXPECT_TRUE(clear(x, y)) << x << "," << y;
    EXPECT_GT(opaque(0, 0, 32, 32), 32 * 32 * 7 / 10) << "the disc fills about pi/4 of its cell";
    // Both balls are discs of 16 pels.
    for (int left : {128, 144}) {
        EXPECT_FALSE(clear(left + 8, 24)) << left;
        EXPECT_TRUE(clear(left, 16)) << left;
        EXPECT_TRUE(clear(left + 15, 31)) << left;
        EXPECT_GT(opaque(left, 16, 16, 16), 16 * 16 * 6 / 10) << left;
    }
    // Blocks fill their cells but for a gap that keeps neighbours apart.
    EXPECT_GT(opaque(64, 16, 32, 16), 32 * 16 * 8 / 10);
    EXPECT_GT(opaque(64, 0, 32, 16), 32 * 16 * 8 / 10);
}

TEST_P(ChipSheet, TheTwoLivesOfBallAndBlockLookDifferent) {
    const auto apart = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    };
    EXPECT_GT(apart(meanColour(sheet, 132, 140, 20, 28), meanColour(sheet, 148, 156, 20, 28)), 120)
        << "the ball must show that it touched the floor";
    EXPECT_GT(apart(meanColour(sheet, 66, 94, 18, 30), meanColour(sheet, 66, 94, 2, 14)), 120)
        << "a two-hit block must look unlike a one-hit block";
}

// The game's tint: strength/256 of the level's gradient over the picture.
QRgb tint(QRgb pel, unsigned a, unsigned b, unsigned flags, int x, int y, int strength) {
    const int d = (flags & 1) ? x : y;
    const int n = (flags & 1) ? 420 : 416;
    auto channel = [&](int shift, int v) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        return (v * (256 - strength) + strength * (ca + (cb - ca) * d / n)) / 256;
    };
    return qRgb(channel(0, qRed(pel)), channel(8, qGreen(pel)), channel(16, qBlue(pel)));
}

TEST_P(EverySet, BackgroundsUnderTheirTintKeepThePanelTextAndTheBallStandingOut) {
    const std::vector<std::string> words = settingsWords();
    ASSERT_EQ(words.size(), 30u);
    // The set's own ball: the middle of the full ball's cell in its chip sheet.
    Picture chips;
    ASSERT_TRUE(loadPicture(dataDir + "/" + words[3], chips));
    ASSERT_GE(chips.width, 192);
    const QRgb ball = meanColour(chips, 132, 140, 20, 28);
    for (int level = 0; level < 5; ++level) {
        const std::string& name = words[5 + 2 * level];
        const Picture picture = mustLoad(name);
        ASSERT_EQ(picture.width, 420);
        const unsigned a = std::strtoul(words[15 + 3 * level].c_str(), nullptr, 16);
        const unsigned b = std::strtoul(words[16 + 3 * level].c_str(), nullptr, 16);
        const unsigned flags = std::strtoul(words[17 + 3 * level].c_str(), nullptr, 16);
        // White panel text on every pel of the panel (288..404 x 16..136).
        double worstPanel = 100;
        for (int y = 16; y < 136; ++y) {
            for (int x = 288; x < 404; ++x) {
                worstPanel =
                    std::min(worstPanel, contrast(white, tint(picture.at(x, y), a, b, flags, x, y, 207)));
            }
        }
        EXPECT_GE(worstPanel, 4.5) << name << ": white panel text must stay readable";
        // The silver ball against the play area (16..272 x 16..400), on average and nearly everywhere.
        double worstPlay = 100;
        for (int y = 16; y < 400; y += 2) {
            for (int x = 16; x < 272; x += 2) {
                worstPlay =
                    std::min(worstPlay, contrast(ball, tint(picture.at(x, y), a, b, flags, x, y, 207)));
            }
        }
        EXPECT_GE(worstPlay, 3.0) << name << ": the ball must stand out everywhere in the play area";
    }
}

// The game writes a line twice: a first copy at its baseline and a second 16 pels right and 16
// up. A copy in another colour than white vanishes on a field of its own colour; a white copy
// needs a field that sets it off. A copy's cell: from its start to the end of the longest text,
// 4 pels below the baseline to 12 above.
struct CopyCase {
    const char* what;
    int settingsWord;  // which picture of initial.txt: 1 title, 2 ending
    int x0, x1, baseline;
    QRgb field;       // the colour of the copy that is to vanish, every pel's; 0: none is
    double contrast;  // what a white copy here needs against every pel; 0: none falls here
};

void PrintTo(const CopyCase& c, std::ostream* out) {
    *out << c.what;
}

class TwiceDrawnText : public ::testing::TestWithParam<std::tuple<const char*, CopyCase>> {
protected:
    void SetUp() override { useSet(std::get<0>(GetParam())); }
};

TEST_P(TwiceDrawnText, VanishesOnItsOwnColourOrStandsOut) {
    const CopyCase& c = std::get<1>(GetParam());
    const std::vector<std::string> words = settingsWords();
    ASSERT_GT(static_cast<int>(words.size()), c.settingsWord);
    const Picture picture = mustLoad(words[c.settingsWord]);
    ASSERT_EQ(picture.width, 420);
    int other = 0;
    double worst = 21;
    for (int y = c.baseline - 4; y < c.baseline + 12; ++y) {
        for (int x = c.x0; x < c.x1; ++x) {
            other += picture.at(x, y) != c.field ? 1 : 0;
            worst = std::min(worst, contrast(white, picture.at(x, y)));
        }
    }
    if (c.field != 0) {
        EXPECT_EQ(other, 0) << "pels of the field are not the copy's own colour";
    }
    EXPECT_GE(worst, c.contrast) << "the white copy does not stand out everywhere";
}

INSTANTIATE_TEST_SUITE_P(
    Copies, TwiceDrawnText,
    ::testing::Combine(::testing::ValuesIn(setFolders),
                       ::testing::Values(
                           // The title's name: black, then white.
                           CopyCase{"TitleBlack", 1, 8, 92, 208, black, 0},
                           CopyCase{"TitleWhite", 1, 24, 100, 224, 0, 7.0},
                           // The ending's lines after a game: white, then dark grey; the high score alone
                           // (given up): black, then white. A holder's name runs far to the right.
                           CopyCase{"ScoreFirst", 2, 8, 412, 104, black, 7.0},
                           CopyCase{"ScoreSecond", 2, 24, 420, 120, darkGrey, 0},
                           CopyCase{"HighScoreFirst", 2, 8, 412, 208, black, 7.0},
                           CopyCase{"HighScoreSecond", 2, 24, 420, 224, darkGrey, 3.0})),
    [](const auto& test) { return setName(std::get<0>(test.param)) + "_" + std::get<1>(test.param).what; });

const auto nameOfSet = [](const auto& test) { return setName(test.param); };
INSTANTIATE_TEST_SUITE_P(Sets, EverySet, ::testing::ValuesIn(setFolders), nameOfSet);
INSTANTIATE_TEST_SUITE_P(Sets, ChipSheet, ::testing::ValuesIn(setFolders), nameOfSet);

// Each other set is what a player could make from a copy of the default one: the same picture
// names and the same profile, so the high score is shared.
TEST(OtherSets, NameTheDefaultSetsProfileAndPictures) {
    useSet("");
    const std::vector<std::string> standard = settingsWords();
    ASSERT_EQ(standard.size(), 30u);
    for (const char* folder : setFolders) {
        if (*folder == '\0') continue;
        useSet(folder);
        const std::vector<std::string> words = settingsWords();
        ASSERT_EQ(words.size(), 30u) << folder;
        EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + 15),
                  std::vector<std::string>(standard.begin(), standard.begin() + 15))
            << folder;
        EXPECT_NE(std::vector<std::string>(words.begin() + 15, words.end()),
                  std::vector<std::string>(standard.begin() + 15, standard.end()))
            << folder << " has tints of its own";
    }
}

}  // namespace
