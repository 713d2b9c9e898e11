/*
 * Provides a settings form that loads, edits and saves values by key, and three forms built on it:
 * for a TV screen, for a user's live view and for general settings. A subclass adds its fields in
 * the constructor and then calls reload(); its read() and write() translate between a QVariantMap
 * and the repository. Edits go through set() into m_state, which holds the values and decides what
 * is enabled, and sync() carries that state to the widgets. The keys tie it all together, so a
 * field, read() and write() must spell them alike.
 */
#include "ui/settings/display_settings.h"

#include "core/friendly_error.h"
#include "data/settings_repository.h"
#include "ui/settings/settings_page.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/icons.h"

#include "ui/widgets/toggle_switch.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

// --- form base ----------------------------------------------------------------------------------------------

SettingsForm::SettingsForm(PageContext context, const QString& title, SettingsFormState::Check check, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_state(std::move(check))
{
    // Builds the empty frame: scrolling fields above, message and buttons below. It does not load
    // anything, because read() belongs to the subclass, which is not yet constructed at this
    // point.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    auto* scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* fields = new QWidget(scroll);
    fields->setObjectName(u"formFields"_s);
    // The id selector keeps the background on this widget; without it the inputs inside would take
    // it over.
    setThemedStyleSheet(fields, u"QWidget#formFields { background: @surface; }"_s);
    m_fieldsLayout = new QVBoxLayout(fields);
    m_fieldsLayout->setContentsMargins(12, 12, 12, 12);
    m_fieldsLayout->setSpacing(10);
    // Stays the last item of the layout. The add methods insert in front of it, so the fields
    // gather at the top.
    m_fieldsLayout->addStretch(1);
    scroll->setWidget(fields);
    bodyLayout->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 8, 12, 12);
    m_line = new QLabel(body);
    m_line->setObjectName(u"formMessage"_s);
    m_line->setWordWrap(true);
    footer->addWidget(m_line, 1);
    m_revert = new QPushButton(u"Geri al"_s, body);
    m_revert->setFlat(true);
    footer->addWidget(m_revert);
    m_save = new QPushButton(u"Kaydet"_s, body);
    setThemedIcon(m_save, u"save"_s, u"@onPrimary"_s, 18);
    m_save->setObjectName(u"formSave"_s);
    setThemedStyleSheet(m_save,
                        u"QPushButton { background: @primary; color: @onPrimary; border: none; padding: 6px 16px; }"
                        "QPushButton:disabled { background: @mutedText/25; color: @mutedText; }"_s);
    footer->addWidget(m_save);
    bodyLayout->addLayout(footer);

    m_panel = new SettingsPanel(title, body, nullptr, this);
    outer->addWidget(m_panel);

    connect(m_revert, &QPushButton::clicked, this, [this] {
        m_state.revert();
        sync();
    });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    sync();
}

// Discards nothing by itself: what happens to unsaved edits is up to m_state when the read begins
// and ends.
QCoro::Task<void> SettingsForm::reload()
{
    return m_context.run(this, {}, readValues(), &m_reads);
}

QCoro::Task<void> SettingsForm::save()
{
    return m_context.run(this, {}, saveValues());
}

// Reports to m_state both when a read begins and how it ends, with a sync() after each, so the
// widgets follow the loading state as well as the result.
UiTask SettingsForm::readValues()
{
    // This number goes back with the result, so m_state can tell which read an answer belongs to.
    const quint64 read = m_state.beginRead();
    sync();
    QVariantMap values;
    QString error;
    bool ok = true;
    try {
        // The local number above hides the method of the same name, hence the explicit this.
        QCoro::Task<QVariantMap> reading = this->read();
        values = co_await reading;
    } catch (const std::exception& e) {
        ok = false;
        error = friendlyError(e);
    }
    if (ok)
        m_state.readSucceeded(read, values);
    else
        m_state.readFailed(read, error);
    sync();
}

