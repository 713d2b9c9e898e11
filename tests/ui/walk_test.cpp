// DB: the walk over every page, tab and settings item of the real program on the demo database, across the seams
// between pages: a change of colour set, a change of user and a cut connection; and over every dialog a page opens
// that waits on the database, left by Escape, its close button or a page switch while the database holds back. A
// new page, tab or settings item goes into kWalk below, a new such dialog into WalkTest::dialogs(). The walk runs in
// slices side by side (TALVORO_TEST_SLICE below), each taking every nth row of those tables. Every statement the
// program sends on the way has its shape in tests/data/statement_shapes.txt (the server's general log records them).
#include "core/app_settings.h"
#include "core/clock.h"
#include "core/install_config.h"
#include "data/database.h"
#include "data/session.h"
#include "band_look.h"
#include "db_test_support.h"
#include "fake_platform.h"
#include "frame_look.h"
#include "icon_gap_look.h"
#include "print_qt.h"
#include "run_task.h"
#include "shown_dialog.h"
#include "statement_shapes.h"
#include "tcp_proxy.h"
#include "text_room_look.h"
#include "tooltip_look.h"
#include "data/import_workbook.h"
#include "data/xlsx_writer.h"
#include "ui/app_dialog.h"
#include "ui/assign/assign_history_tab.h"
#include "ui/assign/assign_machines_tab.h"
#include "ui/assign/part_assign_page.h"
#include "ui/assign/part_codes_tab.h"
#include "ui/graphs/graphs_page.h"
#include "ui/graphs/rename_machine_dialog.h"
#include "ui/graphs/stop_notes_dialog.h"
#include "ui/graphs/timeline_tab.h"
#include "ui/live/live_screen_page.h"
#include "ui/live/machine_card.h"
#include "ui/maintenance/maintenance_page.h"
#include "ui/parts/part_dialog.h"
#include "ui/personel/assign_tab.h"
#include "ui/personel/assignment_history.h"
#include "ui/personel/personel_assign_dialog.h"
#include "ui/personel/personel_dialogs.h"
#include "ui/personel/personel_list_tab.h"
#include "ui/personel/personel_page.h"
#include "ui/reports/report_card.h"
#include "ui/reports/reports_page.h"
#include "ui/scrap/scrap_dialog.h"
#include "ui/scrap/scrap_page.h"
#include "ui/settings/acl_tab.h"
#include "ui/settings/lists_tab.h"
#include "ui/settings/settings_page.h"
#include "ui/shell/connection_watch.h"
#include "ui/shell/main_shell.h"
#include "ui/shell/talvoro_app.h"
#include "ui/theme.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/data_grid.h"
#include "ui/widgets/date_time_input.h"
#include "ui/widgets/styled_controls.h"
#include "ui/widgets/toast.h"
#include "ui/workorders/customers_dialog.h"
#include "ui/workorders/import_dialog.h"
#include "ui/workorders/order_dialog.h"
#include "ui/workorders/work_orders_page.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// One place the user can reach: a page and, where the page has them, one of its tabs, report kinds or settings
// items (-1: the page as it opens). `ordinary` is the user the privileged account switches to on that page: one who
// may open the page when its tabs depend on the user, one who may not otherwise.
struct Stop {
    const char* name;
    AppPage page;
    int tab;
    const char* ordinary;
};

// Every page, tab and settings item of the program. Add a new one here.
const Stop kWalk[] = {
    {"Canlı İzleme", AppPage::canliIzleme, -1, "KISITLI"},
    {"Grafikler / Günlük", AppPage::grafikler, int(GraphsPage::Tab::daily), "KISITLI"},
    {"Grafikler / Haftalık", AppPage::grafikler, int(GraphsPage::Tab::weekly), "KISITLI"},
    {"Grafikler / Aylık", AppPage::grafikler, int(GraphsPage::Tab::monthly), "KISITLI"},
    {"Grafikler / Çalışma zaman çizelgesi", AppPage::grafikler, int(GraphsPage::Tab::timeline), "KISITLI"},
    {"Raporlar / 1", AppPage::raporlar, 0, "KISITLI"},
    {"Raporlar / 2", AppPage::raporlar, 1, "KISITLI"},
    {"Raporlar / 3", AppPage::raporlar, 2, "KISITLI"},
    {"Raporlar / 4", AppPage::raporlar, 3, "KISITLI"},
    {"Raporlar / 5", AppPage::raporlar, 4, "KISITLI"},
    {"Raporlar / 6", AppPage::raporlar, 5, "KISITLI"},
    {"Raporlar / 7", AppPage::raporlar, 6, "KISITLI"},
    {"Raporlar / 8", AppPage::raporlar, 7, "KISITLI"},
    {"Raporlar / 9", AppPage::raporlar, 8, "KISITLI"},
    {"Raporlar / 10", AppPage::raporlar, 9, "KISITLI"},
    {"İş Güncelle / Makinalar", AppPage::isGuncelle, 0, "KISITLI"},
    {"İş Güncelle / İş kodları", AppPage::isGuncelle, 1, "KISITLI"},
    {"İş Güncelle / Geçmiş", AppPage::isGuncelle, 2, "KISITLI"},
    {"İş Emirleri", AppPage::isEmirleri, -1, "KISITLI"},
    {"Fire", AppPage::fire, -1, "KISITLI"},
    {"Personel / Atama", AppPage::personel, 0, "KISITLI"},
    {"Personel / Geçmiş", AppPage::personel, 1, "KISITLI"},
    {"Personel / Personel Listesi", AppPage::personel, 2, "KISITLI"},
    {"Bakım", AppPage::bakim, -1, "KISITLI"},
    {"Ayarlar / TV Ekranları", AppPage::ayarlar, 0, "DEMO"},
    {"Ayarlar / Kullanıcı Ekranları", AppPage::ayarlar, 1, "DEMO"},
    {"Ayarlar / Genel", AppPage::ayarlar, 2, "DEMO"},
    {"Ayarlar / Sabit Listeler", AppPage::ayarlar, 3, "DEMO"},
    {"Ayarlar / Veri Düzeltme", AppPage::ayarlar, 4, "DEMO"},
    {"Ayarlar / Yetkiler", AppPage::ayarlar, 5, "DEMO"},
    {"Ayarlar / Paket Yayınla", AppPage::ayarlar, 6, "DEMO"},
};

// The window sizes every page is looked at in: the common office screen and full HD. The walk opens at the first.
const QSize kWalkSizes[] = {{1600, 900}, {1920, 1080}};

// The walk runs in slices side by side, each a ctest entry with a server of its own (tests/ui/CMakeLists.txt):
// TALVORO_TEST_SLICE "k/n" gives slice k of n every nth stop of kWalk and every nth dialog of WalkTest::dialogs(),
// from the kth on. Without it the whole walk runs, as a run by hand does.
struct Slice {
    int index = 0;
    int count = 1;
};

const Slice& walkSlice()
{
    static const Slice slice = [] {
        const QString asked = qEnvironmentVariable("TALVORO_TEST_SLICE");
        if (asked.isEmpty())
            return Slice{};
        const QStringList parts = asked.split(u'/');
        bool knownIndex = false;
        bool knownCount = false;
        const int k = parts.value(0).toInt(&knownIndex);
        const int n = parts.value(1).toInt(&knownCount);
        if (parts.size() != 2 || !knownIndex || !knownCount || k < 1 || k > n) {
            fprintf(stderr, "TALVORO_TEST_SLICE \"%s\" is no slice k/n.\n", qPrintable(asked));
            std::abort();
        }
        return Slice{k - 1, n};
    }();
    return slice;
}

// Whether this run walks the stop or dialog at this place of its table.
bool inSlice(size_t place)
{
    return int(place % size_t(walkSlice().count)) == walkSlice().index;
}

// The class of each settings item's tab, to tell which tab a page shows.
const char* tabClass(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::tvScreens:
        return "talvoro::TvScreensTab";
    case SettingsTab::userScreens:
        return "talvoro::UserScreensTab";
    case SettingsTab::general:
        return "talvoro::GeneralTab";
    case SettingsTab::lists:
        return "talvoro::ListsTab";
    case SettingsTab::dataFix:
        return "talvoro::DataFixTab";
    case SettingsTab::acl:
        return "talvoro::AclTab";
    case SettingsTab::publish:
        return "talvoro::PublishTab";
    }
    return "";
}

// The colours of a set as RGB values (a translucent use of a role keeps its RGB), the scheme's error colour too.
QSet<QRgb> rgbOf(const AppColors& c)
{
    QSet<QRgb> out;
    for (const QColor& colour :
         {c.primary, c.accent, c.sidebarBackground, c.sidebarHover, c.sidebarMuted, c.sidebarText, c.pageBackground,
          c.surface, c.border, c.mutedText, c.secondaryText, c.gridLine, c.text, c.overlay, c.ok, c.danger, c.stateOff,
          c.timelineOff, schemeErrorColor(c)})
        out.insert(colour.rgb() & 0xFFFFFF);
    return out;
}

// Whether a picture drawn in one colour (an icon's glyph) has a fully opaque pixel of one of these colours.
bool hasInkOf(const QImage& image, const QSet<QRgb>& colours)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) == 255 && colours.contains(line[x] & 0xFFFFFF))
                return true;
    }
    return false;
}

bool iconHasInkOf(const QIcon& icon, const QSet<QRgb>& colours)
{
    if (icon.isNull())
        return false;
    const QList<QSize> sizes = icon.availableSizes();
    return hasInkOf(icon.pixmap(sizes.isEmpty() ? QSize(20, 20) : sizes.first()).toImage(), colours);
}

