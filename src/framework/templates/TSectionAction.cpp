/*
 * Keeps one row of cm_SectionAction in memory, together with the link label that shows it and its
 * place in a shared list. m_stored holds the columns as last read or written, and comparing them
 * with the fields tells Update what to write. Update and Delete also put stored values in their
 * where clause, so a row changed elsewhere in the columns concerned is left alone and the call
 * returns false. Without a snapshot, which LoadFromDataSet and Insert take, there is no such
 * condition. Moving an action swaps its position with its neighbour's in one transaction, and the
 * list follows after the commit.
 */
#include "framework/templates/TSectionAction.h"

#include "controls/TWebStyleLabel.h"
#include "framework/templates/LinkBox.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/Params.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Transaction.h"
#include "platform/util/Colors.h"
#include "platform/util/Error.h"

#include <QFrame>

namespace vcrm {

TSectionAction::TSectionAction(TSectionActionList& List)
    : m_list(List)
{
    // The action joins the list itself and leaves it in the destructor, so the list has to outlive
    // it.
    m_list.append(this);
}

TSectionAction::~TSectionAction()
{
    m_list.removeAll(this);
    delete m_label;
    delete m_separator;
}

void TSectionAction::SetCode(const QString& Text)
{
    // Codes are kept upper-cased, which storedCondition relies on when it compares the upper-cased
    // column.
    m_code = Text.toUpper();
}

int TSectionAction::IndexInList() const
{
    return int(m_list.indexOf(const_cast<TSectionAction*>(this)));
}

bool TSectionAction::CanMoveUp() const
{
    return Previous() != nullptr;
}

bool TSectionAction::CanMoveDown() const
{
    return Next() != nullptr;
}

TSectionAction* TSectionAction::Previous() const
{
    const int i = IndexInList();
    return i > 0 ? m_list.at(i - 1) : nullptr;
}

TSectionAction* TSectionAction::Next() const
{
    const int i = IndexInList();
    // The index is -1 for an action outside the list; without the first check such an action would
    // get entry 0 as its next.
    return i >= 0 && i + 1 < m_list.size() ? m_list.at(i + 1) : nullptr;
}

void TSectionAction::LoadFromDataSet(const DataSet& Data)
{
    // A Null number reads as 0, so a row without PositionIndex gets position 0 and one without
    // BeginGroup begins no group.
    const auto integer = [&Data](const char* name) {
        const Field& field = Data.fieldByName(QString::fromLatin1(name));
        return field.isNull() ? 0 : field.asInteger();
    };
    id = Data.fieldByName(QStringLiteral("id")).asInteger();
    Section_id = int(Data.fieldByName(QStringLiteral("Section_id")).asInteger());
    SetCode(Data.fieldByName(QStringLiteral("Code")).asString());
    Name = Data.fieldByName(QStringLiteral("Name")).asString();
    Description = Data.fieldByName(QStringLiteral("Description")).asString();
    PositionIndex = int(integer("PositionIndex"));
    BeginGroup = integer("BeginGroup") != 0;
    // Taken last, after the code was upper-cased, so that an Update right after loading finds no
    // difference and writes nothing.
    m_stored = columns();
}

TSectionAction::Columns TSectionAction::columns() const
{
    return {Section_id, m_code, Name, Description, PositionIndex, BeginGroup};
}

void TSectionAction::CreateControls(TLinkBox& Parent)
{
    if (BeginGroup) {
        m_separator = new QFrame;
        m_separator->setObjectName(QStringLiteral("ActionSeparator"));
        m_separator->setFixedHeight(1);
        m_separator->setStyleSheet(QStringLiteral("background-color: %1; border: none;")
                                       .arg(colorFromWin(13224393).name()));
        Parent.Append(m_separator);
    }
    m_label = NewLinkLabel();
    Parent.Append(m_label);
    UpdateControls();
}

void TSectionAction::UpdateControls()
{
    // Callable before CreateControls: there is no label to fill yet, and CreateControls calls this
    // once there is one.
    if (!m_label)
        return;
    m_label->setCaption(Name);
    m_label->setToolTip(Description);
}

void TSectionAction::bindColumns(SqlQuery& Query) const
{
    // the columns the statement names (an update names the changed ones)
    const auto bind = [&Query](const char* name, const QVariant& value) {
        if (Param* param = Query.params().find(QLatin1String(name)))
            param->setValue(value);
    };
    bind("Section_id", qint64(Section_id));
    bind("Code", m_code);
    bind("Name", Name);
    bind("Description", Description);
    bind("PositionIndex", qint64(PositionIndex));
    bind("BeginGroup", qint64(BeginGroup ? 1 : 0));
}

void TSectionAction::Insert()
{
    SqlQuery query(&TemplateConnection());
    query.setSql(QStringLiteral(
        "insert into cm_SectionAction (Section_id, Code, Name, Description, PositionIndex, BeginGroup) "
        "values (:Section_id, :Code, :Name, :Description, :PositionIndex, :BeginGroup)"));
    bindColumns(query);
    query.execSql();
    // The insert does not hand back the new id, so the row is looked up by section and code; id
    // becomes -1 if none is found.
    id = IdByCode(Section_id, m_code);
    m_stored = columns();
}

QString TSectionAction::storedCondition(const QStringList& Names) const
{
    if (!m_stored)
        return {};
    QString condition;
    for (const QString& name : Names) {
        // what the list was read as: a Null text read as empty, a code upper-cased,
        // a flag as 0 or 1
        QString column;
        if (name == QLatin1String("Code"))
            column = QStringLiteral("upper(coalesce(Code, ''))");
        else if (name == QLatin1String("Name") || name == QLatin1String("Description"))
            column = QStringLiteral("coalesce(%1, '')").arg(name);
        else if (name == QLatin1String("BeginGroup"))
            column = QStringLiteral("case when coalesce(BeginGroup, 0) = 0 then 0 else 1 end");
        else
            column = QStringLiteral("coalesce(%1, 0)").arg(name);
        // For Name this adds "and coalesce(Name, '') = :Stored_Name"; the Stored_ prefix keeps the
        // old value apart from the new one bound to :Name.
        condition += QStringLiteral(" and %1 = :Stored_%2").arg(column, name);
    }
    return condition;
}

void TSectionAction::bindStored(SqlQuery& Query) const
{
    if (!m_stored)
        return;
    const auto bind = [&Query](const char* name, const QVariant& value) {
        if (Param* param = Query.params().find(QStringLiteral("Stored_") + QLatin1String(name)))
            param->setValue(value);
    };
    bind("Section_id", qint64(m_stored->Section_id));
    bind("Code", m_stored->Code);
    bind("Name", m_stored->Name);
    bind("Description", m_stored->Description);
    bind("PositionIndex", qint64(m_stored->PositionIndex));
    bind("BeginGroup", qint64(m_stored->BeginGroup ? 1 : 0));
}

bool TSectionAction::Update()
{
    const Columns now = columns();
    QStringList changed;
    // Without a snapshot each column counts as changed. With one, renaming an action from Call to
    // Phone sets only Name, and the where clause checks only the id and that Name is still Call,
    // so a position changed elsewhere does not stop it.
    const auto note = [&](const char* column, bool differs) {
        if (!m_stored || differs)
            changed << QLatin1String(column);
    };
    note("Section_id", m_stored && m_stored->Section_id != now.Section_id);
    note("Code", m_stored && m_stored->Code != now.Code);
    note("Name", m_stored && m_stored->Name != now.Name);
    note("PositionIndex", m_stored && m_stored->PositionIndex != now.PositionIndex);
    note("BeginGroup", m_stored && m_stored->BeginGroup != now.BeginGroup);
    note("Description", m_stored && m_stored->Description != now.Description);
    if (changed.isEmpty())
        return true;
    QStringList assignments;
    for (const QString& column : changed)
        assignments << QStringLiteral("%1 = :%1").arg(column);
    SqlQuery query(&TemplateConnection());
    query.setSql(QStringLiteral("update cm_SectionAction set ") + assignments.join(QStringLiteral(", "))
                 + QStringLiteral(" where id = :id") + storedCondition(changed));
    bindColumns(query);
    bindStored(query);
    query.paramByName(QStringLiteral("id")).setAsInteger(id);
    // No row matched: it is gone, or one of these columns no longer has its stored value. The
    // snapshot stays as it was, so the edits still count as unsaved.
    if (query.execSql() == 0)
        return false;
    m_stored = now;
    return true;
}

bool TSectionAction::Delete()
{
    SqlQuery query(&TemplateConnection());
    // All six columns are compared, unlike in Update, so a change to one of them since the
    // snapshot keeps the row.
    query.setSql(QStringLiteral("delete from cm_SectionAction where id = :id")
                 + storedCondition({QStringLiteral("Section_id"), QStringLiteral("Code"), QStringLiteral("Name"),
                                    QStringLiteral("Description"), QStringLiteral("PositionIndex"),
                                    QStringLiteral("BeginGroup")}));
    bindStored(query);
    query.paramByName(QStringLiteral("id")).setAsInteger(id);
    return query.execSql() != 0;
}

qint64 TSectionAction::IdByCode(int SectionId, const QString& Code)
{
    SqlQuery query(&TemplateConnection());
    query.setSql(QStringLiteral("select id from cm_SectionAction where Section_id = :Section_id and Code = :Code"));
    query.paramByName(QStringLiteral("Section_id")).setAsInteger(SectionId);
    query.paramByName(QStringLiteral("Code")).setAsString(Code);
    query.open();
    return query.isEmpty() ? -1 : query.field(0).asInteger();
}

int TSectionAction::NextPosition() const
{
    SqlQuery query(&TemplateConnection());
    query.setSql(QStringLiteral(
        "select max(PositionIndex) as MaxPos from cm_SectionAction where Section_id = :Section_id"));
    query.paramByName(QStringLiteral("Section_id")).setAsInteger(Section_id);
    query.open();
    // max() of no rows is Null: the first action of a section is number 1
    return query.isEmpty() || query.field(0).isNull() ? 1 : int(query.field(0).asInteger()) + 1;
}

bool TSectionAction::SwapPosition(TSectionAction& Other)
{
    // both positions are stored, or neither: the panel keeps its order then
    Transaction transaction(TemplateConnection());
    // With positions 3 and 4, this action gets 4 and the other 3; each Update below then writes
    // its own row, along with other unsaved edits it has.
    std::swap(PositionIndex, Other.PositionIndex);
    const std::optional<Columns> mineStored = m_stored;
    const std::optional<Columns> theirsStored = Other.m_stored;
    // The first Update may have moved its snapshot on to values that were then not committed, so
    // the snapshots go back with the positions; otherwise a later Update would compare against
    // values the table does not hold.
    const auto putBack = [&] {
        std::swap(PositionIndex, Other.PositionIndex);
        m_stored = mineStored;
        Other.m_stored = theirsStored;
    };
    try {
        if (!Update() || !Other.Update()) {
            transaction.rollback();
            putBack();
            return false;
        }
        transaction.commit();
    } catch (...) {
        putBack();
        throw;
    }
    // An action outside the list has index -1, and swapItemsAt needs both indexes in range.
    const int mine = IndexInList();
    const int theirs = Other.IndexInList();
    if (mine >= 0 && theirs >= 0)
        m_list.swapItemsAt(mine, theirs);
    return true;
}

bool TSectionAction::MoveUp()
{
    TSectionAction* other = Previous();
    // The first action has nothing above it, which counts as done; false is left to mean that the
    // swap was not stored.
    return !other || SwapPosition(*other);
}

bool TSectionAction::MoveDown()
{
    TSectionAction* other = Next();
    return !other || SwapPosition(*other);
}

} // namespace vcrm
