/*
 * Stacks controls in a scrolling column and can hold back repainting while the column is rebuilt.
 * The layout ends in a stretch that Append inserts before and Controls skips, since it has no
 * widget.
 */
#include "framework/templates/LinkBox.h"

#include <QFrame>
#include <QVBoxLayout>

namespace vcrm {

TLinkBox::TLinkBox(QWidget* parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
    , m_layout(new QVBoxLayout(m_content))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content->setAutoFillBackground(true);
    m_content->setBackgroundRole(QPalette::Base); // the window colour of the platform
    m_layout->setContentsMargins(4, 2, 4, 2);
    m_layout->setSpacing(2);
    m_layout->addStretch(1);
    setWidget(m_content);
}

void TLinkBox::Append(QWidget* Control)
{
    Control->setParent(m_content);
    // before the closing stretch, so the links stay at the top
    m_layout->insertWidget(m_layout->count() - 1, Control);
    // Changing a widget's parent hides it, so it has to be shown again.
    Control->show();
}

QList<QWidget*> TLinkBox::Controls() const
{
    QList<QWidget*> result;
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget* w = m_layout->itemAt(i)->widget())
            result << w;
    return result;
}

void TLinkBox::Suspend()
{
    // Calls nest: only the first Suspend turns updates off and only the matching last Resume turns
    // them on. A Resume without a Suspend does nothing.
    if (m_suspended++ == 0)
        m_content->setUpdatesEnabled(false);
}

void TLinkBox::Resume()
{
    if (m_suspended > 0 && --m_suspended == 0) {
        m_content->setUpdatesEnabled(true);
        m_layout->activate();
    }
}

} // namespace vcrm
