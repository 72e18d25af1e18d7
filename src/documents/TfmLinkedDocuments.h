#pragma once

#include "documents/TfmDocumentData.h"
#include "framework/templates/IDetailPage.h"

#include <QHash>

namespace vcrm {

// The documents linked to a subject (a document, an e-mail message) through
// a link table of (Subject_id, Document_id) rows: Add links documents picked
// in the document picker, Delete unlinks the selected ones (the documents
// stay); the host's script hears each change through "OnLinkDocument".
// A document is never linked to itself, nor twice to the same subject.
class TfmLinkedDocuments : public TfmDocumentData, public IDetailPage
{
    Q_OBJECT
public:
    TfmLinkedDocuments(QWidget* Owner, const QString& RegistryKey, int SectionId = 12);
    ~TfmLinkedDocuments() override;

    const QString& LinkTable() const { return m_linkTable; }
    qint64 SubjectId() const { return m_subjectId; }
    void SetSubjectId(qint64 Id);
    // cm_DocumentInDocument or cm_DocumentInMessage; sets the list up and
    // activates it. Throws Error for any other table.
    virtual void SetLinkTable(const QString& Table);

    // The link row's id of the list's row of document DocumentId; -1 when none.
    virtual qint64 GetLinkId(qint64 DocumentId) const;
    // Links the document (when CanLink) and tells the script; true when linked.
    virtual bool LinkDocument(qint64 DocumentId);
    virtual bool IsNotLinked(qint64 DocumentId) const;
    // Warns and refuses a document already linked, or the subject itself.
    virtual bool CanLink(qint64 DocumentId) const;

    void UpdateButtons() override;
    void AddRecord(bool Copy) override;
    void EditRecord() override;
    void DeleteSelected() override;
    // Deletes the link row LinkId, never the document.
    void DeleteRecord(qint64 LinkId) override;

    QWidget* Widget() override { return this; }
    void ShowRecord(bool Editable, qint64 Id) override;

protected:
    void BuildEngine(int TypeId) override;
    QString ExpandMacros(const QString& SQL, const QString& FilterText) const override;
    void EnableConditions(bool SingleRecord) override;
    void SetQueryParameters(SqlQuery& Query) override;

private:
    // Stores the link rows of the documents to the subject, all or none; a
    // subject or document another user deleted meanwhile is said by name,
    // a document by its name in `Names` when it has one there.
    void insertLinks(const QList<qint64>& DocumentIds, const QHash<qint64, QString>& Names = {});
    // The names the document picker's list shows for the documents.
    static QHash<qint64, QString> PickedNames(const QList<qint64>& DocumentIds);

    QString m_linkTable;
    qint64 m_subjectId = -1;
    TSQLConditionItem* m_subjectCondition = nullptr; // owned by the engine
};

} // namespace vcrm
