/*
 * Builds a page with actions and size settings on the left and a scrollable layout of panels on
 * the right. The constructor creates the two size boxes first, then the scroll area, then applies
 * the stored sizes, and finally adds the built-in and plugin panels and restores their
 * arrangement. A size choice is stored as an index and turned into a minimum size of the layout,
 * which is worked out again whenever the viewport is resized. RefreshData walks the layout's items
 * and refreshes each according to its kind.
 */
#include "home/TfmHome.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebPanel.h"
#include "controls/TWebStyleLabel.h"
#include "core/CommandGuard.h"
#include "core/ServiceRoutines.h"
#include "core/StoredChoice.h"
#include "core/TStorage.h"
#include "framework/home/TfmHPTemplate.h"
#include "framework/templates/SectionTemplateTools.h"
#include "home/THomeLayout.h"
#include "home/TfmHPContactDate.h"
#include "home/TfmHPSales.h"
#include "home/TfmHPSced.h"
#include "home/TfmHPTask.h"
#include "platform/i18n/TranslateText.h"
#include "plugins/PluginHosting.h"
#include "plugins/TdmPlugin.h"
#include "plugins/VantorellPlugin.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace vcrm {

namespace {

// Width and height are two values under this one key. What is stored is the index of the choice, 0
// to 3, not the factor it stands for.
const QString kFrameKey = QStringLiteral("HomePageFrame");
const QString kWidthValue = QStringLiteral("WorkAreaWidth");
const QString kHeightValue = QStringLiteral("WorkAreaHeight");

QString homeKey(const char* sub)
{
    return TStorage::defaultRoot() + QStringLiteral("\\HomePage\\") + QString::fromLatin1(sub);
}

// The position of a text is the index that gets stored and that WorkAreaFactor looks up, so the
// texts must keep the order of the factors. The array reference in the signature accepts exactly
// four texts.
QComboBox* workAreaChoice(const char* name, const char* const (&texts)[4])
{
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    for (const char* text : texts)
        box->addItem(TranslateText(QString::fromLatin1(text)));
    return box;
}

// A missing value reads as 0, and one outside 0 to 3 is treated the same: a stored 7 gives 0,
// "Single".
int storedChoice(const QString& value)
{
    const int index = ReadRegistryInteger(kFrameKey, value, 0);
    return index >= 0 && index < 4 ? index : 0;
}

} // namespace

TfmHome::TfmHome(QWidget* Owner)
    : TfmBaseTemplate(Owner, QStringLiteral("fmHome"))
{
    SetCaption(TranslateText(QStringLiteral("fcHome")));
    imgIcon()->setPixmap(style()->standardIcon(QStyle::SP_DirHomeIcon).pixmap(32, 32));
    buildLeftColumn();
    buildWorkArea();
    {
        // The change handlers are already connected, so without the blockers loading the stored
        // choices would run them and write the values straight back. As the handlers stay silent
        // here, both sizes are applied by hand afterwards.
        const QSignalBlocker w(m_cbWidth);
        const QSignalBlocker h(m_cbHeight);
        m_cbWidth->setCurrentIndex(storedChoice(kWidthValue));
        m_cbHeight->setCurrentIndex(storedChoice(kHeightValue));
    }
    ApplyWorkAreaWidth();
    ApplyWorkAreaHeight();

    m_task = new TfmHPTask;
    m_sced = new TfmHPSced;
    m_dates = new TfmHPContactDate;
    m_sales = new TfmHPSales;
    const struct
    {
        TfmHPTemplate* panel;
        THomeLayout::Group group;
    } panels[] = {{m_task, THomeLayout::LeftGroup},
                  {m_sced, THomeLayout::LeftGroup},
                  {m_dates, THomeLayout::CenterGroup},
                  {m_sales, THomeLayout::CenterGroup}};
    // The item's name is derived from the panel's object name, so renaming a panel object also
    // renames its item.
    for (const auto& p : panels)
        m_layout->AddItem(p.group, p.panel->objectName() + QStringLiteral("Item"), p.panel->wpMain()->caption(),
                          p.panel);
    addPluginPanels();
    // The key is set before Restore, and both follow the last AddItem, so that the plugin items
    // are already in the layout when the arrangement is restored.
    m_layout->SetStorageKey(homeKey("Items"));
    m_layout->Restore();
}

