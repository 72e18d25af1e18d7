/*
 * Shows one picture stored in a table row and lets the user replace or clear it. Bind names the
 * table and SetRecordId picks the row; LoadPicture then reads it into the bytes, the type and the
 * decoded image, which change together. A new file passes the size checks and DecodePicture before
 * it replaces these three, and SavePicture writes the original bytes, not the decoded image,
 * through the client data set. The buttons and the context menu run the same two commands, and
 * UpdateButtons decides whether they are available.
 */
#include "products/TfmPicture.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/DataChain.h"
#include "core/MessageDlg.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/FileIo.h"
#include "platform/util/Error.h"
#include "platform/widgets/FileDialogs.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// The reader may allocate no more than this for one picture (megabytes): a
// little above what the largest allowed picture needs in 32-bit colour.
constexpr int kAllocationLimitMb = int(kMaxPicturePixels * 4 / (1024 * 1024)) + 16;

bool isJpeg(const QByteArray& bytes)
{
    // Judged by the leading bytes, not the file's extension, so a JPEG under another name still
    // gets the end marker check.
    return bytes.startsWith("\xFF\xD8\xFF");
}

// A JPEG ends with its end-of-image marker (perhaps followed by padding); a
// file cut short lacks it and would be shown half grey.
bool jpegComplete(const QByteArray& bytes)
{
    // Only the last 1024 bytes count: in a file of 5000 bytes the marker must start at 3976 or
    // later. This keeps an end marker from an embedded thumbnail near the start from passing for
    // the real one. Without a marker lastIndexOf gives -1, which is below any tailStart.
    const qsizetype tailStart = std::max<qsizetype>(0, bytes.size() - 1024);
    return bytes.lastIndexOf("\xFF\xD9") >= tailStart;
}

} // namespace

// Runs the cheap checks first: empty data, recognisable format, stated size, JPEG ending, and only
// then the full decoding. Every failure returns a null image with a message, and that message is
// what makes Ok() false.
TDecodedPicture DecodePicture(const QByteArray& Bytes, const QString& Name)
{
    TDecodedPicture result;
    const auto unreadable = [&] {
        result.Error = TranslateText(QStringLiteral("msgPictureUnreadable"), Name);
        return result;
    };
    if (Bytes.isEmpty())
        return unreadable();
    QBuffer buffer;
    buffer.setData(Bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The content decides the format, so a PNG named .jpg is still read.
    reader.setDecideFormatFromContent(true);
    // The pixel check trusts the header; this limit holds during the decoding itself. 40,000,000
    // pixels of 4 bytes come to 152 whole megabytes, and with the 16 on top the limit is 168.
    reader.setAllocationLimit(kAllocationLimitMb);
    if (!reader.canRead())
        return unreadable();
    // the size the file states, read from its header before decoding
    const QSize stated = reader.size();
    // A format that cannot state its size up front is refused too, since its pixel count could not
    // be checked before decoding.
    if (!stated.isValid() || stated.isEmpty())
        return unreadable();
    // Multiplied in 64 bits because the product can exceed an int: 50000 x 50000 is 2,500,000,000.
    // A picture of 8000 x 5000 has exactly 40,000,000 pixels and still passes. The message gives
    // the limit in millions, here 40.
    if (qint64(stated.width()) * qint64(stated.height()) > kMaxPicturePixels) {
        result.Error = TranslateText(QStringLiteral("msgPictureTooManyPixels"),
                                     Name, stated.width(), stated.height(), kMaxPicturePixels / 1000000);
        return result;
    }
    if (isJpeg(Bytes) && !jpegComplete(Bytes))
        return unreadable();
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return unreadable();
    result.Image = image;
    return result;
}

TfmPicture::TfmPicture(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fmPicture"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    auto* topLayout = new QVBoxLayout(top);
    m_imgPicture = new QLabel(top);
    m_imgPicture->setObjectName(QStringLiteral("imgPicture"));
    m_imgPicture->setAlignment(Qt::AlignCenter);
    m_imgPicture->setMinimumSize(16, 16);
    // With the size hints ignored, the pixmap does not drive the layout. Otherwise a large picture
    // would push the frame wider, and showImage would then scale to that larger room.
    m_imgPicture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_imgPicture->setContextMenuPolicy(Qt::CustomContextMenu);
    topLayout->addWidget(m_imgPicture);
    layout->addWidget(top, 1);

    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("pnlButtons"));
    auto* buttonsLayout = new QHBoxLayout(buttons);
    m_btnLoad = new TWebStyleButton(buttons);
    m_btnLoad->setObjectName(QStringLiteral("btnLoad"));
    m_btnLoad->setCaption(TranslateText(QStringLiteral("Load from file...")));
    m_btnClear = new TWebStyleButton(buttons);
    m_btnClear->setObjectName(QStringLiteral("btnClear"));
    m_btnClear->setCaption(TranslateText(QStringLiteral("Clear...")));
    buttonsLayout->addWidget(m_btnLoad);
    buttonsLayout->addWidget(m_btnClear);
    buttonsLayout->addStretch();
    layout->addWidget(buttons);

    m_pmnuPicture = new QMenu(this);
    m_pmnuPicture->setObjectName(QStringLiteral("pmnuPicture"));
    m_pmiLoad = m_pmnuPicture->addAction(m_btnLoad->caption());
    m_pmiLoad->setObjectName(QStringLiteral("pmiLoad"));
    m_pmiClear = m_pmnuPicture->addAction(m_btnClear->caption());
    m_pmiClear->setObjectName(QStringLiteral("pmiClear"));

    // the picture as read, written back through the record writer: only over
    // the picture the user saw, a newer one of someone else is asked about
    m_qrPicture = new SqlQuery(this);
    m_qrPicture->setObjectName(QStringLiteral("qrPicture"));
    m_cdPicture = new ClientDataSet(this);
    m_cdPicture->setObjectName(QStringLiteral("cdPicture"));
    m_cdPicture->setProvider(m_qrPicture);

    const auto load = [this] { runCommand(this, [this] { LoadFromFile(); }); };
    const auto clear = [this] {
        runCommand(this, [this] {
            // Checked again here although the buttons are disabled in these cases, so that
            // clearing without a record or the right to edit never reaches the row.
            if (m_recordId <= 0 || !CanEdit())
                return;
            ClearPicture();
            SavePicture();
        });
    };
    connect(m_btnLoad, &QAbstractButton::clicked, this, load);
    connect(m_pmiLoad, &QAction::triggered, this, load);
    connect(m_btnClear, &QAbstractButton::clicked, this, clear);
    connect(m_pmiClear, &QAction::triggered, this, clear);
    connect(m_imgPicture, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_pmnuPicture->popup(m_imgPicture->mapToGlobal(pos)); });
    UpdateButtons();
}

