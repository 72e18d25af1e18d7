#include "framework/templates/TSectionAction.h"

#include "controls/TWebStyleLabel.h"
#include "framework/templates/LinkBox.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/util/Colors.h"
#include "platform/util/Error.h"

#include <QFrame>

namespace vcrm {

TSectionAction::TSectionAction(TSectionActionList& List)
    : m_list(List)
{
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
    return i >= 0 && i + 1 < m_list.size() ? m_list.at(i + 1) : nullptr;
}

void TSectionAction::LoadFromDataSet(const DataSet& Data)
{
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
    if (!m_label)
        return;
    m_label->setCaption(Name);
    m_label->setToolTip(Description);
}

void TSectionAction::Insert()
{
    SqlQuery query(&TemplateConnection());
    query.setSql(QStringLiteral(
        "insert into cm_SectionAction (Section_id, Code, Name, Description, PositionIndex, BeginGroup) "
        "values (:Section_id, :Code, :Name, :Description, :PositionIndex, :BeginGroup)"));
    query.paramByName(QStringLiteral("Section_id")).setAsInteger(Section_id);
    query.paramByName(QStringLiteral("Code")).setAsString(m_code);
    query.paramByName(QStringLiteral("Name")).setAsString(Name);
    query.paramByName(QStringLiteral("Description")).setAsString(Description);
    query.paramByName(QStringLiteral("PositionIndex")).setAsInteger(PositionIndex);
    query.paramByName(QStringLiteral("BeginGroup")).setAsInteger(BeginGroup ? 1 : 0);
    query.execSql();
    id = IdByCode(Section_id, m_code);
}

void TSectionAction::Update()
{
    SqlQuery query(&TemplateConnection());
    query.setSql(QStringLiteral(
        "update cm_SectionAction set Section_id = :Section_id, Code = :Code, Name = :Name, "
        "PositionIndex = :PositionIndex, BeginGroup = :BeginGroup, Description = :Description where id = :id"));
    query.paramByName(QStringLiteral("Section_id")).setAsInteger(Section_id);
    query.paramByName(QStringLiteral("Code")).setAsString(m_code);
    query.paramByName(QStringLiteral("Name")).setAsString(Name);
    query.paramByName(QStringLiteral("PositionIndex")).setAsInteger(PositionIndex);
    query.paramByName(QStringLiteral("BeginGroup")).setAsInteger(BeginGroup ? 1 : 0);
    query.paramByName(QStringLiteral("Description")).setAsString(Description);
    query.paramByName(QStringLiteral("id")).setAsInteger(id);
    query.execSql();
}

void TSectionAction::Delete()
{
    SqlQuery query(&TemplateConnection());
    query.setSql(QStringLiteral("delete from cm_SectionAction where id = :id"));
    query.paramByName(QStringLiteral("id")).setAsInteger(id);
    query.execSql();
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

void TSectionAction::SwapPosition(TSectionAction& Other)
{
    std::swap(PositionIndex, Other.PositionIndex);
    const int mine = IndexInList();
    const int theirs = Other.IndexInList();
    if (mine >= 0 && theirs >= 0)
        m_list.swapItemsAt(mine, theirs);
    Update();
    Other.Update();
}

void TSectionAction::MoveUp()
{
    if (TSectionAction* other = Previous())
        SwapPosition(*other);
}

void TSectionAction::MoveDown()
{
    if (TSectionAction* other = Next())
        SwapPosition(*other);
}

} // namespace vcrm
