#pragma once

#include "ui/page_context.h"
#include "ui/settings/settings_logic.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace talvoro {

class SettingsPanel;

// The base of the small settings forms: reads the subject's values, shows them in fields, tells whether they
// changed, checks them through the concrete form and writes them back, with the outcome in one line.
class SettingsForm : public QWidget {
    Q_OBJECT
public:
    SettingsForm(PageContext context, const QString& title, SettingsFormState::Check check, QWidget* parent);

    const SettingsFormState& state() const { return m_state; }
    SettingsPanel* panel() const { return m_panel; }
    // Fields by key, and the footer, for tests and screenshots.
    QLineEdit* field(const QString& key) const { return m_fields.value(key); }
    QCheckBox* toggle(const QString& key) const { return m_switches.value(key); }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* revertButton() const { return m_revert; }
    QLabel* messageLine() const { return m_line; }

    // Reads the subject again; the returned task ends with the read (tests await it).
    QCoro::Task<void> reload();
    QCoro::Task<void> save();

protected:
    virtual QCoro::Task<QVariantMap> read() = 0;
    virtual QCoro::Task<void> write(QVariantMap edited) = 0;
    // After a successful write, while the form exists.
    virtual void written() {}

    void setTitle(const QString& title);
    void addNumber(const QString& key, const QString& label, const QString& explanation, const QString& suffix,
                   bool decimal = false);
    void addText();
    void addSwitch(const QString& key, const QString& title, const QString& subtitle = {});
    void addCaption(const QString& text);

    PageContext m_context;

private:
    UiTask readValues();
    UiTask saveValues();
    void set(const QString& key, const QVariant& value);
    void sync();

    SettingsFormState m_state;
    LoadSequence m_reads;
    SettingsPanel* m_panel;
    QVBoxLayout* m_fieldsLayout;
    QHash<QString, QLineEdit*> m_fields;
    QHash<QString, QCheckBox*> m_switches;
    QLabel* m_line;
    QPushButton* m_revert;
    QPushButton* m_save;
    int m_shownGeneration = -1;
};

// The settings of one TV screen; runs the callback after each successful write.
class TvScreenSettings : public SettingsForm {
    Q_OBJECT
public:
    TvScreenSettings(PageContext context, QString screenId, std::function<void()> onWritten, QWidget* parent = nullptr);
    void setScreen(const QString& screenId);
    const QString& screenId() const { return m_screenId; }

protected:
    QCoro::Task<QVariantMap> read() override;
    QCoro::Task<void> write(QVariantMap edited) override;
    void written() override;

private:
    QString m_screenId;
    std::function<void()> m_onWritten;
};

// How the live page shows its cards to one user and how often it refreshes them.
class UserLiveSettings : public SettingsForm {
    Q_OBJECT
public:
    UserLiveSettings(PageContext context, QString userName, QWidget* parent = nullptr);
    void setUser(const QString& userName);
    const QString& userName() const { return m_userName; }

protected:
    QCoro::Task<QVariantMap> read() override;
    QCoro::Task<void> write(QVariantMap edited) override;

private:
    QString m_userName;
};

// The values all users share, in the one row of `ayarlar`.
class GeneralTab : public SettingsForm {
    Q_OBJECT
public:
    explicit GeneralTab(PageContext context, QWidget* parent = nullptr);

protected:
    QCoro::Task<QVariantMap> read() override;
    QCoro::Task<void> write(QVariantMap edited) override;
};

} // namespace talvoro
