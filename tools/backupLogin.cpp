#include "tools/backupCommand.h"

namespace {
// The connection cycle sets these each time it connects; they live as long as the process.
BackupLogin& CurrentLogin()
{
    static BackupLogin login;
    return login;
}
}  // namespace

BackupLogin CurrentProfileLogin() { return CurrentLogin(); }

void SetCurrentProfileLogin(const BackupLogin& login) { CurrentLogin() = login; }
