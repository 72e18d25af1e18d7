#pragma once

#include "controls/ControlTypes.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace vcrm {

class TWebFlatPanel;

// The collapsible, captioned panel of the section columns and the home page.
// Clicking the gradient caption bar, its title or its chevron folds the panel
// to its caption bar or unfolds it to the height it last had while open. With
// StoreToRegistry the open state and the open height are kept per user under
// RegistryPath: read once when loading completes (loaded(), called on the
// first polish when the form did not call it), written once on destruction.
//
// Content goes into layout(), below the caption bar.
class TWebPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(int CaptionColor READ captionColor WRITE setCaptionColor)
    Q_PROPERTY(vcrm::ControlTypes::TAlignment CaptionAligment READ captionAligment WRITE setCaptionAligment)
    Q_PROPERTY(int CaptionCursor READ captionCursor WRITE setCaptionCursor)
    Q_PROPERTY(bool CanClose READ canClose WRITE setCanClose)
    Q_PROPERTY(bool Opened READ opened WRITE setOpened)
    Q_PROPERTY(int OpenHeight READ openHeight WRITE setOpenHeight)
    Q_PROPERTY(bool StoreToRegistry READ storeToRegistry WRITE setStoreToRegistry)
    Q_PROPERTY(QString RegistryPath READ registryPath WRITE setRegistryPath)
    Q_PROPERTY(int BorderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(vcrm::ControlTypes::TAlign Align READ align WRITE setAlign)

public:
    static constexpr int kCaptionHeight = 18;

    explicit TWebPanel(QWidget* parent = nullptr);
    ~TWebPanel() override;

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    WinColor captionColor() const { return m_captionColor; }
    void setCaptionColor(WinColor color);
    TAlignment captionAligment() const { return m_captionAligment; }
    void setCaptionAligment(TAlignment alignment);
    int captionCursor() const { return m_captionCursor; }
    void setCaptionCursor(int cursorSlot);
    bool canClose() const { return m_canClose; }
    void setCanClose(bool value);
    bool opened() const { return m_opened; }
    void setOpened(bool value);
    int openHeight() const;
    void setOpenHeight(int height);
    bool storeToRegistry() const { return m_storeToRegistry; }
    void setStoreToRegistry(bool value) { m_storeToRegistry = value; }
    QString registryPath() const { return m_registryPath; }
    void setRegistryPath(const QString& path) { m_registryPath = path; }
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);
    TAlign align() const { return m_align; }
    void setAlign(TAlign align);

    // The click handler of the bar, the title and the chevron.
    void toggle();
    // Loading completes: fires created(), then reads the registry.
    void loaded();

    int foldedHeight() const { return kCaptionHeight + 2 * m_borderWidth; }
    // The name of the chevron's picture: "WSCLOSE" while open, "WSOPEN" folded.
    QString chevronPicture() const { return m_chevronPicture; }
    bool isChevronShown() const;
    TWebFlatPanel* captionBar() const { return m_captionBar; }
    QVBoxLayout* contentLayout() const { return m_layout; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void created();           // OnCreate: loading completed, before the registry is read
    void changeOpenState();   // OnChangeOpenState: after every change of Opened

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void readRegistry();
    void applyHeight();
    void setChevron(bool open);
    void recordOpenHeight() const;

    QString m_caption;
    WinColor m_captionColor = 0xE6BFB3;
    TAlignment m_captionAligment = ControlTypes::taLeftJustify;
    int m_captionCursor = 4;
    bool m_canClose = true;
    bool m_opened = true;
    // open or folded as read from the registry (or as built, where it holds
    // none): left so, the state another instance stored meanwhile stays
    bool m_openedAsRead = true;
    // While open, every resize records the new height. A hidden widget gets
    // no resize events, so the height is also compared on every use.
    mutable int m_openHeight = 0;
    mutable int m_seenHeight = -1;
    bool m_storeToRegistry = false;
    QString m_registryPath;
    int m_borderWidth = 1;
    TAlign m_align = ControlTypes::alNone;
    bool m_loaded = false;
    bool m_applying = false;
    QString m_chevronPicture;
    QVBoxLayout* m_layout = nullptr;        // owned by the widget
    TWebFlatPanel* m_captionBar = nullptr;  // child
    QLabel* m_title = nullptr;              // child of the caption bar
    QLabel* m_chevron = nullptr;            // child of the caption bar
};

} // namespace vcrm
