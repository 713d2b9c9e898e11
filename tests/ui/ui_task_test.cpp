// The one way a widget starts a coroutine, and the dialog pattern pages await.
#include "core/errors.h"
#include "core/friendly_error.h"
#include "run_task.h"
#include "ui/app_dialog.h"
#include "ui/ui_task.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include <functional>
#include <memory>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Lets a test decide when an await resumes.
class Gate : public QObject {
    Q_OBJECT
public:
    void open(int value) { Q_EMIT opened(value); }

Q_SIGNALS:
    void opened(int value);
};

QCoro::Task<int> valueAfter(Gate* gate)
{
    const int value = co_await qCoro(gate, &Gate::opened);
    co_return value;
}

QCoro::Task<void> failAfter(Gate* gate)
{
    co_await qCoro(gate, &Gate::opened);
    throw AppError(u"Kayıt bulunamadı."_s);
}

bool waitUntil(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 10000);
}

class Sink : public MessageSink {
public:
    void showMessage(const QString& text) override { messages << text; }
    QStringList messages;
};

// A page-like owner: its body writes into its own members after each await.
class Owner : public QObject {
public:
    QStringList steps;

    UiTask load(Gate* gate, QString name)
    {
        steps << name + u" start"_s;
        const int first = co_await valueAfter(gate);
        steps << name + u" got "_s + QString::number(first);
        co_await qCoro(gate, &Gate::opened);
        steps << name + u" done"_s;
    }
    // A step of a load: a body awaited by another body.
    UiTask step(Gate* gate, bool fail)
    {
        const int value = co_await valueAfter(gate);
        if (fail)
            throw AppError(u"Kayıt bulunamadı."_s);
        steps << u"step "_s + QString::number(value);
    }
    UiTask outer(Gate* gate, bool fail)
    {
        co_await step(gate, fail);
        steps << u"outer done"_s;
    }
    UiTask failing(Gate* gate)
    {
        co_await failAfter(gate);
        steps << u"not reached"_s;
    }
};

} // namespace