// The ink of a widget's icons and pictures and of a data grid's cells that is of the stale colours.
QStringList staleInks(QWidget* w, const QString& where, const QSet<QRgb>& stale)
{
    QStringList found;
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && iconHasInkOf(button->icon(), stale))
        found << where + u" \""_s + button->text() + u"\": icon"_s;
    if (auto* label = qobject_cast<QLabel*>(w); label && !label->pixmap().isNull()
        && hasInkOf(label->pixmap().toImage(), stale))
        found << where + u": picture"_s;
    for (const QAction* action : w->actions())
        if (iconHasInkOf(action->icon(), stale))
            found << where + u": icon of action "_s + action->text();
    if (auto* tabs = qobject_cast<QTabBar*>(w))
        for (int i = 0; i < tabs->count(); ++i)
            if (iconHasInkOf(tabs->tabIcon(i), stale))
                found << where + u": icon of tab "_s + tabs->tabText(i);
    if (auto* grid = qobject_cast<DataGrid*>(w); grid && grid->bodyState() == GridBodyState::Rows) {
        const DataGridConfig& config = grid->config();
        for (int row = 0; row < std::min(config.rowCount, 200); ++row) {
            QList<GridCell> cells = config.cells ? config.cells(row) : QList<GridCell>();
            if (config.trailing)
                cells << config.trailing(row);
            for (const GridCell& cell : std::as_const(cells))
                for (const QColor& c : {cell.color, cell.iconColor, cell.pill})
                    if (c.isValid() && stale.contains(c.rgb() & 0xFFFFFF)) {
                        found << where + u": cell \""_s + cell.text + u"\" of row "_s + QString::number(row);
                        break;
                    }
        }
    }
    return found;
}

// What a visible widget still shows of the previous set and not of the current one, where a widget built afresh in
// the current set would show that set's: colours in its style sheet and in a palette of its own, the ink of its
// icons and pictures, and the colours of a data grid's cells.
QStringList staleColours(const AppColors& previous, const AppColors& current)
{
    // The file kinds keep their red and green in every set, though they match the light sets' danger and ok.
    const QSet<QRgb> fixed{kPdfRed.rgb() & 0xFFFFFF, kXlsxGreen.rgb() & 0xFFFFFF};
    const QSet<QRgb> stale = rgbOf(previous) - rgbOf(current) - fixed;
    static const QRegularExpression colour(
        u"#([0-9a-fA-F]{8}|[0-9a-fA-F]{6})\\b|rgba?\\((\\d+),\\s*(\\d+),\\s*(\\d+)"_s);
    QStringList found;
    for (QWidget* w : QApplication::allWidgets()) {
        if (!w->isVisible())
            continue;
        const QString where = QString::fromLatin1(w->metaObject()->className()) + u" "_s + w->objectName();
        QRegularExpressionMatchIterator it = colour.globalMatch(w->styleSheet());
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            QRgb rgb = 0;
            if (m.capturedLength(1) > 0)
                rgb = m.captured(1).right(6).toUInt(nullptr, 16);
            else
                rgb = (m.captured(2).toUInt() << 16) | (m.captured(3).toUInt() << 8) | m.captured(4).toUInt();
            if (stale.contains(rgb)) {
                found << where + u": "_s + w->styleSheet().simplified().left(160);
                break;
            }
        }
        found << staleInks(w, where, stale);
        if (!w->testAttribute(Qt::WA_SetPalette))
            continue;
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                                               QPalette::Button, QPalette::ButtonText}) {
            if (stale.contains(w->palette().color(QPalette::Active, role).rgb() & 0xFFFFFF)) {
                found << where + u": palette role "_s + QString::number(int(role));
                break;
            }
        }
    }
    found.removeDuplicates();
    return found;
}


// Whether the widget lies inside a scrolled view below `root`, where it moves with what is scrolled.
bool scrolledUnder(const QWidget* w, const QWidget* root)
{
    for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p))
            return true;
    return false;
}

// What a user is looking at for the buttons of a dialog: its size and where its visible buttons stand in it.
struct ButtonPlaces {
    QSize size;
    QMap<const QPushButton*, QRect> buttons;
};

ButtonPlaces buttonPlaces(QDialog* dialog)
{
    ButtonPlaces out{dialog->size(), {}};
    for (const QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->isVisibleTo(dialog) && !scrolledUnder(b, dialog))
            out.buttons.insert(b, QRect(b->mapTo(dialog, QPoint()), b->size()));
    return out;
}

// What moved between two looks at the dialog, said as "after <what>".
QStringList movedSince(const ButtonPlaces& before, const ButtonPlaces& after, const QString& what)
{
    QStringList found;
    if (after.size.height() != before.size.height())
        found << what + u": height "_s + QString::number(before.size.height()) + u" → "_s
                + QString::number(after.size.height());
    for (auto it = before.buttons.cbegin(); it != before.buttons.cend(); ++it) {
        const auto now = after.buttons.constFind(it.key());
        if (now != after.buttons.cend() && now->topLeft() != it->topLeft())
            found << what + u": \""_s + it.key()->text() + u"\" moves by "_s + QString::number(now->left() - it->left())
                    + u", "_s + QString::number(now->top() - it->top()) + u" px"_s;
    }
    return found;
}

// The dialog's inputs as a user fills them in: each text field typed into with a few kinds of input (a wrong one,
// a zero, a number, nothing) and put back, each text area given a line and put back, each tick box ticked and put
// back and the first rows of each list chosen. Listed is every step after which the dialog's height or one of its
// buttons moved from where it stood as the dialog opened, and what `alsoLook` finds after it. `settle` lets what a
// step starts (a preview, a check) end.
QStringList buttonsMovedWhileTyping(QDialog* dialog, const std::function<void()>& settle,
                                    const std::function<QStringList()>& alsoLook = {})
{
    QStringList found;
    const QString name = QString::fromLatin1(dialog->metaObject()->className());
    const ButtonPlaces opened = buttonPlaces(dialog);
    const auto look = [&](const QString& what) {
        QCoreApplication::processEvents();
        settle();
        QCoreApplication::processEvents();
        found << movedSince(opened, buttonPlaces(dialog), name + u": "_s + what);
        if (alsoLook)
            for (const QString& line : alsoLook())
                found << what + u": "_s + line;
    };
    const auto usable = [dialog](QWidget* w) {
        return w->isVisibleTo(dialog) && w->isEnabled() && w->window() == dialog;
    };
    int field = 0;
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
        if (!usable(edit) || edit->isReadOnly() || qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
            continue;
        ++field;
        const QString kept = edit->text();
        for (const QString& typed : {u"abc"_s, u"0"_s, u"2"_s, QString()}) {
            if (!usable(edit))
                break; // a step before took the field away: a whole new state, not typing
            edit->setFocus();
            edit->selectAll();
            if (typed.isEmpty())
                QTest::keyClick(edit, Qt::Key_Backspace);
            else
                QTest::keyClicks(edit, typed);
            look(u"typing \""_s + typed + u"\" in field "_s + QString::number(field));
        }
        // Put back as it was (keys can type only ASCII).
        if (usable(edit)) {
            edit->setText(kept);
            look(u"field "_s + QString::number(field) + u" put back"_s);
        }
    }
    for (QPlainTextEdit* area : dialog->findChildren<QPlainTextEdit*>()) {
        if (!usable(area) || area->isReadOnly())
            continue;
        const QString kept = area->toPlainText();
        area->setFocus();
        QTest::keyClicks(area, u"Walk note"_s);
        look(u"typing in a text area"_s);
        area->setPlainText(kept);
        look(u"a text area put back"_s);
    }
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
        if (!usable(box))
            continue;
        box->click();
        look(u"ticking \""_s + box->text() + u"\""_s);
        if (usable(box))
            box->click();
        look(u"ticking \""_s + box->text() + u"\" back"_s);
    }
    for (QListWidget* list : dialog->findChildren<QListWidget*>()) {
        for (int row = 0; row < std::min(list->count(), 2); ++row) {
            if (!usable(list) || list->item(row)->isHidden() || !(list->item(row)->flags() & Qt::ItemIsEnabled))
                continue;
            const QRect at = list->visualItemRect(list->item(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
            look(u"choosing \""_s + list->item(row)->text() + u"\""_s);
        }
    }
    found.removeDuplicates();
    return found;
}

// Whether the button is drawn filled, as a primary action is: most of its face is of one colour far from what lies
// beside it (a tonal button is a light tint of it, a flat one shows it). A disabled button is looked at as it would be
// drawn enabled.
bool filledLook(QPushButton* button, QDialog* dialog)
{
    const bool enabled = button->isEnabled();
    if (!enabled)
        button->setEnabled(true);
    const QRect at(button->mapTo(dialog, QPoint()), button->size());
    const QImage drawn = dialog->grab(at.adjusted(-3, 0, 3, 0)).toImage().convertToFormat(QImage::Format_RGB32);
    if (!enabled)
        button->setEnabled(false);
    const qreal dpr = drawn.devicePixelRatio();
    const QRgb beside = drawn.pixel(int(1 * dpr), drawn.height() / 2) & 0xFFFFFF;
    QHash<QRgb, int> counts;
    int all = 0;
    for (int y = drawn.height() / 4; y < drawn.height() * 3 / 4; ++y)
        for (int x = int(3 * dpr) + drawn.width() / 8; x < drawn.width() * 7 / 8; ++x) {
            ++counts[drawn.pixel(x, y) & 0xFFFFFF];
            ++all;
        }
    QRgb most = 0;
    int mostCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > mostCount) {
            most = it.key();
            mostCount = it.value();
        }
    const int distance = std::abs(qRed(most) - qRed(beside)) + std::abs(qGreen(most) - qGreen(beside))
        + std::abs(qBlue(most) - qBlue(beside));
    return mostCount * 2 > all && distance > 100;
}

// A segment of a view switch (a group of checkable buttons, one checked: "Gün" / "Hafta") or a toggle: it chooses
// what the dialog shows and is no action, whatever its look or its place. A switch whose segments are plain buttons
// reads as a row of actions, to the walk and to assistive tools alike.
bool choosesAView(const QPushButton* button)
{
    return button->isCheckable();
}

// The dialog's action buttons: its visible buttons on the lowest row of buttons, outside what scrolls, but for the
// segments of a view switch.
QList<QPushButton*> actionButtons(QDialog* dialog)
{
    const ButtonPlaces places = buttonPlaces(dialog);
    int lowest = -1;
    for (const QRect& r : places.buttons)
        lowest = std::max(lowest, r.center().y());
    QList<QPushButton*> out;
    for (auto it = places.buttons.cbegin(); it != places.buttons.cend(); ++it)
        if (it->top() <= lowest && it->bottom() >= lowest && !choosesAView(it.key()))
            out << const_cast<QPushButton*>(it.key());
    return out;
}

