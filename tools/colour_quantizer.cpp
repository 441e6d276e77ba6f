// SPDX-License-Identifier: MIT
#include "tools/colour_quantizer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <map>

namespace {

// Counts how often each colour occurs, sets the reserved ones aside and gives the rest either
// exact entries or, when they are too many, averages from medianCut. The palette holds the
// reserved colours first and the shared ones after them, and the search for the nearest entry
// depends on that order. Colours are compared with their alpha forced to opaque, so equal ones
// match wherever they came from.
int channel(QRgb colour, int c) {
    return c == 0 ? qRed(colour) : c == 1 ? qGreen(colour) : qBlue(colour);
}

// A squared distance, good for comparing only; its largest value, 9 * 255 * 255 = 585225, fits an
// int with ease.
int distance(QRgb a, QRgb b) {
    const int dr = qRed(a) - qRed(b);
    const int dg = qGreen(a) - qGreen(b);
    const int db = qBlue(a) - qBlue(b);
    // Green weighs most and blue least, roughly as the eye sees them.
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

}  // namespace

// Boxes are ranges of one list, end excluded, so sorting inside a box leaves the others alone. The
// list must not be empty and counts must be positive, or the averages would divide by zero; reduce
// calls this only with more colours than boxes.
QList<QRgb> ColourQuantizer::medianCut(QList<Entry> colours, int boxes) {
    struct Box {
        int begin;
        int end;
    };
    auto extent = [&](const Box& box, int c) {
        int low = 255;
        int high = 0;
        for (int i = box.begin; i < box.end; ++i) {
            low = std::min(low, channel(colours[i].colour, c));
            high = std::max(high, channel(colours[i].colour, c));
        }
        return high - low;
    };
    QList<Box> list{{0, static_cast<int>(colours.size())}};
    while (list.size() < boxes) {
        // Split the box whose widest channel, weighted by its pels, is the largest.
        int best = -1;
        qint64 bestScore = 0;
        int bestChannel = 0;
        for (int b = 0; b < list.size(); ++b) {
            // A single colour cannot be split.
            if (list[b].end - list[b].begin < 2) continue;
            qint64 pels = 0;
            for (int i = list[b].begin; i < list[b].end; ++i) pels += colours[i].count;
            for (int c = 0; c < 3; ++c) {
                // A range of 10 over 500 pels (5000) is split before a range of 200 over 20 pels
                // (4000).
                const qint64 score = static_cast<qint64>(extent(list[b], c)) * pels;
                if (score > bestScore) {
                    bestScore = score;
                    best = b;
                    bestChannel = c;
                }
            }
        }
        // Every box is down to one colour, so the palette stays smaller than asked.
        if (best < 0) break;
        const Box box = list[best];
        std::stable_sort(colours.begin() + box.begin, colours.begin() + box.end,
                         [&](const Entry& a, const Entry& b) {
                             const int ca = channel(a.colour, bestChannel);
                             const int cb = channel(b.colour, bestChannel);
                             // Ties go by the whole colour, which fixes the order completely.
                             return ca != cb ? ca < cb : a.colour < b.colour;
                         });
        qint64 total = 0;
        for (int i = box.begin; i < box.end; ++i) total += colours[i].count;
        qint64 seen = 0;
        int split = box.begin + 1;
        // Cuts where half the pels are reached: counts 6, 1, 1, 2 split after the first, since 2 *
        // 6 >= 10. Stopping before the last colour keeps both parts filled.
        for (int i = box.begin; i < box.end - 1; ++i) {
            seen += colours[i].count;
            split = i + 1;
            if (2 * seen >= total) break;
        }
        list[best] = {box.begin, split};
        list.append({split, box.end});
    }
    QList<QRgb> palette;
    for (const Box& box : list) {
        std::array<qint64, 3> sum{};
        qint64 pels = 0;
        for (int i = box.begin; i < box.end; ++i) {
            for (int c = 0; c < 3; ++c) sum[c] += channel(colours[i].colour, c) * colours[i].count;
            pels += colours[i].count;
        }
        // Adding half the divisor rounds to nearest: a sum of 7 over 2 pels gives 4, not 3.
        palette.append(qRgb(static_cast<int>((sum[0] + pels / 2) / pels),
                            static_cast<int>((sum[1] + pels / 2) / pels),
                            static_cast<int>((sum[2] + pels / 2) / pels)));
    }
    return palette;
}

QImage ColourQuantizer::reduce(const QImage& image, int maxColours, const QList<QRgb>& reserved) {
    maxColours = std::clamp(maxColours, 2, 256);
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    // An ordered map keeps the palette the same from run to run.
    std::map<QRgb, qint64> histogram;
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) ++histogram[line[x] | 0xFF000000u];
    }
    QList<QRgb> fixed;
    // A colour named twice gets one entry; one that the picture lacks still takes its place.
    for (QRgb colour : reserved) {
        if (!fixed.contains(colour | 0xFF000000u)) fixed.append(colour | 0xFF000000u);
    }
    QList<Entry> others;
    for (const auto& [colour, count] : histogram) {
        if (!fixed.contains(colour)) others.append({colour, count});
    }
    const int room = maxColours - static_cast<int>(fixed.size());
    QList<QRgb> shared;
    if (static_cast<int>(others.size()) <= room) {
        for (const Entry& entry : others) shared.append(entry.colour);
    } else if (room > 0) {
        shared = medianCut(others, room);
    }
    QList<QRgb> palette = fixed + shared;

    // Starts with the reserved colours, so their pels are found at once, and then remembers each
    // searched colour so that it is searched just once.
    std::map<QRgb, int> lookup;
    for (int i = 0; i < fixed.size(); ++i) lookup[fixed[i]] = i;
    auto indexOf = [&](QRgb colour) {
        auto found = lookup.find(colour);
        if (found != lookup.end()) return found->second;
        // The search starts behind the reserved entries, which keeps near misses off them.
        int best = static_cast<int>(fixed.size());
        int bestDistance = INT_MAX;
        for (int i = static_cast<int>(fixed.size()); i < palette.size(); ++i) {
            const int d = distance(colour, palette[i]);
            // On equal distances the earlier entry wins; a colour kept exactly finds itself at
            // distance 0.
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        if (best >= palette.size()) best = 0;  // nothing but reserved colours to choose from
        lookup[colour] = best;
        return best;
    };

    QImage out(source.size(), QImage::Format_Indexed8);
    out.setColorTable(QList<QRgb>(palette.begin(), palette.end()));
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uchar* target = out.scanLine(y);
        for (int x = 0; x < source.width(); ++x)
            target[x] = static_cast<uchar>(indexOf(line[x] | 0xFF000000u));
    }
    return out;
}