// Does nothing unless m_state allows saving, since save() can also be called without the button.
// An error is kept as text and handed to m_state instead of leaving the coroutine.
UiTask SettingsForm::saveValues()
{
    if (!m_state.saveEnabled())
        co_return;
    // Comes before the first sync(), so the widgets show the running save while the write is
    // awaited.
    m_state.beginSave();
    sync();
    QString error;
    bool ok = true;
    try {
        // Told in the shell's notice when the form went meanwhile (its page closed as the connection dropped).
        QCoro::Task<void> writing =
            writeOrTell(write(m_state.edited()), u"Kaydedilemedi"_s, this, &m_context.messages());
        co_await writing;
    } catch (const std::exception& e) {
        ok = false;
        error = friendlyError(e);
    }
    if (ok)
        m_state.saveSucceeded();
    else
        m_state.saveFailed(error);
    sync();
    // The hook runs after a successful write only, once state and widgets have settled, so code
    // called from it meets a finished form.
    if (ok)
        written();
}

// The single way in for edits from fields and switches. The sync() refreshes buttons and message;
// it leaves typed text alone as long as the generation stays the same.
void SettingsForm::set(const QString& key, const QVariant& value)
{
    m_state.set(key, value);
    sync();
}

void SettingsForm::setTitle(const QString& title)
{
    m_panel->setTitle(title);
}

// Adds a labelled line input under a key. Despite the name it also serves the key TEXT, which gets
// no validator and no digit hint. The field is filled by sync() when the generation changes, so
// fields have to be added before reload().
void SettingsForm::addNumber(const QString& key, const QString& label, const QString& explanation,
                             const QString& suffix, bool decimal)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    auto* caption = new QLabel(label, box);
    setThemedStyleSheet(caption, u"font-size: 12px; font-weight: 600; color: @mutedText;"_s);
    layout->addWidget(caption);
    auto* row = new QHBoxLayout;
    auto* field = new QLineEdit(box);
    field->setObjectName(key);
    field->setMinimumHeight(34);
    caption->setBuddy(field);
    if (key != u"TEXT"_s) {
        // Filters characters, not whole numbers: with decimal both "1,5" and "1.5" can be typed,
        // without it digits only. An empty text passes in both cases.
        field->setValidator(
            new QRegularExpressionValidator(QRegularExpression(decimal ? u"^[0-9.,]*$"_s : u"^[0-9]*$"_s), field));
        field->setInputMethodHints(decimal ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
    }
    row->addWidget(field, 1);
    if (!suffix.isEmpty()) {
        auto* unit = new QLabel(suffix, box);
        setThemedStyleSheet(unit, u"color: @mutedText;"_s);
        row->addWidget(unit);
    }
    layout->addLayout(row);
    if (!explanation.isEmpty()) {
        auto* help = new QLabel(explanation, box);
        help->setWordWrap(true);
        setThemedStyleSheet(help, u"font-size: 12px; color: @mutedText;"_s);
        layout->addWidget(help);
    }
    // The index just before the stretch: with two boxes present count() is 3, so the new box goes
    // in at 2.
    m_fieldsLayout->insertWidget(m_fieldsLayout->count() - 1, box);
    m_fields.insert(key, field);
    const bool trim = key != u"TEXT"_s;
    // textEdited comes from the user's typing and not from setText(), so the texts that sync()
    // fills in do not return as edits. TEXT keeps its outer spaces here; write() trims them.
    connect(field, &QLineEdit::textEdited, this,
            [this, key, trim](const QString& text) { set(key, trim ? text.trimmed() : text); });
    sync();
}

// Must find the field that addNumber() has just registered, as the length limit is set on it
// afterwards.
void SettingsForm::addText()
{
    addNumber(u"TEXT"_s, u"Ekran adı"_s, {}, {});
    m_fields.value(u"TEXT"_s)->setMaxLength(100); // tvscreen.TVSCREENTEXT
}

// Adds a switch under a key; an empty subtitle gets no label.
void SettingsForm::addSwitch(const QString& key, const QString& title, const QString& subtitle)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 2, 0, 2);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name = new QLabel(title, box);
    setThemedStyleSheet(name, u"color: @text;"_s);
    texts->addWidget(name);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle, box);
        sub->setWordWrap(true);
        setThemedStyleSheet(sub, u"font-size: 12px; color: @mutedText;"_s);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    auto* toggle = new ToggleSwitch(box);
    toggle->setObjectName(key);
    toggle->setAccessibleName(title);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    m_fieldsLayout->insertWidget(m_fieldsLayout->count() - 1, box);
    m_switches.insert(key, toggle);
    // clicked is sent for the user's action, while setChecked() in sync() sends toggled only.
    // Listening to toggled would turn every refresh into an edit.
    connect(toggle, &QCheckBox::clicked, this, [this, key](bool on) { set(key, on); });
    sync();
}