// A dialog whose action buttons do not hold exactly one filled button, the primary action: none (it looks like
// "Vazgeç") or more than one (two read as primary), each button named.
QStringList primaryOffLook(QDialog* dialog)
{
    const QList<QPushButton*> actions = actionButtons(dialog);
    QStringList filled;
    QStringList all;
    for (QPushButton* b : actions) {
        all << u"\""_s + b->text() + u"\""_s;
        if (filledLook(b, dialog))
            filled << u"\""_s + b->text() + u"\""_s;
    }
    if (actions.size() < 2 || filled.size() == 1)
        return {};
    return {QString::fromLatin1(dialog->metaObject()->className()) + u": "_s + QString::number(filled.size())
            + u" filled among "_s + all.join(u", "_s)};
}

// A control of a row as the walk names it: its class and what it says (its text, its placeholder or the first text
// found in it), so that an unnamed holder's row can be found.
QString rowPlaceName(const QWidget* w)
{
    QString says;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        says = b->text().isEmpty() ? b->toolTip() : b->text();
    else if (const auto* e = qobject_cast<const QLineEdit*>(w))
        says = e->text().isEmpty() ? e->placeholderText() : e->text();
    else if (const auto* c = qobject_cast<const QComboBox*>(w))
        says = c->currentText();
    for (const QLabel* l : w->findChildren<QLabel*>())
        if (says.isEmpty() && !l->text().isEmpty())
            says = l->text();
    for (const QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (says.isEmpty() && !b->text().isEmpty())
            says = b->text();
    const QString name = QString::fromLatin1(w->metaObject()->className());
    return says.isEmpty() ? name : name + u" \""_s + says + u"\""_s;
}

// The widget holding a row as the walk names it: its class and object name, and for an unnamed plain widget the
// nearest of the program's own widgets around it.
QString holderName(const QWidget* holder)
{
    const auto named = [](const QWidget* w) {
        return QString::fromLatin1(w->metaObject()->className()) + u" "_s + w->objectName();
    };
    if (!holder)
        return QString();
    QString name = named(holder);
    if (holder->objectName().isEmpty() && holder->metaObject() == &QWidget::staticMetaObject)
        for (const QWidget* w = holder->parentWidget(); w; w = w->parentWidget())
            if (QByteArray(w->metaObject()->className()).startsWith("talvoro::")) {
                name += u"in "_s + named(w);
                break;
            }
    return name;
}

// The empty band between what the dialog shows and its action buttons, where its layouts leave none.
QStringList bandAboveActions(QDialog* dialog)
{
    const QList<QPushButton*> actions = actionButtons(dialog);
    return emptyBandAboveButtons(dialog, QList<QWidget*>(actions.begin(), actions.end()));
}

// Controls laid side by side in one row (buttons, fields, choosers, selector cards, and a small group of a field
// with its label and note, as one) that do not share a height and a centre line, under `root`: each row named with
// its controls' heights.
QStringList rowsOffLine(QWidget* root)
{
    const auto control = [](const QWidget* w) {
        if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
            return false;
        return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w)
            || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
            || qobject_cast<const DateTimeInput*>(w) || qobject_cast<const SelectorCardBase*>(w);
    };
    // A group no higher than a toolbar's row that holds a control stands for it as one.
    constexpr int kGroupHeight = 80;
    const auto holdsControl = [&](QLayout* layout) {
        for (int i = 0; i < layout->count(); ++i)
            if (QWidget* w = layout->itemAt(i)->widget(); w && w->isVisible() && control(w))
                return true;
        return false;
    };
    QStringList found;
    QList<QBoxLayout*> rows = root->findChildren<QBoxLayout*>();
    if (auto* own = qobject_cast<QBoxLayout*>(root->layout()))
        rows << own;
    for (QBoxLayout* row : rows) {
        if (row->direction() != QBoxLayout::LeftToRight && row->direction() != QBoxLayout::RightToLeft)
            continue;
        QList<QRect> places;
        QStringList names;
        for (int i = 0; i < row->count(); ++i) {
            QLayoutItem* item = row->itemAt(i);
            if (QWidget* w = item->widget(); w && w->isVisible()) {
                if (control(w) || (w->height() <= kGroupHeight && w->layout() && holdsControl(w->layout()))) {
                    places << w->geometry();
                    names << rowPlaceName(w);
                }
            } else if (QLayout* inner = item->layout(); inner && inner->geometry().height() <= kGroupHeight
                       && holdsControl(inner)) {
                places << inner->geometry();
                names << u"a group"_s;
            }
        }
        if (places.size() < 2)
            continue;
        bool off = false;
        QStringList heights;
        for (const QRect& r : places) {
            heights << QString::number(r.height());
            off = off || std::abs(r.height() - places.first().height()) > 1
                || std::abs(r.center().y() - places.first().center().y()) > 1;
        }
        if (off) {
            found << holderName(row->parentWidget()) + u": a row of heights "_s + heights.join(u", "_s) + u" ("_s
                    + names.join(u", "_s) + u")"_s;
        }
    }
    found.removeDuplicates();
    return found;
}

// How a dialog is left while the database holds back its answer. The last three change the session under a dialog
// whose save is pending: another user, another colour set, a cut connection (the shell connects again).
enum class Leave { escape, closeButton, pageSwitch, userSwitch, colourChange, cut };

const char* leaveName(Leave way)
{
    switch (way) {
    case Leave::escape:
        return "Escape";
    case Leave::closeButton:
        return "close button";
    case Leave::pageSwitch:
        return "page switch";
    case Leave::userSwitch:
        return "user switch";
    case Leave::colourChange:
        return "colour-set change";
    case Leave::cut:
        return "cut";
    }
    return "";
}

// The ordinary user of the walk's stop at the same page and tab.
QString ordinaryAt(AppPage page, int tab)
{
    for (const Stop& s : kWalk)
        if (s.page == page && s.tab == tab)
            return QString::fromUtf8(s.ordinary);
    return u"KISITLI"_s;
}

// How a dialog meets the database as it opens: it shows at once and loads, it shows once the page has read, or
// it shows ready and only its save waits.
enum class Opens { loading, afterRead, ready };

// A dialog a page opens that waits on the database. `prepare` readies the page with the database answering (a
// machine chosen, a day picked); `open` asks for the dialog as its button does; `save` fills it in and presses its
// save (none: it changes nothing). `usesUp`: the save takes away what `prepare` made (a throwaway to delete), so
// `prepare` runs again before each save.
struct DialogStop {
    const char* name;
    Stop where;
    const char* dialogClass;
    Opens opens;
    std::function<void(QWidget* page)> prepare;
    std::function<void(QWidget* page)> open;
    std::function<void(QDialog* dialog, int pass)> save;
    bool usesUp = false;
};

// The visible dialog of the class on top, if any.
QDialog* shownDialog(const char* className)
{
    QDialog* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->inherits(className))
            found = d;
    return found;
}

// A notice that says a change was not made ("…kaydedilemedi", "…yapılamadı").
bool saysFailed(const QString& text)
{
    static const QRegularExpression failed(u"(amad[ıi]|emedi)"_s);
    return failed.match(text).hasMatch();
}

// The whole notice of a write whose answer was lost with the connection.
const QString kMayStand = u"Bağlantı sunucunun onayı gelmeden koptu; değişiklik kaydedilmiş olabilir. Yeniden "
                         "denemeden önce listeye bakın."_s;

// A notice that does not claim a change that did not land: it says it failed, or that it may stand.
bool saysNotStored(const QString& text)
{
    return saysFailed(text) || text == kMayStand;
}

// Written by the program and the demo's collector on their own, not by a user's change (and too large to sum).
const QStringList kOwnLogs{u"userlogs"_s, u"vclekran_vardiya"_s, u"proc_calls"_s,  u"hellolog"_s,
                           u"mylog"_s,    u"mylogdaily"_s,       u"combinedlog"_s, u"demo_floor"_s};

