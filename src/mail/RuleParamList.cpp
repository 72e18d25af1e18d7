/*
 * Builds a white column of rich-text rows, one per item code, and keeps their texts, values and
 * widgets in m_items. A click on a row's link carries the code in its href through clickParam to
 * paramClicked; the owner answers with setValue, which stores the value and redraws the label
 * through showItem. Lookups for an unknown code find a default Item, so they give empty text or
 * null pointers.
 */
#include "mail/RuleParamList.h"

#include "mail/MailRuleParams.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace vcrm {

RuleParamList::RuleParamList(const QString& linkClass, QWidget* parent)
    : QWidget(parent), m_linkClass(linkClass), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(2);
    m_layout->addStretch();
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

void RuleParamList::addItem(int code, const QString& text, bool checkable)
{
    Item item;
    item.text = text;
    item.value = RuleUnsetValue();
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    if (checkable) {
        item.check = new QCheckBox(this);
        item.check->setObjectName(QStringLiteral("check%1").arg(code));
        // clicked, unlike toggled, is not emitted by setChecked, so itemToggled reports the user's
        // clicks and not the owner's own changes.
        connect(item.check, &QCheckBox::clicked, this, [this, code](bool on) { Q_EMIT itemToggled(code, on); });
        row->addWidget(item.check);
    }
    item.label = new QLabel(this);
    item.label->setObjectName(QStringLiteral("item%1").arg(code));
    item.label->setTextFormat(Qt::RichText);
    item.label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(item.label, &QLabel::linkActivated, this, [this](const QString& link) { clickParam(link.toInt()); });
    row->addWidget(item.label, 1);
    // The stretch from the constructor stays last: with it alone count() is 1 and the first row
    // goes to index 0, the second to 1.
    m_layout->insertLayout(m_layout->count() - 1, row);
    m_items.insert(code, item);
    showItem(item, code);
}

void RuleParamList::showItem(const Item& item, int code) const
{
    const QString classAttr =
        m_linkClass.isEmpty() ? QString() : QStringLiteral(" class=\"%1\"").arg(m_linkClass.toHtmlEscaped());
    item.label->setText(QStringLiteral("%1 <a href=\"%2\"%3>%4</a>")
                            .arg(item.text.toHtmlEscaped())
                            .arg(code)
                            .arg(classAttr, item.value.toHtmlEscaped()));
    item.label->setToolTip(item.value);
}

QString RuleParamList::value(int code) const
{
    return m_items.value(code).value;
}

void RuleParamList::setValue(int code, const QString& value)
{
    auto found = m_items.find(code);
    if (found == m_items.end())
        return;
    // An empty value turns back into the unset mark, so the link keeps a text to click.
    found->value = value.isEmpty() ? RuleUnsetValue() : value;
    showItem(*found, code);
}

bool RuleParamList::isChecked(int code) const
{
    const QCheckBox* box = checkBox(code);
    return box && box->isChecked();
}

void RuleParamList::setChecked(int code, bool checked)
{
    if (QCheckBox* box = checkBox(code))
        box->setChecked(checked);
}

void RuleParamList::clickParam(int code)
{
    // A link that is no number arrives as 0 from toInt and is dropped unless an item has code 0.
    if (m_items.contains(code) && isEnabled())
        Q_EMIT paramClicked(code);
}

QLabel* RuleParamList::label(int code) const
{
    return m_items.value(code).label;
}

QCheckBox* RuleParamList::checkBox(int code) const
{
    return m_items.value(code).check;
}

} // namespace vcrm

#include "moc_RuleParamList.cpp"
