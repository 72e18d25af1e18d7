/*
 * Keeps the files of a mail template in step with an edited list, and prepares a stored template
 * body for display. Saving compares the part ids in the database with the listed ones, then
 * deletes, copies and inserts rows; one transaction spans the reads and writes, so the commit at
 * the end makes them take effect together. The body function is independent of this and works on
 * text alone.
 */
#include "mail/MailTemplateParts.h"

#include "core/ServiceRoutines.h"
#include "mail/MailRoutines.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Transaction.h"
#include "platform/store/FileIo.h"

#include <QFileInfo>
#include <QSet>
#include <QUrl>

namespace vcrm {

void StoreTemplateParts(Connection& connection, qint64 templateId, const QList<TemplatePartSource>& parts)
{
    Transaction transaction(connection);
    QSet<qint64> stored;
    {
        SqlQuery q(&connection);
        q.setSql(QStringLiteral("select id from cm_MailMessageTemplatePart where Template_id = :tid"));
        q.paramByName(QStringLiteral("tid")).setAsInteger(templateId);
        for (q.open(); !q.eof(); q.next())
            stored.insert(q.field(0).asInteger());
    }
    QSet<qint64> kept;
    // With parts 4 and 5 stored and a list of 5, 9 and a new path, 5 is kept, 4 is deleted, 9 goes
    // to the copy query and the path to the insert.
    for (const TemplatePartSource& part : parts)
        if (part.partId > 0 && stored.contains(part.partId))
            kept.insert(part.partId);
    SqlQuery remove(&connection);
    remove.setSql(QStringLiteral("delete from cm_MailMessageTemplatePart where id = :id"));
    for (qint64 id : std::as_const(stored)) {
        if (kept.contains(id))
            continue;
        remove.paramByName(QStringLiteral("id")).setAsInteger(id);
        remove.execSql();
    }
    SqlQuery insert(&connection);
    insert.setSql(QStringLiteral(
        "insert into cm_MailMessageTemplatePart (Template_id, FileName, FileContent, IsInner, FileSize) "
        "values (:tid, :name, :content, :inner, :size)"));
    // a part of another template (a copy's pictures) is copied in the
    // database, from a template the user may see
    SqlQuery copy(&connection);
    // The select yields no row when the part is gone or its template is another user's private
    // one, so nothing is inserted and no error arises.
    copy.setSql(QStringLiteral(
        "insert into cm_MailMessageTemplatePart (Template_id, FileName, FileContent, IsInner, FileSize) "
        "select :tid, p.FileName, p.FileContent, p.IsInner, p.FileSize from cm_MailMessageTemplatePart p "
        "join cm_MailMessageTemplate t on t.id = p.Template_id "
        "where p.id = :pid and p.Template_id <> :tid2 and (t.IsPrivate = 0 or t.Owner_id = :user)"));
    for (const TemplatePartSource& part : parts) {
        if (part.partId > 0 && !stored.contains(part.partId)) {
            copy.paramByName(QStringLiteral("tid")).setAsInteger(templateId);
            copy.paramByName(QStringLiteral("tid2")).setAsInteger(templateId);
            copy.paramByName(QStringLiteral("pid")).setAsInteger(part.partId);
            copy.paramByName(QStringLiteral("user")).setAsInteger(GetCurrentUserID());
            copy.execSql();
        }
        if (part.partId > 0)
            continue;
        // An empty path gives an empty name, which skips the read.
        const QString name = QFileInfo(part.path).fileName();
        const std::optional<QByteArray> read = name.isEmpty() ? std::nullopt : readChosenFile(part.path);
        if (!read)
            continue; // a picked file that vanished is not stored
        const QByteArray& bytes = *read;
        insert.paramByName(QStringLiteral("tid")).setAsInteger(templateId);
        insert.paramByName(QStringLiteral("name")).setAsString(name);
        insert.paramByName(QStringLiteral("content")).setAsBlob(bytes);
        insert.paramByName(QStringLiteral("inner")).setAsInteger(part.inner ? 1 : 0);
        // The size comes from the bytes just read, so it agrees with the stored content.
        insert.paramByName(QStringLiteral("size")).setAsInteger(bytes.size());
        insert.execSql();
    }
    transaction.commit();
}

QString TemplateBodyForFolder(const QString& storedHtml, const QString& folder)
{
    const QString macro = QLatin1String(kTempPathMacro);
    const QString url = QUrl::fromLocalFile(folder).toString() + u'/';
    // The form with the scheme has to be replaced first: the folder's URL already carries its own
    // scheme, so replacing the bare macro first would leave the scheme doubled.
    QString html = storedHtml;
    // stored bodies keep the scheme in front of the macro, or not
    html.replace(QStringLiteral("file://") + macro, url, Qt::CaseInsensitive);
    html.replace(macro, url);
    return html;
}

} // namespace vcrm