// The checksum of every table the user's changes reach. A table with a generated column is summed over its stored
// columns: CHECKSUM TABLE takes in the generated values too, which need not read the same each time.
std::map<QString, QString> tableChecksums(AdminConnection& admin)
{
    QStringList tables;
    for (const auto& row : admin.rows(u"SHOW FULL TABLES WHERE Table_type = 'BASE TABLE'"_s))
        if (!kOwnLogs.contains(row[0]))
            tables << row[0];
    std::map<QString, QString> sums;
    for (const auto& row : admin.rows(u"CHECKSUM TABLE "_s + tables.join(u", "_s)))
        sums[row[0]] = row[1];
    QMap<QString, QStringList> stored;
    for (const auto& row : admin.rows(u"SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS "
                                      "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME IN (SELECT TABLE_NAME FROM "
                                      "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                      "AND GENERATION_EXPRESSION IS NOT NULL) AND GENERATION_EXPRESSION IS NULL"_s))
        stored[row[0]] << u"IFNULL(`%1`, '')"_s.arg(row[1]);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        sums[u"Talvoro."_s + it.key()] =
            admin.scalar(u"SELECT CONCAT(COUNT(*), '/', IFNULL(SUM(CRC32(CONCAT_WS('|', "_s + it.value().join(u", "_s)
                         + u"))), 0)) FROM `"_s + it.key() + u"`"_s);
    return sums;
}

QStringList changedTables(const std::map<QString, QString>& before, const std::map<QString, QString>& after)
{
    QStringList out;
    for (const auto& [table, sum] : after)
        if (before.count(table) == 0 || before.at(table) != sum)
            out << table;
    return out;
}

class WalkTest : public ::testing::Test {
protected:
    // The demo floor over the schema: the users, rights, screens and data every page shows.
    static void SetUpTestSuite()
    {
        QProcess load;
        load.setProcessChannelMode(QProcess::MergedChannels);
        load.start(
            u"bash"_s,
            {sourcePath(u"scripts/testdb.sh"_s), u"load"_s, TestDbInfo::get().dir, sourcePath(u"db/demo.sql"_s)});
        ASSERT_TRUE(load.waitForFinished(300000) && load.exitStatus() == QProcess::NormalExit && load.exitCode() == 0)
            << load.readAll().toStdString();
        // Every statement the program sends is recorded, to be checked against the list of known shapes.
        AdminConnection admin;
        admin.exec(u"SET GLOBAL log_output = 'TABLE'"_s);
        admin.exec(u"TRUNCATE TABLE mysql.general_log"_s);
        admin.exec(u"SET GLOBAL general_log = ON"_s);
    }
    static void TearDownTestSuite()
    {
        AdminConnection admin;
        admin.exec(u"SET GLOBAL general_log = OFF"_s);
        admin.exec(u"TRUNCATE TABLE mysql.general_log"_s);
    }

    void SetUp() override
    {
        platform = installFakePlatform();
        InstallConfig config;
        config.serviceUser = u"SERVIS"_s;
        InstallConfig::setCurrentForTesting(config);
        AppThemes::instance().resetForTesting();
        applyAppTheme(buildAppTheme(AppThemes::defaultSet()));
        // No settings file where a chosen set would be stored.
        AppSettings::setSearchFoldersForTesting({emptyFolder.path()});

        // The program's connection runs through the proxy, so a test can cut it.
        proxy = std::make_unique<TcpProxy>(quint16(TestDbInfo::get().port));
        auto database = std::make_unique<AppDatabase>(makeTestSettings(folder, u"dbport=%1"_s.arg(proxy->port())));
        run(database->open());
        auto session = std::make_unique<UserSession>(*database, u"2.0.30.31"_s);
        ASSERT_EQ(run(session->load(u"SERVIS"_s, true)), std::nullopt);
        db = database.get();
        user = session.get();
        app = std::make_unique<TalvoroApp>();
        app->resize(kWalkSizes[0]);
        app->show();
        app->onReady(db->settings(), std::move(database), std::move(session));
        ASSERT_NE(app->shell(), nullptr);
        settle(*db);
    }
    void TearDown() override
    {
        if (db)
            settle(*db);
        app.reset();
        proxy.reset();
        expectOnlyListedShapes();
        AppThemes::instance().resetForTesting();
        applyAppTheme(buildAppTheme(AppThemes::defaultSet()));
        AppSettings::resetSearchFoldersForTesting();
        InstallConfig::resetCurrentForTesting();
    }

    MainShell& shell() const { return *app->shell(); }

    // Every statement the program sent during the test has its shape in the list that the bounded-reads suite
    // (tests/data/statement_growth_test.cpp) runs over the demo floor and over a longer history: a new statement
    // of a page cannot slip past it.
    static void expectOnlyListedShapes()
    {
        static const std::map<QString, ShapeEntry> listed =
            loadStatementShapes(sourcePath(u"tests/data/statement_shapes.txt"_s));
        AdminConnection admin;
        // Each unlisted shape with the first statement seen of it, whose values help to choose the arguments.
        std::map<QString, QString> unlisted;
        for (const auto& row : admin.rows(u"SELECT CONVERT(argument USING utf8mb4) FROM mysql.general_log WHERE "
                                          "command_type = 'Query' AND user_host LIKE '%1[%' ORDER BY event_time"_s.arg(
                                              QString(TestDbInfo::get().user).replace(u"_"_s, u"\\_"_s))))
            if (const QString shape = statementShape(row[0]); !listed.count(shape))
                unlisted.emplace(shape, row[0]);
        admin.exec(u"TRUNCATE TABLE mysql.general_log"_s);
        for (const auto& [shape, seen] : unlisted)
            ADD_FAILURE() << "a statement of the program whose shape is not in tests/data/statement_shapes.txt "
                             "(add it with its \"read:\" or \"skip:\" line):\n"
                          << shape.toStdString() << "\nseen as:\n"
                          << seen.simplified().left(2000).toStdString();
    }

    // Opens the stop's page and tab; `wait` lets its loads finish.
    QWidget* open(const Stop& stop, bool wait = true)
    {
        shell().open(stop.page);
        QWidget* page = shell().pageWidget(stop.page);
        if (!page)
            return nullptr;
        if (stop.tab >= 0) {
            if (auto* graphs = qobject_cast<GraphsPage*>(page))
                graphs->selectTab(GraphsPage::Tab(stop.tab));
            else if (auto* reports = qobject_cast<ReportsPage*>(page))
                reports->select(stop.tab);
            else if (auto* assign = qobject_cast<PartAssignPage*>(page))
                assign->tabBar()->setCurrentIndex(stop.tab);
            else if (auto* personel = qobject_cast<PersonelPage*>(page)) {
                // The tabs exist once the page has loaded.
                if (wait)
                    spinUntil([&] { return !personel->loading(); }, 20000);
                personel->showTab(stop.tab);
            } else if (auto* settings = qobject_cast<SettingsPage*>(page))
                settings->selectItem(stop.tab);
            else
                ADD_FAILURE() << "no tabs known on " << stop.name;
        }
        if (wait)
            settle(*db);
        return page;
    }

    // Selects the set and waits until the change has faded in and deferred restyles ran.
    void switchTo(const AppColors& colors)
    {
        AppThemes::select(colors);
        EXPECT_TRUE(spinUntil([&] { return app->themeFade() == nullptr; }, 5000)) << "the change of set ends";
        QCoreApplication::processEvents();
        settle(*db);
    }

    // At each of the walk's sizes, in the set shown: no text cut where it has room, every rounded frame whole.
    void lookAtEverySize(const char* set)
    {
        for (const QSize& size : kWalkSizes) {
            SCOPED_TRACE(std::to_string(size.width()) + "×" + std::to_string(size.height()) + " " + set);
            app->resize(size);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            settle(*db);
            EXPECT_EQ(textCutWithRoom(app.get()), QStringList()) << "text cut with room";
            EXPECT_EQ(framesOff(app.get()), QStringList()) << "frames not whole";
        }
        app->resize(kWalkSizes[0]);
        QCoreApplication::processEvents();
        settle(*db);
    }

    // Every open page is one the user may open, and the settings page shows the tab of its selected item.
    void expectOnlyAllowed(const Stop& stop)
    {
        SCOPED_TRACE(user->userName().toStdString());
        for (const AppPage page : shell().openPages())
            EXPECT_TRUE(user->isAllowed(navItemOf(page).tag.id)) << pageName(page).toStdString() << " stayed open";
        if (auto* settings = qobject_cast<SettingsPage*>(shell().pageWidget(AppPage::ayarlar))) {
            ASSERT_FALSE(settings->items().isEmpty());
            const SettingsItem item = settings->items().at(settings->effectiveIndex());
            ASSERT_NE(settings->currentTab(), nullptr);
            EXPECT_TRUE(settings->currentTab()->inherits(tabClass(item.tab)))
                << stop.name << ": item " << item.title.toStdString() << " shows "
                << settings->currentTab()->metaObject()->className();
        }
    }

    void changeUser(const QString& name)
    {
        run(shell().connection().changeUser(name, false));
        ASSERT_EQ(user->userName(), name);
        settle(*db);
    }

    // Every dialog a page opens that waits on the database. Add a new one here.
    std::vector<DialogStop> dialogs()
    {
        const QDate yesterday = Clock::today().addDays(-1);
        // A save that is the confirmation's own button.
        const auto confirm = [](QDialog* dialog, int) {
            qobject_cast<ConfirmDialog*>(dialog)->confirmButton()->click();
        };
        const auto graphsYesterday = [yesterday](QWidget* page) {
            qobject_cast<GraphsPage*>(page)->pickDay(yesterday);
        };
        const auto machinePanel = [this](QWidget* page) {
            auto* assign = qobject_cast<PartAssignPage*>(page);
            assign->machinesTab()->selectMachine(u"M01"_s);
            EXPECT_TRUE(spinUntil(
                [&] { return assign->machinesTab()->panel() && !assign->machinesTab()->panel()->loading(); }, 20000));
        };
        const auto panelButton = [](QWidget* page, QPushButton* (MachinePanel::*button)() const) {
            MachinePanel* panel = qobject_cast<PartAssignPage*>(page)->machinesTab()->panel();
            ASSERT_NE(panel, nullptr);
            (panel->*button)()->click();
        };
        const auto personel = [](QWidget* page) {
            return qobject_cast<PersonelPage*>(page);
        };
        const auto m01 = [personel](QWidget* page) {
            for (const GraphMachine& m : personel(page)->machines())
                if (m.id == u"M01"_s)
                    return m;
            ADD_FAILURE() << "no M01";
            return GraphMachine{};
        };
        // The open plan that started first: one that can end now.
        const auto planOf = [personel](QWidget* page) {
            const QList<PersonelPlan> plans = personel(page)->openPlans();
            EXPECT_FALSE(plans.isEmpty());
            return plans.isEmpty() ? PersonelPlan{}
                                   : *std::min_element(plans.begin(), plans.end(),
                                                       [](const auto& a, const auto& b) { return a.start < b.start; });
        };
        const auto scrapYesterday = [yesterday](QWidget* page) {
            auto* scrap = qobject_cast<ScrapPage*>(page);
            scrap->setDay(yesterday);
            scrap->selectMachine(u"M01"_s);
        };
        // A record of its own to delete: the demo's records lie on days counted from its load, not from today.
        const auto scrapRecordYesterday = [this, yesterday, scrapYesterday](QWidget* page) {
            AdminConnection().exec(
                u"INSERT INTO scrap (MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, USERNAME) "
                "VALUES ('M01', 'P-100', '%1', 'Sabah', 1, 'WALK')"_s.arg(yesterday.toString(Qt::ISODate)));
            scrapYesterday(page);
            settle(*db);
            run(qobject_cast<ScrapPage*>(page)->reload()); // listed, also when the day was shown already
        };
        // An open order of its own to delete, listed: the demo's few open orders are for the other dialogs.
        const auto throwawayOrder = [this](QWidget* page) {
            AdminConnection().exec(
                u"INSERT INTO workorders (ORDERNO, PARTID, HEDEF, BASLANGIC, TERMIN, STATUS, USERNAME) VALUES "
                "('WALK-SIL-%1', 'P-100', 10, NOW(), CURDATE() + INTERVAL 10 DAY, 'A', 'WALK')"_s.arg(nextPass()));
            run(qobject_cast<WorkOrdersPage*>(page)->reload());
            settle(*db);
        };
        // A user of its own whose rights change or who is deleted, so the walk's users keep theirs.
        const auto throwawayUser = [this](const QString& name) {
            return [this, name](QWidget* page) {
                AdminConnection admin;
                admin.exec(u"INSERT IGNORE INTO users (USERNAME, YETKIKODU) VALUES ('%1', '')"_s.arg(name));
                admin.exec(u"INSERT IGNORE INTO aclblocks VALUES ('%1', -1)"_s.arg(name));
                auto* acl = page->findChild<AclTab*>();
                ASSERT_NE(acl, nullptr);
                acl->load();
                settle(*db);
                for (const AclUser& u : acl->users())
                    if (u.userName == name)
                        acl->select(u);
                settle(*db);
                ASSERT_TRUE(acl->selected() && acl->selected()->userName == name);
            };
        };
        const QString throwawayReason = u"Yürüyüş silinecek"_s;
        const auto stopReasons = [](QWidget* page) {
            return page->findChild<ListsTab*>()->panel(0);
        };
        // Ticks the first line offered and confirms its preview: a plan from now on, open ended.
        const auto assignFirstChoice = [](QDialog* dialog, int) {
            auto* assign = qobject_cast<PersonelAssignDialog*>(dialog);
            const QList<AssignChoiceRow*> rows = assign->findChildren<AssignChoiceRow*>();
            ASSERT_FALSE(rows.isEmpty());
            assign->setTicked(rows.first()->choice().id, true);
            ASSERT_TRUE(assign->assignButton()->isEnabled()) << assign->problemLabel()->text().toStdString();
            assign->assignButton()->click();
            ASSERT_TRUE(spinUntil([&] { return assign->preview() && assign->preview()->isVisible(); }));
            assign->preview()->confirmButton()->click();
        };
        const Stop timeline{"Grafikler / Çalışma zaman çizelgesi", AppPage::grafikler, int(GraphsPage::Tab::timeline),
                            ""};
        const Stop daily{"Grafikler / Günlük", AppPage::grafikler, int(GraphsPage::Tab::daily), ""};
        const Stop machines{"İş Güncelle / Makinalar", AppPage::isGuncelle, 0, ""};
        const Stop personelAssign{"Personel / Atama", AppPage::personel, 0, ""};
        return {
            {"üretim katsayısı",
             {"Canlı İzleme", AppPage::canliIzleme, -1, ""},
             "talvoro::CoeffDialog",
             Opens::loading,
             {},
             [](QWidget* page) {
                 MachineCard* card = qobject_cast<LiveScreenPage*>(page)->cardWidget(0, 0);
                 ASSERT_NE(card, nullptr);
                 QTest::mouseClick(card, Qt::RightButton, {}, QPoint(20, 20));
                 ASSERT_TRUE(spinUntil([] { return AppMenuPopup::current() != nullptr; }));
                 AppMenuPopup::current()->activate(0);
             },
             {}},
            {"not ekle", timeline, "talvoro::StopNoteEditor", Opens::loading, graphsYesterday,
             [](QWidget* page) {
                 auto* tab = page->findChild<TimelineTab*>();
                 ASSERT_TRUE(tab && tab->timelines() && !tab->timelines()->isEmpty());
                 tab->openNotes(tab->timelines()->first(), SegmentSpan{0, WorkState::red, 600, 1200}, {});
             },
             [](QDialog* dialog, int pass) {
                 auto* editor = qobject_cast<StopNoteEditor*>(dialog);
                 editor->noteEdit()->setPlainText(u"Yürüyüş %1"_s.arg(pass));
                 editor->save();
             }},
            {"iş kodu",
             daily,
             "talvoro::PartDialog",
             Opens::afterRead,
             {},
             [](QWidget* page) { qobject_cast<GraphsPage*>(page)->openPart(u"P-100"_s); },
             [](QDialog* dialog, int pass) {
                 auto* part = qobject_cast<PartDialog*>(dialog);
                 part->textField()->setText(u"Yürüyüş %1"_s.arg(pass));
                 part->save();
             }},
            {"makinaya isim ver",
             daily,
             "talvoro::RenameMachineDialog",
             Opens::ready,
             {},
             [](QWidget* page) { qobject_cast<GraphsPage*>(page)->renameMachine(u"M01"_s); },
             [](QDialog* dialog, int pass) {
                 auto* rename = qobject_cast<RenameMachineDialog*>(dialog);
                 rename->field()->setText(u"CNC-01 Torna %1"_s.arg(pass));
                 rename->saveButton()->click();
             }},
            {"aktif iş",
             machines,
             "talvoro::AssignDialog",
             Opens::loading,
             machinePanel,
             [panelButton](QWidget* page) { panelButton(page, &MachinePanel::activeButton); },
             {}},
            {"geçmişe iş kodu",
             machines,
             "talvoro::AssignDialog",
             Opens::loading,
             machinePanel,
             [panelButton](QWidget* page) { panelButton(page, &MachinePanel::pastButton); },
             {}},
            {"katsayı aralığı",
             machines,
             "talvoro::CoeffRangeDialog",
             Opens::loading,
             machinePanel,
             [panelButton](QWidget* page) { panelButton(page, &MachinePanel::coeffButton); },
             {}},
            {"yeni iş kodu",
             {"İş Güncelle / İş kodları", AppPage::isGuncelle, 1, ""},
             "talvoro::PartDialog",
             Opens::loading,
             {},
             [](QWidget* page) { qobject_cast<PartAssignPage*>(page)->partCodesTab()->editPart(std::nullopt); },
             [](QDialog* dialog, int pass) {
                 auto* part = qobject_cast<PartDialog*>(dialog);
                 part->codeField()->setText(u"W-%1"_s.arg(pass));
                 part->textField()->setText(u"Yürüyüş %1"_s.arg(pass));
                 part->save();
             }},
            {"atamayı geri al",
             {"İş Güncelle / Geçmiş", AppPage::isGuncelle, 2, ""},
             "talvoro::ConfirmDialog",
             Opens::ready,
             {},
             [](QWidget* page) {
                 auto* history = qobject_cast<AssignHistoryTab*>(qobject_cast<PartAssignPage*>(page)->historyTab());
                 ASSERT_NE(history, nullptr);
                 for (size_t row = 0; row < history->ops().size(); ++row) {
                     const AssignOp& op = *history->ops().at(row);
                     if (!op.undoneBy && op.canUndo() && !history->undoBlock(op)) {
                         history->undoRow(int(row));
                         return;
                     }
                 }
                 ADD_FAILURE() << "no assignment to undo";
             },
             confirm},
            {"iş emri",
             {"İş Emirleri", AppPage::isEmirleri, -1, ""},
             "talvoro::OrderDialog",
             Opens::ready,
             {},
             [](QWidget* page) { qobject_cast<WorkOrdersPage*>(page)->editOrder(std::nullopt); },
             [](QDialog* dialog, int pass) {
                 auto* order = qobject_cast<OrderDialog*>(dialog);
                 order->orderNoEdit()->setText(u"W-%1"_s.arg(pass));
                 order->choosePart(u"P-100"_s);
                 order->targetEdit()->setText(u"100"_s);
                 order->setDue(Clock::today().addDays(10));
                 order->setMachineTicked(u"M01"_s, true);
                 order->saveButton()->click();
             }},
            {"iş emrini sil",
             {"İş Emirleri", AppPage::isEmirleri, -1, ""},
             "talvoro::ConfirmDialog",
             Opens::ready,
             throwawayOrder,
             [](QWidget* page) {
                 auto* orders = qobject_cast<WorkOrdersPage*>(page);
                 for (const OrderView& view : orders->views()) {
                     if (view.order.orderNo.startsWith(u"WALK-SIL-"_s)) {
                         orders->deleteOrder(*view.order.id);
                         return;
                     }
                 }
                 ADD_FAILURE() << "no order of its own to delete";
             },
             confirm,
             true},
            {"müşteriler",
             {"İş Emirleri", AppPage::isEmirleri, -1, ""},
             "talvoro::CustomersDialog",
             Opens::loading,
             {},
             [](QWidget* page) { qobject_cast<WorkOrdersPage*>(page)->manageCustomers(); },
             [](QDialog* dialog, int pass) {
                 auto* customers = qobject_cast<CustomersDialog*>(dialog);
                 (void)customers->edit(std::nullopt);
                 ASSERT_TRUE(
                     spinUntil([&] { return customers->openEditor() && customers->openEditor()->isVisible(); }));
                 CustomerEditor* editor = customers->openEditor();
                 editor->nameEdit()->setText(u"Yürüyüş Müşteri %1"_s.arg(pass));
                 editor->saveButton()->click();
             }},
            {"Excel'den aktar",
             {"İş Emirleri", AppPage::isEmirleri, -1, ""},
             "talvoro::ImportDialog",
             Opens::afterRead,
             [this](QWidget*) { platform.files->answer = importFile(); },
             [](QWidget* page) { qobject_cast<WorkOrdersPage*>(page)->importOrders(); },
             [](QDialog* dialog, int) {
                 qobject_cast<ImportDialog*>(dialog)->applyButton()->click();
             }},
            {"fire",
             {"Fire", AppPage::fire, -1, ""},
             "talvoro::ScrapDialog",
             Opens::ready,
             scrapYesterday,
             [](QWidget* page) { qobject_cast<ScrapPage*>(page)->add(); },
             [](QDialog* dialog, int) {
                 auto* scrap = qobject_cast<ScrapDialog*>(dialog);
                 scrap->amountEdit()->setText(u"1"_s);
                 scrap->saveButton()->click();
             }},
            {"fireyi sil",
             {"Fire", AppPage::fire, -1, ""},
             "talvoro::ConfirmDialog",
             Opens::ready,
             scrapRecordYesterday,
             [](QWidget* page) {
                 auto* scrap = qobject_cast<ScrapPage*>(page);
                 ASSERT_FALSE(scrap->entries().isEmpty());
                 scrap->remove(0);
             },
             confirm,
             true},
            {"makina ata",
             personelAssign,
             "talvoro::PersonelAssignDialog",
             Opens::loading,
             {},
             [personel](QWidget* page) {
                 ASSERT_FALSE(personel(page)->persons().isEmpty());
                 personel(page)->assignTab()->assignPerson(personel(page)->persons().first());
             },
             assignFirstChoice},
            {"personel ata",
             personelAssign,
             "talvoro::PersonelAssignDialog",
             Opens::loading,
             {},
             [personel, m01](QWidget* page) { personel(page)->assignTab()->assignToMachine(m01(page)); },
             assignFirstChoice},
            {"zaman çizelgesi",
             personelAssign,
             "talvoro::TimelineDialog",
             Opens::loading,
             [personel, m01](QWidget* page) { personel(page)->assignTab()->select(m01(page)); },
             [personel](QWidget* page) { personel(page)->assignTab()->openTimeline(); },
             {}},
            {"çalışmayı bitir",
             personelAssign,
             "talvoro::EndPlanDialog",
             Opens::ready,
             {},
             [personel, planOf](QWidget* page) { personel(page)->assignTab()->endPlan(planOf(page)); },
             [](QDialog* dialog, int) {
                 qobject_cast<EndPlanDialog*>(dialog)->okButton()->click();
             }},
            {"kaydı düzenle", personelAssign, "talvoro::EditAssignmentDialog", Opens::ready,
             [personel, m01](QWidget* page) { personel(page)->assignTab()->select(m01(page)); },
             [personel](QWidget* page) {
                 ASSERT_FALSE(personel(page)->assignTab()->history().isEmpty());
                 personel(page)->assignTab()->editRow(personel(page)->assignTab()->history().first());
             },
             [](QDialog* dialog, int pass) {
                 // An end of its own each pass, after the row's start: the row changes and meets no other.
                 auto* edit = qobject_cast<EditAssignmentDialog*>(dialog);
                 QDateTime end = edit->range().first.addSecs(qint64(60 + pass) * 60);
                 end.setTime(QTime(end.time().hour(), end.time().minute()));
                 QLineEdit* field = edit->endField()->editor();
                 field->selectAll();
                 QTest::keyClicks(field, DateTimeInput::displayText(end));
                 ASSERT_EQ(edit->range().second, end) << "the typed end is taken";
                 edit->saveButton()->click();
             }},
            {"çalışmayı düzenle",
             {"Personel / Geçmiş", AppPage::personel, 1, ""},
             "talvoro::PlanEditDialog",
             Opens::loading,
             {},
             [personel, planOf](QWidget* page) { personel(page)->historyTab()->editPlan(planOf(page)); },
             [](QDialog* dialog, int) {
                 auto* edit = qobject_cast<PlanEditDialog*>(dialog);
                 edit->weekendsBox()->setChecked(!edit->weekends());
                 edit->saveButton()->click();
             }},
            {"personel",
             {"Personel / Personel Listesi", AppPage::personel, 2, ""},
             "talvoro::PersonelDialog",
             Opens::ready,
             {},
             [personel](QWidget* page) { personel(page)->listTab()->edit(std::nullopt); },
             [](QDialog* dialog, int pass) {
                 auto* person = qobject_cast<PersonelDialog*>(dialog);
                 person->nameField()->setText(u"Yürüyüş Personel %1"_s.arg(pass));
                 if (!person->unitItems().isEmpty())
                     person->setUnit(person->unitItems().last());
                 person->save();
             }},
            {"bakım",
             {"Bakım", AppPage::bakim, -1, ""},
             "talvoro::ConfirmDialog",
             Opens::afterRead,
             {},
             [](QWidget* page) { qobject_cast<MaintenancePage*>(page)->start(MaintenanceRange::yesterday); },
             {}},
            {"kullanıcı ekle",
             {"Ayarlar / Yetkiler", AppPage::ayarlar, 5, ""},
             "talvoro::AddUserDialog",
             Opens::ready,
             {},
             [](QWidget* page) { page->findChild<AclTab*>()->addUser(); },
             [](QDialog* dialog, int pass) {
                 auto* add = qobject_cast<AddUserDialog*>(dialog);
                 add->nameField()->setText(u"WALK%1"_s.arg(pass));
                 add->submit();
             }},
            {"kullanıcıyı sil",
             {"Ayarlar / Yetkiler", AppPage::ayarlar, 5, ""},
             "talvoro::ConfirmDialog",
             Opens::ready,
             throwawayUser(u"WALKDEL"_s),
             [](QWidget* page) { page->findChild<AclTab*>()->deleteUser(); },
             confirm,
             true},
            {"yetkileri kaydet",
             {"Ayarlar / Yetkiler", AppPage::ayarlar, 5, ""},
             "talvoro::ConfirmDialog",
             Opens::ready,
             throwawayUser(u"WALKACL"_s),
             [](QWidget* page) {
                 auto* acl = page->findChild<AclTab*>();
                 ASSERT_TRUE(acl->edited() && !acl->tags().isEmpty());
                 const int tag = acl->tags().first().id;
                 acl->setTagAllowed(tag, acl->edited()->isBlocked(tag));
                 acl->save();
             },
             confirm},
            {"sabit listeden sil",
             {"Ayarlar / Sabit Listeler", AppPage::ayarlar, 3, ""},
             "talvoro::ConfirmDialog",
             Opens::ready,
             [this, throwawayReason, stopReasons](QWidget* page) {
                 AdminConnection().exec(
                     u"INSERT IGNORE INTO stop_reasons (REASON, SIRA) VALUES ('%1', 990)"_s.arg(throwawayReason));
                 stopReasons(page)->load();
                 settle(*db);
             },
             [throwawayReason, stopReasons](QWidget* page) {
                 const std::optional<QList<LookupItem>>& items = stopReasons(page)->items();
                 ASSERT_TRUE(items.has_value());
                 for (const LookupItem& item : *items)
                     if (item.name == throwawayReason)
                         stopReasons(page)->remove(item);
             },
             confirm,
             true},
            {"sabit liste",
             {"Ayarlar / Sabit Listeler", AppPage::ayarlar, 3, ""},
             "talvoro::LookupDialog",
             Opens::ready,
             {},
             [](QWidget* page) { page->findChild<ListsTab*>()->panel(0)->edit(std::nullopt); },
             [](QDialog* dialog, int pass) {
                 auto* lookup = qobject_cast<LookupDialog*>(dialog);
                 lookup->nameField()->setText(u"Yürüyüş %1"_s.arg(pass));
                 lookup->save();
             }},
        };
    }

    // A loaded dialog's buttons: one filled primary action, the controls of a row on one line, and, as the user
    // fills it in, its size and its buttons where they were.
    void lookAtButtons(QDialog* dialog)
    {
        EXPECT_EQ(primaryOffLook(dialog), QStringList()) << "the primary action";
        EXPECT_EQ(rowsOffLine(dialog), QStringList()) << "controls of a row";
        EXPECT_EQ(buttonsMovedWhileTyping(
                      dialog, [this] { settle(*db); }, [dialog] { return bandAboveActions(dialog); }),
                  QStringList())
            << "while typing";
    }

    // A loaded dialog in the set shown: every rounded frame in it whole, no empty band above its buttons, no text cut
    // where it has room.
    void lookAtDialog(QDialog* dialog, const QString& set)
    {
        SCOPED_TRACE(set.toStdString());
        EXPECT_EQ(framesOff(dialog), QStringList()) << "frames not whole";
        EXPECT_EQ(bandAboveActions(dialog), QStringList()) << "an empty band";
        EXPECT_EQ(textCutWithRoom(dialog), QStringList()) << "text cut with room";
    }

    // A workbook of the import template with one new order.
    QString importFile()
    {
        XlsxBook book;
        const int s = book.addSheet(u"İş Emirleri"_s);
        for (int c = 0; c < kImportHeaders.size(); ++c)
            book.write(s, c, 0, kImportHeaders[c]);
        book.write(s, 0, 1, u"W-IMPORT-%1"_s.arg(++imports));
        book.write(s, 2, 1, u"P-100"_s);
        book.write(s, 3, 1, qint64(50));
        book.write(s, 4, 1, Clock::today().addDays(10));
        book.write(s, 5, 1, u"M01"_s);
        QFile out(folder.file(u"import.xlsx"_s));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(book.finish());
        return out.fileName();
    }

    // Asks for the dialog and waits until it shows.
    QDialog* openDialog(const DialogStop& d, QWidget* page)
    {
        d.open(page);
        QDialog* dialog = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (dialog = shownDialog(d.dialogClass)) != nullptr; }, 20000))
            << d.dialogClass << " shows";
        return dialog;
    }

    // Closes what is still open as the user would, once nothing is being written.
    void closeDialogs()
    {
        EXPECT_TRUE(spinUntil(
            [&] {
                const QList<QDialog*> open = shownDialogs<QDialog>();
                for (QDialog* dialog : open) {
                    auto* app = qobject_cast<AppDialog*>(dialog);
                    if (!app || !app->busy())
                        dialog->reject();
                }
                return open.isEmpty() && db->pending() == 0;
            },
            20000))
            << "every dialog closes";
        settle(*db);
    }

    // A number of its own for each save of a run, whatever test makes it: a save's values (an order number, a
    // user's name) are never ones an earlier save stored.
    static int nextPass()
    {
        static int pass = 0;
        return ++pass;
    }

    // How many dialogs of a table keyed by dialog name this run walks; every name must be a dialog of the walk.
    template <typename Value>
    int walkedOf(const std::map<QString, Value>& table)
    {
        const std::vector<DialogStop> all = dialogs();
        int walked = 0;
        for (const auto& row : table) {
            const auto d = std::find_if(all.begin(), all.end(),
                                        [&](const DialogStop& s) { return QString::fromUtf8(s.name) == row.first; });
            if (d == all.end())
                ADD_FAILURE() << row.first.toStdString() << " is no dialog of the walk";
            else if (inSlice(size_t(d - all.begin())))
                ++walked;
        }
        return walked;
    }

    TempFolder folder;
    TempFolder emptyFolder;
    FakePlatform platform{};
    int imports = 0;
    std::unique_ptr<TcpProxy> proxy;
    std::unique_ptr<TalvoroApp> app;
    AppDatabase* db = nullptr;
    UserSession* user = nullptr;
};

