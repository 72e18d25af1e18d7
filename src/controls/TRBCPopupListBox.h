#pragma once

#include <QDate>
#include <QStringList>
#include <QWidget>

#include <optional>

class QTimer;

namespace vcrm {

// The month list that drops from a calendar's month caption: a top-most
// window without focus listing `listDays` months before and after a centre
// month. The calendar keeps the mouse while its button is held and hands the
// pointer on with track() and finish(): above or below the list the months
// scroll, the faster the farther away the pointer is.
class TRBCPopupListBox : public QWidget
{
    Q_OBJECT

public:
    explicit TRBCPopupListBox(QWidget* calendar);
    ~TRBCPopupListBox() override;

    void setListDays(int days); // also sizes the list
    int listDays() const { return m_listDays; }

    // Fills the list around `centreMonth` (its first day) in `font` and shows
    // it centred on the screen point.
    void open(const QDate& centreMonth, const QFont& font, const QPoint& globalPos);
    void track(const QPoint& globalPos);
    // Hides the list; the chosen month when the pointer was released over it.
    std::optional<QDate> finish(const QPoint& globalPos);

    QDate centreMonth() const { return m_centreMonth; }
    const QStringList& items() const { return m_items; }
    int currentItem() const { return m_current; }
    int itemHeight() const { return m_itemHeight; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fillMonths();
    void updateSize();
    void scrollStep();

    QWidget* m_calendar = nullptr; // not owned; its font and locale are used
    int m_listDays = 3;
    int m_itemHeight = 15;
    int m_itemWidth = 110;
    QDate m_centreMonth;
    QStringList m_items;
    int m_current = -1;
    int m_scrollDirection = 0; // -1 back, +1 forward, 0 none
    QTimer* m_scrollTimer = nullptr; // owned through the QObject tree
};

} // namespace vcrm