TfmHome::~TfmHome() = default;

void TfmHome::buildLeftColumn()
{
    // The area's layout has to be a QVBoxLayout for this cast to succeed. The two labels then go
    // in at positions 1 and 2, below the widget that is already first.
    auto* left = qobject_cast<QVBoxLayout*>(pnlActionsArea()->layout());
    m_lblDate = new QLabel(FormatShortDate(QDate::currentDate()));
    m_lblDate->setObjectName(QStringLiteral("lblDate"));
    m_lblDate->setContentsMargins(6, 4, 4, 0);
    QFont bold = m_lblDate->font();
    bold.setBold(true);
    m_lblDate->setFont(bold);
    m_lblWelcome = new QLabel(TranslateText(QStringLiteral("Welcome,")) + u' ' + CurrentUserName);
    m_lblWelcome->setObjectName(QStringLiteral("pnlWelcome"));
    m_lblWelcome->setContentsMargins(6, 2, 4, 6);
    m_lblWelcome->setWordWrap(true);
    left->insertWidget(1, m_lblDate);
    left->insertWidget(2, m_lblWelcome);

    pnlActions()->setOpenHeight(38);
    pnlActions()->setRegistryPath(homeKey("Actions"));
    pnlActions()->setStoreToRegistry(true);
    // Called after the height, the registry path and the store switch are set, so that it finds
    // them in place.
    pnlActions()->loaded();
    m_lblRefresh = NewLinkLabel();
    m_lblRefresh->setObjectName(QStringLiteral("lblRefresh"));
    m_lblRefresh->setCaption(TranslateText(QStringLiteral("Refresh data")));
    pnlActionsMain()->layout()->addWidget(m_lblRefresh);
    connect(m_lblRefresh, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { RefreshData(); }); });

    // the customization panel takes the place of the additional panel
    pnlAdditional()->hide();
    m_pnlSettings = AddLeftPanel(QStringLiteral("Customization"), QStringLiteral("HomePage\\SettingsPanel"));
    m_pnlSettings->setObjectName(QStringLiteral("pnlSettings"));
    auto* content = new QWidget;
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(4, 4, 4, 4);
    static const char* const widths[4] = {"Single", "1.5 screen width", "Double", "Triple"};
    static const char* const heights[4] = {"Single", "1.5 screen height", "Double", "Triple"};
    m_cbWidth = workAreaChoice("cbWorkAreaWidth", widths);
    m_cbHeight = workAreaChoice("cbWorkAreaHeight", heights);
    form->addWidget(new QLabel(TranslateText(QStringLiteral("Work area width:"))));
    form->addWidget(m_cbWidth);
    form->addWidget(new QLabel(TranslateText(QStringLiteral("Work area height:"))));
    form->addWidget(m_cbHeight);
    m_lblCustomize = NewLinkLabel();
    m_lblCustomize->setObjectName(QStringLiteral("lblCustomize"));
    m_lblCustomize->setCaption(TranslateText(QStringLiteral("Customize content")));
    form->addWidget(m_lblCustomize);
    form->addStretch();
    m_pnlSettings->contentLayout()->addWidget(content);
    // Connected after the boxes are filled, because adding the first item to an empty combo box
    // changes its index from -1 to 0 and emits this signal.
    connect(m_cbWidth, &QComboBox::currentIndexChanged, this,
            [this] { runCommand(this, [this] { workAreaChoiceChanged(m_cbWidth, kWidthValue); }); });
    connect(m_cbHeight, &QComboBox::currentIndexChanged, this,
            [this] { runCommand(this, [this] { workAreaChoiceChanged(m_cbHeight, kHeightValue); }); });
    // a click switches customization mode on, the next one off
    connect(m_lblCustomize, &QAbstractButton::clicked, this,
            [this] { runCommand(this, [this] { m_layout->SetCustomizing(!m_layout->Customizing()); }); });
}

