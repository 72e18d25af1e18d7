#pragma once

#include "controls/TWebStyleLabel.h"

#include <QFrame>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>



namespace vcrm {

class DataSet;
class SqlQuery;
class TLinkBox;

class TSectionAction;
using TSectionActionList = QList<TSectionAction*>;

// One action of a section's actions panel: a row of cm_SectionAction and its
// link label (with a separator line above it when it begins a group). An
// action adds itself to its list when created and removes itself when freed.
class TSectionAction : public QObject
{
    Q_OBJECT
public:
    explicit TSectionAction(TSectionActionList& List);
    ~TSectionAction() override;

    qint64 id = -1; // -1: not stored yet
    int Section_id = -1;
    QString Name;
    QString Description;
    int PositionIndex = 0;
    bool BeginGroup = false;

    const QString& Code() const { return m_code; }
    // Codes are held upper-cased: they are unique within a section whatever
    // the case they were typed in.
    virtual void SetCode(const QString& Text);

    virtual int IndexInList() const;
    virtual bool CanMoveUp() const;
    virtual bool CanMoveDown() const;
    virtual TSectionAction* Previous() const; // nullptr at the ends
    virtual TSectionAction* Next() const;

    virtual void LoadFromDataSet(const DataSet& Data);
    // The separator (when BeginGroup) and the link label, below what the box holds.
    virtual void CreateControls(TLinkBox& Parent);
    virtual void UpdateControls();
    TWebStyleLabel* Label() const { return m_label; }
    QFrame* Separator() const { return m_separator; }

    // --- storage, each on a query of its own on the program's connection
    virtual void Insert();
    // Writes the columns changed since the action was read or written: a
    // column left alone (the name when only the place moved) is not written
    // back over what another user stored meanwhile, and a changed one only
    // while the row still holds what was read. False, with nothing written,
    // when another user deleted the row or changed one of those columns.
    virtual bool Update();
    // Deletes the row only while it holds what was read (what the user was
    // asked about); false, with nothing deleted, when it does not (any more).
    virtual bool Delete();
    static qint64 IdByCode(int SectionId, const QString& Code); // -1 when none
    virtual int NextPosition() const; // 1 for a section without actions
    // Both positions are stored, or neither: false, with the order kept,
    // when either row is no longer where it was read.
    virtual bool SwapPosition(TSectionAction& Other);
    virtual bool MoveUp();
    virtual bool MoveDown();

private:
    // The six stored columns as the statement's parameters.
    void bindColumns(SqlQuery& Query) const;
    // The columns as they were read or last written.
    struct Columns
    {
        int Section_id = -1;
        QString Code;
        QString Name;
        QString Description;
        int PositionIndex = 0;
        bool BeginGroup = false;
    };
    Columns columns() const;
    // The statement's condition (" and ..." on the columns named) that the
    // row still holds them as read, its values bound; empty when the action
    // was never read.
    QString storedCondition(const QStringList& Names) const;
    void bindStored(SqlQuery& Query) const;

    TSectionActionList& m_list;
    QString m_code;
    std::optional<Columns> m_stored; // none: never read nor written
    QPointer<TWebStyleLabel> m_label;
    QPointer<QFrame> m_separator;
};

} // namespace vcrm
