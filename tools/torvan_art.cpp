// SPDX-License-Identifier: MIT
// torvan_art: draws the pictures of the installation and writes them as bitmap files.
//   torvan_art [--set night|paper] OUTPUT_DIR [--preview PREVIEW_DIR SETTINGS_FILE]
// Without --set it draws the default set; with it, one of the two other sets.
// The preview folder gets PNGs of the pictures as the game shows them (the settings file's
// tints applied, the game's texts and sprites drawn in) for checking the art by eye.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>
#include <cstring>
#include <functional>

#include "tools/art_kit.h"
#include "tools/background_art.h"
#include "tools/bmp_writer.h"
#include "tools/chip_sheet.h"
#include "tools/colour_quantizer.h"
#include "tools/intro_art.h"
#include "tools/screen_art.h"

namespace {

using art::screenHeight;
using art::screenWidth;

// Draws a fixed table of pictures and writes each as a bitmap in its own depth, header and
// compression. For each Picture, main calls draw, passes the result through reduceFor to fit the
// file's colours, and hands it to BmpWriter. With a preview folder, the same reduced image also
// goes through one of the preview functions, which add tint, text and sprites, so a preview shows
// the colour loss of the file too. The level previews need the chip sheet, which main keeps from
// an earlier entry, so the order of the table matters.
struct Picture {
    const char* fileName;
    std::function<QImage()> draw;
    BmpWriter::Format format;
    int colours;  // palette size for the indexed depths
    // Colours kept exactly besides black and white: the game's own text colours a picture's
    // fields are matched to.
    QList<QRgb> exact = {};
};

// A level tint of the settings file: two 0xBBGGRR colours and flags (bit 0: left to right).
struct Tint {
    // The gradient starts from a at the left or bottom edge and runs towards b at the opposite
    // one.
    quint32 a = 0;
    quint32 b = 0;
    quint32 flags = 0;
};

// The five tints that follow the fifteen names of a settings file.
bool readTints(const QString& path, Tint (&tints)[5]) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    // Line breaks and runs of spaces all become single separators, so the file is read as a flat
    // list of words. A name with a space in it would count as two and shift every tint after it.
    const QStringList words = QString::fromLocal8Bit(file.readAll()).simplified().split(QLatin1Char(' '));
    if (words.size() < 30) return false;
    for (int i = 0; i < 5; ++i) {
        bool ok[3];
        // Three hexadecimal words per tint after the 15 names: tint 0 is words 15 to 17 and tint 4
        // is words 27 to 29, hence the minimum of 30. Further words are ignored.
        tints[i] = {words[15 + 3 * i].toUInt(&ok[0], 16), words[16 + 3 * i].toUInt(&ok[1], 16),
                    words[17 + 3 * i].toUInt(&ok[2], 16)};
        if (!ok[0] || !ok[1] || !ok[2]) return false;
    }
    return true;
}

// The game's gradient blend: strength/256 of the gradient over the picture.
QImage tinted(const QImage& source, quint32 a, quint32 b, quint32 flags, int strength) {
    // The loop below treats each scan line as an array of QRgb, which holds only for a 32-bit
    // format. Indexed pictures are expanded here, and the source stays unchanged.
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int keep = 256 - strength;
    const int w = image.width();
    const int h = image.height();
    for (int qy = 0; qy < h; ++qy) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(qy));
        // The gradient is measured from the bottom row up, while the image's rows run from the top
        // down.
        const int row = h - 1 - qy;
        for (int x = 0; x < w; ++x) {
            const int d = (flags & 1) ? x : row;
            const int n = (flags & 1) ? w : h;
            // One colour channel of the gradient at this pel, in whole numbers. From 0 to 255 over
            // 4 steps, d = 3 gives 255 * 3 / 4 = 191; d stops at n - 1, so b itself is approached
            // but not reached.
            auto g = [&](int shift) {
                const int ca = static_cast<int>((a >> shift) & 0xFF);
                const int cb = static_cast<int>((b >> shift) & 0xFF);
                return ca + (cb - ca) * d / n;
            };
            // The two weights add up to 256, so a result cannot leave 0 to 255. At strength 128, a
            // picture value of 200 and a gradient value of 100 give (25600 + 12800) / 256 = 150.
            // Blue sits in the high byte of a tint, so it takes shift 16 and red takes shift 0.
            const int blue = (qBlue(line[x]) * keep + strength * g(16)) / 256;
            const int green = (qGreen(line[x]) * keep + strength * g(8)) / 256;
            const int red = (qRed(line[x]) * keep + strength * g(0)) / 256;
            line[x] = qRgb(red, green, blue);
        }
    }
    return image;
}

