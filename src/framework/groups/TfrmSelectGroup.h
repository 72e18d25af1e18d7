#pragma once

#include <QDialog>
#include <QVariant>

namespace vcrm {

class TfmGroupsTemplate;

// Picks a group of a section from a second group tree (with the tree's
// full menu, so groups can be added or edited while choosing).
class TfrmSelectGroup : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectGroup(QWidget* parent = nullptr);
    TfmGroupsTemplate& Groups() const { return *m_groups; }

private:
    TfmGroupsTemplate* m_groups; // child, on pnlGroups
};

// The dialog for SectionId with CurrentId current; on OK GroupId is the
// chosen group's id and the result true, else GroupId is invalid.
bool SelectGroupDialog(const QString& Caption, int SectionId, const QVariant& CurrentId, QVariant& GroupId,
                       QWidget* Parent = nullptr);

} // namespace vcrm
