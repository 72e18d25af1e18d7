#pragma once

#include "controls/TWebStyleLabel.h"

#include <QFrame>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>



namespace vcrm {

class DataSet;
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
    virtual void Update();
    virtual void Delete();
    static qint64 IdByCode(int SectionId, const QString& Code); // -1 when none
    virtual int NextPosition() const; // 1 for a section without actions
    virtual void SwapPosition(TSectionAction& Other);
    virtual void MoveUp();
    virtual void MoveDown();

private:
    TSectionActionList& m_list;
    QString m_code;
    QPointer<TWebStyleLabel> m_label;
    QPointer<QFrame> m_separator;
};

} // namespace vcrm
