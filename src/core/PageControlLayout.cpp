/*
 * Carries page layouts between a web page control and the registry. Loading reads the stored
 * places and applies them to the control. Saving merges three layouts, the one before the user's
 * change, the control's present one and the stored one, then rewrites the key and applies the
 * result. Pages are matched by caption alone, so a page whose caption changes counts as a
 * different page. The menu and the customize dialog both work through the form that
 * pageControlPropertiesForm returns.
 */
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

// Part of the stored value names: with another spelling, tabs already stored as hidden would be
// read back as visible.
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

// The first match wins, so of two pages with the same caption the later one is never found.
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
            // The loop ends right after the move, since the indexes it walks over have just
            // shifted.
            sheet->setPageIndex(0);
            pageControl.setActivePageIndex(0);
            return;
        }
    }
}


PageLayout storedLayout(Registry& registry, const QString& registryKey)
{
    PageLayout places;
    RegistryKeyScope key(registry, registryKey, false);
    // A key that does not open gives an empty layout: loading then changes nothing, and saving
    // treats it as nothing stored.
    if (!key.open())
        return places;
    QStringList names = registry.getValueNames();
    // The position letter leads each name, so sorting restores the page order, as in "A",
    // "B-Unvisible", "C".
    std::sort(names.begin(), names.end());
    for (const QString& name : std::as_const(names))
        places.append({registry.readString(name), !name.contains(kUnvisible)});
    key.close();
    return places;
}

// The pointer leads into the given list and is valid only until that list changes.
const PageLayoutPlace* placeOf(const PageLayout& places, const QString& caption)
{
    const auto found = std::find_if(places.cbegin(), places.cend(), [&](const PageLayoutPlace& p) { return p.caption == caption; });
    return found == places.cend() ? nullptr : &*found;
}

// Each caption's page moves to its place's position and gets its visibility;
// a caption that matches no page still takes its position.
void applyLayout(TWebPageControl& pageControl, const PageLayout& places)
{
    for (int i = 0; i < places.size(); ++i) {
        TWebTabSheet* sheet = findPageByCaption(pageControl, places.at(i).caption);
        if (!sheet)
            continue;
        sheet->setTabVisible(true);
        try {
            sheet->setPageIndex(i);
        } catch (const Error&) {
            // a stored layout with more pages than the control keeps the rest in place
        }
        // Set after the move and outside the try, so a page stored as hidden ends up hidden even
        // when its move failed.
        sheet->setTabVisible(places.at(i).visible);
    }
}

} // namespace

// Position 0 with a showing tab gives "A"; position 2 with a hidden one gives "C-Unvisible".
QString pageLayoutValueName(int position, bool tabVisible)
{
    const QString letter(QChar(char16_t(u'A' + position)));
    return tabVisible ? letter : letter + kUnvisible;
}

void LoadPageControlLayout(TWebPageControl& pageControl, const QString& registryKey)
{
    {
        Registry registry;
        applyLayout(pageControl, storedLayout(registry, registryKey));
    }
    // Runs after the stored layout was applied, so the profile page comes first whatever position
    // was stored for it.
    if (pageLayoutForceOpenAdditionalInfo())
        moveProfilePageToFront(pageControl);
}

PageLayout PageControlLayoutOf(const TWebPageControl& pageControl)
{
    PageLayout places;
    for (int i = 0; i < pageControl.pageCount(); ++i)
        places.append({pageControl.page(i)->caption(), pageControl.page(i)->tabVisible()});
    return places;
}

void SavePageControlLayout(TWebPageControl& pageControl, const PageLayout& before, const QString& registryKey)
{
    Registry registry;
    // Must be read before the key is deleted below, as the merge depends on it.
    const PageLayout stored = storedLayout(registry, registryKey);
    const PageLayout after = PageControlLayoutOf(pageControl);
    const auto captions = [](const PageLayout& places) {
        QStringList names;
        for (const PageLayoutPlace& p : places)
            names << p.caption;
        return names;
    };
    // the order is one arrangement: the user's when he changed it here,
    // otherwise the stored one, with the pages it lacks after it
    PageLayout places = stored;
    // The captions are compared as ordered lists, so an added or removed page counts as a changed
    // order too. An empty `before` differs from any control that has pages, which makes the
    // control's order win. When it wins, stored pages that the control lacks are dropped.
    if (stored.isEmpty() || captions(before) != captions(after)) {
        places = after;
    } else {
        for (const PageLayoutPlace& p : after)
            if (!placeOf(stored, p.caption))
                places.append(p);
    }
    // a tab's visibility is the user's where he switched it here, otherwise as stored
    for (PageLayoutPlace& p : places) {
        // Say the user hid Notes here while another instance hid Mail: Notes differs between
        // before and after and takes its new state, while Mail is the same in both and stays
        // hidden as stored.
        const PageLayoutPlace* was = placeOf(before, p.caption);
        const PageLayoutPlace* now = placeOf(after, p.caption);
        if (now && (!was || was->visible != now->visible))
            p.visible = now->visible;
        else if (const PageLayoutPlace* kept = placeOf(stored, p.caption))
            p.visible = kept->visible;
    }
    RegistryWriteHold hold(registry);
    // The names hold position and visibility, so values are not simply overwritten: hiding the
    // second page writes "B-Unvisible", and the old "B" would remain beside it as an extra place.
    registry.deleteKey(registryKey);
    withOpenKey(registry, registryKey, [&](Registry& key) {
        for (int i = 0; i < places.size(); ++i)
            key.writeString(pageLayoutValueName(i, places.at(i).visible), places.at(i).caption);
    });
    hold.release();
    // The merged layout can hold changes stored by another instance, which this control does not
    // show yet.
    applyLayout(pageControl, places);
}

void SavePageControlLayout(TWebPageControl& pageControl, const QString& registryKey)
{
    SavePageControlLayout(pageControl, {}, registryKey);
}

void ShowPageControlMenu(const QPoint& globalPos, TWebPageControl& pageControl, const QString& registryKey)
{
    TfrmPageControlProperties& form = pageControlPropertiesForm(&pageControl);
    form.preparePopup(pageControl, registryKey);
    // exec() returns null when the menu is closed without a choice, and that null is passed on to
    // popupItemChosen.
    form.popupItemChosen(form.popupMenu()->exec(globalPos));
}

void CustomizePageControl(TWebPageControl& pageControl, const QString& registryKey)
{
    TfrmPageControlProperties& form = pageControlPropertiesForm(&pageControl);
    // Has to precede applyTo, which is given only the control and no key.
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
    // An unset source is an empty std::function, which would throw if called; it is tested first
    // and counts as false.
    return source && source();
}

bool pageLayoutUserCanCustomizeTabs()
{
    const auto& source = settingSources().userCanCustomizeTabs;
    return source && source();
}

} // namespace vcrm
