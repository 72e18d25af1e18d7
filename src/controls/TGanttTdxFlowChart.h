#pragma once

#include "controls/TGanttTdxCustomFlowChart.h"

namespace vcrm {

enum class TcsScaleType;

// The Gantt chart with its settings published. Setters follow one of two
// rules: a re-layout (the bars move, then grid and bars repaint) or a repaint
// of the grid; those marked "if changed" do nothing for an unchanged value.
// Reading a grid setting returns the grid's value.
class TGanttTdxFlowChart : public TGanttTdxCustomFlowChart
{
    Q_OBJECT
    Q_PROPERTY(bool ShowHorLines READ showHorLines WRITE setShowHorLines)
    Q_PROPERTY(bool ShowVertLines READ showVertLines WRITE setShowVertLines)
    Q_PROPERTY(int DefaultWorkColor READ defaultWorkColor WRITE setDefaultWorkColor)
    Q_PROPERTY(int DefaultFactColor READ defaultFactColor WRITE setDefaultFactColor)
    Q_PROPERTY(int DefaultProgressColor READ defaultProgressColor WRITE setDefaultProgressColor)
    Q_PROPERTY(QFont DefaultLabelFont READ defaultLabelFont WRITE setDefaultLabelFont)
    Q_PROPERTY(int DefaultLabelBkColor READ defaultLabelBkColor WRITE setDefaultLabelBkColor)
    Q_PROPERTY(int LeftBorderSize READ leftBorderSize WRITE setLeftBorderSize)
    Q_PROPERTY(int LinesCount READ linesCount WRITE setLinesCount)
    Q_PROPERTY(int ScaleHeight READ scaleHeight WRITE setScaleHeight)
    Q_PROPERTY(int LineHeight READ lineHeight WRITE setLineHeight)
    Q_PROPERTY(double DateFrom READ dateFrom WRITE setDateFrom)
    Q_PROPERTY(double DateTo READ dateTo WRITE setDateTo)
    Q_PROPERTY(QString DateMask1 READ dateMask1 WRITE setDateMask1)
    Q_PROPERTY(QString DateMask2 READ dateMask2 WRITE setDateMask2)
    Q_PROPERTY(int Scale1Color READ scale1Color WRITE setScale1Color)
    Q_PROPERTY(int Scale2Color READ scale2Color WRITE setScale2Color)
    Q_PROPERTY(int PrimaryLinesColor READ primaryLinesColor WRITE setPrimaryLinesColor)
    Q_PROPERTY(int SecondaryLinesColor READ secondaryLinesColor WRITE setSecondaryLinesColor)
    Q_PROPERTY(int Scale2SeparatorsColor READ scale2SeparatorsColor WRITE setScale2SeparatorsColor)
    Q_PROPERTY(int WeekEndColor READ weekEndColor WRITE setWeekEndColor)
    Q_PROPERTY(QFont Scale1Font READ scale1Font WRITE setScale1Font)
    Q_PROPERTY(QFont Scale2Font READ scale2Font WRITE setScale2Font)
    Q_PROPERTY(QFont LeftBorderFont READ leftBorderFont WRITE setLeftBorderFont)
    Q_PROPERTY(int Color READ color WRITE setColor)
    Q_PROPERTY(int Zoom READ zoom WRITE setZoom)
public:
    explicit TGanttTdxFlowChart(QWidget* parent = nullptr);

    bool showHorLines() const;
    void setShowHorLines(bool show);   // repaint, if changed
    bool showVertLines() const;
    void setShowVertLines(bool show);  // repaint, if changed
    int leftBorderSize() const;
    void setLeftBorderSize(int size);  // re-layout, if changed
    int linesCount() const;
    void setLinesCount(int count);     // repaint, if changed
    int scaleHeight() const;
    void setScaleHeight(int height);   // repaint, if changed (bars stay until Rebuild)
    int lineHeight() const;
    void setLineHeight(int height);    // re-layout, if changed
    double dateFrom() const;
    void setDateFrom(double date);     // re-layout (stored as a whole day)
    double dateTo() const;
    void setDateTo(double date);       // re-layout (stored as a whole day)
    QString dateMask1() const;
    void setDateMask1(const QString& mask); // re-layout
    QString dateMask2() const;
    void setDateMask2(const QString& mask); // re-layout
    TcsScaleType scaleType() const;
    void setScaleType(TcsScaleType type);   // re-layout, if changed

    // Colours and fonts: a repaint, except Scale2Font, which sizes the columns.
    WinColor scale1Color() const;
    void setScale1Color(WinColor color);
    WinColor scale2Color() const;
    void setScale2Color(WinColor color);
    WinColor primaryLinesColor() const;
    void setPrimaryLinesColor(WinColor color);
    WinColor secondaryLinesColor() const;
    void setSecondaryLinesColor(WinColor color);
    WinColor scale2SeparatorsColor() const;
    void setScale2SeparatorsColor(WinColor color);
    WinColor weekEndColor() const;
    void setWeekEndColor(WinColor color);
    QFont scale1Font() const;
    void setScale1Font(const QFont& font);
    QFont scale2Font() const;
    void setScale2Font(const QFont& font); // re-layout
    QFont leftBorderFont() const;
    void setLeftBorderFont(const QFont& font);
};

} // namespace vcrm