// A heading only: it has no key, so sync() never touches it.
void SettingsForm::addCaption(const QString& text)
{
    auto* caption = new QLabel(text);
    setThemedStyleSheet(
        caption, u"font-size: 11px; font-weight: 700; letter-spacing: 1px; color: @mutedText; padding-top: 8px;"_s);
    m_fieldsLayout->insertWidget(m_fieldsLayout->count() - 1, caption);
}

// Carries m_state to the widgets and is called after each change of it. Texts are rewritten only
// for a new generation; enabled states, switches, message and buttons are set every time.
void SettingsForm::sync()
{
    // Compared before the shown generation is updated; the other way round no field would ever be
    // refilled.
    const bool fresh = m_shownGeneration != m_state.generation();
    m_shownGeneration = m_state.generation();
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        // A field of a new generation shows the edited value; otherwise it keeps what the user types.
        if (fresh) {
            const QVariant value = m_state.value(it.key());
            it.value()->setText(value.isNull() ? QString() : value.toString());
        }
        it.value()->setEnabled(m_state.fieldEnabled(it.key()));
    }
    for (auto it = m_switches.cbegin(); it != m_switches.cend(); ++it) {
        const QVariant value = m_state.value(it.key());
        // Only a real bool can switch it on. A missing value, or a number such as 1, shows as off.
        it.value()->setChecked(value.typeId() == QMetaType::Bool && value.toBool());
        it.value()->setEnabled(m_state.fieldEnabled(it.key()));
    }
    m_line->setText(m_state.lineText());
    setThemedStyleSheet(m_line,
                        m_state.lineIsError() ? u"color: @error; font-weight: 600;"_s : u"color: @mutedText;"_s);
    m_revert->setVisible(m_state.revertVisible());
    m_revert->setEnabled(m_state.revertEnabled());
    m_save->setEnabled(m_state.saveEnabled());
}

// --- TV screen ----------------------------------------------------------------------------------------------

TvScreenSettings::TvScreenSettings(PageContext context, QString screenId, std::function<void()> onWritten,
                                   QWidget* parent)
    : SettingsForm(std::move(context), u"Ekran Ayarları · "_s + screenId, checkTvScreen, parent),
      m_screenId(std::move(screenId)), m_onWritten(std::move(onWritten))
{
    // The title could still use screenId because the base class is initialised before the member
    // that moves it away. reload() comes last: it needs m_screenId, the fields and this class's
    // read().
    setObjectName(u"TvScreenSettings"_s);
    addText();
    addSwitch(u"ACTIVE"_s, u"Ekran aktif"_s, u"Kapalıyken TV verisi gösterilmez."_s);
    addSwitch(u"SHOWPART"_s, u"İş kodunu göster"_s, u"Kartta makina adının altında iş kodu ve tanımı."_s);
    addSwitch(u"SHOWUNIT"_s, u"Birimi göster"_s, u"Adetin yanında iş kodunun birimi (kg, adet...)."_s);
    addNumber(u"REFRESH"_s, u"Yenileme süresi"_s, u"TV ekranının veriyi yenileme aralığı."_s, u"sn"_s);
    reload();
}

// The same id returns early, so choosing the shown screen again keeps unsaved edits. A new id is
// stored before reload(), because read() takes it from m_screenId.
void TvScreenSettings::setScreen(const QString& screenId)
{
    if (screenId == m_screenId)
        return;
    m_screenId = screenId;
    setTitle(u"Ekran Ayarları · "_s + screenId);
    reload();
}

// The id is copied before the await, so a screen chosen meanwhile does not change this query. The
// form holds the refresh time in seconds, the repository in milliseconds.
QCoro::Task<QVariantMap> TvScreenSettings::read()
{
    SettingsRepository repo = m_context.repository<SettingsRepository>();
    const QString id = m_screenId;
    const TvScreenValues v = co_await repo.tvScreen(id);
    co_return QVariantMap{{u"TEXT"_s, v.text},
                          {u"ACTIVE"_s, v.active},
                          {u"SHOWPART"_s, v.showPartId},
                          {u"SHOWUNIT"_s, v.showUnit},
                          {u"REFRESH"_s, msToSeconds(v.refreshMs)}};
}

