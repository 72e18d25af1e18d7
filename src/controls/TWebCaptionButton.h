#pragma once

#include "controls/ControlTypes.h"

#include <QPushButton>

class QFontMetrics;

namespace vcrm {

// What the web-style button and label share: a push button underneath (focus,
// click, access keys) whose caption they draw themselves, placed by Layout,
// Alignment, WordWrap and ShowAccelChar.
class TWebCaptionButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(int FontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(vcrm::ControlTypes::TTextLayout Layout READ layoutMode WRITE setLayoutMode)
    Q_PROPERTY(vcrm::ControlTypes::TAlignment Alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(bool WordWrap READ wordWrap WRITE setWordWrap)
    Q_PROPERTY(bool ShowAccelChar READ showAccelChar WRITE setShowAccelChar)
    Q_PROPERTY(bool TabStop READ tabStop WRITE setTabStop)

public:
    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    WinColor fontColor() const { return m_fontColor; }
    void setFontColor(WinColor color);
    TTextLayout layoutMode() const { return m_layout; }
    void setLayoutMode(TTextLayout layout);
    TAlignment alignment() const { return m_alignment; }
    void setAlignment(TAlignment alignment);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool value);
    bool showAccelChar() const { return m_showAccelChar; }
    void setShowAccelChar(bool value);
    bool tabStop() const;
    void setTabStop(bool value);

protected:
    TWebCaptionButton(bool showAccelChar, QWidget* parent);

    // The DrawText format of the caption.
    unsigned textFormat() const;
    // The caption as measured: an empty one still takes a line.
    QString measuredCaption() const;
    // textRect moved down for the center and bottom layouts.
    QRect placeCaption(const QFontMetrics& metrics, const QRect& textRect) const;
    // Called after the caption or its wrapping changed.
    virtual void captionChanged() {}

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString m_caption;
    WinColor m_fontColor = WinColors::WindowText;
    TTextLayout m_layout = ControlTypes::tlCenter;
    TAlignment m_alignment = ControlTypes::taLeftJustify;
    bool m_wordWrap = false;
    bool m_showAccelChar;
};

} // namespace vcrm
