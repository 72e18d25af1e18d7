#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace vcrm::test {

// Adds a private mail box named Name, owned by Owner, right under the root of
// the mail boxes (the kind of box a user makes); false if the database
// refused it.
inline bool addMailBox(QSqlDatabase database, const QString& name, qint64 owner)
{
    QSqlQuery insert(database);
    insert.prepare(QStringLiteral("INSERT INTO cm_MailGroup (Parent_id, Name, IsPrivate, Owner_id, SysCode, IsRoot, "
                                  "IsFiltered) SELECT id, ?, 1, ?, 330, 0, 0 FROM cm_MailGroup WHERE SysCode = 25"));
    insert.addBindValue(name);
    insert.addBindValue(owner);
    return insert.exec();
}

} // namespace vcrm::test