// The chip sheet's (target OR image) AND mask, as the game draws a sprite.
void blitChip(QImage& target, int x, int pmBottom, const QImage& chips, int sx, int sy, int w, int h) {
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const int tx = x + i;
            // pmBottom counts up from the bottom edge. With pmBottom 16 and h 32, the last row, j
            // = 31, lands on screenHeight - 17, leaving 16 rows free beneath it.
            const int ty = screenHeight - pmBottom - h + j;
            const int cy = chips.height() - sy - h + j;
            // The image half lies one chipSize to the right of its mask, and sy is counted from
            // the bottom of the sheet as well.
            const QRgb image = chips.pixel(sx + layout::chipSize + i, cy);
            const QRgb mask = chips.pixel(sx + i, cy);
            const QRgb below = target.pixel(tx, ty);
            // A black image pel under a white mask pel keeps the background; a white image pel
            // gives exactly the mask's colour.
            target.setPixel(tx, ty, ((below | image) & mask) | 0xFF000000u);
        }
    }
}

// Where the game starts a panel line's text.
constexpr int panelTextX = layout::panelLeft + layout::fontWidth;

void drawGameText(QPainter& p, int x, int pmBaseline, const QString& text, const QColor& colour) {
    p.setFont(art::gameTextFont());
    p.setPen(colour);
    p.drawText(QPointF(x, screenHeight - pmBaseline), text);
}

QImage previewLevel(int level, const Tint& t, const QImage& background, const QImage& chips) {
    const QImage back = tinted(background, t.a, t.b, t.flags, layout::levelTintStrength);
    QImage screen = back.copy();
    {
        // The painter has its own block so that it has finished before blitChip changes the pels
        // of screen directly.
        QPainter p(&screen);
        p.setPen(QColor(128, 128, 128));
        // The frame runs 2 pels outside the field, which spans 16 to 272 across and 16 to 400 up.
        // Grey on the left and top with white on the right and bottom makes it look sunken.
        p.drawLine(14, screenHeight - 14, 14, screenHeight - 402);
        p.drawLine(14, screenHeight - 402, 274, screenHeight - 402);
        p.setPen(Qt::white);
        p.drawLine(274, screenHeight - 402, 274, screenHeight - 14);
        p.drawLine(274, screenHeight - 14, 14, screenHeight - 14);
        static const char* faces[] = {"(^_^)/'", "(^o^)", "<(@_@)>", "(T-T)", "(x x)"};
        drawGameText(p, panelTextX, 121, QStringLiteral("Level %1 / 4").arg(level), Qt::white);
        drawGameText(p, panelTextX, 91, QString::fromLatin1(faces[level]), Qt::white);
        drawGameText(p, panelTextX, 61, QStringLiteral("Score 1234"), Qt::white);
        drawGameText(p, panelTextX, 31, QStringLiteral("Blocks 27 / 32"), Qt::white);
    }
    const bool striped = level == 1 || level == 2;
    const int k = (level == 0 || level == 3) ? 4 : 1;
    for (int i = 0; i < 32; ++i) {
        // Leaves three gaps in the wall, where the tinted background shows through.
        if (i == 11 || i == 20 || i == 29) continue;
        // On striped levels the rows alternate: blocks 0 to 7 get life 1, 8 to 15 get life 2, then
        // 1 and 2 again.
        const int life = striped ? (i / 8) % 2 + 1 : 1;
        const int left = 32 * (i % 8);
        // Eight blocks to a row, each row 16 pels lower, and the whole wall moved down by k rows.
        // Block 10 with k = 1 gets left 64 and bottom 384 - 16 - 16 - 16 = 336, before the field's
        // offset of 16 is added.
        const int bottom = 384 - (i / 8) * 16 - k * 16 - 16;
        blitChip(screen, 16 + left, 16 + bottom, chips, 64, life == 1 ? 16 : 0, 32, 16);
    }
    blitChip(screen, 16 + 112, 16, chips, 0, 0, 32, 32);
    blitChip(screen, 16 + 60, 16 + 150, chips, 128, 16, 16, 16);
    blitChip(screen, 16 + 200, 16 + 90, chips, 144, 16, 16, 16);
    return screen;
}

