#pragma once

#include "forms/IAddInfoFrame.h"
#include "framework/addinfo/AddInfoFieldStore.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QFormLayout;
class QGridLayout;
class QLabel;
class QScrollArea;
class QToolButton;

namespace vcrm {

class DataSet;
class DataSource;
class Field;

// The additional fields inside a record's edit form: the record's subject
// type and, for every additional-information type that applies to it, a
// caption and an editor of the type's data type, built from the database.
// The values the user changed are written in the record's transaction, after
// its row (SaveValues, run by the record's save), each only over the value it
// was read with.
class TfmAddInfoInner : public QWidget, public IAddInfoFrame
{
    Q_OBJECT

public:
    // One script name of a field: "r" + code, and for lookups also
    // "r" + code + "Caption" (the shown text). A name taken already gets 1,
    // 2, ... appended. Any number of fields.
    struct TAddInfoRecord
    {
        QString Name;
        int TypeId = 0;
        QString Caption;
        bool IsCaption = false;
    };

    explicit TfmAddInfoInner(QWidget* parent = nullptr);
    ~TfmAddInfoInner() override;

    // Configuration, before Bind.
    int SectionCode = 0;
    QString InfoTable;
    QString SubjTypeLinkTable;
    bool Vertical = false;
    // The user's right on a type; by default the rights of the logged-in user.
    AddInfoFieldStore::RightsOf Rights;
    // Run after a value changed (not while building): the script's
    // OnDataChange with the field's script name.
    std::function<void(const QString& name)> OnValueChanged;
    // The record edited with the fields: its subject type is SubjTypeField
    // (and its name SubjTypeNameField); the type's "..." picks one from
    // dictionary SubjTypeDictionary. Without a record the pick list alone
    // holds the type.
    DataSource* RecordSource = nullptr;
    QString SubjTypeField;
    QString SubjTypeNameField;
    int SubjTypeDictionary = 0;
    // Run after the subject type changed (the editors are rebuilt first).
    std::function<void()> OnSubjectTypeChange;

    void Bind();
    void setSubjectTypes(const QList<QPair<int, QString>>& types);
    // The types offered: the rows of `list` (opened when closed), by their
    // "id" and "Name", read where they stand: the list's cursor, which a
    // dictionary window showing the same list may stand on, does not move.
    void setSubjectTypes(DataSet& list);
    int GetSubjectType() const;
    void SetSubjectType(int id);

    // Lines the frame's rows up with the rows of the form it lies in, whose
    // first column is Column (its labels, and whatever else lies there),
    // Spacing apart from the editors: the type's label and the fields'
    // captions share that column (widened to the longest of them all), the
    // editors begin where the form's do, every label of the column keeps to
    // Side (left or right), and the type's "..." is ButtonWidth wide as the
    // form's are. Kept as the fields are built again.
    void AlignWithColumn(const QList<QWidget*>& Column, int Spacing, int ButtonWidth, Qt::Alignment Side);
    // The label column of a form, and one column of a grid (its widgets that
    // span no other column).
    static QList<QWidget*> FormLabelColumn(const QFormLayout& Form);
    static QList<QWidget*> GridColumn(const QGridLayout& Grid, int Column);

    // The subject type's "..." and a lookup field's "..." (the user
    // dictionary's values, 48, or the system dictionary).
    void PickSubjectType();
    void PickValue(size_t FieldIndex);
    QToolButton* btnSubjectType() const { return m_btnSubjectType; }

    const std::vector<TAddInfoRecord>& Fields() const { return m_names; }
    const std::vector<AddInfoField>& FieldRows() const { return m_fields; }
    void GetValues(TAddInfoValues& Values) const;
    // Only the values the user changed of what the editors showed of the
    // stored ones (or of their empty state, for a record not stored).
    void GetChangedValues(TAddInfoValues& Values) const;

    // IAddInfoFrame
    void BuildFieldEditors() override;
    bool HasFieldCode(const QString& Code) const override;
    QVariant GetFieldValue(const QString& Code) const override;
    // Throws Error when the user may not write the field.
    void SetFieldValue(const QString& Code, const QVariant& Value) override;
    QWidget* GetFieldControl(const QString& CodeTail) const override;
    QList<TAddInfoScriptField> ScriptFields() const override;
    void SetRecordId(qint64 Id) override { m_subjId = Id; }
    void SaveValues() override;
    void SetValues(const TAddInfoValues& Values) override;
    bool CanEditSubjType() const override { return m_subjectTypeEditable; }
    void SetSubjTypeEditable(bool Editable) override;
    bool ChosenValueGone(const QString& Column, const QVariant& Value) override;

private:
    void addSubjectType(int id, const QString& name);
    void registerField(int typeId, bool isCaption, const QString& caption, const QString& name);
    QWidget* addEditor(const AddInfoField& field);
    QVariant editorValue(size_t index) const;
    void setEditorValue(size_t index, const QVariant& value);
    const TAddInfoRecord* findName(const QString& name) const;
    AddInfoFieldStore& store();
    Field* recordField(const QString& name) const;
    void showRecordSubjectType();
    void subjectTypeChanged();
    void alignLabels();

    qint64 m_subjId = 0;
    bool m_loading = true;
    bool m_scriptWriting = false;       // a script's value going into a box
    QPointer<QWidget> m_userChanging;   // the box whose change by the user is being answered
    bool m_subjectTypeEditable = true;
    QLabel* m_typeLabel = nullptr;
    // the first column of the form the rows line up with (none: not lined up)
    QList<QPointer<QWidget>> m_formColumn;
    int m_formSpacing = -1;
    Qt::Alignment m_labelSide = Qt::AlignRight;
    QList<QLabel*> m_captions;    // the fields' captions, children of m_content
    QComboBox* m_subjectType = nullptr;
    QPointer<DataSet> m_typeList; // the list the types offered were read from, if any
    QToolButton* m_btnSubjectType = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr; // owned by the scroll area
    QGridLayout* m_grid = nullptr;
    std::unique_ptr<AddInfoFieldStore> m_store;
    std::vector<AddInfoField> m_fields;
    std::vector<QWidget*> m_editors; // by field; not owned (children of m_content)
    // by field: what its editor showed of the stored value when built or
    // last saved; a save writes only the values that differ from it
    std::vector<QVariant> m_shown;
    int m_generation = 0; // counts the builds: a late answer about an older build is dropped
    std::vector<TAddInfoRecord> m_names;
};

} // namespace vcrm
