// orvi-demo-account: writes a saved account with automatic login into the current
// user's messenger settings, so that the messenger signs in by itself. For the demo
// profile and tests only; it is not shipped.
//
//   orvi-demo-account COMPANY LOGIN < password

#include <cstdio>
#include <iostream>
#include <string>

#include "messenger/core/persist/account_info.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: orvi-demo-account COMPANY LOGIN < password\n");
        return 2;
    }
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty()) {
        std::fprintf(stderr, "orvi-demo-account: no password on standard input\n");
        return 2;
    }
    {
        orvi::CMyInfo account;
        account.SetSaveOnDestroy(false);
        account.SetCredentials(argv[1], argv[2], password);
        account.Save();
    }
    {
        orvi::COptionInfo options;
        options.SetSaveOnDestroy(false);
        options.SetAutoLogin(1);
        options.SetAutoRun(0);
        options.Save();
    }
    return 0;
}
