// SPDX-License-Identifier: MIT
// The system account the program runs under, as the password database knows it.
#pragma once

#include <string>

struct Account {
    // The database holds the account; both names are empty when it does not.
    bool found = false;
    // The comment field's first comma-separated part: the full name where one is set.
    std::string fullName;
    std::string login;
};

Account currentAccount();
