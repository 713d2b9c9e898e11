// Draws the shared data grid in its states, the date-time input with its pickers, the chart and the notice into PNG
// files, for looking at them in a colour set:  talvoro_controls_gallery OUT_DIR [THEME_ID]
#include "ui/graphs/production_chart.h"
#include "ui/graphs/stat_tile.h"
#include "gallery_support.h"
#include "ui/theme.h"
#include "ui/widgets/data_grid.h"
#include "ui/widgets/date_time_input.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

#include <utility>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

// The common starting point of the grid pictures: callers take a config with the wanted number of
// rows and then change the one or two fields that make their state. The callbacks do nothing but
// are set on purpose, since an empty lambda still counts as a present handler while nullptr does
// not.
DataGridConfig history(int rows)
{
    DataGridConfig c;
    // The last field is the column's sort key, and sortKey below refers to it: 1 marks Tarih.
    // Başlangıç and Vardiya have none.
    c.columns = {GridColumn{u"Tarih"_s, 12, false, 1},
                 GridColumn{u"Personel"_s, 22, false, 2},
                 GridColumn{u"Makina"_s, 12, false, 3},
                 GridColumn{u"Başlangıç"_s, 9, false, std::nullopt},
                 GridColumn{u"Bitiş"_s, 12, false, 4},
                 GridColumn{u"Süre"_s, 8, true, 5},
                 GridColumn{u"Vardiya"_s, 10, false, std::nullopt}};
    c.rowCount = rows;
    // Builds a row from its number alone, so the pictures repeat from run to run. The remainder by
    // 9 keeps the day between 14 and 06, padded to two digits: row 5 gives 09.12.2026, the second
    // name, CNC-06 and 480 - 35 = 445 minutes. Row 2 is the one without an end time.
    c.cells = [](int r) {
        static const QStringList names{u"Ayşe Yılmaz"_s, u"Mehmet Öztürk"_s, u"Şükrü Çelik"_s, u"İpek Güneş"_s};
        GridCell shift(r % 3 == 0 ? u"Gece"_s : u"Sabah"_s);
        shift.pill = r % 3 == 0 ? QColor(99, 102, 241, 50) : QColor(34, 197, 94, 50);
        return QList<GridCell>{u"%1.12.2026"_s.arg(14 - r % 9, 2, 10, QChar(u'0')),
                               names.at(r % 4),
                               u"CNC-0%1 Torna"_s.arg(r % 8 + 1),
                               u"07:30"_s,
                               r == 2 ? GridCell(u"Yok (devam ediyor)"_s) : GridCell(u"15:30"_s),
                               QString::number(480 - r * 7),
                               shift};
    };
    // Row 1 is selected and also checked below, which shows both marks together; from row 3 on the
    // rows have neither.
    c.selected = [](int r) {
        return r == 1;
    };
    c.onTap = [](int) {
    };
    c.checked = [](int r) {
        return r < 3;
    };
    c.onCheck = [](int, bool) {
    };
    c.onCheckAll = [](bool) {
    };
    c.trailing = [](int) {
        GridCell cell;
        cell.icon = u"more_vert"_s;
        return cell;
    };
    c.sortKey = 1;
    c.ascending = false;
    c.onSort = [](int) {
    };
    c.emptyText = u"Bu ölçütlere uyan kayıt yok."_s;
    c.rowHeight = 40;
    return c;
}

// The box is returned without a parent; the caller has to put it into a layout, which then gives
// it an owner. The stretch of 1 hands the spare height to the body and not to the caption.
QWidget* titled(const QString& title, QWidget* body, const AppColors& colors)
{
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title);
    label->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(colors.mutedText.name()));
    l->addWidget(label);
    l->addWidget(body, 1);
    return box;
}

