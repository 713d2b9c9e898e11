#include "ui/widgets/icons.h"

#include "core/log.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/painted_icon_engine.h"

#include <QAbstractButton>
#include <QAction>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

// Resources of a static library are registered by name, outside any namespace.
static void initAssetResources()
{
    Q_INIT_RESOURCE(talvoro_assets);
}

namespace talvoro {
namespace {

// Code points of the icons the program uses (the font's own table).
const QHash<QString, char16_t>& glyphs()
{
    static const QHash<QString, char16_t> table{
        {QStringLiteral("speed"), 0xe9e4},
        {QStringLiteral("grid_on"), 0xe3ec},
        {QStringLiteral("list_alt"), 0xe0ee},
        {QStringLiteral("report_problem"), 0xe160},
        {QStringLiteral("rule"), 0xf1c2},
        {QStringLiteral("person"), 0xe7fd},
        {QStringLiteral("picture_as_pdf"), 0xe415},
        {QStringLiteral("table_view"), 0xf1be},
        {QStringLiteral("analytics"), 0xef3e},
        {QStringLiteral("summarize"), 0xf071},
        {QStringLiteral("precision_manufacturing"), 0xf049},
        {QStringLiteral("assignment"), 0xe85d},
        {QStringLiteral("delete_sweep"), 0xe16c},
        {QStringLiteral("groups"), 0xf233},
        {QStringLiteral("history"), 0xe889},
        {QStringLiteral("link"), 0xe157},
        {QStringLiteral("stop_circle"), 0xef71},
        {QStringLiteral("handyman"), 0xf10b},
        {QStringLiteral("tune"), 0xe429},
        {QStringLiteral("dashboard"), 0xe871},
        {QStringLiteral("dns"), 0xe875},
        {QStringLiteral("error"), 0xe000},
        {QStringLiteral("error_outline"), 0xe001},
        {QStringLiteral("more_vert"), 0xe5d4},
        {QStringLiteral("expand_more"), 0xe5cf},
        {QStringLiteral("check"), 0xe5ca},
        {QStringLiteral("palette"), 0xe40a},
        {QStringLiteral("person_outline"), 0xe7ff},
        {QStringLiteral("person_add"), 0xe7fe},
        {QStringLiteral("person_off"), 0xe510},
        {QStringLiteral("unfold_more"), 0xe5d7},
        {QStringLiteral("cloud_download"), 0xe2c0},
        {QStringLiteral("info"), 0xe88e},
        {QStringLiteral("visibility"), 0xe8f4},
        {QStringLiteral("undo"), 0xe166},
        {QStringLiteral("save"), 0xe161},
        {QStringLiteral("refresh"), 0xe5d5},
        {QStringLiteral("close"), 0xe5cd},
        {QStringLiteral("schedule"), 0xe8b5},
        {QStringLiteral("event"), 0xe878},
        {QStringLiteral("category"), 0xe574},
        {QStringLiteral("functions"), 0xe24a},
        {QStringLiteral("link_off"), 0xe16f},
        {QStringLiteral("search"), 0xe8b6},
        {QStringLiteral("badge"), 0xea67},
        {QStringLiteral("list"), 0xe896},
        {QStringLiteral("swap_horiz"), 0xe8d4},
        {QStringLiteral("add"), 0xe145},
        {QStringLiteral("image"), 0xe3f4},
        {QStringLiteral("touch_app"), 0xe913},
        {QStringLiteral("straighten"), 0xe41c},
        {QStringLiteral("auto_awesome"), 0xe65f},
        {QStringLiteral("system_update"), 0xe62a},
        {QStringLiteral("filter_alt_off"), 0xeb32},
        {QStringLiteral("arrow_upward"), 0xe5d8},
        {QStringLiteral("arrow_downward"), 0xe5db},
        {QStringLiteral("calendar_today"), 0xe935},
        {QStringLiteral("clear"), 0xe14c},
        {QStringLiteral("inventory_2"), 0xe1a1},
        {QStringLiteral("timer"), 0xe425},
        {QStringLiteral("trending_up"), 0xe8e5},
        {QStringLiteral("event_available"), 0xe614},
        {QStringLiteral("bar_chart"), 0xe26b},
        {QStringLiteral("today"), 0xe8df},
        {QStringLiteral("view_week"), 0xe8f3},
        {QStringLiteral("calendar_month"), 0xebcc},
        {QStringLiteral("timeline"), 0xe922},
        {QStringLiteral("factory"), 0xebbc},
        {QStringLiteral("chevron_left"), 0xe5cb},
        {QStringLiteral("chevron_right"), 0xe5cc},
        {QStringLiteral("edit"), 0xe3c9},
        {QStringLiteral("print"), 0xe8ad},
        {QStringLiteral("share"), 0xe80d},
        {QStringLiteral("donut_large"), 0xe917},
        {QStringLiteral("pause_circle_filled"), 0xe035},
        {QStringLiteral("emoji_events"), 0xea23},
        {QStringLiteral("zoom_out"), 0xe900},
        {QStringLiteral("priority_high"), 0xe645},
        {QStringLiteral("chat_bubble"), 0xe0ca},
        {QStringLiteral("add_comment"), 0xe266},
        {QStringLiteral("delete"), 0xe872},
        {QStringLiteral("warning"), 0xe002},
        {QStringLiteral("access_time"), 0xe192},
        {QStringLiteral("build"), 0xe869},
        {QStringLiteral("stop"), 0xe047},
        {QStringLiteral("file_upload"), 0xe2c6},
        {QStringLiteral("file_download"), 0xe2c4},
        {QStringLiteral("business"), 0xe0af},
        {QStringLiteral("flag"), 0xe153},
        {QStringLiteral("check_circle"), 0xe86c},
        {QStringLiteral("block"), 0xe14b},
        {QStringLiteral("table_chart"), 0xe265},
        {QStringLiteral("tv"), 0xe333},
        {QStringLiteral("grid_view"), 0xe9b0},
        {QStringLiteral("build_circle"), 0xef48},
        {QStringLiteral("admin_panel_settings"), 0xef3d},
        {QStringLiteral("cloud_upload"), 0xe2c3},
        {QStringLiteral("folder_open"), 0xe2c8},
        {QStringLiteral("upload"), 0xe2c6},
        {QStringLiteral("content_copy"), 0xe14d},
        {QStringLiteral("arrow_forward"), 0xe5c8},
        {QStringLiteral("remove_circle"), 0xe15c},
        {QStringLiteral("person_remove"), 0xef66},
    };
    return table;
}

// Far more than the program's names, colours and sizes make.
constexpr qsizetype kMostIcons = 2000;

QString& iconFamily()
{
    static QString family = QStringLiteral("Material Icons");
    return family;
}

} // namespace

QString iconGlyph(const QString& name)
{
    const auto it = glyphs().constFind(name);
    return it == glyphs().constEnd() ? QString() : QString(QChar(*it));
}

QFont iconFont(int pixelSize)
{
    QFont font(iconFamily());
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QIcon materialIcon(const QString& name, const QColor& colour, int pixelSize)
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Handed out again when asked again: Qt caches an icon's drawn sizes under its picture's identity, and rows that
    // are rebuilt at every reload would otherwise fill that cache with pictures nobody draws again. Never freed: a
    // picture must not be destroyed after the application object. Emptied should unforeseen colours pile up.
    static auto* made = new QHash<QString, QIcon>;
    const QString key = name + u'|' + QString::number(colour.rgba(), 16) + u'|' + QString::number(pixelSize) + u'|'
        + QString::number(ratio) + u'|' + iconFamily();
    if (const auto found = made->constFind(key); found != made->constEnd())
        return *found;
    if (made->size() >= kMostIcons)
        made->clear();
    QPixmap pixmap(QSize(pixelSize, pixelSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(iconFont(pixelSize));
    painter.setPen(colour);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, iconGlyph(name));
    painter.end();
    const QIcon icon(pixmap);
    made->insert(key, icon);
    return icon;
}

namespace {

// Draws the glyph in the square at the left of what it is given; the rest stays clear.
class BesideTextEngine final : public PaintedIconEngine {
public:
    explicit BesideTextEngine(QIcon glyph) : m_glyph(std::move(glyph)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const int side = std::min(rect.width(), rect.height());
        m_glyph.paint(painter, QRect(rect.left(), rect.top() + (rect.height() - side) / 2, side, side), Qt::AlignCenter,
                      mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    QIconEngine* clone() const override { return new BesideTextEngine(m_glyph); }

private:
    QIcon m_glyph;
};

} // namespace

bool showsTextBesideIcon(const QAbstractButton* button)
{
    if (button->text().isEmpty())
        return false;
    if (qobject_cast<const QPushButton*>(button))
        return true;
    const auto* tool = qobject_cast<const QToolButton*>(button);
    return tool && tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
}

void setIconBesideText(QAbstractButton* button, const QIcon& glyph)
{
    button->setIcon(QIcon(new BesideTextEngine(glyph)));
    setIconBesideTextShown(button, !button->text().isEmpty());
}

void setIconBesideTextShown(QAbstractButton* button, bool textShown)
{
    const int side = button->iconSize().height();
    button->setIconSize(QSize(textShown ? side + kBesideTextBand : side, side));
}

QFont scaledFont(QFont font, double factor)
{
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * factor))));
    else if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

void loadBundledFonts()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    initAssetResources();
    const char* const files[] = {":/assets/fonts/Roboto-Regular.ttf", ":/assets/fonts/Roboto-Medium.ttf",
                                 ":/assets/fonts/Roboto-Bold.ttf", ":/assets/fonts/Roboto-Black.ttf",
                                 ":/assets/fonts/MaterialIcons-Regular.ttf"};
    for (const char* file : files) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        if (id < 0) {
            qCDebug(lcTalvoro) << "font not loaded:" << file;
            continue;
        }
        if (QString::fromLatin1(file).contains(QLatin1String("MaterialIcons"))) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                iconFamily() = families.front();
        }
    }
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(14);
    font.setHintingPreference(QFont::PreferNoHinting);
    QGuiApplication::setFont(font);
}

} // namespace talvoro

