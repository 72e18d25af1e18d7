#pragma once

#include "forms/TfmRightsFrame.h"
#include "platform/widgets/RefillingComboBox.h"

class QComboBox;
class QLabel;

namespace vcrm {

class SqlQuery;

// A user's default rights: what the records he creates in a section (and,
// for documents, of a document type) receive.
class TfmDefaultRights : public TfmRightsFrame
{
    Q_OBJECT
public:
    explicit TfmDefaultRights(QWidget* parent = nullptr);

    // The user whose default rights are shown.
    qint64 OwnerId = 0;

    // Fills the section pick list with the main sections; the first is chosen.
    void FillSections();
    // Shows OwnerId's default rights for the chosen section and RecordType.
    void ShowRights(qint64 OwnerId, int RecordType);

    QComboBox& edtSection() const { return *m_edtSection; }
    QComboBox& lupType() const { return *m_lupType; }
    int Section() const;
    int RecordType() const;

protected:
    QString RightsTable() const override;
    int CurrentUserRights(qint64 Record) const override;
    bool MayChangeRights(qint64 Record) const override;
    void InsertGrant(qint64 Record, const TRightsGrantee& Grantee, bool CanWrite) const override;
    bool HasGrant(qint64 Record, const TRightsGrantee& Grantee, bool CanWrite) const override;

private:
    void sectionChanged();
    void fillTypes();

    QComboBox* m_edtSection; // child
    QWidget* m_pnlType;      // child
    RefillingComboBox* m_lupType; // child
    SqlQuery* m_qrType;      // child
};

} // namespace vcrm