TEST_F(WalkTest, EveryPageAcrossAColourSetChangeAUserChangeAndACut)
{
    const AppColors dark = AppThemes::defaultSet();
    const AppColors light = AppThemes::all().at(6);
    ASSERT_EQ(light.id, u"acik"_s);
    for (size_t place = 0; place < std::size(kWalk); ++place) {
        if (!inSlice(place))
            continue;
        const Stop& stop = kWalk[place];
        SCOPED_TRACE(stop.name);
        // As in a walk of every stop, the page of the stop before is open behind this one.
        if (place > 0 && !inSlice(place - 1)) {
            ASSERT_NE(open(kWalk[place - 1]), nullptr) << "the page before opens";
        }
        ASSERT_NE(open(stop), nullptr) << "the page opens";
        // Every tooltip shows on the program's tooltip fill, whatever sheet the widgets around its widget have. A
        // label's own muted text colour still reaches its tooltip's text (4.3:1 in the light set): readable, so
        // the text is held to 3:1 here (a transparent fill showed it at 1.2:1).
        EXPECT_EQ(tooltipsOffLook(app.get(), 3.0), QStringList()) << "tooltips in the dark set";
        // Every icon button has the one look under the pointer: the tint, not the base style's raised panel.
        EXPECT_EQ(iconButtonsOffLook(app.get()), QStringList()) << "icon buttons";
        EXPECT_EQ(iconsTouchingText(app.get()), QStringList()) << "icons beside their text";
        lookAtEverySize("dark");

        // A change of set and back: nothing crashes and nothing visible keeps a colour of the set before.
        switchTo(light);
        EXPECT_EQ(staleColours(dark, light), QStringList()) << "after dark to light";
        EXPECT_EQ(tooltipsOffLook(app.get(), 3.0), QStringList()) << "tooltips in the light set";
        lookAtEverySize("light");
        switchTo(dark);
        EXPECT_EQ(staleColours(light, dark), QStringList()) << "after light to dark";
        EXPECT_EQ(rowsOffLine(app.get()), QStringList()) << "controls of a row";

        // A switch of user and back: only pages and tabs the user may open stay.
        changeUser(QString::fromUtf8(stop.ordinary));
        expectOnlyAllowed(stop);
        changeUser(u"SERVIS"_s);
        expectOnlyAllowed(stop);

        // A switch of user while the page reloads (F5): the reload's later steps answer after the page was built
        // afresh for the other user, and the page they were for must drop them.
        proxy->setFrozen(true);
        shell().refreshCurrent();
        for (int i = 0; i < 3 && db->pending() == 0; ++i)
            QCoreApplication::processEvents();
        QCoro::Task<void> switching = shell().connection().changeUser(QString::fromUtf8(stop.ordinary), false);
        proxy->setFrozen(false);
        run(std::move(switching));
        EXPECT_EQ(user->userName(), QString::fromUtf8(stop.ordinary));
        settle(*db);
        expectOnlyAllowed(stop);
        changeUser(u"SERVIS"_s);
        expectOnlyAllowed(stop);

        // The connection cut while the page reloads (F5), then back: the shell reconnects, the page opens again
        // and loads.
        QSignalSpy changes(db, &AppDatabase::connectedChanged);
        proxy->setFrozen(true);
        shell().refreshCurrent();
        for (int i = 0; i < 3 && db->pending() == 0; ++i)
            QCoreApplication::processEvents();
        const bool loading = db->pending() > 0;
        proxy->cut();
        proxy->setFrozen(false);
        if (!loading)
            run(shell().connection().logFromTimer()); // a statement notices the cut
        EXPECT_TRUE(spinUntil([&] { return changes.contains(QVariantList{false}); }, 20000)) << "the cut is noticed";
        EXPECT_TRUE(spinUntil([&] { return db->connected(); }, 20000)) << "connected again";
        settle(*db);
        ASSERT_NE(open(stop), nullptr) << "the page opens again";
        EXPECT_EQ(shell().currentPage(), stop.page);
    }
}

