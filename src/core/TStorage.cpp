#include "core/TStorage.h"

#include "controls/SplitterDrags.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebPanel.h"
#include "core/PageControlLayout.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"
#include "platform/util/Error.h"
#include "platform/widgets/WindowPlace.h"

#include <QLoggingCategory>
#include <QVariant>
#include <QWidget>

namespace vcrm {

TStorage* Storage = nullptr;

namespace {

Q_LOGGING_CATEGORY(lcStorage, "vcrm.core.storage")

// Value names of the stored interface state.
const QString kWindowState = QStringLiteral("WindowState");
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kOpened = QStringLiteral("Opened");
const QString kOpenHeight = QStringLiteral("OpenHeight");
const QString kPageIndex = QStringLiteral("PageIndex");

// The states of the panels that keep their own, as last read or written:
// one a panel left as it was is not written again over what another
// instance of the program stored meanwhile.
StoredValues& panelStates()
{
    static StoredValues states;
    return states;
}

// The platform's window states as stored.
enum StoredWindowState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

using ControlTypes::alBottom;
using ControlTypes::alClient;
using ControlTypes::alLeft;
using ControlTypes::alNone;
using ControlTypes::alRight;
using ControlTypes::alTop;

// A control's alignment: its published Align property, as the own controls
// publish it; none for a control without one.
TAlign alignOf(const QWidget& control)
{
    const QVariant align = control.property("Align");
    if (!align.isValid())
        return alNone;
    bool ok = false;
    const int value = align.toInt(&ok);
    return ok ? TAlign(value) : alNone;
}

bool keepsHeight(TAlign align)
{
    return align != alLeft && align != alRight && align != alClient;
}

bool keepsWidth(TAlign align)
{
    return align != alTop && align != alBottom && align != alClient;
}

int windowStateOf(const QWidget& form)
{
    if (form.isMinimized())
        return wsMinimized;
    if (form.isMaximized())
        return wsMaximized;
    return wsNormal;
}

Qt::WindowStates toQtState(int state, Qt::WindowStates current)
{
    current &= ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (state == wsMinimized)
        return current | Qt::WindowMinimized;
    if (state == wsMaximized)
        return current | Qt::WindowMaximized;
    return current;
}

// A value read from the open key, or the default in force where the key
// lacks it, remembered: a save writes it again only once it changed (or,
// left as it was, where the store still lacks it), so that one another
// instance of the program stored meanwhile stays.
template <class T>
T remembered(StoredValues& stored, const Registry& registry, const QString& name, T value)
{
    stored.remember(registry, name, value);
    return value;
}

} // namespace

QString TStorage::defaultRoot()
{
    return QStringLiteral("\\Software\\Vantorell\\Q&R");
}

TStorage::TStorage(const QString& root)
    : m_root(root.endsWith(QLatin1Char('\\')) ? root : root + QLatin1Char('\\'))
    , m_registry(std::make_unique<Registry>())
{
}

TStorage::~TStorage()
{
    try {
        closeSection();
    } catch (const Error& e) {
        qCWarning(lcStorage).noquote() << e.message();
    }
}

void TStorage::openSection(const QString& name)
{
    closeSection();
    m_section = name;
    if (!m_registry->openKey(m_root + name, true)) {
        m_section.clear();
        throw Error(TranslateText(QStringLiteral("The registry key %1 cannot be created")).arg(m_root + name));
    }
}

void TStorage::closeSection()
{
    // the section counts as closed even when writing its values fails
    m_section.clear();
    m_registry->closeKey();
}

bool TStorage::hasValue(const QString& name) const
{
    return !m_section.isEmpty() && m_registry->valueExists(name);
}

int TStorage::readInteger(const QString& name, int defaultValue) const
{
    if (m_section.isEmpty())
        return defaultValue;
    return remembered(m_stored, *m_registry, name, hasValue(name) ? m_registry->readInteger(name) : defaultValue);
}

void TStorage::writeInteger(const QString& name, int value)
{
    m_stored.write(*m_registry, name, value);
}

double TStorage::readFloat(const QString& name, double defaultValue) const
{
    if (m_section.isEmpty())
        return defaultValue;
    return remembered(m_stored, *m_registry, name, hasValue(name) ? m_registry->readFloat(name) : defaultValue);
}

void TStorage::writeFloat(const QString& name, double value)
{
    m_stored.write(*m_registry, name, value);
}

QString TStorage::readString(const QString& name, const QString& defaultValue) const
{
    if (m_section.isEmpty())
        return defaultValue;
    return remembered(m_stored, *m_registry, name, hasValue(name) ? m_registry->readString(name) : defaultValue);
}

void TStorage::writeString(const QString& name, const QString& value)
{
    m_stored.write(*m_registry, name, value);
}

bool TStorage::readBool(const QString& name, bool defaultValue) const
{
    if (m_section.isEmpty())
        return defaultValue;
    return remembered(m_stored, *m_registry, name, hasValue(name) ? m_registry->readBool(name) : defaultValue);
}

void TStorage::writeBool(const QString& name, bool value)
{
    m_stored.write(*m_registry, name, value);
}

QDateTime TStorage::readDateTime(const QString& name, const QDateTime& defaultValue) const
{
    if (m_section.isEmpty())
        return defaultValue;
    return remembered(m_stored, *m_registry, name, hasValue(name) ? m_registry->readDateTime(name) : defaultValue);
}

void TStorage::writeDateTime(const QString& name, const QDateTime& value)
{
    m_stored.write(*m_registry, name, value);
}

void TStorage::inSection(const QString& sectionName, const std::function<void()>& body)
{
    const QString previous = m_section;
    // the values reach the file only as the section closes: a write refused
    // there leaves them known as they were, so that the next save writes them
    m_stored.writing([&] {
        try {
            openSection(sectionName);
            body();
        } catch (...) {
            // the first failure is the one to report
            try {
                restoreSection(previous);
            } catch (const Error& e) {
                qCWarning(lcStorage).noquote() << e.message();
            }
            throw;
        }
        restoreSection(previous);
    });
}

void TStorage::restoreSection(const QString& previous)
{
    if (previous.isEmpty())
        closeSection();
    else
        openSection(previous);
}

void TStorage::loadForm(const QString& sectionName, QWidget& form)
{
    // what the user changes of the window's place from here on is his to store
    WatchWindowPlace(&form);
    inSection(sectionName, [&] {
        const int state = readInteger(kWindowState, windowStateOf(form));
        form.setWindowState(toQtState(state, form.windowState()));
        if (state != wsNormal)
            return;
        const int left = readInteger(kLeft, form.x());
        const int top = readInteger(kTop, form.y());
        const int width = readInteger(kWidth, form.width());
        const int height = readInteger(kHeight, form.height());
        form.move(left, top);
        form.resize(width, height);
    });
}

void TStorage::saveForm(const QString& sectionName, const QWidget& form)
{
    inSection(sectionName, [&] {
        if (!WindowPlaceWatched(form)) {
            // never restored: all of it is what this window has
            writeInteger(kWindowState, windowStateOf(form));
            writeInteger(kLeft, form.x());
            writeInteger(kTop, form.y());
            writeInteger(kWidth, form.width());
            writeInteger(kHeight, form.height());
            return;
        }
        // a window restored stores only what its user changed of it: the
        // place another instance of the program stored meanwhile stays
        if (WindowStateChangedByUser(form))
            writeInteger(kWindowState, windowStateOf(form));
        const QRect normal = WindowNormalPlace(form);
        if (WindowMovedByUser(form)) {
            writeInteger(kLeft, normal.x());
            writeInteger(kTop, normal.y());
        }
        if (WindowSizedByUser(form)) {
            writeInteger(kWidth, normal.width());
            writeInteger(kHeight, normal.height());
        }
    });
}

void TStorage::loadControl(const QString& sectionName, QWidget& control)
{
    inSection(sectionName, [&] {
        const TAlign align = alignOf(control);
        int height = control.height();
        int width = control.width();
        if (keepsHeight(align))
            height = readInteger(kHeight, height);
        if (keepsWidth(align))
            width = readInteger(kWidth, width);
        control.resize(width, height);
    });
}

void TStorage::saveControl(const QString& sectionName, const QWidget& control)
{
    inSection(sectionName, [&] {
        if (!SizedByUser(control))
            return;
        writeInteger(kHeight, control.height());
        writeInteger(kWidth, control.width());
    });
}

void TStorage::loadWebPanel(const QString& sectionName, TWebPanel& panel)
{
    inSection(sectionName, [&] {
        const TAlign align = panel.align();
        if (keepsHeight(align))
            panel.setOpenHeight(readInteger(kHeight, panel.openHeight()));
        if (keepsWidth(align))
            panel.resize(readInteger(kWidth, panel.width()), panel.height());
        panel.setOpened(readBool(kOpened, panel.opened()));
    });
}

void TStorage::saveWebPanel(const QString& sectionName, const TWebPanel& panel)
{
    inSection(sectionName, [&] {
        writeBool(kOpened, panel.opened());
        if (!SizedByUser(panel))
            return;
        writeInteger(kHeight, panel.openHeight());
        writeInteger(kWidth, panel.width());
    });
}

void TStorage::loadPageControl(const QString& sectionName, TWebPageControl& pageControl)
{
    inSection(sectionName, [&] {
        LoadPageControlLayout(pageControl, m_root + sectionName + QStringLiteral("\\Pages"));
        pageControl.setActivePageIndex(readInteger(kPageIndex, pageControl.activePageIndex()));
    });
}

void TStorage::savePageControl(const QString& sectionName, const TWebPageControl& pageControl)
{
    inSection(sectionName, [&] { writeInteger(kPageIndex, pageControl.activePageIndex()); });
}

TStorage::WebPanelState TStorage::readWebPanelState(const QString& registryPath)
{
    WebPanelState state;
    Registry registry;
    if (!registry.openKey(registryPath, false))
        return state;
    auto read = [&registry](const QString& name) -> std::optional<int> {
        try {
            if (registry.valueExists(name))
                return registry.readInteger(name);
        } catch (const Error&) {
        }
        return std::nullopt;
    };
    if (const std::optional<int> opened = read(kOpened)) {
        state.opened = *opened != 0;
        panelStates().remember(registry, kOpened, *state.opened);
    }
    state.openHeight = read(kOpenHeight);
    if (state.openHeight)
        panelStates().remember(registry, kOpenHeight, *state.openHeight);
    return state;
}

void TStorage::writeWebPanelState(const QString& registryPath, std::optional<bool> opened, std::optional<int> openHeight)
{
    Registry registry;
    panelStates().writing([&] {
        withOpenKey(registry, registryPath, [&](Registry& key) {
            if (opened)
                panelStates().write(key, kOpened, *opened);
            if (openHeight)
                panelStates().write(key, kOpenHeight, *openHeight);
        });
    });
}

void TStorage::installWebPanelStateStore()
{
    // The panels' state lives in the registry beside the rest of what this
    // store keeps, so both go through one place.
    class RegistryPanelStore : public IWebPanelStateStore
    {
    public:
        State readWebPanelState(const QString& registryPath) override
        {
            return TStorage::readWebPanelState(registryPath);
        }
        void writeWebPanelState(const QString& registryPath, std::optional<bool> opened,
                                std::optional<int> openHeight) override
        {
            TStorage::writeWebPanelState(registryPath, opened, openHeight);
        }
    };
    static RegistryPanelStore store;
    setWebPanelStateStore(&store);
}

} // namespace vcrm