QCoro::Task<void> TvScreenSettings::write(QVariantMap e)
{
    SettingsRepository repo = m_context.repository<SettingsRepository>();
    const QString id = m_screenId;
    // Filled by position: text, active, refresh time, part, unit. Swapping the two last bools
    // would still compile and save them crosswise.
    const TvScreenValues v{e.value(u"TEXT"_s).toString().trimmed(), e.value(u"ACTIVE"_s).toBool(),
                           secondsToMs(e.value(u"REFRESH"_s)).value_or(0), e.value(u"SHOWPART"_s).toBool(),
                           e.value(u"SHOWUNIT"_s).toBool()};
    co_await repo.saveTvScreen(id, v);
}

void TvScreenSettings::written()
{
    // The callback is optional, and calling an empty std::function throws.
    if (m_onWritten)
        m_onWritten();
}

// --- user live ----------------------------------------------------------------------------------------------

namespace {

// SHOW_WORKORDER on its own: any failure (no such column, no or several rows) gives none.
QCoro::Task<std::optional<bool>> showWorkOrderOf(SettingsRepository repo, QString userName)
{
    // Keeps the failure from reaching readValues(), where it would fail the whole form over one
    // switch.
    std::optional<bool> on;
    try {
        on = co_await repo.showWorkOrder(userName);
    } catch (const std::exception& e) {
        friendlyError(e); // logs it
    }
    co_return on;
}

} // namespace

UserLiveSettings::UserLiveSettings(PageContext context, QString userName, QWidget* parent)
    : SettingsForm(std::move(context), u"Canlı İzleme Ayarları · "_s + userName, checkUserLive, parent),
      m_userName(std::move(userName))
{
    setObjectName(u"UserLiveSettings"_s);
    addSwitch(u"PARTID"_s, u"İş kodunu göster"_s);
    addSwitch(u"PARTTEXT"_s, u"İş tanımını göster"_s);
    addSwitch(u"TARGET"_s, u"Hedef süreyi göster"_s, u"Kartta son süreyle birlikte hedef süre."_s);
    addSwitch(u"UNIT"_s, u"Birimi göster"_s, u"Kapalıyken kart başlığında MİKTAR yazar."_s);
    addSwitch(u"WORKORDER"_s, u"İş emrini göster"_s,
              u"Kartta makinanın o anki iş kodundaki açık iş emri, ilerlemesi ve termini."_s);
    addNumber(u"INTERVAL"_s, u"Yenileme süresi"_s,
              u"Değişiklikler kullanıcı Canlı İzleme sayfasına bir sonraki dönüşünde geçerli olur."_s, u"sn"_s);
    reload();
}

// Works as setScreen() does: the same name keeps the edits, another one changes the title and
// reads anew.
void UserLiveSettings::setUser(const QString& userName)
{
    if (userName == m_userName)
        return;
    m_userName = userName;
    setTitle(u"Canlı İzleme Ayarları · "_s + userName);
    reload();
}

// The two reads differ in weight: a failure of userLive() fails the form, while a missing work
// order setting merely leaves its key out of the map.
QCoro::Task<QVariantMap> UserLiveSettings::read()
{
    SettingsRepository repo = m_context.repository<SettingsRepository>();
    const QString user = m_userName;
    const UserLiveValues v = co_await repo.userLive(user);
    QVariantMap values{{u"PARTID"_s, v.showPartId},
                       {u"PARTTEXT"_s, v.showPartText},
                       {u"TARGET"_s, v.showTargetDuration},
                       {u"UNIT"_s, v.showUnit},
                       {u"INTERVAL"_s, msToSeconds(v.updateIntervalMs)}};
    const std::optional<bool> workOrder = co_await showWorkOrderOf(repo, user);
    // Without the key its switch shows off, and write() can tell "not read" from "switched off".
    if (workOrder)
        values.insert(u"WORKORDER"_s, *workOrder);
    co_return values;
}

