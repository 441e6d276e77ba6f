// SPDX-License-Identifier: MIT
// Profile services: string values under an application name and key in an INI file.
#pragma once

#include "platform/os2def.h"

// Opens a profile; a relative name lies under the user's configuration folder. 0 when the file
// exists and is not a readable profile (it is then left untouched).
HINI PrfOpenProfile(HAB hab, PCSZ fileName);
// Closes a profile.
BOOL PrfCloseProfile(HINI hini);
// The decimal number the value starts with, or the default when absent or the handle is 0.
LONG PrfQueryProfileInt(HINI hini, PCSZ app, PCSZ key, LONG defaultValue);
// Copies the value (or the default) terminated into buffer, cut to bufferMax; the bytes stored.
ULONG PrfQueryProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ defaultValue, PVOID buffer, ULONG bufferMax);
// Stores a value (null data removes the key) and writes the file atomically; FALSE when not stored.
BOOL PrfWriteProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ data);
// Stores number under app/numberKey and text under app/textKey in one write, only when the number
// stored there now (0 when none) is below it: of two runs storing a best score at once, the higher
// stays. *stored says whether it was written; FALSE when the file could not be read or written.
BOOL PrfWriteProfileIfHigher(HINI hini, PCSZ app, PCSZ numberKey, LONG number, PCSZ textKey, PCSZ text,
                             BOOL* stored);
