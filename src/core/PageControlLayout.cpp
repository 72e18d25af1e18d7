#include "core/PageControlLayout.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "core/TfrmPageControlProperties.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"
#include "platform/util/Error.h"

#include <QMenu>

#include <algorithm>

namespace vcrm {

namespace {

const QString kUnvisible = QStringLiteral("-Unvisible");

struct SettingSources
{
    std::function<bool()> forceOpenAdditionalInfo;
    std::function<bool()> userCanCustomizeTabs;
};

SettingSources& settingSources()
{
    static SettingSources sources;
    return sources;
}

TWebTabSheet* findPageByCaption(const TWebPageControl& pageControl, const QString& caption)
{
    for (int i = 0; i < pageControl.pageCount(); ++i)
        if (pageControl.page(i)->caption() == caption)
            return pageControl.page(i);
    return nullptr;
}

// The profile page goes first when the user asked for it.
void moveProfilePageToFront(TWebPageControl& pageControl)
{
    for (int i = 0; i < pageControl.pageCount(); ++i) {
        TWebTabSheet* sheet = pageControl.page(i);
        const QString caption = sheet->caption();
        if (caption == QStringLiteral("Реквизиты") || caption == QStringLiteral("Profile")
            || caption.toLower() == QStringLiteral("dprofile")) {
            sheet->setPageIndex(0);
            pageControl.setActivePageIndex(0);
            return;
        }
    }
}

} // namespace

QString pageLayoutValueName(int position, bool tabVisible)
{
    const QString letter(QChar(char16_t(u'A' + position)));
    return tabVisible ? letter : letter + kUnvisible;
}

void LoadPageControlLayout(TWebPageControl& pageControl, const QString& registryKey)
{
    {
        Registry registry;
        if (registry.openKey(registryKey, false)) {
            QStringList names = registry.getValueNames();
            std::sort(names.begin(), names.end());
            for (int i = 0; i < names.size(); ++i) {
                const QString& name = names.at(i);
                TWebTabSheet* sheet = findPageByCaption(pageControl, registry.readString(name));
                if (!sheet)
                    continue; // the caption still takes its position
                sheet->setTabVisible(true);
                try {
                    sheet->setPageIndex(i);
                } catch (const Error&) {
                    // a stored layout with more pages than the control keeps the rest in place
                }
                sheet->setTabVisible(!name.contains(kUnvisible));
            }
        }
    }
    if (pageLayoutForceOpenAdditionalInfo())
        moveProfilePageToFront(pageControl);
}

void SavePageControlLayout(const TWebPageControl& pageControl, const QString& registryKey)
{
    Registry registry;
    registry.deleteKey(registryKey);
    if (!registry.openKey(registryKey, true))
        throw Error(TranslateText(QStringLiteral("The registry key %1 cannot be created")).arg(registryKey));
    for (int i = 0; i < pageControl.pageCount(); ++i) {
        const TWebTabSheet* sheet = pageControl.page(i);
        registry.writeString(pageLayoutValueName(i, sheet->tabVisible()), sheet->caption());
    }
    registry.closeKey();
}

void ShowPageControlMenu(const QPoint& globalPos, TWebPageControl& pageControl, const QString& registryKey)
{
    TfrmPageControlProperties& form = pageControlPropertiesForm(&pageControl);
    form.preparePopup(pageControl, registryKey);
    form.popupItemChosen(form.popupMenu()->exec(globalPos));
}

void CustomizePageControl(TWebPageControl& pageControl, const QString& registryKey)
{
    TfrmPageControlProperties& form = pageControlPropertiesForm(&pageControl);
    form.setRegistryKey(registryKey);
    form.fillPages(pageControl);
    if (form.exec() == QDialog::Accepted)
        form.applyTo(pageControl);
}

void setPageLayoutSettingSources(std::function<bool()> forceOpenAdditionalInfo,
                                 std::function<bool()> userCanCustomizeTabs)
{
    settingSources() = {std::move(forceOpenAdditionalInfo), std::move(userCanCustomizeTabs)};
}

bool pageLayoutForceOpenAdditionalInfo()
{
    const auto& source = settingSources().forceOpenAdditionalInfo;
    return source && source();
}

bool pageLayoutUserCanCustomizeTabs()
{
    const auto& source = settingSources().userCanCustomizeTabs;
    return source && source();
}

} // namespace vcrm
