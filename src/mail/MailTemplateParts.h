#pragma once

#include <QList>
#include <QString>

namespace vcrm {

class Connection;

// One file a template keeps: a part already stored (partId > 0), kept as it
// is, or a file picked by the user (partId 0) read from `path`.
struct TemplatePartSource
{
    qint64 partId = 0;
    QString path;
    bool inner = false; // an inline picture; else an attached file
};

// Replaces the stored parts of a template by `parts` inside one
// transaction: stored parts that are listed stay untouched (their bytes are
// never re-read from a temporary copy, which another template may have
// overwritten); parts not listed go; new files are read and stored under
// their base name. A listed part of another template (a copy's pictures) is
// copied when that template is visible to the logged-in user; a new file
// that cannot be read is skipped. Throws Error on a database failure,
// leaving the old parts in place.
void StoreTemplateParts(Connection& connection, qint64 templateId, const QList<TemplatePartSource>& parts);

// The stored body of a template made displayable: every picture named by the
// temporary-path macro points into `folder`.
QString TemplateBodyForFolder(const QString& storedHtml, const QString& folder);

} // namespace vcrm
