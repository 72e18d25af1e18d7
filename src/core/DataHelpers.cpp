#include "core/DataHelpers.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"

namespace vcrm {

bool HasValue(const QVariant& V)
{
    return V.isValid() && V.typeId() != QMetaType::Nullptr;
}

QVariant NullToUnassigned(const QVariant& Src)
{
    return HasValue(Src) ? Src : QVariant();
}

QVariant GetDataSetFieldValue(const DataSet* DataSet, const QString& FieldName)
{
    if (!DataSet || !DataSet->isActive() || (DataSet->isEmpty() && !DataSet->isEditing()))
        return QVariant();
    return NullToUnassigned(DataSet->fieldByName(FieldName).value());
}

// A blob parameter binds its bytes as they are, so the blob types need no
// stream of their own and both routines come to the same.
void SetParamValue(Param& Param, const QVariant& Value, FieldType DataType)
{
    // the value is replaced below: a type it has already needs no second conversion
    if (!Param.hasDataType() || Param.dataType() != DataType)
        Param.setDataType(DataType);
    if (HasValue(Value) && !Value.toString().isEmpty())
        Param.setValue(Value);
    else
        Param.setNull();
}

void SetBlobParamValue(Param& Param, const QVariant& Value, FieldType DataType)
{
    SetParamValue(Param, Value, DataType);
}

void SetQueryParam(SqlQuery& Query, const QString& Name, const QVariant& Value, FieldType DataType)
{
    Params& params = Query.params();
    for (int i = 0; i < params.count(); ++i) {
        if (params.at(i).name() == Name)
            SetParamValue(params.at(i), Value, DataType);
    }
}

QString GetDataFieldName(const QObject* Control)
{
    if (!Control)
        return QString();
    // "dataField" is what an editor bound through the data layer carries
    for (const char* name : {"DataField", "dataField", "FieldName"}) {
        const QVariant value = Control->property(name);
        if (value.isValid())
            return value.toString();
    }
    return QString();
}

void ClearFieldsReadOnly(const QObject* Owner, DataSet& DataSet)
{
    (void)Owner; // our client datasets know their provider themselves
    vcrm::DataSet* current = &DataSet;
    QList<const vcrm::DataSet*> seen;
    while (current && !seen.contains(current)) {
        seen.append(current);
        for (int i = 0; i < current->fieldCount(); ++i)
            current->field(i).setReadOnly(false);
        const auto* client = qobject_cast<ClientDataSet*>(current);
        current = client ? static_cast<vcrm::DataSet*>(client->provider()) : nullptr;
    }
}

} // namespace vcrm