QCoro::Task<void> UserLiveSettings::write(QVariantMap e)
{
    SettingsRepository repo = m_context.repository<SettingsRepository>();
    const QString user = m_userName;
    // Filled by position, with four bools in a row, so their order must follow the struct: part,
    // part text, target, unit, then the interval.
    const UserLiveValues v{e.value(u"PARTID"_s).toBool(), e.value(u"PARTTEXT"_s).toBool(),
                           e.value(u"TARGET"_s).toBool(), e.value(u"UNIT"_s).toBool(),
                           secondsToMs(e.value(u"INTERVAL"_s)).value_or(0)};
    std::optional<bool> workOrder;
    // Stays empty when the map has no such key, so an unread setting is not passed on as false.
    if (e.contains(u"WORKORDER"_s))
        workOrder = e.value(u"WORKORDER"_s).toBool();
    co_await repo.saveUserLive(user, v, workOrder);
}

// --- general ------------------------------------------------------------------------------------------------

GeneralTab::GeneralTab(PageContext context, QWidget* parent)
    : SettingsForm(std::move(context), u"Genel Ayarlar"_s, checkGeneral, parent)
{
    // Stands as a tab of its own, so it adds outer margins and keeps the panel at a fixed width on
    // the left. layout() is the outer layout made by the base constructor.
    setObjectName(u"GeneralTab"_s);
    layout()->setContentsMargins(20, 20, 20, 20);
    panel()->setFixedWidth(560);
    layout()->setAlignment(panel(), Qt::AlignLeft);
    // The one field here that takes decimals; the other three accept digits only.
    addNumber(u"DURATION_MIN"_s, u"En kısa parça süresi"_s,
              u"Bundan kısa kayıtlar raporlarda, grafiklerde ve canlı ekranda sayılmaz; sunucu V1 cihazlarda bundan "
              "kısa END kayıtlarını yazmaz. Geçmiş saatlik özetler değişmez."_s,
              u"sn"_s, true);
    addNumber(u"PARTID_LENGTH"_s, u"İş kodu uzunluğu"_s, u"Veri Düzeltme yeni koddan bunu ister."_s, u"hane"_s);
    addCaption(u"ÇALIŞMA ZAMAN ÇİZELGESİ"_s);
    addNumber(u"FILTER_SECOND"_s, u"Kısa bölümleri birleştir"_s,
              u"Bundan kısa bölümler komşusuna katılır; 15 ve altı 300 sn sayılır."_s, u"sn"_s);
    addNumber(u"FILTER_MINUTE"_s, u"En kısa bölüm"_s, u"Bundan kısa bölümler komşusuna katılır; 0 ise 5 dk."_s,
              u"dk"_s);
    reload();
}

QCoro::Task<QVariantMap> GeneralTab::read()
{
    SettingsRepository repo = m_context.repository<SettingsRepository>();
    const GeneralValues v = co_await repo.general();
    // The duration goes in as formatted text, the three others as numbers that sync() turns into
    // text.
    co_return QVariantMap{{u"DURATION_MIN"_s, formatSettingsNumber(v.durationMin)},
                          {u"PARTID_LENGTH"_s, v.partIdLength},
                          {u"FILTER_SECOND"_s, v.filterSecond},
                          {u"FILTER_MINUTE"_s, v.filterMinute}};
}

// Fields can hold text, so each value is parsed again, with 0 standing in for one that does not
// parse. The last three arguments of saveGeneral() are all ints; their order is length, seconds,
// minutes.
QCoro::Task<void> GeneralTab::write(QVariantMap e)
{
    SettingsRepository repo = m_context.repository<SettingsRepository>();
    const double duration = parseDurationMin(e.value(u"DURATION_MIN"_s).toString()).value_or(0);
    const int length = int(parseWholeNumber(e.value(u"PARTID_LENGTH"_s).toString()).value_or(0));
    const int second = int(parseWholeNumber(e.value(u"FILTER_SECOND"_s).toString()).value_or(0));
    const int minute = int(parseWholeNumber(e.value(u"FILTER_MINUTE"_s).toString()).value_or(0));
    co_await repo.saveGeneral(duration, length, second, minute);
}

} // namespace talvoro