TEST(UiTaskTest, BodyRunsToItsEndAndTheReturnedTaskCompletes)
{
    Gate gate;
    Owner owner;
    Sink sink;
    QCoro::Task<void> task = runUi(&owner, &sink, u"Yüklenemedi"_s, owner.load(&gate, u"a"_s));
    EXPECT_EQ(owner.steps, QStringList{u"a start"_s});
    gate.open(7);
    ASSERT_TRUE(waitUntil([&] { return owner.steps.size() == 2; }));
    gate.open(0);
    run(std::move(task));
    EXPECT_EQ(owner.steps, (QStringList{u"a start"_s, u"a got 7"_s, u"a done"_s}));
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST(UiTaskTest, OwnerDestroyedDuringAnAwaitStopsTheBodyThere)
{
    Gate gate;
    auto owner = std::make_unique<Owner>();
    Sink sink;
    // The body writes into the owner after the await: run under ASan, any write after deletion fails.
    QCoro::Task<void> task = runUi(owner.get(), &sink, u"Yüklenemedi"_s, owner->load(&gate, u"a"_s));
    owner.reset();
    gate.open(1);
    run(std::move(task));
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST(UiTaskTest, ANewerRunOfTheSameSequenceOvertakesTheOlder)
{
    Gate first;
    Gate second;
    Owner owner;
    Sink sink;
    LoadSequence loads;
    QCoro::Task<void> older = runUi(&owner, &sink, u"Yüklenemedi"_s, owner.load(&first, u"old"_s), &loads);
    QCoro::Task<void> newer = runUi(&owner, &sink, u"Yüklenemedi"_s, owner.load(&second, u"new"_s), &loads);
    first.open(1); // the older answer comes after the newer run started: dropped
    run(std::move(older));
    second.open(2);
    ASSERT_TRUE(waitUntil([&] { return owner.steps.size() == 3; }));
    second.open(0);
    run(std::move(newer));
    EXPECT_EQ(owner.steps, (QStringList{u"old start"_s, u"new start"_s, u"new got 2"_s, u"new done"_s}));
}

TEST(UiTaskTest, FailureReachesTheSinkWithThePrefixOnlyWhileTheOwnerLives)
{
    struct Case {
        const char* name;
        bool ownerGone;
        QStringList messages;
    };
    const QString text = u"Yüklenemedi: "_s + friendlyErrorText(AppError(u"Kayıt bulunamadı."_s));
    const Case cases[] = {{"owner alive", false, {text}}, {"owner gone", true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gate gate;
        auto owner = std::make_unique<Owner>();
        Sink sink;
        QCoro::Task<void> task = runUi(owner.get(), &sink, u"Yüklenemedi"_s, owner->failing(&gate));
        if (c.ownerGone)
            owner.reset();
        gate.open(0);
        run(std::move(task)); // never throws: the failure ended in the helper
        EXPECT_EQ(sink.messages, c.messages);
        if (owner) {
            EXPECT_TRUE(owner->steps.isEmpty());
        }
    }
}

TEST(UiTaskTest, AStepAwaitedByABodyIsGuardedAndPassesItsFailureUp)
{
    struct Case {
        const char* name;
        bool fail;
        bool ownerGone;
        QStringList steps;
        int messages;
    };
    const Case cases[] = {
        {"runs through", false, false, {u"step 3"_s, u"outer done"_s}, 0},
        {"fails: one message", true, false, {}, 1},
        {"owner gone: the step stops", false, true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gate gate;
        auto owner = std::make_unique<Owner>();
        Sink sink;
        QCoro::Task<void> task = runUi(owner.get(), &sink, u"Yüklenemedi"_s, owner->outer(&gate, c.fail));
        if (c.ownerGone)
            owner.reset();
        gate.open(3);
        run(std::move(task));
        EXPECT_EQ(int(sink.messages.size()), c.messages);
        if (owner) {
            EXPECT_EQ(owner->steps, c.steps);
        }
    }
}

namespace {

// A dialog that stays busy until its gate opens, like a dialog writing a change.
class SlowDialog : public AppDialog {
public:
    SlowDialog(Gate* gate, QWidget* parent) : AppDialog(parent), m_gate(gate) {}
    QCoro::Task<void> work()
    {
        setBusy(true);
        co_await qCoro(m_gate, &Gate::opened);
        setBusy(false);
        accept();
    }

private:
    Gate* m_gate;
};

QCoro::Task<int> openTwice(QWidget* parent, Gate* gate, QList<int>* results)
{
    for (int i = 0; i < 2; ++i) {
        DialogHandle<SlowDialog> dialog(new SlowDialog(gate, parent));
        QTimer::singleShot(0, dialog.get(), &QDialog::reject);
        const int result = co_await openAndWait(dialog.get());
        results->append(result);
        if (!dialog)
            co_return -1;
    }
    co_return int(results->size());
}

} // namespace

TEST(AppDialogTest, AwaitedDialogResumesItsOpenerEveryTime)
{
    QWidget parent;
    parent.show();
    Gate gate;
    QList<int> results;
    EXPECT_EQ(run(openTwice(&parent, &gate, &results)), 2);
    EXPECT_EQ(results, (QList<int>{QDialog::Rejected, QDialog::Rejected}));
}

TEST(AppDialogTest, BusyDialogRefusesEscapeAndCloseThenFinishesItsWork)
{
    QWidget parent;
    parent.show();
    Gate gate;
    DialogHandle<SlowDialog> dialog(new SlowDialog(&gate, &parent));
    QCoro::Task<int> shown = openAndWait(dialog.get());
    QCoro::Task<void> work = dialog->work();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->close());
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    gate.open(0);
    run(std::move(work));
    EXPECT_EQ(run(std::move(shown)), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
}

namespace {

// A dialog that writes its input through writeThenAccept, each write failing with the next of `failures`.
class WritingDialog : public AppDialog {
public:
    WritingDialog(Gate* gate, QList<std::exception_ptr> failures, QWidget* parent)
        : AppDialog(parent), m_gate(gate), m_failures(failures)
    {}
    void save() { writeThenAccept(write(), u"İş emri kaydedilemedi"_s); }
    int writes = 0;

private:
    QCoro::Task<void> write()
    {
        const int n = writes++;
        co_await qCoro(m_gate, &Gate::opened); // answered on the event loop, as the database does
        if (n < m_failures.size())
            std::rethrow_exception(m_failures[n]);
    }

    Gate* m_gate;
    QList<std::exception_ptr> m_failures;
};

// Told without the prefix, which would say it failed.
const QString kMayStandText = u"Bağlantı sunucunun onayı gelmeden koptu; değişiklik "
                              "kaydedilmiş olabilir. Yeniden denemeden önce listeye bakın."_s;

std::exception_ptr uncertain()
{
    return std::make_exception_ptr(CommitUncertain(std::make_exception_ptr(DbStateError(kConnectionLost))));
}

// A window that shows notices itself, as the shell does.
class NoticeWindow : public QWidget, public MessageSink {
public:
    void showMessage(const QString& text) override { messages << text; }
    QStringList messages;
};

} // namespace

// A write that may have been stored all the same is not offered again: the dialog closes, the notice says it may
// stand, and the opener sees a write was tried (it reads its list again). A write that surely failed keeps the dialog
// open with its input for another try. A dialog given no place for notices tells its opener's: the dialog that
// opened it, or the window it sits in.
TEST(AppDialogTest, AWriteThatMayStandClosesTheDialogAndIsNotMadeAgain)
{
    enum class Notice { own, openingDialog, window };
    struct Case {
        const char* name;
        std::exception_ptr failure;
        Notice notice;
        bool closes;
        QString text;
    };
    const Case cases[] = {
        {"the COMMIT's answer lost", uncertain(), Notice::own, true, kMayStandText},
        {"surely failed", std::make_exception_ptr(DbStateError(kConnectionLost)), Notice::own, false,
         u"İş emri kaydedilemedi: Sunucuya bağlanılamadı. Bağlantıyı kontrol edip tekrar deneyin."_s},
        {"the COMMIT's answer lost, told by the dialog that opened it", uncertain(), Notice::openingDialog, true,
         kMayStandText},
        {"the COMMIT's answer lost, told by the window", uncertain(), Notice::window, true, kMayStandText},
        {"surely failed, no notice set", std::make_exception_ptr(DbStateError(kConnectionLost)), Notice::window, false,
         u"İş emri kaydedilemedi: Sunucuya bağlanılamadı. Bağlantıyı kontrol edip tekrar deneyin."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoticeWindow window;
        window.show();
        Sink sink;
        AppDialog opening(&window);
        if (c.notice == Notice::openingDialog) {
            opening.setNoticeWhenGone(sink);
            opening.show();
        }
        Gate gate;
        QWidget* parent = &window;
        if (c.notice == Notice::openingDialog)
            parent = &opening;
        DialogHandle<WritingDialog> dialog(new WritingDialog(&gate, {c.failure}, parent));
        if (c.notice == Notice::own)
            dialog->setNoticeWhenGone(sink);
        QCoro::Task<int> shown = openAndWait(dialog.get());
        dialog->save();
        gate.open(0);
        ASSERT_TRUE(waitUntil([&] { return dialog->writeFailed().has_value(); }));
        EXPECT_EQ(*dialog->writeFailed(), c.text);
        EXPECT_TRUE(dialog->writeTried());
        if (c.closes) {
            ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
            EXPECT_EQ(run(std::move(shown)), QDialog::Rejected);
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_TRUE(dialog->writeMayStand());
            const QStringList told{c.text};
            EXPECT_EQ(sink.messages, c.notice == Notice::window ? QStringList() : told);
            EXPECT_EQ(window.messages, c.notice == Notice::window ? told : QStringList());
            continue;
        }
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->writeMayStand());
        EXPECT_TRUE(sink.messages.isEmpty());
        EXPECT_TRUE(window.messages.isEmpty());
        // The same input saved again, and stored this time.
        dialog->save();
        gate.open(0);
        EXPECT_EQ(run(std::move(shown)), QDialog::Accepted);
        EXPECT_EQ(dialog->writes, 2);
    }
}

namespace {

QCoro::Task<void> failWith(std::exception_ptr failure)
{
    if (failure)
        std::rethrow_exception(failure);
    co_return;
}

} // namespace

// A page's own write tells whether its failure may have stored it, for the page to read its list again.
TEST(UiTaskTest, WriteAndTellSaysWhetherAFailedWriteMayStand)
{
    for (const bool mayStand : {true, false}) {
        SCOPED_TRACE(mayStand ? "may stand" : "surely failed");
        Sink sink;
        const std::exception_ptr failure =
            mayStand ? uncertain() : std::make_exception_ptr(DbStateError(kConnectionLost));
        const std::optional<WriteFailure> failed = run(tryWriteTold(failWith(failure), u"İş emri kaydedilemedi"_s, &sink));
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->mayStand, mayStand);
        EXPECT_EQ(sink.messages, QStringList{failed->text});
        EXPECT_EQ(failed->text == kMayStandText, mayStand);
        EXPECT_FALSE(run(writeAndTell(failWith(failure), u"İş emri kaydedilemedi"_s, &sink)));
        EXPECT_EQ(sink.messages.size(), 2);
    }
    Sink sink;
    EXPECT_FALSE(run(tryWriteTold(failWith(nullptr), u"İş emri kaydedilemedi"_s, &sink)));
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST(AppDialogTest, ParentGoingAwayEndsTheWaitAsRejected)
{
    auto parent = std::make_unique<QWidget>();
    parent->show();
    auto* dialog = new QDialog(parent.get());
    QCoro::Task<int> shown = openAndWait(dialog);
    parent.reset();
    EXPECT_EQ(run(std::move(shown)), QDialog::Rejected);
}

#include "ui_task_test.moc"
