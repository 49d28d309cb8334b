/*
 * Copies the current profile's connection values into a BackupLogin.
 */
#include "tools/backupCommand.h"

#include "db/kcProfile.h"

BackupLogin CurrentProfileLogin()
{
    const kcProfile& p = profiles::Current();
    return {p.host, p.port, p.database, p.user, p.pass};
}
