#include "platform/data/AutoEdit.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/util/Error.h"

#include <QLoggingCategory>

namespace vcrm {

namespace {

Q_LOGGING_CATEGORY(lcAutoEdit, "vcrm.data")

} // namespace

AutoEdit::AutoEdit(DataSet& data, Start start)
    : m_data(data)
{
    if (start == Start::Append) {
        m_data.append();
        return;
    }
    if (const Field* id = m_data.findField(QStringLiteral("id")))
        m_id = id->value();
    m_data.edit();
}

AutoEdit::~AutoEdit()
{
    cancel();
}

void AutoEdit::cancel() noexcept
{
    try {
        if (m_data.isEditing())
            m_data.cancel();
    } catch (const std::exception& e) {
        // a cancel refused by a detail: nothing more can be done from here
        qCWarning(lcAutoEdit) << "cancelling an automatic edit failed:" << e.what();
    } catch (...) {
        qCWarning(lcAutoEdit) << "cancelling an automatic edit failed";
    }
}

void AutoEdit::post()
{
    try {
        m_data.post();
    } catch (const Abort&) {
        // still editing: the question was answered Cancel ("back to
        // editing"), which means nothing where nobody edits; an answer that
        // re-read the rows or found the row deleted left the edit already
        const bool editing = m_data.isEditing() && m_data.state() == DataSet::State::Edit;
        cancel();
        if (editing) {
            m_data.refresh();
            if (m_id.isValid() && !m_id.isNull())
                m_data.locate(QStringLiteral("id"), m_id);
        }
        throw;
    } catch (...) {
        cancel();
        throw;
    }
}

} // namespace vcrm
