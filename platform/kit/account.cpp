// SPDX-License-Identifier: MIT
#include "platform/account.h"

#include <pwd.h>
#include <unistd.h>

#include <string_view>
#include <vector>

// Looks up the passwd record of the real user id and returns the login and full name, or an
// untouched Account if the lookup fails or finds no record.
Account currentAccount() {
    Account account;
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd record{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return account;
    account.found = true;
    const std::string_view comment = found->pw_gecos != nullptr ? found->pw_gecos : "";
    // Only the part before the first comma: "Full Name,Room 5" gives "Full Name".
    account.fullName = comment.substr(0, comment.find(','));
    if (found->pw_name != nullptr) account.login = found->pw_name;
    return account;
}
