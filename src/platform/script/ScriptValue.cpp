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
    // Nested arrays that nothing else shares are moved onto a stack linked
    // through their own `nextToFree`, then emptied one by one: no recursion,
    // and no allocation, since this also runs when memory has run out.
    std::shared_ptr<HeapData> stack;
    auto collect = [&stack](std::vector<Value>& values) {
        for (Value& v : values) {
            if (std::shared_ptr<HeapData> heap = v.takeUniqueArray()) {
                static_cast<ArrayData*>(heap.get())->nextToFree = std::move(stack);
                stack = std::move(heap);
            }
        }
    };
    collect(items);
    while (stack) {
        std::shared_ptr<HeapData> node = std::move(stack);
        auto* a = static_cast<ArrayData*>(node.get());
        stack = std::move(a->nextToFree);
        collect(a->items);
        a->items.clear();
        // node's own destructor now finds nothing left to free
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
