// The same user runs the program twice: every window that remembers its
// place and size (met by walking the program: the sections' New buttons and
// detail pages, the dictionaries, the main window's bar of new records).
// Instance A opens the window; instance B stores its own place for it
// meanwhile. A closing the window as it came up keeps B's place; A sizing it
// stores his size and keeps B's place. The user sizes a window with the
// window system (on a real X display), as a drag of its frame does.
#include "ModalDriver.h"
#include "ProgramWalk.h"
#include "StarterProgram.h"
#include "StoredSettings.h"

#include "core/TStorage.h"
#include "platform/i18n/TranslateText.h"
#include "platform/widgets/WindowPlace.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <iostream>

// a window sized by the window system needs a real one: see TestMain
bool vcrmTestNeedsDisplay = true;

namespace vcrm::test {
namespace {

const QStringList kPlaceNames = {QStringLiteral("WindowState"), QStringLiteral("Left"), QStringLiteral("Top"),
                                 QStringLiteral("Width"), QStringLiteral("Height")};

// Waits for the window's next paint: shown, it stands where the window system put it.
class PaintWait : public QObject
{
public:
    explicit PaintWait(QWidget* window)
        : m_window(window)
    {
        window->installEventFilter(this);
    }
    ~PaintWait() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint)
            m_painted = true;
        return false;
    }

private:
    QPointer<QWidget> m_window;
    bool m_painted = false;
};

class WindowPlacesMeanwhile : public WalkedProgram
{
protected:
    // What instance A does with each window that remembers its place.
    enum class Step { Size, Untouched, SizeOverOther };

    static QString root() { return TStorage::defaultRoot(); }

    static QString kindOf(const QWidget* window)
    {
        return QLatin1String(window->metaObject()->className()) + u' ' + window->objectName();
    }

    // The window system sizes the window, as it does for the user's drag of
    // its frame; false when the window did not take the size.
    static bool sizeByWindowSystem(QWidget* window, const QSize& to)
    {
        const QStringList arguments = {QStringLiteral("windowsize"), QString::number(window->winId()),
                                       QString::number(to.width()), QString::number(to.height())};
        if (QProcess::execute(QStringLiteral("xdotool"), arguments) != 0)
            return false;
        return QTest::qWaitFor([&] { return window->size() == to; }, 10000);
    }

    // The place values of a key as they are stored now.
    static QMap<QString, QString> placeAt(const QString& key)
    {
        QMap<QString, QString> values;
        const SettingsSnapshot all = registryBelow(key);
        for (const QString& name : kPlaceNames)
            values.insert(name, all.value(QStringLiteral("registry|") + key + u'|' + name).value);
        return values;
    }

    // Stores the place values into the key, as another instance's close does.
    static void storePlace(const QString& key, const QMap<QString, QString>& values)
    {
        Registry registry;
        RegistryWriteHold hold(registry);
        ASSERT_TRUE(registry.openKey(key, true));
        for (auto v = values.cbegin(); v != values.cend(); ++v)
            registry.writeInteger(v.key(), v->toInt());
        registry.closeKey();
    }

    // A meets a window that remembers its place, as it came up.
    void meet(Step step, QWidget* window)
    {
        const QString kind = kindOf(window);
        m_met << kind;
        // drawn (once more, when it was already), it stands where the window system put it
        PaintWait paint(window);
        if (window->windowHandle() && window->windowHandle()->isExposed())
            window->update();
        if (!QTest::qWaitFor([&] { return paint.painted(); }, 10000)) {
            m_faults << kind + QStringLiteral(": not drawn");
            return;
        }
        m_cameAt.insert(kind, QRect(window->pos(), window->size()));
        if (step != Step::Size) {
            if (!m_sections.contains(kind)) {
                m_faults << kind + QStringLiteral(": met only now");
                return;
            }
            storePlace(m_sections.value(kind), m_others.value(kind));
        }
        if (step == Step::Untouched)
            return;
        // a size of its own for each window met
        const int n = int(m_met.size());
        const QSize to = window->size() + (step == Step::Size ? QSize(37, 23) : QSize(53, 29)) + QSize(10, 6) * n;
        if (!sizeByWindowSystem(window, to)) {
            m_faults << kind + QStringLiteral(": the window system could not size it");
            return;
        }
        m_sized.insert(kind, to);
    }

