#pragma once

#include "core/DataChain.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

namespace vcrm {

// System-parameter data types (cm_SysInfo.FieldDataType).
enum TSysInfoType { sitString = 1, sitInteger = 2, sitFloat = 3, sitDate = 4, sitBoolean = 5 };

// One stored system parameter as read: its type and its value columns.
struct TSysInfoRow
{
    int FieldDataType = 0;
    QVariant StringValue, IntValue, FloatValue, DateValue;
};

// The parameters one OpenSysInfo read, by code (case-sensitive). A value of
// its own: a later OpenSysInfo never changes what a caller holds.
struct TSysInfoSnapshot
{
    QHash<QString, TSysInfoRow> Rows;
    bool Valid = false; // false: nothing was read (GetSysInfo gives defaults)
};

// The configuration data that belongs to no section: additional-field types,
// system parameters with their groups, interests, loyalty types, custom
// dictionaries with their values, and the scripts of forms and sections.
// Every client dataset writes through the record writer.
class TdmAddInfo : public QObject
{
    Q_OBJECT
public:
    explicit TdmAddInfo(QObject* parent = nullptr);
    ~TdmAddInfo() override;

    const DataChain& AddInfoType() const { return m_addInfoType; }
    const DataChain& SysInfoGroup() const { return m_sysInfoGroup; }
    const DataChain& SysInfo() const { return m_sysInfo; }
    const DataChain& ActualSysInfo() const { return m_actualSysInfo; }
    const DataChain& Interest() const { return m_interest; }
    const DataChain& InterestType() const { return m_interestType; }
    const DataChain& LoyaltyType() const { return m_loyaltyType; }
    const DataChain& CustomDictionary() const { return m_customDictionary; }
    const DataChain& DictValue() const { return m_dictValue; }

    // Reads the parameters whose code matches CodeMask (a LIKE pattern: "%"
    // reads all) and returns them as a snapshot. cdActualSysInfo is reopened
    // on the same mask for the editors that write through it.
    TSysInfoSnapshot OpenSysInfo(const QString& CodeMask);
    // The typed value of Code (exact, case-sensitive) in Params: 1 text, 2 and
    // 5 integer, 3 float, 4 date-time; an empty value column gives that type's
    // empty value. Default for a missing code or an unknown type.
    static QVariant GetSysInfo(const TSysInfoSnapshot& Params, const QString& Code, const QVariant& Default);
    // True exactly when the parameter's value is the integer 1.
    static bool GetSysInfoFlag(const TSysInfoSnapshot& Params, const QString& Code, bool Default);

    // Positions cdDictValue on one custom dictionary; the same id again
    // leaves it as it is (an unsaved change survives).
    void OpenDictionaryValues(int DictionaryId);
    // Moves the parameter ItemId (not whichever row is current) into GroupId
    // through the writer, as dropping it on a group of the dictionary's tree
    // does. Throws Error when the parameter is not in the list.
    void MoveSysInfoToGroup(qint64 ItemId, qint64 GroupId);
    // The stored script of a form or section ("" when there is none).
    QString GetScriptBody(const QString& Code);
    // Stores Text as the script of Code through the record writer (so the
    // change log sees it): the row is inserted when there is none, else its
    // body is updated. Scripts run in every user's session, so only an
    // administrator may store one: anyone else gets an Error and nothing is
    // written.
    void SaveScriptBody(const QString& Code, const QString& Text);

private:
    DataChain m_addInfoType, m_sysInfoGroup, m_sysInfo, m_actualSysInfo, m_interest, m_interestType,
        m_loyaltyType, m_customDictionary, m_dictValue;
    SqlQuery* m_qrExecScript; // child
};

// The program's one instance, set by the program body (and by test fixtures).
extern TdmAddInfo* dmAddInfo;

} // namespace vcrm