// Every dialog that waits on the database: open, across a change of set; then, with the database holding back its
// answer (its load, or its save once pressed), left by Escape, its close button or a page switch, and with its save
// pending, across a switch of user, a change of set and a cut. Nothing crashes, no dialog stays busy, a change is in
// the database exactly when the user was not told it failed (after a cut, which closes the page, nothing that did
// not land is told as stored), nothing else changes, and the page loads again once the database answers.
TEST_F(WalkTest, EveryDialogLeftWhileTheDatabaseHoldsBack)
{
    // The demo's collector stands still meanwhile, so every change found is one the walk made. Disabling its events
    // would not do: a step already under way runs on.
    DemoFloorPause pause;
    AdminConnection& admin = pause.admin();
    const AppColors dark = AppThemes::defaultSet();
    const AppColors light = AppThemes::all().at(6);
    AppColors colours = dark;
    const std::vector<DialogStop> all = dialogs();
    for (size_t place = 0; place < all.size(); ++place) {
        if (!inSlice(place))
            continue;
        const DialogStop& d = all[place];
        SCOPED_TRACE(std::string(d.where.name) + " / " + d.name);
        QWidget* page = open(d.where);
        ASSERT_NE(page, nullptr) << "the page opens";
        const auto prepare = [&] {
            if (d.prepare) {
                d.prepare(page);
                settle(*db);
            }
        };
        prepare();

        for (const bool saving : {false, true}) {
            if (saving && !d.save)
                continue;
            for (const Leave way : {Leave::escape, Leave::closeButton, Leave::pageSwitch, Leave::userSwitch,
                                    Leave::colourChange, Leave::cut}) {
                if (!saving && (d.opens == Opens::ready || (d.opens == Opens::afterRead && way != Leave::pageSwitch)))
                    continue; // nothing waits, or nothing shows to leave before the database answers
                if (!saving && (way == Leave::userSwitch || way == Leave::colourChange || way == Leave::cut))
                    continue; // the session changes under a busy dialog
                SCOPED_TRACE(std::string(saving ? "save pending, " : "load pending, ") + leaveName(way));
                const int pass = nextPass();
                if (saving && d.usesUp)
                    prepare();
                const std::map<QString, QString> before = tableChecksums(admin);
                const QString said = shell().lastMessage();
                if (saving) {
                    QDialog* dialog = openDialog(d, page);
                    ASSERT_NE(dialog, nullptr);
                    settle(*db);
                    proxy->setFrozen(true);
                    d.save(dialog, pass);
                    EXPECT_TRUE(spinUntil([&] { return db->pending() > 0; }, 5000)) << "the save is sent";
                } else {
                    proxy->setFrozen(true);
                    d.open(page);
                    EXPECT_TRUE(spinUntil([&] { return db->pending() > 0; }, 5000)) << "the database is asked";
                }
                const QList<QDialog*> shown = shownDialogs<QDialog>();
                switch (way) {
                case Leave::escape:
                    if (!shown.isEmpty())
                        QTest::keyClick(shown.last(), Qt::Key_Escape);
                    break;
                case Leave::closeButton:
                    if (!shown.isEmpty())
                        shown.last()->close();
                    break;
                case Leave::pageSwitch:
                    shell().open(d.where.page == AppPage::bakim ? AppPage::grafikler : AppPage::bakim);
                    break;
                case Leave::userSwitch: {
                    QCoro::Task<void> switching =
                        shell().connection().changeUser(ordinaryAt(d.where.page, d.where.tab), false);
                    proxy->setFrozen(false);
                    run(std::move(switching));
                    break;
                }
                case Leave::colourChange:
                    colours = colours.id == dark.id ? light : dark;
                    AppThemes::select(colours);
                    EXPECT_TRUE(spinUntil([&] { return app->themeFade() == nullptr; }, 5000))
                        << "the change of set ends";
                    break;
                case Leave::cut: {
                    QSignalSpy changes(db, &AppDatabase::connectedChanged);
                    proxy->cut();
                    proxy->setFrozen(false);
                    EXPECT_TRUE(spinUntil([&] { return changes.contains(QVariantList{false}); }, 20000))
                        << "the cut is noticed";
                    EXPECT_TRUE(spinUntil([&] { return db->connected(); }, 20000)) << "connected again";
                    break;
                }
                }
                QCoreApplication::processEvents();
                proxy->setFrozen(false);
                settle(*db);
                closeDialogs();

                const QStringList changed = changedTables(before, tableChecksums(admin));
                const QString told = shell().lastMessage() != said ? shell().lastMessage() : QString();
                if (way == Leave::userSwitch)
                    changeUser(u"SERVIS"_s);
                if (saving && way == Leave::cut) {
                    // The page closed with the cut and its dialog with it: what did not land is not reported as
                    // stored, what landed not as failed.
                    if (changed.isEmpty())
                        EXPECT_TRUE(told.isEmpty() || saysNotStored(told)) << "told: " << told.toStdString();
                    else
                        EXPECT_FALSE(saysFailed(told))
                            << "changed: " << changed.join(u", "_s).toStdString() << "; told: " << told.toStdString();
                } else if (saving) {
                    EXPECT_EQ(!changed.isEmpty(), !saysFailed(told))
                        << "changed: " << changed.join(u", "_s).toStdString() << "; told: " << told.toStdString();
                } else {
                    EXPECT_EQ(changed, QStringList()) << "nothing is written";
                    EXPECT_EQ(told, QString()) << "nothing is reported";
                }

                // The program works on: the page opens and loads again.
                if (way == Leave::pageSwitch || way == Leave::userSwitch || way == Leave::cut) {
                    page = open(d.where, false);
                    ASSERT_NE(page, nullptr) << "the page opens again";
                    shell().refreshCurrent();
                    settle(*db);
                    // Its tab again: a page built afresh by the cut or the switch of user makes its tabs only
                    // once loaded (the personnel page).
                    page = open(d.where);
                    prepare();
                }
                EXPECT_EQ(shell().currentPage(), d.where.page);
            }
        }

        // Loaded, across a change of set (each dialog one change, from the set the one before left): nothing in
        // it keeps a colour of the set before.
        QDialog* loaded = openDialog(d, page);
        ASSERT_NE(loaded, nullptr);
        settle(*db);
        EXPECT_EQ(iconButtonsOffLook(loaded), QStringList()) << "icon buttons";
        EXPECT_EQ(iconsTouchingText(loaded), QStringList()) << "icons beside their text";
        lookAtDialog(loaded, colours.id);
        const AppColors before = colours;
        colours = colours.id == dark.id ? light : dark;
        switchTo(colours);
        lookAtDialog(loaded, colours.id);
        EXPECT_EQ(staleColours(before, colours), QStringList())
            << "after " << before.id.toStdString() << " to " << colours.id.toStdString();
        lookAtButtons(loaded);
        closeDialogs();
    }
}

