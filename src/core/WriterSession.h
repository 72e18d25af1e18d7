#pragma once

#include <functional>

namespace vcrm {

// What the record writer and the change-log options read of the session at
// the moment they write: the logged-in user (the login globals) and the main
// window's system settings. The main window installs a source that adds its
// settings; until then the session is the login globals (CurrentUserID,
// CurrentUserIsAdmin) with every setting off.
struct TWriterSession
{
    int CurrentUserID = 0;
    bool CurrentUserIsAdmin = false;
    bool UserCanDeleteRecords = false;
    bool ChangeLogEnabled = false;
    bool ChangeLogOtherTables = false;
};

TWriterSession CurrentWriterSession();
// An empty source restores the default session.
void SetWriterSessionSource(std::function<TWriterSession()> source);

} // namespace vcrm
