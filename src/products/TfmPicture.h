#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;

namespace vcrm {

class ClientDataSet;
class SqlQuery;
class TWebStyleButton;

// A picture read from bytes: the image, or why there is none (a translated
// message naming Name, the file or record it came from).
struct TDecodedPicture
{
    QImage Image;
    QString Error;
    bool Ok() const { return Error.isEmpty(); }
};

// The picture frame's limits: a file over kMaxPictureBytes is not stored, a
// picture whose stated size exceeds kMaxPicturePixels is not decoded.
inline constexpr qint64 kMaxPictureBytes = 10 * 1024 * 1024;
inline constexpr qint64 kMaxPicturePixels = 40'000'000;

// Decodes a picture from memory (never through a file): the reader's stated
// size is checked before anything is decoded, the decoding runs under an
// allocation limit, and a JPEG without its end marker counts as broken.
TDecodedPicture DecodePicture(const QByteArray& Bytes, const QString& Name);

// One picture kept in a record: the columns Picture (the image file's own
// bytes, never re-encoded) and PictureType (the file's extension with its
// dot) of a table with an integer id. Load from file stores the chosen file
// at once; Clear empties both columns. Both need a record and the right to
// change it, and write through the record writer over the picture as read:
// a picture someone else stored meanwhile is asked about, never overwritten.
class TfmPicture : public QWidget
{
    Q_OBJECT
public:
    explicit TfmPicture(QWidget* parent = nullptr);
    ~TfmPicture() override;

    // The table the pictures are kept in (a name our code gives: letters,
    // digits and "_" only); throws Error for any other text.
    void Bind(const QString& TableName);
    void SetRecordId(qint64 Id);
    void SetReadOnly(bool Value);
    bool CanEdit() const { return !m_readOnly; }
    qint64 RecordId() const { return m_recordId; }
    const QString& PictureType() const { return m_pictureType; }
    const QByteArray& PictureBytes() const { return m_bytes; }
    const QImage& Image() const { return m_image; }
    void LoadPicture();
    // Stores the shown picture over the one read; false when it was not
    // stored (the user kept the newer picture or went back, or the record is
    // gone): the frame then shows what is stored.
    bool SavePicture();
    void ClearPicture();
    // Reads the file and, when it is a picture within the limits, shows and
    // stores it; otherwise says why and changes nothing. False when nothing
    // was stored.
    bool LoadFile(const QString& Path);
    // Asks for a file and loads it (LoadFile).
    bool LoadFromFile();
    void UpdateButtons();

    TWebStyleButton* btnLoad() const { return m_btnLoad; }
    TWebStyleButton* btnClear() const { return m_btnClear; }
    QAction* pmiLoad() const { return m_pmiLoad; }
    QAction* pmiClear() const { return m_pmiClear; }

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void showImage();

    QString m_table;
    qint64 m_recordId = -1;
    QString m_pictureType;
    QByteArray m_bytes;
    QImage m_image;
    bool m_readOnly = false;
    SqlQuery* m_qrPicture;      // child
    ClientDataSet* m_cdPicture; // child, the row as read

    QLabel* m_imgPicture;
    TWebStyleButton* m_btnLoad;
    TWebStyleButton* m_btnClear;
    QMenu* m_pmnuPicture;
    QAction* m_pmiLoad;
    QAction* m_pmiClear;
};

} // namespace vcrm