TfmPicture::~TfmPicture() = default;

// Prepares the query and the record writer for a table but reads nothing; the picture comes with
// the next SetRecordId or LoadPicture. Call it before the first record is set, because without a
// table name nothing is loaded or stored.
void TfmPicture::Bind(const QString& TableName)
{
    // the name goes into the statement's text: only a plain identifier
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(TableName).hasMatch())
        throw Error(QStringLiteral("Not a table name: %1").arg(TableName));
    m_table = TableName;
    // Closed first, so that a row read from the previous table cannot be saved into the new one.
    m_cdPicture->close();
    m_qrPicture->setSql(QStringLiteral("select id, Picture, PictureType from %1 where id = :id").arg(m_table));
    WireRecordWriter(*m_cdPicture, m_table, {QStringLiteral("Picture"), QStringLiteral("PictureType")}, QString());
    UpdateButtons();
}

// Reads the row even when the id is unchanged, so calling it again refreshes the picture. An id of
// 0 or less means no record and leaves the frame empty.
void TfmPicture::SetRecordId(qint64 Id)
{
    m_recordId = Id;
    LoadPicture();
}

void TfmPicture::SetReadOnly(bool Value)
{
    m_readOnly = Value;
    UpdateButtons();
}

void TfmPicture::UpdateButtons()
{
    // without a record nothing could be stored: loading would show a picture that is lost
    const bool editable = CanEdit() && m_recordId > 0 && !m_table.isEmpty();
    m_btnLoad->setEnabled(editable);
    m_btnClear->setEnabled(editable);
    // The menu items copy the state of the buttons, so both ways to a command open and close
    // together.
    m_pmiLoad->setEnabled(m_btnLoad->isEnabled());
    m_pmiClear->setEnabled(m_btnClear->isEnabled());
}

// Empties only what the frame holds and shows; the stored row keeps its picture until SavePicture
// is called.
void TfmPicture::ClearPicture()
{
    m_image = QImage();
    m_bytes.clear();
    m_pictureType.clear();
    showImage();
}

void TfmPicture::LoadPicture()
{
    // Cleared before anything can throw, so a failed read does not leave the previous record's
    // picture under the new id.
    ClearPicture();
    m_cdPicture->close();
    if (m_recordId > 0 && !m_table.isEmpty()) {
        if (!dmConnection)
            throw Error(QStringLiteral("There is no database connection"));
        m_qrPicture->setConnection(&dmConnection->ADOConnection());
        m_qrPicture->paramByName(QStringLiteral("id")).setAsInteger(m_recordId);
        m_cdPicture->open();
        if (!m_cdPicture->isEmpty()) {
            const Field& type = m_cdPicture->fieldByName(QStringLiteral("PictureType"));
            const Field& bytes = m_cdPicture->fieldByName(QStringLiteral("Picture"));
            m_pictureType = type.asString();
            if (!bytes.isNull()) {
                m_bytes = bytes.value().toByteArray();
                // There is no file name for a stored picture, so its type stands in as the name.
                // The resulting message is not shown here; only the image is used.
                const TDecodedPicture picture = DecodePicture(m_bytes, m_pictureType);
                // a stored picture that cannot be shown stays stored; the frame shows none
                m_image = picture.Image;
            }
        }
    }
    showImage();
    UpdateButtons();
}