QImage previewTitle(const QImage& title) {
    QImage screen = title.convertToFormat(QImage::Format_RGB32);
    QPainter p(&screen);
    drawGameText(p, 8, 208, QStringLiteral("TORVAN"), Qt::black);
    // Drawn second, 16 pels right of and above the black copy, so white wins where the two
    // overlap.
    drawGameText(p, 24, 224, QStringLiteral("TORVAN"), Qt::white);
    return screen;
}

QImage previewEnding(const QImage& ending, bool afterEntry) {
    QImage screen = ending.convertToFormat(QImage::Format_RGB32);
    QPainter p(&screen);
    const QColor grey(128, 128, 128);
    drawGameText(p, 8, 104, QStringLiteral(" Score : 4321"), afterEntry ? Qt::black : Qt::white);
    drawGameText(p, 24, 120, QStringLiteral(" Score : 4321"), grey);
    drawGameText(p, 8, 208, QStringLiteral("High Score : 4321 by WWWWWWWW"), Qt::white);
    drawGameText(p, 24, 224, QStringLiteral("High Score : 4321 by WWWWWWWW"), grey);
    return screen;
}

QImage previewHighScoreOnly(const QImage& ending) {
    QImage screen = ending.convertToFormat(QImage::Format_RGB32);
    QPainter p(&screen);
    drawGameText(p, 8, 208, QStringLiteral("High Score : 4321 by DEFAULT"), Qt::black);
    drawGameText(p, 24, 224, QStringLiteral("High Score : 4321 by DEFAULT"), Qt::white);
    return screen;
}

QImage reduceFor(const QImage& image, const Picture& picture) {
    if (picture.format.bitCount == 24) return image;
    if (picture.format.bitCount == 1) {
        // Black and white only: every pel darker than mid grey is a set bit.
        QImage mono(image.size(), QImage::Format_Indexed8);
        // The table's order must match the values stored below: index 0 is white and index 1 is
        // black.
        mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                mono.setPixel(x, y, qGray(image.pixel(x, y)) < 128 ? 1 : 0);
        }
        return mono;
    }
    // The exact colours keep the text's grey in the ending picture from being replaced by a near
    // match.
    return ColourQuantizer::reduce(image, picture.colours,
                                   QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)} + picture.exact);
}

}  // namespace

