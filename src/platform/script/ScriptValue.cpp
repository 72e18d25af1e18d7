#include "platform/script/ScriptValue.h"

#include <QObject>

namespace vcrm::script {

Value Value::object(QObject* o)
{
    Value v;
    v.m_kind = Kind::Object;
    if (o)
        v.m_heap = std::make_shared<ObjectData>(o);
    return v;
}

Value Value::array(std::shared_ptr<ArrayData> a)
{
    Value v;
    v.m_kind = Kind::Array;
    v.m_heap = std::move(a);
    return v;
}

Value Value::exception(const QString& className, const QString& message)
{
    auto data = std::make_shared<ExceptionData>();
    data->className = className;
    data->message = message;
    Value v;
    v.m_kind = Kind::Exception;
    v.m_heap = std::move(data);
    return v;
}

ArrayData::~ArrayData()
{
    std::vector<Value> pending = std::move(items);
    while (!pending.empty()) {
        Value v = std::move(pending.back());
        pending.pop_back();
        if (std::shared_ptr<HeapData> heap = v.takeUniqueArray()) {
            auto* a = static_cast<ArrayData*>(heap.get());
            for (Value& item : a->items)
                pending.push_back(std::move(item));
            a->items.clear();
        }
    }
}

std::shared_ptr<HeapData> Value::takeUniqueArray()
{
    if (m_kind != Kind::Array || m_heap.use_count() != 1)
        return nullptr;
    m_kind = Kind::Empty;
    return std::move(m_heap);
}

QObject* Value::objectValue() const
{
    if (m_kind != Kind::Object || !m_heap)
        return nullptr;
    return static_cast<ObjectData*>(m_heap.get())->object.data();
}

ArrayData* Value::arrayData() const
{
    return m_kind == Kind::Array ? static_cast<ArrayData*>(m_heap.get()) : nullptr;
}

ArrayData* Value::detachArray()
{
    if (m_kind != Kind::Array)
        return nullptr;
    if (m_heap.use_count() > 1)
        m_heap = std::make_shared<ArrayData>(*static_cast<ArrayData*>(m_heap.get()));
    return static_cast<ArrayData*>(m_heap.get());
}

const ExceptionData* Value::exceptionData() const
{
    return m_kind == Kind::Exception ? static_cast<const ExceptionData*>(m_heap.get()) : nullptr;
}

} // namespace vcrm::script
