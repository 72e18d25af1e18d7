/*
 * Builds the panel, title and hidden in-use check box that filter pages share, and names the
 * values their conditions refer to. A derived page puts its controls on Body(), overrides IsSet,
 * GetSQL and GetText, and calls SetInUse when its choice changes. The tab is highlighted only
 * while the check box is ticked and IsSet holds.
 */
#include "reports/TCustomFilterPage.h"

#include "platform/db/SqlDialect.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace vcrm {

TFilterValues::TFilterValues(int group, const SqlDialect& dialect)
    : m_group(group), m_dialect(dialect)
{
}

QString TFilterValues::Add(const QVariant& value)
{
    // The number is the count of stored values plus one, so it has to be taken before the append.
    // Group 3 gets FilterValue3_1, then FilterValue3_2. The stored name has no colon; only the
    // returned text carries it.
    const QString name = QStringLiteral("FilterValue%1_%2").arg(m_group).arg(m_values.size() + 1);
    m_values.emplace_back(name, value);
    return u':' + name;
}

QString TFilterValues::AddDate(const QDate& date)
{
    return Add(m_dialect.dateValue(date));
}

TCustomFilterPage::TCustomFilterPage(QWidget* owner)
    : TWebTabSheet(owner)
{
    QFont tahoma(QStringLiteral("Tahoma"));
    setFont(tahoma);
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("pnlFilter"));
    m_panel->setAutoFillBackground(true);
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, QColor(0xE9, 0xE5, 0xD9)); // 0x00D9E5E9
    m_panel->setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    auto* inner = new QVBoxLayout(m_panel);
    inner->setContentsMargins(5, 5, 5, 5);
    m_shape = new QFrame(m_panel);
    m_shape->setObjectName(QStringLiteral("shpFilter"));
    m_shape->setFrameShape(QFrame::Box);
    m_shape->setStyleSheet(QStringLiteral("QFrame#shpFilter { background: #f7f7ef; border: 1px solid grey; }"));
    inner->addWidget(m_shape);

    m_title = new QLabel(m_shape);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setGeometry(18, 8, 400, 16);
    m_inUse = new QCheckBox(m_shape);
    m_inUse->setObjectName(QStringLiteral("cbInUse"));
    m_inUse->setFont(bold);
    m_inUse->setGeometry(8, 8, 400, 16);
    m_inUse->hide();
    connect(m_inUse, &QCheckBox::toggled, this, [this] { UpdateHighlight(); });
}

TCustomFilterPage::~TCustomFilterPage() = default;

void TCustomFilterPage::SetTitle(const QString& title)
{
    m_title->setText(title);
}

QString TCustomFilterPage::Title() const
{
    return m_title->text();
}

bool TCustomFilterPage::InUse() const
{
    return m_inUse->isChecked();
}

void TCustomFilterPage::SetInUse(bool inUse)
{
    m_inUse->setChecked(inUse);
    // The toggled signal stays silent when the state does not change, yet IsSet may give a new
    // answer after a list or date changed, so the highlight is worked out here as well.
    UpdateHighlight();
}

void TCustomFilterPage::UpdateHighlight()
{
    setHighlighted(m_inUse->isChecked() && IsSet());
}

bool TCustomFilterPage::IsSet() const
{
    // Without an override the highlight depends on the check box alone.
    return true;
}

void TCustomFilterPage::GetSQL(QString& Text, TFilterValues&) const
{
    Text.clear();
}

void TCustomFilterPage::GetText(QString& Text) const
{
    Text = QStringLiteral("VL: Filter not set in ServiceFilterRoutines");
}

void TCustomFilterPage::Init()
{
}

} // namespace vcrm

#include "moc_TCustomFilterPage.cpp"