// A day of two parts with a part change at noon, and a week.
ProductionChartData sampleChart(ChartPeriod period)
{
    // Fills the chart data bin by bin, 24 hours or 7 days, and adds up the counts at the end. The
    // figures follow from the bin number, so the picture is the same each time.
    ProductionChartData d;
    d.period = period;
    const int n = period == ChartPeriod::daily ? 24 : 7;
    d.start = QDateTime(QDate(2026, 12, period == ChartPeriod::daily ? 9 : 7), QTime(0, 0));
    for (int i = 0; i < n; ++i)
        d.labels.append(period == ChartPeriod::daily ? QString::number(i)
                                                     : u"%1.12\n%2"_s.arg(7 + i, 2, 10, QChar(u'0')).arg(u"Gün"_s));
    // The fourth field is the part's count; it starts at 0 and is summed in the last loop. P-300
    // has a format of its own, with the unit kg.
    d.parts = {{u"P-100"_s, u"Flanş Ø80"_s, 12.4, 0, CountFormat(), partColor(3381759, u"P-100"_s)},
               {u"P-110"_s, u"Mil 25x300"_s, 18.9, 0, CountFormat(), partColor(16744448, u"P-110"_s)},
               {u"P-300"_s, u"Granül Kapak"_s, 8.1, 0, CountFormat(2, u"kg"_s), partColor(48340, u"P-300"_s)}};
    // Gives the three tables a zero for each bin and part, because the loop below writes by index
    // and leaves idle bins untouched.
    d.values = d.counts = d.avgSeconds = QList<QList<double>>(n, QList<double>(3, 0.0));
    for (int b = 0; b < n; ++b) {
        // By day, bins 8 to 23 have work; by week, the first six days, so the seventh stays empty.
        const bool work = period == ChartPeriod::daily ? (b >= 8 && b < 24) : b < 6;
        if (!work)
            continue;
        // By day v lies between 62 and 91: bin 13 gives 481 % 30 = 1 and so 63. By week it is 11
        // to 13, with 5.5 on the sixth day.
        const double v = period == ChartPeriod::daily ? 62 + (b * 37 % 30) : (b == 5 ? 5.5 : 11 + b % 3);
        // The main part changes from index 0 to index 1 at bin 13.
        const int p = period == ChartPeriod::daily ? (b < 13 ? 0 : 1) : 0;
        d.values[b][p] = v * 0.8;
        d.counts[b][p] = period == ChartPeriod::daily ? 140 + b * 3 : 2100 + b * 40;
        d.avgSeconds[b][p] = 12.5;
        // The other of the first two parts gets the remaining fifth, in the bin of the change or
        // on each working day of the week. In daily bin 13, v is 63: index 1 gets 50.4 and index 0
        // gets 12.6.
        if (period != ChartPeriod::daily || b == 13) {
            d.values[b][p == 0 ? 1 : 0] = v * 0.2;
            d.counts[b][p == 0 ? 1 : 0] = period == ChartPeriod::daily ? 40 : 380;
            d.avgSeconds[b][p == 0 ? 1 : 0] = 19;
        }
        // Part index 2 joins in working bins divisible by 3. By day those are 9, 12, 15, 18 and
        // 21, which makes 5 * 12.5 = 62.5 in all; its average seconds stay 0.
        if (b % 3 == 0) {
            d.values[b][2] = 4;
            d.counts[b][2] = 12.5;
        }
    }
    // Runs after the bins are filled. The total receives each count with its part's format, so kg
    // and pieces can be told apart; zero counts are not passed on.
    for (int b = 0; b < n; ++b)
        for (int p = 0; p < 3; ++p) {
            d.parts[p].count += d.counts[b][p];
            if (d.counts[b][p] > 0)
                d.totals.add(d.parts[p].format, d.counts[b][p]);
        }
    d.title = u"CNC-01 Torna"_s;
    return d;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    loadBundledFonts();
    // The default reaches locales created from here on, so it is set before the widgets are built.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // The toolkit's own texts in Turkish, as the program has them.
    QTranslator translator;
    // Installed before the first widget takes its texts. If the file cannot be loaded, the
    // toolkit's own texts stay untranslated and the pictures are still made.
    if (translator.load(u":/assets/translations/qtbase_tr.qm"_s))
        QCoreApplication::installTranslator(&translator);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"."_s;
    const QString themeId = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const AppColors colors = gallery::coloursNamed(themeId);
    gallery::useColours(colors);
    QDir().mkpath(out);
    const QString suffix = colors.isDark() ? u"dark"_s : u"light"_s;

    // The grid in its states.
    QWidget grids;
    grids.setStyleSheet(u"background: %1;"_s.arg(colors.surface.name()));
    auto* layout = new QGridLayout(&grids);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    // Takes the config by value and moves that copy into the grid. The layout owns the titled box,
    // and through it the grid, so nothing is deleted by hand.
    auto add = [&](int row, int col, const QString& title, DataGridConfig cfg) {
        auto* grid = new DataGrid;
        grid->setConfig(std::move(cfg));
        layout->addWidget(titled(title, grid, colors), row, col);
    };
    DataGridConfig rows = history(6);
    // Set while loadingMore stays unset: more rows are on offer but not on their way. The next
    // grid sets both.
    rows.onLoadMore = [] {
    };
    add(0, 0, u"Satırlar, seçili satır, işaretler, daha fazla yükle"_s, rows);
    DataGridConfig more = history(4);
    more.onLoadMore = [] {
    };
    more.loadingMore = true;
    add(0, 1, u"Daha fazlası yükleniyor"_s, more);
    DataGridConfig loading = history(4);
    loading.loading = true;
    add(1, 0, u"Yükleniyor"_s, loading);
    DataGridConfig error = history(4);
    // The four rows stay in the config, so this is an error with data present.
    error.error = u"Geçmiş yüklenemedi: Veritabanı bağlantısı yok"_s;
    add(1, 1, u"Hata"_s, error);
    DataGridConfig empty = history(0);
    empty.onClearFilter = [] {
    };
    add(2, 0, u"Boş, filtre temizleme düğmesiyle"_s, empty);
    DataGridConfig emptyPlain = history(0);
    // Removes the check and trailing handlers that history sets; onClearFilter is not set here
    // either, which makes this the grid without buttons.
    emptyPlain.onCheck = nullptr;
    emptyPlain.trailing = nullptr;
    add(2, 1, u"Boş, düğmesiz"_s, emptyPlain);
    grids.resize(1500, 1000);
    grids.show();

    // The date-time input: valid, invalid, empty with quick picks.
    QWidget inputs;
    // The name selector limits the background to this one widget. A bare rule, as used for the
    // grids, would pass down to the children, the editors among them.
    inputs.setStyleSheet(u"QWidget#inputs { background: %1; }"_s.arg(colors.surface.name()));
    inputs.setObjectName(u"inputs"_s);
    auto* il = new QGridLayout(&inputs);
    il->setContentsMargins(16, 16, 16, 16);
    il->setHorizontalSpacing(24);
    // The quick picks and the start value come from the current day, so these pictures differ from
    // one day to another.
    const QDateTime now = QDateTime::currentDateTime();
    auto* start = new DateTimeInput(u"Başlangıç"_s, QDateTime(now.date(), QTime(7, 30)), false, std::nullopt,
                                    {{u"Şimdi"_s, now},
                                     {u"Vardiya başı"_s, QDateTime(now.date(), QTime(8, 0))},
                                     {u"Dün 08:00"_s, QDateTime(now.date().addDays(-1), QTime(8, 0))}});
    auto* typed = new DateTimeInput(u"Başlangıç (yazılmış)"_s, std::nullopt);
    typed->editor()->setText(u"dün 17:30"_s);
    auto* bad = new DateTimeInput(u"Bitiş"_s, std::nullopt, true, u"Yok (devam ediyor)"_s);
    auto* required = new DateTimeInput(u"Bitiş (zorunlu)"_s, std::nullopt, false, u"Sınır yok"_s);
    il->addWidget(start, 0, 0);
    il->addWidget(typed, 0, 1);
    il->addWidget(bad, 1, 0);
    il->addWidget(required, 1, 1);
    inputs.resize(760, 260);
    inputs.show();
    // Errors as typing shows them.
    bad->editor()->setText(u"24.11 7:5"_s);
    // setText does not send textEdited, which Qt keeps for changes made by the user, so it is sent
    // by hand with the text just set. The blank in the required field below is treated the same
    // way.
    Q_EMIT bad->editor()->textEdited(bad->editor()->text());
    required->editor()->setText(u" "_s);
    Q_EMIT required->editor()->textEdited(required->editor()->text());

    // The chart with its tiles, a day and a week.
    QWidget charts;
    charts.setObjectName(u"charts"_s);
    charts.setStyleSheet(u"QWidget#charts { background: %1; }"_s.arg(colors.pageBackground.name()));
    auto* cl = new QVBoxLayout(&charts);
    cl->setContentsMargins(16, 16, 16, 16);
    cl->setSpacing(16);
    for (ChartPeriod period : {ChartPeriod::daily, ChartPeriod::weekly}) {
        const ProductionChartData data = sampleChart(period);
        cl->addWidget(new StatRow(ProductionChartModel::stats(data)));
        auto* chart = new ProductionChart;
        chart->setData(data);
        // Brings the chart to its final state, so the picture does not depend on how far an
        // animation has come.
        chart->finishAnimation();
        cl->addWidget(new HoverPanel(chart, QMargins(16, 12, 16, 12), 16), 1);
    }
    charts.resize(1400, 1100);
    charts.show();

    // The notice: a short one, and a long path in a wide and in a narrow window.
    QWidget notices;
    notices.setObjectName(u"notices"_s);
    setThemedStyleSheet(&notices, u"QWidget#notices { background: @pageBackground; }"_s);
    auto* nl = new QVBoxLayout(&notices);
    const QString saved = u"Dosya kaydedildi ama açılamadı: "_s;
    const QString path =
        saved + u"/home/operator/Belgeler/Raporlar/Mart/Makina_Genel_Raporu_Haftalik_16_03_2026.xlsx"_s;
    const QString windowsPath =
        saved + u"C:\\Users\\operator\\Belgeler\\Raporlar\\Mart\\Makina_Genel_Raporu_Haftalik_16_03_2026.xlsx"_s;
    // The same long path appears at 1000 and at 420 pixels, to compare how the notice copes with
    // little room; the Windows path adds backslashes as separators.
    for (const auto& [width, text] : {std::pair{1000, u"Kaydedildi."_s}, std::pair{1000, path},
                                      std::pair{1000, windowsPath}, std::pair{420, path}}) {
        auto* holder = new QWidget;
        holder->setFixedSize(width, 150);
        nl->addWidget(holder);
        auto* toast = new Toast(holder);
        holder->show();
        toast->showText(text);
    }
    notices.show();

    // The pictures are taken from inside the event loop, after 400 ms for layout and painting. The
    // lambdas hold main's variables by reference, which works because exec() below keeps main
    // waiting until quit.
    QTimer::singleShot(400, &app, [&] {
        gallery::save(&notices, out + u"/toast-"_s + suffix + u".png"_s);
        gallery::save(&charts, out + u"/chart-sample-"_s + suffix + u".png"_s);
        gallery::save(&grids, out + u"/grid-states-"_s + suffix + u".png"_s);
        gallery::save(&inputs, out + u"/date-time-input-"_s + suffix + u".png"_s);
        // Needs the running event loop too, so the picker's picture waits for another timer.
        start->openPickers();
        QTimer::singleShot(300, &app, [&] {
            if (QDialog* d = start->openPicker())
                gallery::save(d, out + u"/date-picker-"_s + suffix + u".png"_s);
            // Accepting the date is what brings the input on to its time step. The picker is asked
            // for again and cast, so nothing is accepted if it is absent or of another type.
            if (auto* d = qobject_cast<DatePickerDialog*>(start->openPicker()))
                d->accept();
            QTimer::singleShot(300, &app, [&] {
                if (QDialog* d = start->openPicker())
                    gallery::save(d, out + u"/time-picker-"_s + suffix + u".png"_s);
                // Stands outside the test for a picker, so the program ends even when no time
                // picker came up and its picture was skipped.
                app.quit();
            });
        });
    });
    return app.exec();
}
