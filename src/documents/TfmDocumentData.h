#pragma once

#include "framework/TfmSectionData.h"

#include <QDate>

namespace vcrm {

struct GridCellStyle;
class CustomGrid;

// The document list: number, date, type, state, responsible and the
// company, contact, project and campaign of each document beside the
// standard columns, narrowed to one document type and to a period of whole
// days (From 00:00 up to, not including, the day after To). Each type keeps
// its own grid layout; rows are written in their state's colour. New
// documents get their unsigned signature rows with the document, and a
// changed document has its signatures reset (the editor does both in the
// document's own transaction).
class TfmDocumentData : public TfmSectionData
{
    Q_OBJECT
public:
    TfmDocumentData(QWidget* Owner, const QString& RegistryKey, int SectionId);
    ~TfmDocumentData() override;

    int DocumentType() const { return m_documentType; }
    bool PeriodEnabled() const { return m_periodEnabled; }
    int PeriodType() const { return m_periodType; }
    // Whole days; a null date is no bound.
    QDate PeriodFrom() const { return m_periodFrom; }
    QDate PeriodTo() const { return m_periodTo; }

    virtual void SetDocumentType(int TypeId);
    virtual void SetPeriodEnabled(bool Value);
    virtual void SetPeriodType(int Kind);
    virtual void SetPeriodFrom(const QDate& Date);
    virtual void SetPeriodTo(const QDate& Date);
    virtual bool GetPeriodFromEmpty() const;
    virtual void SetPeriodFromEmpty(bool Value);
    virtual bool GetPeriodToEmpty() const;
    virtual void SetPeriodToEmpty(bool Value);
    // The document's type and date; false when there is no such document.
    virtual bool GetDocumentInfo(qint64 Id, QVariant& TypeId, QVariant& Date) const;
    virtual void UpdatePeriodType();

    void Initialize() override;
    // Widens the type and the period so that the document is listed.
    void GoToRecord(qint64 Id) override;

    // The row colour: a data row is written in its state's colour.
    static void DrawCell(const CustomGrid& Grid, GridCellStyle& Cell);
    // The grid layout key of a document type.
    QString TypeLayoutKey(int TypeId) const;

protected:
    void BuildEngine(int TypeId) override;
    void EnableConditions(bool SingleRecord) override;
    void SetQueryParameters(SqlQuery& Query) override;
    void PrepareEditForm(TfrmSectionEditItemTemplate& Form, int Mode, qint64 Id, bool ReadOnly) override;
    void EditFormPrepared(TfrmSectionEditItemTemplate& Form) override;
    bool ShowEditForm(int Mode, bool ReadOnly, qint64& Id) override;
    // The state list shows every type's states again.
    virtual void FreeEditForm();

private:
    int m_documentType = -1;
    bool m_periodEnabled = true;
    int m_periodType = 1;
    QDate m_periodFrom;
    QDate m_periodTo;
    TSQLConditionItem* m_typeCondition = nullptr; // owned by the engine
    TSQLConditionItem* m_fromCondition = nullptr; // owned by the engine
    TSQLConditionItem* m_toCondition = nullptr;   // owned by the engine
};

} // namespace vcrm
