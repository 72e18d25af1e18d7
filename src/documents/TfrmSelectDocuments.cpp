/*
 * Keeps one document picker window in a guarded static pointer and hands that pointer, with a
 * factory for the window, to the shared SelectSectionRecords routine.
 */
#include "documents/TfrmSelectDocuments.h"

#include "documents/TfmDocument.h"
#include "platform/i18n/TranslateText.h"

namespace vcrm {

namespace {

// Returned by reference, so that code outside can set the pointer itself and not a copy.
QPointer<TfrmSelectSectionRecords>& picker()
{
    static QPointer<TfrmSelectSectionRecords> instance;
    return instance;
}

} // namespace

TfrmSelectDocuments::TfrmSelectDocuments(QWidget* parent)
    : TfrmSelectSectionRecords(QStringLiteral("frmSelectDocuments"), TranslateText(QStringLiteral("Select document")),
                               [](QWidget* p) { return CreateDocumentsFrame(p, true); }, parent)
{
}

TfmDocument* TfrmSelectDocuments::SectionFrame() const
{
    // The unchecked cast relies on the constructor's factory, CreateDocumentsFrame, having built
    // the frame.
    return static_cast<TfmDocument*>(Frame());
}

TfrmSelectDocuments* TfrmSelectDocuments::Instance()
{
    return static_cast<TfrmSelectDocuments*>(picker().data());
}

void TfrmSelectDocuments::Release()
{
    // QPointer turns null once the window is destroyed, so a second call deletes null, which does
    // nothing.
    delete picker().data();
}

bool SelectDocuments(const QString& Caption, bool MultiSelect, bool ReadOnly, QList<qint64>& Ids)
{
    // documents may have come or gone since the last use: the list is read again
    return SelectSectionRecords(
        picker(), [] { return new TfrmSelectDocuments(); },
        TranslateText(QStringLiteral("Documents dictionary already showed")), true, Caption, MultiSelect, ReadOnly, Ids);
}

} // namespace vcrm

#include "moc_TfrmSelectDocuments.cpp"