    // One run of the program with the settings `start`: every window that
    // remembers its place met by the walk, then the program closed.
    void runProgram(Step step, const SettingsSnapshot& start)
    {
        storeBelow(root(), start);
        m_met.clear();
        m_sized.clear();
        ModalDriver driver(logIn);
        driver.answerShownAgain = true;
        driver.onMessage = [](TMessageFormEx& box) {
            // the composer's question: closed without storing the message
            TWebStyleButton* answer = box.message() == TranslateText(QStringLiteral("msgSaveMailMessage"))
                                          ? box.button(mbNo)
                                          : box.button(mbYes);
            if (answer)
                answer->click();
            return answer != nullptr;
        };
        QList<QPointer<QWidget>> met;
        const auto meetNew = [&](QWidget* window) {
            if (!window->isVisible() || !WindowPlaceWatched(*window)
                || std::any_of(met.cbegin(), met.cend(), [window](const QPointer<QWidget>& w) { return w == window; }))
                return;
            met << window;
            meet(step, window);
        };
        driver.onOther = [&](QWidget* window) {
            meetNew(window);
            dismissWindow(window);
        };
        TProgramObjects objects;
        ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "Xvfb is needed";
        // the windows beside the main one that the walk leaves open till its section's end
        walkProgram(
            [&](QWidget*, const QString&) {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (window != frmMain && !window->isModal())
                        meetNew(window);
            },
            {});
        // the main window's bar of new records: the composer among them
        for (QAction* action : frmMain->newRecordBar()->actions()) {
            auto* tool = qobject_cast<QToolButton*>(frmMain->newRecordBar()->widgetForAction(action));
            if (tool && tool->isVisible() && tool->isEnabled())
                QTest::mouseClick(tool, Qt::LeftButton);
        }
        // what they opened beside the main window, met and closed
        const auto opened = [] {
            QList<QWidget*> found;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && window != frmMain && !window->isModal()
                    && window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip)
                    found << window;
            return found;
        };
        for (QWidget* window : opened()) {
            meetNew(window);
            QPointer<QWidget> closing(window);
            const QString kind = kindOf(window);
            const bool goes = window->testAttribute(Qt::WA_DeleteOnClose);
            window->close();
            // gone, where it goes with its close
            EXPECT_TRUE(QTest::qWaitFor([&] { return !closing || (!goes && !closing->isVisible()); }))
                << kind.toStdString();
        }
        frmMain->close();
        EXPECT_FALSE(frmMain && frmMain->isVisible()) << driver.messages.join(u'\n').toStdString();
        EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
        m_met.removeDuplicates();
        std::cout << "windows that remember their place: " << m_met.join(QStringLiteral(", ")).toStdString()
                  << std::endl;
    }

    QStringList m_met;                            // this run's
    QMap<QString, QSize> m_sized;                 // by window kind, the size A gave it in this run
    QMap<QString, QRect> m_cameAt;                // by window kind, where it came up in this run
    QMap<QString, QString> m_sections;            // by window kind, the key it keeps its place under
    QMap<QString, QMap<QString, QString>> m_others; // by window kind, the place the other instance stored
    QStringList m_faults;
};