void TfmHome::buildWorkArea()
{
    pcMain()->hide();
    m_sb = new QScrollArea;
    m_sb->setObjectName(QStringLiteral("SB"));
    // A resizable widget is fitted to the viewport but not made smaller than its minimum size.
    // ApplyWorkAreaWidth and ApplyWorkAreaHeight rely on this: a minimum beyond the viewport
    // brings up the scroll bars.
    m_sb->setWidgetResizable(true);
    m_sb->setFrameShape(QFrame::NoFrame);
    m_layout = new THomeLayout;
    m_sb->setWidget(m_layout);
    // The viewport is watched and not the scroll area, since its size is the one the factors are
    // applied to.
    m_sb->viewport()->installEventFilter(this);
    pnlMainArea()->layout()->addWidget(m_sb);
}

// An index outside the table, such as the -1 of a box with no selection, gives 1.0.
double TfmHome::WorkAreaFactor(int Index)
{
    static constexpr double factors[] = {1.0, 1.5, 2.0, 3.0};
    return Index >= 0 && Index < 4 ? factors[Index] : 1.0;
}

void TfmHome::ApplyWorkAreaWidth()
{
    // With index 1 and a viewport 1001 pixels wide, 1.5 * 1001 = 1501.5 is cut to 1501.
    const int index = m_cbWidth->currentIndex();
    // "Single" fits the box; the others make the content that much wider
    m_layout->setMinimumWidth(index <= 0 ? 0 : int(std::trunc(WorkAreaFactor(index) * m_sb->viewport()->width())));
}

void TfmHome::ApplyWorkAreaHeight()
{
    const int index = m_cbHeight->currentIndex();
    m_layout->setMinimumHeight(index <= 0 ? 0
                                          : int(std::trunc(WorkAreaFactor(index) * m_sb->viewport()->height())));
}

void TfmHome::workAreaChoiceChanged(QComboBox* Choice, const QString& Value)
{
    // Reads the box's index at the time it runs, so it fits both the new choice and one set back
    // after a failed store.
    const auto apply = [this, Choice] {
        if (Choice == m_cbWidth)
            ApplyWorkAreaWidth();
        else
            ApplyWorkAreaHeight();
    };
    // a choice that could not be stored is shown, and applied, as stored
    StoreShownChoice(
        Choice, [&] { WriteRegistryInteger(kFrameKey, Value, Choice->currentIndex()); },
        [&] {
            Choice->setCurrentIndex(storedChoice(Value));
            apply();
        });
    apply();
}

bool TfmHome::eventFilter(QObject* Watched, QEvent* Event)
{
    // the work area follows the box's size
    if (Watched == m_sb->viewport() && Event->type() == QEvent::Resize) {
        // With "Double", a viewport growing from 800 to 1000 pixels raises the minimum width from
        // 1600 to 2000. The event is then passed on to the base class and not consumed.
        ApplyWorkAreaWidth();
        ApplyWorkAreaHeight();
    }
    return TfmBaseTemplate::eventFilter(Watched, Event);
}

void TfmHome::RefreshData()
{
    // Set again here so that a page left open past midnight shows the new day.
    m_lblDate->setText(FormatShortDate(QDate::currentDate()));
    for (THomeLayoutItem* item : m_layout->Items()) {
        // Built-in panels are recognized by their class. Other items count as plugin panels if
        // their tag is positive, and are left alone while plugins are disabled.
        if (auto* panel = qobject_cast<TfmHPTemplate*>(item->Control()))
            panel->RefreshData();
        else if (item->Tag > 0 && PluginsEnabled)
            RefreshPlugin(int(item->Tag));
    }
}

void TfmHome::addPluginPanels()
{
    if (!PluginsEnabled || !dmPlugin)
        return;
    // A closed plugin list is logged and leaves the page without plugin panels; the built-in ones
    // are already added by then.
    if (!dmPlugin->ListOpen()) {
        dmPlugin->PluginLog(QStringLiteral("-ERROR: dmPlugin.dxPluginData.Active closed"));
        return;
    }
    for (const TPluginRow& row : dmPlugin->PluginsOfType(plugin::HomePanel)) {
        // The row's id serves three times: to create the host, to name the item (id 7 gives
        // "Item7") and as the tag by which RefreshData finds the plugin.
        QWidget* host = CreatePluginHost(row.id, nullptr);
        THomeLayoutItem* item = m_layout->AddItem(THomeLayout::CenterGroup, QStringLiteral("Item%1").arg(row.id),
                                                  row.Caption, host);
        item->Tag = quintptr(row.id); // the plugin's library handle
    }
}

} // namespace vcrm

#include "moc_TfmHome.cpp"
