/*
 * Holds the caption and the settings that decide how a derived button draws it. Setters store a
 * value and request a repaint, and those that affect the text also pass it to QPushButton, which
 * takes its access key from there. For placement, placeCaption measures the caption with the flags
 * from textFormat and shifts the text rectangle by the height left over.
 */
#include "controls/TWebCaptionButton.h"

#include "controls/PaintUtils.h"

#include <QFontMetrics>

namespace vcrm {

// TWebStyleButton.cpp: a push button keeps the width of its caption.
void fitStyleButtonCaption(TWebCaptionButton& button);

TWebCaptionButton::TWebCaptionButton(bool showAccelChar, QWidget* parent)
    : QPushButton(parent)
    , m_showAccelChar(showAccelChar)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    resize(75, 25);
}

void TWebCaptionButton::setCaption(const QString& caption)
{
    m_caption = caption;
    setText(buttonText(m_caption, m_showAccelChar));
    // The hook runs before the width is fitted, so whatever a subclass derives from the caption is
    // up to date by then.
    captionChanged();
    fitStyleButtonCaption(*this);
    update();
}

void TWebCaptionButton::setFontColor(WinColor color)
{
    m_fontColor = color;
    update();
}

void TWebCaptionButton::setLayoutMode(TTextLayout layout)
{
    m_layout = layout;
    update();
}

void TWebCaptionButton::setAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    update();
}

void TWebCaptionButton::setWordWrap(bool value)
{
    m_wordWrap = value;
    updateGeometry();
    update();
}

void TWebCaptionButton::setShowAccelChar(bool value)
{
    m_showAccelChar = value;
    setText(buttonText(m_caption, m_showAccelChar));
    update();
}

bool TWebCaptionButton::tabStop() const
{
    return focusPolicy() == Qt::StrongFocus;
}

void TWebCaptionButton::setTabStop(bool value)
{
    // Without a tab stop the button can still take the focus by a click.
    setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
}

unsigned TWebCaptionButton::textFormat() const
{
    unsigned format = TextFormat::ExpandTabs;
    if (m_wordWrap)
        format |= TextFormat::WordBreak;
    if (m_alignment == ControlTypes::taRightJustify)
        format |= TextFormat::Right;
    else if (m_alignment == ControlTypes::taCenter)
        format |= TextFormat::Center;
    if (!m_showAccelChar)
        format |= TextFormat::NoPrefix;
    // The layout direction adds the reading order alone; the alignment flags above are not
    // mirrored for it.
    if (layoutDirection() == Qt::RightToLeft)
        format |= TextFormat::RtlReading;
    return format;
}

QString TWebCaptionButton::measuredCaption() const
{
    return captionForMeasuring(m_caption, m_showAccelChar);
}

QRect TWebCaptionButton::placeCaption(const QFontMetrics& metrics, const QRect& textRect) const
{
    if (m_layout == ControlTypes::tlTop)
        return textRect;
    const QRect measured = calcTextRect(metrics, textRect, measuredCaption(), textFormat());
    // If the measured text ends at row 12 in a button 25 high, the offset is 12: the bottom layout
    // moves down 12, the center layout 6. Text taller than the button gives a negative offset and
    // moves up.
    const int offset = height() - (measured.bottom() + 1);
    // Half of it truncated toward zero, as integer division does.
    return textRect.translated(0, m_layout == ControlTypes::tlBottom ? offset : offset / 2);
}

void TWebCaptionButton::focusInEvent(QFocusEvent* event)
{
    QPushButton::focusInEvent(event);
    update();
}

void TWebCaptionButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    update();
}

} // namespace vcrm

#include "moc_TWebCaptionButton.cpp"