// The dialogs whose save writes on a page that closes as the connection drops, with the start of the notice that a
// failed write gives (empty: the lookup lists tell the reason alone).
const std::map<QString, QString> kWritingDialogs{{u"not ekle"_s, u"Açıklama kaydedilemedi: "_s},
                                                 {u"makinaya isim ver"_s, u"İsim kaydedilemedi: "_s},
                                                 {u"iş emri"_s, u"İş emri kaydedilemedi: "_s},
                                                 {u"iş emrini sil"_s, u"İş emri silinemedi: "_s},
                                                 {u"fire"_s, u"Fire kaydedilemedi: "_s},
                                                 {u"fireyi sil"_s, u"Fire silinemedi: "_s},
                                                 {u"çalışmayı bitir"_s, u"Çalışma bitirilemedi: "_s},
                                                 {u"kullanıcı ekle"_s, u"Kullanıcı eklenemedi: "_s},
                                                 {u"yetkileri kaydet"_s, u"Yetkiler kaydedilemedi: "_s},
                                                 {u"kullanıcıyı sil"_s, u"Kullanıcı silinemedi: "_s},
                                                 {u"sabit liste"_s, QString()},
                                                 {u"sabit listeden sil"_s, QString()},
                                                 {u"personel"_s, u"Kaydedilemedi: "_s},
                                                 {u"iş kodu"_s, u"Kaydedilemedi: "_s},
                                                 {u"müşteriler"_s, u"Müşteri kaydedilemedi: "_s},
                                                 {u"makina ata"_s, u"Atama yapılamadı: "_s},
                                                 {u"personel ata"_s, u"Atama yapılamadı: "_s},
                                                 {u"kaydı düzenle"_s, u"Kayıt düzenlenemedi: "_s},
                                                 {u"çalışmayı düzenle"_s, u"Çalışma düzenlenemedi: "_s}};

