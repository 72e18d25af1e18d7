#pragma once

#include <functional>
#include <memory>

class QMetaObject;
class QObject;
class QWidget;

namespace vcrm {

class ReportLink;

// Which report link prints which control class. Link classes register
// themselves when their file's statics start (see ReportLinkRegistration) and
// are removed when they end; a control without a link class of its own is
// printed by the link of its nearest registered base class.
class ReportLinkRegistry
{
public:
    using Factory = std::function<std::unique_ptr<ReportLink>()>;

    static void add(const QMetaObject& componentClass, Factory factory);
    static void remove(const QMetaObject& componentClass);
    static bool hasLinkFor(const QObject& component);
    // A new link bound to the component, or nullptr when no class prints it.
    static std::unique_ptr<ReportLink> createLinkFor(QWidget* component);
};

// Registers a link class for a control class for the lifetime of the object;
// a link's .cpp holds one as a static.
class ReportLinkRegistration
{
public:
    ReportLinkRegistration(const QMetaObject& componentClass, ReportLinkRegistry::Factory factory);
    ~ReportLinkRegistration();
    ReportLinkRegistration(const ReportLinkRegistration&) = delete;
    ReportLinkRegistration& operator=(const ReportLinkRegistration&) = delete;

private:
    const QMetaObject& m_componentClass;
};

} // namespace vcrm
