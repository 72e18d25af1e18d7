/*
 * Keeps one process-wide table from a control's meta-object to a factory, and makes report links
 * from it. A ReportLinkRegistration adds its entry when constructed and takes it out when
 * destroyed. createLinkFor looks up the entry, calls the factory and binds the new link to the
 * control.
 */
#include "platform/print/ReportLinkRegistry.h"

#include "platform/print/ReportLink.h"

#include <QHash>
#include <QMetaObject>
#include <QWidget>

namespace vcrm {

namespace {

// The table is first built inside a registration's constructor at the latest, so static
// destruction ends it after the registrations, and their remove calls still find it.
QHash<const QMetaObject*, ReportLinkRegistry::Factory>& links()
{
    static QHash<const QMetaObject*, ReportLinkRegistry::Factory> table; // built on first use
    return table;
}

// The result points into the table, so it holds only until the next add or remove.
const ReportLinkRegistry::Factory* factoryFor(const QObject& component)
{
    for (const QMetaObject* meta = component.metaObject(); meta; meta = meta->superClass()) {
        const auto it = links().constFind(meta);
        if (it != links().constEnd())
            return &it.value();
    }
    return nullptr;
}

} // namespace

void ReportLinkRegistry::add(const QMetaObject& componentClass, Factory factory)
{
    links().insert(&componentClass, std::move(factory));
}

void ReportLinkRegistry::remove(const QMetaObject& componentClass)
{
    links().remove(&componentClass);
}

bool ReportLinkRegistry::hasLinkFor(const QObject& component)
{
    return factoryFor(component) != nullptr;
}

std::unique_ptr<ReportLink> ReportLinkRegistry::createLinkFor(QWidget* component)
{
    if (!component)
        return nullptr;
    const Factory* factory = factoryFor(*component);
    if (!factory)
        return nullptr;
    std::unique_ptr<ReportLink> link = (*factory)();
    link->setComponent(component);
    return link;
}

ReportLinkRegistration::ReportLinkRegistration(const QMetaObject& componentClass, ReportLinkRegistry::Factory factory)
    : m_componentClass(componentClass)
{
    ReportLinkRegistry::add(componentClass, std::move(factory));
}

ReportLinkRegistration::~ReportLinkRegistration()
{
    ReportLinkRegistry::remove(m_componentClass);
}

} // namespace vcrm
