// SPDX-License-Identifier: MIT
// Feeds each input as a help library to its parser. Whatever the bytes, the panels it keeps have
// unique numbers in 1..65535 and a title, and every link leads to a panel of the library.
#include <cstdint>
#include <set>

#include "helplibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const HelpLibrary library =
        HelpLibrary::parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
                           QStringLiteral("fuzz.hlp"));
    std::set<int> numbers;
    for (const HelpPanel& panel : library.panels()) {
        if (panel.number < 1 || panel.number > 0xFFFF || !numbers.insert(panel.number).second)
            __builtin_trap();
        if (panel.title.trimmed().isEmpty()) __builtin_trap();
    }
    for (const HelpPanel& panel : library.panels()) {
        if (library.panel(panel.number) != &panel) __builtin_trap();
        for (const HelpBlock& block : panel.blocks) {
            for (const HelpSpan& span : block.spans) {
                if (span.link == 0) continue;
                if (numbers.count(span.link) == 0 || library.panel(span.link) == nullptr) __builtin_trap();
                if (span.text.isEmpty()) __builtin_trap();
            }
        }
    }
    return 0;
}
