#include "framework/templates/TSectionPlaceholderParts.h"

#include "core/SectionEventCode.h"
#include "core/TEventsDispatcher.h"
#include "platform/i18n/TranslateText.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace vcrm {

namespace {

void fill(QWidget* part, QWidget* parent, const QString& text)
{
    auto* layout = new QVBoxLayout(part);
    layout->setContentsMargins(6, 4, 6, 4);
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    layout->addWidget(label);
    // The stretch takes the spare height, which keeps the label at the top.
    layout->addStretch(1);
    // Without a parent layout the part stays a plain child of its parent, not positioned by any
    // layout.
    if (parent && parent->layout())
        parent->layout()->addWidget(part);
}

} // namespace

TPlaceholderGroupsPart::TPlaceholderGroupsPart(QWidget* Parent)
    : QWidget(Parent)
    , m_dispatcher(std::make_unique<TEventsDispatcher>())
{
    setObjectName(QStringLiteral("fmGroupsPlaceholder"));
    fill(this, Parent, GetGroupName());
}

TPlaceholderGroupsPart::~TPlaceholderGroupsPart() = default;

QString TPlaceholderGroupsPart::GetGroupName() const
{
    return TranslateText(QStringLiteral("All"));
}

// Sends group id 0, the same id GetGroupId returns.
void TPlaceholderGroupsPart::Refresh()
{
    // the one group is always current: the list reads again
    m_dispatcher->DispatchEvent(seGroupsRefreshed, QVariant(qlonglong(0)), nullptr);
}

TPlaceholderFilterPart::TPlaceholderFilterPart(QWidget* Parent)
    : QWidget(Parent)
    , m_dispatcher(std::make_unique<TEventsDispatcher>())
{
    setObjectName(QStringLiteral("fmFilterPlaceholder"));
    fill(this, Parent, QString());
}

TPlaceholderFilterPart::~TPlaceholderFilterPart() = default;

} // namespace vcrm