TEST_P(WindowPlacesMeanwhile, AWindowLeftAsItCameUpKeepsThePlaceAnotherInstanceStored)
{
    addEditedRecords();
    // the composer is offered to a user with a mail account
    exec(QStringLiteral("insert into cm_MailAccount (Contact_id, address, sendername, pop3server, pop3username, "
                        "pop3port, smtpserver, smtpport, isdefault) values (%1, 'admin@localhost', 'Admin', "
                        "'localhost', 'admin', 1, 'localhost', 1, 1)")
             .arg(m_adminId));
    const SettingsSnapshot initial = registryBelow(root());

    // B sizes every window: its size is stored, under the window's own key
    {
        SCOPED_TRACE("B sizes");
        runProgram(Step::Size, initial);
        ASSERT_FALSE(m_met.isEmpty()) << "no window that remembers its place was met";
        const SettingsSnapshot stored = registryBelow(root());
        for (auto sized = m_sized.cbegin(); sized != m_sized.cend(); ++sized) {
            QStringList keys;
            for (auto s = stored.cbegin(); s != stored.cend(); ++s)
                if (s.key().endsWith(QLatin1String("|Width")) && s->value.toInt() == sized->width()) {
                    const QString key = s.key().section(u'|', 1, 1);
                    if (placeAt(key).value(QStringLiteral("Height")).toInt() == sized->height())
                        keys << key;
                }
            if (keys.size() != 1) {
                m_faults << sized.key() + QStringLiteral(": its size not stored once but under ")
                                + QString::number(keys.size()) + QStringLiteral(" keys");
                continue;
            }
            m_sections.insert(sized.key(), keys.first());
            QMap<QString, QString> others = placeAt(keys.first());
            // B's place, told apart from where the window comes up (a value
            // not stored is the one the window has)
            const auto value = [&](const char* name, int otherwise) {
                const QString stored = others.value(QLatin1String(name));
                return stored.isEmpty() ? otherwise : stored.toInt();
            };
            const QRect came = m_cameAt.value(sized.key());
            others[QStringLiteral("WindowState")] = QString::number(value("WindowState", 0));
            others[QStringLiteral("Left")] = QString::number(value("Left", came.x()) + 11);
            others[QStringLiteral("Top")] = QString::number(value("Top", came.y()) + 7);
            m_others.insert(sized.key(), others);
        }
        ASSERT_TRUE(m_faults.isEmpty()) << m_faults.join(u'\n').toStdString();
        ASSERT_EQ(QStringList(m_sized.keys()), QStringList(m_sections.keys()));
    }

    // A, started before B closed, closes every window as it came up: B's place stays
    {
        SCOPED_TRACE("A untouched");
        runProgram(Step::Untouched, initial);
        for (auto section = m_sections.cbegin(); section != m_sections.cend(); ++section)
            if (m_met.contains(section.key()) && placeAt(*section) != m_others.value(section.key()))
                m_faults << section.key() + QStringLiteral(": B's place written over: ")
                                + QStringList(placeAt(*section).values()).join(u' ') + QStringLiteral(" (")
                                + QStringList(m_others.value(section.key()).values()).join(u' ') + u')';
        for (const QString& kind : m_sections.keys())
            if (!m_met.contains(kind))
                m_faults << kind + QStringLiteral(": not met again");
        EXPECT_TRUE(m_faults.isEmpty()) << m_faults.join(u'\n').toStdString();
        m_faults.clear();
    }

    // A sizes every window: his size is stored, B's place and state stay
    {
        SCOPED_TRACE("A sizes");
        runProgram(Step::SizeOverOther, initial);
        for (auto section = m_sections.cbegin(); section != m_sections.cend(); ++section) {
            if (!m_sized.contains(section.key()))
                continue;
            QMap<QString, QString> want = m_others.value(section.key());
            want[QStringLiteral("Width")] = QString::number(m_sized.value(section.key()).width());
            want[QStringLiteral("Height")] = QString::number(m_sized.value(section.key()).height());
            const QMap<QString, QString> stored = placeAt(*section);
            if (stored != want) {
                QStringList got;
                for (const QString& name : kPlaceNames)
                    got << name + u'=' + stored.value(name) + QStringLiteral(" (") + want.value(name) + u')';
                m_faults << section.key() + QStringLiteral(": ") + got.join(u' ');
            }
        }
        EXPECT_EQ(QStringList(m_sized.keys()), QStringList(m_sections.keys()));
        EXPECT_TRUE(m_faults.isEmpty()) << m_faults.join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, WindowPlacesMeanwhile, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