namespace talvoro {
namespace {

// Properties of an object with a themed icon: its name, colour role and size, and the picture last set from them.
constexpr char kIconName[] = "talvoroThemedIconName";
constexpr char kIconRole[] = "talvoroThemedIconRole";
constexpr char kIconSize[] = "talvoroThemedIconSize";
constexpr char kIconSet[] = "talvoroThemedIconSet";

QIcon iconInRole(const QString& name, const QString& role, int pixelSize)
{
    return materialIcon(name, QColor(themedStyleSheet(role, AppColors::of())), pixelSize);
}

QIcon themedIcon(const QObject* owner)
{
    return iconInRole(owner->property(kIconName).toString(), owner->property(kIconRole).toString(),
                      owner->property(kIconSize).toInt());
}

// A tab bar's themed tabs: the index as text, then the icon's name, role, size and the picture last set.
constexpr char kTabIcons[] = "talvoroThemedTabIcons";

// Draws the themed tab icons again, or only the one at `only`, which is drawn whatever the tab shows.
void paintTabIcons(QTabBar* bar, int only)
{
    QVariantMap icons = bar->property(kTabIcons).toMap();
    for (auto it = icons.begin(); it != icons.end(); ++it) {
        const int index = it.key().toInt();
        QVariantList entry = it.value().toList();
        // A tab gone, or given another icon since by other means, is left as it is.
        if (index >= bar->count() || (only >= 0 && index != only)
            || (only < 0 && bar->tabIcon(index).cacheKey() != entry[3].toLongLong()))
            continue;
        bar->setTabIcon(index, iconInRole(entry[0].toString(), entry[1].toString(), entry[2].toInt()));
        entry[3] = bar->tabIcon(index).cacheKey();
        it.value() = entry;
    }
    bar->setProperty(kTabIcons, icons);
}

// Remembers what to draw and draws it; the first time also follows every change of set. `shown` tells the picture
// the object shows now.
template <typename Owner>
void followSet(Owner* owner, const QString& name, const QString& role, int pixelSize, void (*paint)(Owner*),
               qint64 (*shown)(const Owner*))
{
    const bool followed = owner->property(kIconName).isValid();
    owner->setProperty(kIconName, name);
    owner->setProperty(kIconRole, role);
    owner->setProperty(kIconSize, pixelSize);
    paint(owner);
    owner->setProperty(kIconSet, shown(owner));
    if (followed)
        return;
    QObject::connect(&AppThemes::instance(), &AppThemes::applied, owner, [owner, paint, shown] {
        // A picture set since by other means is the object's own now.
        if (shown(owner) != owner->property(kIconSet).toLongLong())
            return;
        paint(owner);
        owner->setProperty(kIconSet, shown(owner));
    });
}

} // namespace

void setThemedIcon(QAbstractButton* button, const QString& name, const QString& role, int pixelSize)
{
    followSet<QAbstractButton>(
        button, name, role, pixelSize,
        [](QAbstractButton* b) {
            if (showsTextBesideIcon(b))
                setIconBesideText(b, themedIcon(b));
            else
                b->setIcon(themedIcon(b));
        },
        [](const QAbstractButton* b) { return b->icon().cacheKey(); });
}

void setThemedIcon(QAction* action, const QString& name, const QString& role, int pixelSize)
{
    followSet<QAction>(
        action, name, role, pixelSize, [](QAction* a) { a->setIcon(themedIcon(a)); },
        [](const QAction* a) { return a->icon().cacheKey(); });
}

void setThemedPixmap(QLabel* label, const QString& name, const QString& role, int pixelSize)
{
    followSet<QLabel>(
        label, name, role, pixelSize,
        [](QLabel* l) {
            const int size = l->property(kIconSize).toInt();
            l->setPixmap(themedIcon(l).pixmap(size, size));
        },
        [](const QLabel* l) { return l->pixmap().cacheKey(); });
}

void setThemedTabIcon(QTabBar* bar, int index, const QString& name, const QString& role, int pixelSize)
{
    const bool followed = bar->property(kTabIcons).isValid();
    QVariantMap icons = bar->property(kTabIcons).toMap();
    icons.insert(QString::number(index), QVariantList{name, role, pixelSize, qint64(0)});
    bar->setProperty(kTabIcons, icons);
    paintTabIcons(bar, index);
    if (!followed)
        QObject::connect(&AppThemes::instance(), &AppThemes::applied, bar, [bar] { paintTabIcons(bar, -1); });
}

QAction* addSearchIcon(QLineEdit* field, int pixelSize)
{
    QAction* action = field->addAction(QIcon(), QLineEdit::LeadingPosition);
    setThemedIcon(action, u"search"_s, u"@mutedText"_s, pixelSize);
    return action;
}

} // namespace talvoro