// Writes the current bytes and type into the row LoadPicture has read, so that row must still be
// open. Both exits through an exception drop the pending edit and read the row again; a cancelled
// save returns false, while other errors go on to the caller.
bool TfmPicture::SavePicture()
{
    if (m_recordId <= 0 || m_table.isEmpty() || !m_cdPicture->isActive() || m_cdPicture->isEmpty())
        return false;
    try {
        m_cdPicture->edit();
        Field& picture = m_cdPicture->fieldByName(QStringLiteral("Picture"));
        Field& type = m_cdPicture->fieldByName(QStringLiteral("PictureType"));
        picture.setReadOnly(false);
        type.setReadOnly(false);
        // Empty bytes become NULL, not an empty blob. This is how Clear empties the column, and
        // LoadPicture tests for NULL when it reads it back.
        picture.setValue(m_bytes.isEmpty() ? QVariant() : QVariant(m_bytes));
        type.setValue(m_pictureType.isEmpty() ? QVariant() : QVariant(m_pictureType));
        m_cdPicture->post();
    } catch (const Abort&) {
        // the user has been told (the record is gone), took the stored
        // picture or went back: nothing of his is stored, the frame shows
        // what is
        if (m_cdPicture->isEditing())
            m_cdPicture->cancel();
        LoadPicture();
        return false;
    } catch (...) {
        if (m_cdPicture->isEditing())
            m_cdPicture->cancel();
        LoadPicture();
        throw;
    }
    UpdateButtons();
    return true;
}

// The bytes, image and type are replaced only after all checks have passed, so a refused file
// leaves the shown picture alone. The refusals that concern the file's size or content are told in
// a box; a missing record or right returns false silently.
bool TfmPicture::LoadFile(const QString& Path)
{
    if (m_recordId <= 0 || !CanEdit() || m_table.isEmpty())
        return false;
    const QFileInfo info(Path);
    const QString name = info.fileName();
    if (!info.isFile()) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgPictureUnreadable"), name), mtWarning, MsgButtons::OK, 0);
        return false;
    }
    // The size on disk is tested before opening, so an oversized file is turned away without being
    // read.
    if (info.size() > kMaxPictureBytes) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgPictureTooLarge"), name, kMaxPictureBytes / (1024 * 1024)),
                       mtWarning, MsgButtons::OK, 0);
        return false;
    }
    refuseLiveDatabaseFile(Path);
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgPictureUnreadable"), name), mtWarning, MsgButtons::OK, 0);
        return false;
    }
    // the file may have grown since it was looked at: never more than the limit is read
    const QByteArray bytes = file.read(kMaxPictureBytes + 1);
    // One byte more than the limit was requested so that excess can be noticed: at most 10,485,761
    // bytes arrive, and only that full count exceeds 10,485,760.
    if (bytes.size() > kMaxPictureBytes) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgPictureTooLarge"), name, kMaxPictureBytes / (1024 * 1024)),
                       mtWarning, MsgButtons::OK, 0);
        return false;
    }
    const TDecodedPicture picture = DecodePicture(bytes, name);
    if (!picture.Ok()) {
        ShowMessageDlg(picture.Error, mtWarning, MsgButtons::OK, 0);
        return false;
    }
    m_bytes = bytes;
    m_image = picture.Image;
    // The suffix is what follows the last dot: "photo.old.jpg" gives ".jpg". A name without a
    // suffix gives an empty type, which is stored as NULL.
    m_pictureType = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    showImage();
    return SavePicture();
}

bool TfmPicture::LoadFromFile()
{
    if (!m_btnLoad->isEnabled())
        return false;
    // The filter offers what the installed Qt image plugins can read, for example "*.png *.bmp",
    // so it varies with the plugins present.
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const QString path = ChooseOpenFile(
        this, TranslateText(QStringLiteral("Load from file...")), QString(),
        TranslateText(QStringLiteral("Pictures")) + QStringLiteral(" (") + patterns.join(u' ') + QStringLiteral(")"));
    // A cancelled dialog gives an empty path, and LoadFile is then not called.
    return !path.isEmpty() && LoadFile(path);
}

void TfmPicture::showImage()
{
    if (m_image.isNull()) {
        m_imgPicture->setPixmap(QPixmap());
        return;
    }
    const QSize room = m_imgPicture->size();
    // Scaled from the full image each time, not from the pixmap on display, so shrinking and
    // enlarging the window costs no sharpness. In a room of 800 x 800 a picture of 4000 x 3000 is
    // shown as 800 x 600.
    QPixmap pixmap = QPixmap::fromImage(m_image);
    // a picture larger than the page is shown whole, a smaller one at its size
    if (pixmap.width() > room.width() || pixmap.height() > room.height())
        pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_imgPicture->setPixmap(pixmap);
}

void TfmPicture::resizeEvent(QResizeEvent* Event)
{
    // The picture is fitted to the label's size, so it has to be fitted again whenever the frame's
    // size changes.
    QWidget::resizeEvent(Event);
    showImage();
}

} // namespace vcrm

#include "moc_TfmPicture.cpp"
