#pragma once

#include <QVariant>

namespace vcrm {

class DataSet;

// A row change the program makes by itself, not the user in an edit dialog
// (a figure it computes, a flag a click toggles, a number it registers):
// nobody is left to finish or cancel the edit when its post is refused, so
// the row leaves the edit whatever ends the scope. A refusal the user was
// asked about (a newer row answered Cancel) also reads the rows again, so
// the list shows what is stored, not what the program failed to store.
//
//     AutoEdit change(list);
//     list.fieldByName("Count").setAsInteger(count);
//     change.post();
class AutoEdit
{
public:
    enum class Start { Edit, Append };
    explicit AutoEdit(DataSet& data, Start start = Start::Edit);
    // Cancels the edit when post() did not end it.
    ~AutoEdit();
    AutoEdit(const AutoEdit&) = delete;
    AutoEdit& operator=(const AutoEdit&) = delete;

    // Posts the row. Errors propagate with the edit cancelled; a silent abort
    // (the user answered a question with Cancel) cancels, reads the rows
    // again onto the same record and propagates.
    void post();

private:
    void cancel() noexcept;

    DataSet& m_data;
    QVariant m_id; // the edited row's id, to find it again after a re-read
};

} // namespace vcrm