int main(int argc, char** argv) {
    // Fonts need a GUI application; no window is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--set") == 0) {
        if (std::strcmp(argv[2], "night") == 0) {
            art::setLook(art::Look::Night);
        } else if (std::strcmp(argv[2], "paper") == 0) {
            art::setLook(art::Look::Paper);
        } else {
            std::fprintf(stderr, "torvan_art: no set %s (night or paper)\n", argv[2]);
            return 2;
        }
        // Drops the option and its value, so OUTPUT_DIR is argv[1] with or without a set, and the
        // checks below need just one form.
        argv += 2;
        argc -= 2;
    }
    if (argc != 2 && !(argc == 5 && std::strcmp(argv[2], "--preview") == 0)) {
        std::fprintf(
            stderr,
            "usage: torvan_art [--set night|paper] OUTPUT_DIR [--preview PREVIEW_DIR SETTINGS_FILE]\n");
        return 2;
    }
    Tint tints[5];
    // Read before any folder is made or picture drawn, so a bad settings file leaves no output
    // behind.
    if (argc == 5 && !readTints(QString::fromLocal8Bit(argv[4]), tints)) {
        std::fprintf(stderr, "torvan_art: cannot read the tints of %s\n", argv[4]);
        return 1;
    }
    if (!art::fontsAvailable()) return 1;
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    // An empty name stands for no previews from here on.
    const QString previewDir = argc == 5 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (!QDir().mkpath(outDir) || (!previewDir.isEmpty() && !QDir().mkpath(previewDir))) {
        std::fprintf(stderr, "torvan_art: cannot make the output folder\n");
        return 1;
    }

    using H = BmpWriter::Header;
    using C = BmpWriter::Compression;
    const BmpWriter::Format rgb{24, H::Windows, C::None};
    const BmpWriter::Format indexed8{8, H::Windows, C::None};
    // chips.bmp must come before the back pictures, whose previews draw sprites from it. A colours
    // value of 0 marks 24-bit entries, which reduceFor returns before looking at it.
    const std::vector<Picture> pictures = {
        {"title.bmp", art::drawTitle, rgb, 0},
        {"ending.bmp", art::drawEnding, {4, H::Windows, C::None}, 16, {qRgb(128, 128, 128)}},
        {"chips.bmp", art::drawChipSheet, indexed8, 256},
        {"intro0.bmp", [] { return art::drawIntro(0); }, indexed8, 256},
        {"intro1.bmp", [] { return art::drawIntro(1); }, indexed8, 256},
        {"intro2.bmp", [] { return art::drawIntro(2); }, indexed8, 256},
        {"intro3.bmp", [] { return art::drawIntro(3); }, indexed8, 256},
        {"intro4.bmp", [] { return art::drawIntro(4); }, indexed8, 256},
        {"intro5.bmp", [] { return art::drawIntro(5); }, {8, H::Windows, C::Rle8}, 256},
        {"back0.bmp", [] { return art::drawBackground(0); }, rgb, 0},
        {"back1.bmp", [] { return art::drawBackground(1); }, rgb, 0},
        {"back2.bmp", [] { return art::drawBackground(2); }, {24, H::Os2, C::None}, 0},
        {"back3.bmp", [] { return art::drawBackground(3); }, rgb, 0},
        {"back4.bmp", [] { return art::drawBackground(4); }, {1, H::Windows, C::None}, 2},
    };

    QImage chips;
    for (const Picture& picture : pictures) {
        const QImage drawn = reduceFor(picture.draw(), picture);
        const QString path = QDir(outDir).filePath(QString::fromLatin1(picture.fileName));
        // A failed write ends the run; files written before it stay in the folder.
        if (!BmpWriter::write(path, drawn, picture.format)) {
            std::fprintf(stderr, "torvan_art: cannot write %s\n", qPrintable(path));
            return 1;
        }
        if (previewDir.isEmpty()) continue;
        // Cuts off ".bmp"; what is left picks the preview below and names its PNG.
        const QString name = QString::fromLatin1(picture.fileName).chopped(4);
        const QImage shown = drawn.convertToFormat(QImage::Format_RGB32);
        if (name == QLatin1String("chips")) chips = shown;
        QImage preview;
        if (name == QLatin1String("title")) {
            preview = previewTitle(shown);
        } else if (name == QLatin1String("ending")) {
            preview = previewEnding(shown, false);
            previewEnding(shown, true)
                .save(QDir(previewDir).filePath(QStringLiteral("ending-after-entry.png")));
            previewHighScoreOnly(shown).save(
                QDir(previewDir).filePath(QStringLiteral("ending-high-score.png")));
        } else if (name.startsWith(QLatin1String("intro"))) {
            preview = tinted(shown, layout::introTintFrom, layout::introTintTo, layout::introTintFlags,
                             layout::introTintStrength);
        } else if (name.startsWith(QLatin1String("back"))) {
            // The last character of the name is the level, so back3 uses tints[3]. Names must end
            // in 0 to 4 to stay within the five tints and the five faces.
            const int level = name.back().digitValue();
            preview = previewLevel(level, tints[level], shown, chips);
        } else {
            // The chip sheet ends up here, enlarged four times each way without smoothing so that
            // single pels can be seen.
            preview = shown.scaled(shown.size() * 4);
        }
        preview.save(QDir(previewDir).filePath(name + QStringLiteral(".png")));
    }
    return 0;
}
