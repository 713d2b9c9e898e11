/*
 * Turns a failure into one Turkish sentence for the user, chosen by the exception's dynamic type
 * and then by its server code or message text. The exception_ptr forms rethrow to recover that
 * type and share the same choice. The friendlyError forms write the technical detail to the debug
 * log first, since the sentence leaves it out.
 */
#include "core/friendly_error.h"

#include "core/errors.h"
#include "core/log.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {
namespace {

const QString kConnectSentence = QStringLiteral("Sunucuya bağlanılamadı. Bağlantıyı kontrol edip tekrar deneyin.");
const QString kUnexpected = QStringLiteral("Beklenmeyen bir hata oluştu.");
// The hour's summary procedure refuses (SIGNAL, 1644) when another run of it holds that hour.
constexpr int kSignalCode = 1644;
// Compared whole with the server's message, so it must stay identical to the text the procedure
// signals; any other 1644 ends as kUnexpected.
const QString kHourHeldSignal = u"COMBINEDLOG: bu saatin başka bir hesabı bitmedi."_s;
// Not "try again": the change may stand, and a second save would store it twice.
const QString kMayStand = u"Bağlantı sunucunun onayı gelmeden koptu; değişiklik kaydedilmiş olabilir. "
                          "Yeniden denemeden önce listeye bakın."_s;

const QHash<int, QString>& serverSentences()
{
    // Built on the first call and only read afterwards; initialising a local static is
    // thread-safe.
    static const QHash<int, QString> table = [] {
        QHash<int, QString> t;
        auto put = [&t](std::initializer_list<int> codes, const QString& text) {
            for (int c : codes)
                t.insert(c, text);
        };
        // These codes share the sentence of a transport failure, as the remedy for the user is the
        // same.
        put({1040, 1053, 1077, 1152, 1158, 1159, 1160, 1161}, kConnectSentence);
        // A statement over the server's max_allowed_packet: retrying or checking the network cannot help.
        put({1153}, QStringLiteral("Gönderilen veri sunucunun kabul ettiği boyuttan büyük."));
        put({1044, 1045, 1142, 1143, 1370}, QStringLiteral("Bu işlem için yetkiniz yok."));
        put({1048, 1264, 1292, 1366, 3819}, QStringLiteral("Girilen değer geçersiz."));
        put({1054, 1146, 1305}, QStringLiteral("Sunucu bu sürüme hazır değil. Yöneticiye bildirin."));
        put({1062}, QStringLiteral("Bu kayıt zaten var."));
        // Lock wait timeout and deadlock: both come from competing transactions, so a later try
        // can succeed.
        put({1205, 1213}, QStringLiteral("Sunucu meşgul. Biraz sonra tekrar deneyin."));
        put({1406}, QStringLiteral("Girilen metin çok uzun."));
        put({1451}, QStringLiteral("Bu kayıt kullanıldığı için silinemez."));
        put({1452}, QStringLiteral("Seçilen değer listede yok."));
        return t;
    }();
    return table;
}

} // namespace

QString friendlyErrorText(const std::exception& e)
{
    if (auto* app = dynamic_cast<const AppError*>(&e))
        return app->message();
    if (auto* server = dynamic_cast<const DbServerError*>(&e)) {
        if (server->code() == kSignalCode && server->message() == kHourHeldSignal)
            return QStringLiteral("Bu saatin özeti başka bir yerde hesaplanıyordu.");
        // A code without an entry gives kUnexpected; the number itself reaches only the debug log.
        return serverSentences().value(server->code(), kUnexpected);
    }
    if (dynamic_cast<const DbTransportError*>(&e))
        return kConnectSentence;
    // Client errors are told apart by their wording: "Connection closed" lowers to "connection
    // closed", contains "connect" and gets the connection sentence.
    if (auto* client = dynamic_cast<const DbClientError*>(&e))
        return client->message().toLower().contains(QLatin1String("connect")) ? kConnectSentence : kUnexpected;
    // Must stay ahead of the DbStateError test: CommitUncertain derives from it and carries
    // kConnectionLost, so it would otherwise get kConnectSentence, which tells the user to try
    // again.
    if (dynamic_cast<const CommitUncertain*>(&e))
        return kMayStand;
    // Both kNoConnection and kConnectionLost contain this word, so a new connection state needs it
    // in its message too.
    if (auto* state = dynamic_cast<const DbStateError*>(&e))
        return state->message().toLower().contains(QStringLiteral("bağlantı")) ? kConnectSentence : kUnexpected;
    return kUnexpected;
}

QString friendlyErrorText(std::exception_ptr e)
{
    // Rethrowing is the way to reach the object behind the pointer. A null pointer, or a thrown
    // type outside std::exception, falls through to kUnexpected.
    try {
        if (e)
            std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return friendlyErrorText(ex);
    } catch (...) {
    }
    return kUnexpected;
}

QString failureText(std::exception_ptr e)
{
    try {
        if (e)
            std::rethrow_exception(e);
        // Reached only for a null pointer, because rethrow_exception does not return.
        return QStringLiteral("(none)");
    } catch (const Failure& f) {
        return f.text();
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

QString friendlyError(const std::exception& e)
{
    const QString detail =
        dynamic_cast<const Failure*>(&e) ? static_cast<const Failure&>(e).text() : QString::fromUtf8(e.what());
    qCDebug(lcTalvoro).noquote() << QStringLiteral("Hata ayrıntısı: ") + detail;
    return friendlyErrorText(e);
}

QString friendlyError(std::exception_ptr e)
{
    qCDebug(lcTalvoro).noquote() << QStringLiteral("Hata ayrıntısı: ") + failureText(e);
    return friendlyErrorText(e);
}

} // namespace talvoro
