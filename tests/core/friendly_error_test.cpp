/*
 * Checks that a failure of whatever kind becomes one Turkish sentence fit for the user, while its
 * technical detail goes to the log. Database server errors are judged by their code, and a
 * procedure's own refusal by its exact text as well. Other errors are judged by their type and,
 * for some types, by their message, with a general sentence as the last resort. One function only
 * picks the sentence; the other also writes the detail line, which the last test catches through a
 * Qt message handler.
 */
#include "core/errors.h"
#include "core/friendly_error.h"

#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace talvoro;

namespace {

const QString kConnect = QStringLiteral("Sunucuya bağlanılamadı. Bağlantıyı kontrol edip tekrar deneyin.");
const QString kRights = QStringLiteral("Bu işlem için yetkiniz yok.");
const QString kInvalid = QStringLiteral("Girilen değer geçersiz.");
const QString kNotReady = QStringLiteral("Sunucu bu sürüme hazır değil. Yöneticiye bildirin.");
const QString kBusy = QStringLiteral("Sunucu meşgul. Biraz sonra tekrar deneyin.");
const QString kUnexpected = QStringLiteral("Beklenmeyen bir hata oluştu.");

TEST(FriendlyError, ServerCodesMapToTheirSentences)
{
    struct Case {
        int code;
        QString sentence;
    };
    // Codes that belong to no known group, here 1064, 1927 and 0, end at the general sentence.
    const Case cases[] = {
        {1040, kConnect},
        {1053, kConnect},
        {1077, kConnect},
        {1152, kConnect},
        {1153, QStringLiteral("Gönderilen veri sunucunun kabul ettiği boyuttan büyük.")},
        {1158, kConnect},
        {1159, kConnect},
        {1160, kConnect},
        {1161, kConnect},
        {1044, kRights},
        {1045, kRights},
        {1142, kRights},
        {1143, kRights},
        {1370, kRights},
        {1048, kInvalid},
        {1264, kInvalid},
        {1292, kInvalid},
        {1366, kInvalid},
        {3819, kInvalid},
        {1054, kNotReady},
        {1146, kNotReady},
        {1305, kNotReady},
        {1062, QStringLiteral("Bu kayıt zaten var.")},
        {1205, kBusy},
        {1213, kBusy},
        {1406, QStringLiteral("Girilen metin çok uzun.")},
        {1451, QStringLiteral("Bu kayıt kullanıldığı için silinemez.")},
        {1452, QStringLiteral("Seçilen değer listede yok.")},
        {1064, kUnexpected},
        {1927, kUnexpected},
        {0, kUnexpected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // SQLSTATE and message are the same for every row, so the sentence can come from the code
        // alone.
        EXPECT_EQ(friendlyErrorText(DbServerError(c.code, QStringLiteral("HY000"), QStringLiteral("x"))), c.sentence);
    }
}

// A procedure's own refusal (SIGNAL, 1644) has a sentence only where its text is known word for word.
TEST(FriendlyError, SignalOfTheHoursProcedureSaysTheHourWasBeingComputedElsewhere)
{
    struct Case {
        const char* name;
        int code;
        QString message;
        QString sentence;
    };
    const QString held = QStringLiteral("COMBINEDLOG: bu saatin başka bir hesabı bitmedi.");
    // Both the code and the whole message must match. The held text with " (2)" after it, or under
    // code 1064, gets the general sentence, so neither a prefix test nor a text test alone would
    // pass.
    const Case cases[] = {
        {"the hour held", 1644, held, QStringLiteral("Bu saatin özeti başka bir yerde hesaplanıyordu.")},
        {"another refusal of the procedure", 1644,
         QStringLiteral("COMBINEDLOG: tarih gerekli ve saat 0 ile 23 arasında olmalı."), kUnexpected},
        {"another procedure's", 1644, QStringLiteral("PERSONEL_PLAN_FILL: başka bir doldurma sürüyor."), kUnexpected},
        {"the text with more after it", 1644, held + QStringLiteral(" (2)"), kUnexpected},
        {"the text under another code", 1064, held, kUnexpected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(friendlyErrorText(DbServerError(c.code, QStringLiteral("45000"), c.message)), c.sentence);
        // The same error travels through an exception_ptr too: code and message must survive the
        // wrapping and lead to the same sentence.
        EXPECT_EQ(friendlyErrorText(std::make_exception_ptr(DbServerError(c.code, QStringLiteral("45000"), c.message))),
                  c.sentence);
    }
}

TEST(FriendlyError, OtherKindsOfFailure)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString sentence;
    };
    // An AppError already carries a sentence for the user and is passed on unchanged. State and
    // client errors need a look at their text, as one type covers both a lost connection and other
    // trouble. The last two rows hold a thrown int, which a handler for std::exception does not
    // catch, and an empty pointer, which must be dealt with before any rethrow because rethrowing
    // a null exception_ptr is undefined.
    const Case cases[] = {
        {"app error passes through",
         std::make_exception_ptr(AppError(QStringLiteral("İndirilen paket bozuk. Tekrar deneyin."))),
         QStringLiteral("İndirilen paket bozuk. Tekrar deneyin.")},
        {"dropped", std::make_exception_ptr(DbStateError(kConnectionLost)), kConnect},
        {"missing", std::make_exception_ptr(DbStateError(kNoConnection)), kConnect},
        {"state without the word", std::make_exception_ptr(DbStateError(QStringLiteral("Sorgu iptal"))), kUnexpected},
        {"socket", std::make_exception_ptr(DbTransportError(DbTransportError::Kind::Socket, QStringLiteral("refused"))),
         kConnect},
        {"tls", std::make_exception_ptr(DbTransportError(DbTransportError::Kind::Tls, QStringLiteral("bad cert"))),
         kConnect},
        {"timeout", std::make_exception_ptr(DbTransportError(DbTransportError::Kind::Timeout, QStringLiteral("slow"))),
         kConnect},
        {"client, closed connection",
         std::make_exception_ptr(DbClientError(QStringLiteral("Cannot Connect: connection closed"))), kConnect},
        {"client, missing parameter",
         std::make_exception_ptr(DbClientError(QStringLiteral("There is no parameter with name: X"))), kUnexpected},
        {"plain std exception", std::make_exception_ptr(std::runtime_error("format")), kUnexpected},
        {"not an exception", std::make_exception_ptr(42), kUnexpected},
        {"nothing", std::exception_ptr(), kUnexpected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(friendlyErrorText(c.error), c.sentence);
    }
}

// Kept outside the test because qInstallMessageHandler takes a plain function pointer, which
// cannot carry a reference to a local list.
QStringList captured;
void capture(QtMsgType, const QMessageLogContext& ctx, const QString& msg)
{
    // Messages of other categories, such as Qt's own, are dropped so that they cannot upset the
    // count of lines.
    if (QByteArray(ctx.category) == "talvoro")
        captured.append(msg);
}

TEST(FriendlyError, WritesTheDetailLineAndReturnsTheSentence)
{
    // The list outlives a single test run, for example under --gtest_repeat, and the size check
    // below needs it to start empty.
    captured.clear();
    auto previous = qInstallMessageHandler(capture);
    const QString sentence =
        friendlyError(DbServerError(1062, QStringLiteral("23000"), QStringLiteral("Duplicate entry 'x'")));
    const QString again = friendlyError(std::make_exception_ptr(AppError(QStringLiteral("Hazır cümle."))));
    // The old handler goes back before the first check: a failed ASSERT leaves the function at
    // once and would otherwise keep the capturing handler installed for later tests.
    qInstallMessageHandler(previous);
    EXPECT_EQ(sentence, QStringLiteral("Bu kayıt zaten var."));
    EXPECT_EQ(again, QStringLiteral("Hazır cümle."));
    // Must stop the test on failure, as the next two lines index into the list.
    ASSERT_EQ(captured.size(), 2);
    // For a server error the line holds code, SQLSTATE and the server's text; for an AppError it
    // holds just the sentence.
    EXPECT_EQ(captured[0], QStringLiteral("Hata ayrıntısı: MySQL 1062 (23000): Duplicate entry 'x'"));
    EXPECT_EQ(captured[1], QStringLiteral("Hata ayrıntısı: Hazır cümle."));
}

} // namespace
