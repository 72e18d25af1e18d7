// A sample plugin library, built in several kinds for the tests (SAMPLE_TYPE,
// SAMPLE_SUBTYPE, SAMPLE_CAPTION, SAMPLE_VERSION, SAMPLE_NO_WIDGET,
// SAMPLE_READS). Its widget is a label that shows, and keeps as properties,
// what the program told it last; with SAMPLE_READS it counts the companies
// whose name is not a given one on the program's connection, as it is
// refreshed and when its button is clicked, and a label of its widget shows
// the count or the statement's error.
#include "plugins/VantorellPlugin.h"

#include <QLabel>
#ifdef SAMPLE_READS
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>
#endif

#include <cstring>

namespace {

using namespace vcrm::plugin;

class SamplePlugin final : public IPlugin
{
public:
    void GetInfo(PluginInfo& Info) override
    {
        Info.Type = SAMPLE_TYPE;
        Info.SubType = SAMPLE_SUBTYPE;
        std::strncpy(Info.Caption, SAMPLE_CAPTION, sizeof Info.Caption - 1);
    }
    void SetSessionInfo(ISessionConnector* Connector) override
    {
        m_connector = Connector;
        ++m_sessions;
    }
    QWidget* CreateWidget(QWidget* Host) override
    {
#ifdef SAMPLE_NO_WIDGET
        Q_UNUSED(Host);
        return nullptr;
#else
        m_label = new QLabel(Host);
        m_label->setObjectName(QStringLiteral("SamplePluginView"));
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setProperty("sessions", m_sessions);
        m_label->setText(QStringLiteral("%1\nfor %2").arg(QString::fromUtf8(SAMPLE_CAPTION),
                                                          m_connector ? m_connector->UserName() : QString()));
#ifdef SAMPLE_READS
        auto* layout = new QVBoxLayout(m_label);
        auto* count = new QPushButton(QStringLiteral("Count companies"), m_label);
        count->setObjectName(QStringLiteral("SampleCount"));
        auto* counted = new QLabel(m_label);
        counted->setObjectName(QStringLiteral("SampleCountResult"));
        layout->addWidget(count);
        layout->addWidget(counted);
        m_counted = counted;
        QObject::connect(count, &QPushButton::clicked, counted, [this] { countCompanies(); });
#endif
        return m_label;
#endif
    }
    void RefreshData() override
    {
        if (!m_label)
            return;
#ifdef SAMPLE_READS
        countCompanies();
#endif
        const int count = m_label->property("refreshCount").toInt() + 1;
        m_label->setProperty("refreshCount", count);
        m_label->setText(QStringLiteral("%1\nrefreshed %2 time(s)").arg(QString::fromUtf8(SAMPLE_CAPTION)).arg(count));
    }
    void RefreshDetailData(int SectionBit, int RecordId, const char* Ids) override
    {
        if (!m_label)
            return;
        m_label->setProperty("detailCalls", m_label->property("detailCalls").toInt() + 1);
        m_label->setProperty("sectionBit", SectionBit);
        m_label->setProperty("recordId", RecordId);
        m_label->setProperty("ids", QString::fromLatin1(Ids));
        m_label->setText(QStringLiteral("%1\nsection %2, record %3, selected %4")
                             .arg(QString::fromUtf8(SAMPLE_CAPTION))
                             .arg(SectionBit)
                             .arg(RecordId)
                             .arg(QString::fromLatin1(Ids)));
    }

private:
#ifdef SAMPLE_READS
    void countCompanies()
    {
        QSqlQuery query(m_connector->ConnectionObject());
        query.prepare(QStringLiteral("SELECT count(*) FROM cm_Company WHERE Name <> :name"));
        query.bindValue(QStringLiteral(":name"), QStringLiteral("O'Brien \\ Sons"));
        if (query.exec() && query.next())
            m_counted->setText(QStringLiteral("count %1").arg(query.value(0).toLongLong()));
        else
            m_counted->setText(QStringLiteral("failed: ") + query.lastError().text());
    }
    QLabel* m_counted = nullptr; // owned by the widget
#endif
    ISessionConnector* m_connector = nullptr;
    QLabel* m_label = nullptr; // owned by its host
    int m_sessions = 0;
};

SamplePlugin plugin;
const PluginEntry entry{SAMPLE_VERSION, &plugin};

} // namespace

extern "C" Q_DECL_EXPORT const vcrm::plugin::PluginEntry* VantorellPluginEntry()
{
    return &entry;
}