// The connection cut while such a save waits on the database: the page closes with the cut and the dialog with it,
// nothing is stored, and the notice still says so, with the reason, once the shell is connected again.
TEST_F(WalkTest, AWriteCutWithItsPageStillSaysItWasNotStored)
{
    DemoFloorPause pause;
    AdminConnection& admin = pause.admin();
    int walked = 0;
    const std::vector<DialogStop> all = dialogs();
    for (size_t place = 0; place < all.size(); ++place) {
        const DialogStop& d = all[place];
        if (kWritingDialogs.count(QString::fromUtf8(d.name)) == 0 || !inSlice(place))
            continue;
        ++walked;
        SCOPED_TRACE(std::string(d.where.name) + " / " + d.name);
        QWidget* page = open(d.where);
        ASSERT_NE(page, nullptr) << "the page opens";
        if (d.prepare) {
            d.prepare(page);
            settle(*db);
        }
        const std::map<QString, QString> before = tableChecksums(admin);
        QDialog* dialog = openDialog(d, page);
        ASSERT_NE(dialog, nullptr);
        settle(*db);
        // A notice that no write gives: a text without a prefix may read as one told before.
        const QString marker = u"-- walk marker --"_s;
        shell().showMessage(marker);
        QSignalSpy changes(db, &AppDatabase::connectedChanged);
        proxy->setFrozen(true);
        d.save(dialog, nextPass());
        EXPECT_TRUE(spinUntil([&] { return db->pending() > 0; }, 5000)) << "the save is sent";
        proxy->cut();
        proxy->setFrozen(false);
        EXPECT_TRUE(spinUntil([&] { return changes.contains(QVariantList{false}); }, 20000)) << "the cut is noticed";
        EXPECT_TRUE(spinUntil([&] { return db->connected(); }, 20000)) << "connected again";
        settle(*db);

        EXPECT_EQ(shell().pageWidget(d.where.page), nullptr) << "the page closed with the cut";
        EXPECT_EQ(shownDialogs<QDialog>(), QList<QDialog*>());
        EXPECT_EQ(changedTables(before, tableChecksums(admin)), QStringList()) << "nothing is stored";
        // The notice's own text: it stays after the notice hid itself, which it may have done by now.
        const QString prefix = kWritingDialogs.at(QString::fromUtf8(d.name));
        auto* toast = shell().findChild<Toast*>();
        ASSERT_NE(toast, nullptr);
        EXPECT_NE(toast->text(), marker) << "told after the save";
        EXPECT_TRUE(saysNotStored(toast->text())) << "told: " << toast->text().toStdString();
        // A write that may stand is told without the prefix that says it failed.
        if (toast->text() != kMayStand) {
            EXPECT_TRUE(toast->text().startsWith(prefix)) << "told: " << toast->text().toStdString();
        }
        EXPECT_GT(toast->text().size(), prefix.size()) << "with the reason";
        EXPECT_EQ(shell().lastMessage(), toast->text());
    }
    EXPECT_EQ(walked, walkedOf(kWritingDialogs));
}

// What Enter presses in a dialog's text field as it opens (the focused one, else the first one): its own save,
// or nothing where the field takes Enter itself; never "İptal" nor a button after the field. Empty: nothing.
// Dialogs without a text field only have their first focus checked.
const std::map<QString, std::optional<QString>> kEnterPresses{{u"üretim katsayısı"_s, u""_s},
                                                              {u"not ekle"_s, u"Kaydet"_s},
                                                              {u"iş kodu"_s, u"Kaydet"_s},
                                                              {u"makinaya isim ver"_s, u"Kaydet"_s},
                                                              {u"aktif iş"_s, u""_s},
                                                              {u"geçmişe iş kodu"_s, u""_s},
                                                              {u"katsayı aralığı"_s, u""_s},
                                                              {u"yeni iş kodu"_s, u"Kaydet"_s},
                                                              {u"iş emri"_s, u"Kaydet"_s},
                                                              {u"fire"_s, u"Kaydet"_s},
                                                              {u"makina ata"_s, u"Ata"_s},
                                                              {u"personel ata"_s, u"Ata"_s},
                                                              {u"çalışmayı bitir"_s, u"Bitir"_s},
                                                              {u"kaydı düzenle"_s, u"Kaydet"_s},
                                                              {u"çalışmayı düzenle"_s, std::nullopt},
                                                              {u"personel"_s, u"Kaydet"_s},
                                                              {u"kullanıcı ekle"_s, u"Ekle"_s},
                                                              {u"sabit liste"_s, u"Kaydet"_s}};

// A form is used from the keyboard: its first focus is an input, not a button (a load that hid or disabled the
// input must not leave it on "İptal"); Enter in a text field presses the dialog's own button, and only while that
// is enabled; pressed again while the save runs, it presses nothing more.
TEST_F(WalkTest, EnterInAFormPressesItsOwnButton)
{
    int checked = 0;
    const std::vector<DialogStop> all = dialogs();
    for (size_t place = 0; place < all.size(); ++place) {
        const DialogStop& d = all[place];
        const auto row = kEnterPresses.find(QString::fromUtf8(d.name));
        if (row == kEnterPresses.end() || !inSlice(place))
            continue;
        SCOPED_TRACE(std::string(d.where.name) + " / " + d.name);
        ++checked;
        QWidget* page = open(d.where);
        ASSERT_NE(page, nullptr) << "the page opens";
        if (d.prepare) {
            d.prepare(page);
            settle(*db);
        }
        QPointer<QDialog> dialog = openDialog(d, page);
        ASSERT_FALSE(dialog.isNull());
        settle(*db);
        QCoreApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "the focus is in the dialog";
        EXPECT_EQ(focus->window(), dialog.data());
        EXPECT_EQ(qobject_cast<QPushButton*>(focus), nullptr)
            << "the focus starts on " << qobject_cast<QPushButton*>(focus)->text().toStdString();

        if (row->second) {
            QLineEdit* field = qobject_cast<QLineEdit*>(focus);
            for (QWidget* w = dialog->nextInFocusChain(); !field && w != dialog; w = w->nextInFocusChain())
                if (auto* edit = qobject_cast<QLineEdit*>(w); edit && edit->isVisible() && edit->isEnabled())
                    field = edit;
            ASSERT_NE(field, nullptr) << "a text field";
            QStringList pressed;
            QList<QMetaObject::Connection> presses;
            QPushButton* expected = nullptr;
            for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
                presses << QObject::connect(b, &QPushButton::clicked, dialog, [&pressed, b] { pressed << b->text(); });
                if (!row->second->isEmpty() && b->isVisible() && b->text().startsWith(*row->second))
                    expected = b;
            }
            ASSERT_TRUE(row->second->isEmpty() || expected) << "no button " << row->second->toStdString();
            const bool enabled = expected && expected->isEnabled();
            const QString label = expected ? expected->text() : QString();
            proxy->setFrozen(true); // a save that Enter starts stays under way
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_EQ(pressed, enabled ? QStringList{label} : QStringList());
            if (auto* app = qobject_cast<AppDialog*>(dialog.data()); app && app->busy()) {
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog.data(),
                                Qt::Key_Return);
                EXPECT_EQ(pressed, QStringList{label}) << "pressed again while saving";
            }
            for (const QMetaObject::Connection& c : presses)
                QObject::disconnect(c);
            proxy->setFrozen(false);
            settle(*db);
        }
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        closeDialogs();
    }
    EXPECT_EQ(checked, walkedOf(kEnterPresses));
}

} // namespace
