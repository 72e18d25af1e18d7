#pragma once

#include <QDialog>

#include <memory>

namespace vcrm {

class MemTable;
class TWebStyleButton;
class TreeList;

// "Groups": picks the mail group a rule moves messages into, from a copy of
// the user's group tree. The root, the Outbox and Sent take no messages
// from a rule: they are drawn grey and refused on OK.
class TfrmRuleGroupEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRuleGroupEdit(QWidget* parent = nullptr);
    ~TfrmRuleGroupEdit() override;

    // Copies the user's groups from the mail data module, fully expanded,
    // and focuses `groupId` when it is listed.
    void LoadGroups(qint64 groupId);
    // The focused group (0 and empty when there is none).
    qint64 GroupId() const;
    QString GroupName() const;
    // Whether rules may file messages into a group of this kind.
    static bool AcceptsRuleMessages(int sysCode);

    TreeList* tlGroups() const { return m_tlGroups; }
    TWebStyleButton* btnOK() const { return m_btnOK; }
    TWebStyleButton* btnCancel() const { return m_btnCancel; }

    void btnOKClick();

private:
    int sysCodeAt(int sourceRow) const;

    std::unique_ptr<MemTable> m_groups;
    TreeList* m_tlGroups;          // child
    TWebStyleButton* m_btnOK;      // child
    TWebStyleButton* m_btnCancel;  // child
};

} // namespace vcrm
