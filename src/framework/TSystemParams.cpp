/*
 * Gives scripts a read-only view of the session: the user properties read the program's globals at
 * each call, so nothing is cached here, and parameters are fetched through dmAddInfo.
 */
#include "framework/TSystemParams.h"

#include "core/ServiceRoutines.h"
#include "core/TdmAddInfo.h"

namespace vcrm {

TSystemParams* SessionSystemParams = nullptr;

TSystemParams::TSystemParams(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("SystemParams"));
}

int TSystemParams::UserId() const
{
    return CurrentUserID;
}

QString TSystemParams::UserName() const
{
    return CurrentUserName;
}

int TSystemParams::UserCompanyID() const
{
    // A Null id converts to 0.
    return CurrentUserCompanyID.toInt();
}

bool TSystemParams::UserIsAdmin() const
{
    return CurrentUserIsAdmin;
}

QVariant TSystemParams::ParamValue(const QString& Code, const QVariant& Default) const
{
    if (!dmAddInfo)
        return Default;
    // a code with LIKE's wildcards reads more rows, but only the exact code counts
    return TdmAddInfo::GetSysInfo(dmAddInfo->OpenSysInfo(Code), Code, Default);
}

bool TSystemParams::ParamValueAsBoolean(const QString& Code) const
{
    const QVariant value = ParamValue(Code, 0);
    bool ok = false;
    // A text "1" converts and gives true, while 0, 2 or a text such as "yes" gives false.
    return value.toInt(&ok) == 1 && ok;
}

} // namespace vcrm

#include "moc_TSystemParams.cpp"
