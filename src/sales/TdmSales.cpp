#include "sales/TdmSales.h"

#include "core/MessageDlg.h"
#include "core/TdmConnection.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldType.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/Error.h"

namespace vcrm {

TdmSales* dmSales = nullptr;

TdmSales::TdmSales(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("dmSales"));
    buildCurrency();
    buildRates();
}

TdmSales::~TdmSales() = default;

void TdmSales::buildCurrency()
{
    m_currency = MakeDataChain(this, QStringLiteral("Currency"),
                               QStringLiteral("select * from cm_Currency\r\norder by Name"));
    WireRecordWriter(*m_currency.cd, QStringLiteral("cm_Currency"),
                     {QStringLiteral("Name!100"), QStringLiteral("Code!50"), QStringLiteral("ShortName:50"),
                      QStringLiteral("CoinsName:50"), QStringLiteral("ShortCoinsName:50"), QStringLiteral("isDefault")},
                     QStringLiteral("msgDeleteCurrency"));
    m_currency.cd->setOnNewRecord([](DataSet& d) { d.fieldByName(QStringLiteral("isDefault")).setAsInteger(0); });
}

void TdmSales::buildRates()
{
    m_rate = MakeDataChain(this, QStringLiteral("CurrencyRate"),
                           QStringLiteral("select * from cm_CurrencyRate\r\nwhere Currency_id = :Currency_id\r\n"
                                          "order by DateBegin"));
    // the columns are ISO texts; the editors and the overlap test want dates
    for (const char* name : {"DateBegin", "DateEnd"})
        m_rate.cd->addField({QString::fromLatin1(name), FieldType::DateTime});
    m_rate.cd->addField({QStringLiteral("Rate"), FieldType::Float});
    m_rate.cd->addField({QStringLiteral("CurCount"), FieldType::Integer});
    WriterHooks hooks;
    hooks.BeforeSave = [](DataSet& d) {
        if (!dmConnection)
            return;
        const TRateOverlap overlap = FindRateOverlap(
            dmConnection->ADOConnection(), d.fieldByName(QStringLiteral("Currency_id")).asInteger(),
            d.fieldByName(QStringLiteral("id")).isNull() ? 0 : d.fieldByName(QStringLiteral("id")).asInteger(),
            d.fieldByName(QStringLiteral("DateBegin")).asDateTime().date(),
            d.fieldByName(QStringLiteral("DateEnd")).asDateTime().date());
        if (overlap == TRateOverlap::None)
            return;
        ShowMessageDlg(TranslateText(overlap == TRateOverlap::DateExists ? QStringLiteral("msgRateForDateExists")
                                                                          : QStringLiteral("msgRateForDateRangeExists")),
                       mtWarning, MsgButtons::OK, 0);
        abortOperation();
    };
    const QStringList written = {QStringLiteral("DateBegin!"), QStringLiteral("DateEnd!"), QStringLiteral("Rate!"),
                                 QStringLiteral("Currency_id!"), QStringLiteral("CurCount!")};
    WireRecordWriter(*m_rate.cd, QStringLiteral("cm_CurrencyRate"), written, QStringLiteral("msgDeleteCurrencyRate"),
                     hooks);
    // replaces the writer's after-open step, so it marks the fields itself
    m_rate.cd->setAfterOpen([this, written](DataSet& d) {
        MarkWrittenFields(d, written);
        m_lastCurCount = 1;
        if (!d.isEmpty()) {
            const int at = d.recNo();
            d.first();
            m_lastCurCount = int(d.fieldByName(QStringLiteral("CurCount")).asInteger());
            d.setRecNo(at);
        }
    });
    m_rate.cd->setOnNewRecord([this](DataSet& d) {
        const QDateTime today(QDate::currentDate(), QTime());
        d.fieldByName(QStringLiteral("DateBegin")).setAsDateTime(today);
        d.fieldByName(QStringLiteral("DateEnd")).setAsDateTime(today);
        d.fieldByName(QStringLiteral("CurCount")).setAsInteger(m_lastCurCount);
        ClientDataSet& currency = cdCurrency();
        if (currency.isActive() && !currency.isEmpty())
            d.fieldByName(QStringLiteral("Currency_id")).setValue(currency.fieldByName(QStringLiteral("id")).value());
    });
}

TRateOverlap TdmSales::FindRateOverlap(Connection& Db, qint64 CurrencyId, qint64 RateId, const QDate& Begin,
                                       const QDate& End)
{
    if (!Begin.isValid() || !End.isValid())
        return TRateOverlap::None; // the required-field check speaks first
    // dates compared as their ISO day texts: equal on both engines and
    // whatever time of day a row was written with
    SqlQuery q(&Db);
    q.setSql(QStringLiteral("select DateBegin, DateEnd from cm_CurrencyRate\r\n"
                            "where Currency_id = :Currency_id and id <> :id\r\n"
                            "  and substr(DateBegin, 1, 10) <= :DateEnd and substr(DateEnd, 1, 10) >= :DateBegin"));
    q.paramByName(QStringLiteral("Currency_id")).setValue(CurrencyId);
    q.paramByName(QStringLiteral("id")).setValue(RateId);
    // the day alone: the stored form of a date carries a time of day
    q.paramByName(QStringLiteral("DateBegin")).setValue(Begin.toString(QStringLiteral("yyyy-MM-dd")));
    q.paramByName(QStringLiteral("DateEnd")).setValue(End.toString(QStringLiteral("yyyy-MM-dd")));
    q.open();
    TRateOverlap result = TRateOverlap::None;
    for (q.first(); !q.eof(); q.next()) {
        const QDate otherBegin = storedToDateTime(q.field(0).asString()).date();
        const QDate otherEnd = storedToDateTime(q.field(1).asString()).date();
        const auto inside = [&](const QDate& day) { return day >= otherBegin && day <= otherEnd; };
        if (inside(Begin) || inside(End))
            return TRateOverlap::DateExists;
        result = TRateOverlap::RangeExists;
    }
    return result;
}

} // namespace vcrm

#include "moc_TdmSales.cpp"
